#!/usr/bin/env bash
# The systemd units as the package installs them: systemd-analyze verify
# finds nothing to say of them in a root that holds them, the installed
# program and this machine's systemd units.
. "$(dirname "$0")/helpers.sh"
command -v systemd-analyze >/dev/null && [ -f /usr/lib/systemd/system/sysinit.target ] || {
  echo "systemd is not installed: the units were not verified"
  exit $SKIP
}
root=$scratch/root
DESTDIR=$root "$QUILMB_CMAKE" --install "$QUILMB_BUILD_DIR" --prefix /usr >/dev/null
units=$root/usr/lib/systemd/system
[ -f "$units/quilmb@.service" ] && [ -f "$units/quilmb@.timer" ] || fail "no units installed"
cp -rn /usr/lib/systemd/system/. "$units/"

instance=$(systemd-escape -p /srv/bbs)
said=$(systemd-analyze verify --root="$root" --man=no \
  "quilmb@$instance.service" "quilmb@$instance.timer" 2>&1) ||
  fail "systemd-analyze verify refuses the units: $said"
[ -z "$said" ] || fail "systemd-analyze verify warns: $said"
