#!/usr/bin/env bash
# The systemd units, debian/quilmb@.service and quilmb@.timer: systemd-analyze
# verify finds nothing to say of them. CTest verifies them in a root that
# holds them where the package puts them, the build's program installed as
# the package installs it and this machine's systemd units; the package's
# autopkgtest (QUILMB_INSTALLED set) verifies the installed ones, and that
# installing the package enabled no instance of them.
. "$(dirname "$0")/helpers.sh"
command -v systemd-analyze >/dev/null && [ -f /usr/lib/systemd/system/sysinit.target ] || {
  echo "systemd is not installed: the units were not verified"
  exit $SKIP
}
root_option=()
if [ -z "${QUILMB_INSTALLED:-}" ]; then
  root=$scratch/root
  DESTDIR=$root "$QUILMB_CMAKE" --install "$QUILMB_BUILD_DIR" --prefix /usr >/dev/null
  units=$root/usr/lib/systemd/system
  mkdir -p "$units"
  cp "$QUILMB_SOURCE_DIR/debian/quilmb@.service" "$QUILMB_SOURCE_DIR/debian/quilmb@.timer" "$units/"
  cp -rn /usr/lib/systemd/system/. "$units/"
  root_option=(--root="$root")
else
  enabled=$(find /etc/systemd/system -name 'quilmb@*' 2>/dev/null)
  [ -z "$enabled" ] || fail "the package enabled units at install:"$'\n'"$enabled"
fi

instance=$(systemd-escape -p /srv/bbs)
said=$(systemd-analyze verify "${root_option[@]}" --man=no \
  "quilmb@$instance.service" "quilmb@$instance.timer" 2>&1) ||
  fail "systemd-analyze verify refuses the units: $said"
[ -z "$said" ] || fail "systemd-analyze verify warns: $said"
