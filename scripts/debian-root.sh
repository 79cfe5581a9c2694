# Sourced by the scripts that make clean Debian roots (scripts/package,
# scripts/package-check, scripts/clean-machine-check): where the roots come
# from, how they are made, and how a command runs in one. Needs root,
# debootstrap and unshare; debian_root_refusal says why a root cannot be
# made here, if so.

# The Debian releases the roots are of, by their names; each is made from the
# first mirror in this machine's apt sources that has any of them, of either
# format: one-line (sources.list, *.list) or deb822 (*.sources).
releases=(bookworm trixie)
mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v releases="${releases[*]}" '$1 == "deb" {
           i = 2
           if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
           if ((" " releases " ") ~ (" " $(i + 1) " ")) { print $i; exit }
         }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v releases="${releases[*]}" -v RS= -F '\n' '{
           types = uris = suites = ""; enabled = 1
           for (n = 1; n <= NF; n++) {
             if ($n ~ /^Types:/) types = " " substr($n, 7) " "
             else if ($n ~ /^URIs:/) uris = substr($n, 6)
             else if ($n ~ /^Suites:/) suites = " " substr($n, 8) " "
             else if ($n ~ /^Enabled: *no/) enabled = 0
           }
           gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites)
           n = split(releases, release, " ")
           for (r = 1; r <= n; r++) {
             if (enabled && types ~ / deb / && suites ~ (" " release[r] " ")) {
               split(uris, uri, " "); print uri[1]; exit
             }
           }
         }' "$file"
  done
}

# The roots' mounts are made in a mount namespace of their own, private, so
# that none reaches this machine's. Inside a chroot, whose / is no mount
# point, the propagation of / cannot be changed: there the namespace keeps
# the propagation of the one it is made in (scripts/clean-machine-check's
# machines are chroots in a private namespace, and run scripts/package).
mount_propagation=private
unshare --mount --propagation private true 2>/dev/null || mount_propagation=unchanged

# debian_root_refusal: why no root can be made here, or nothing.
debian_root_refusal() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "it must run as root"
  elif ! command -v debootstrap >/dev/null; then
    echo "debootstrap is not installed (apt-get install debootstrap)"
  elif ! command -v unshare >/dev/null; then
    echo "unshare is not installed (apt-get install util-linux)"
  elif ! unshare --mount --propagation "$mount_propagation" true 2>/dev/null; then
    echo "this machine gives no mount namespace (unshare -m)"
  elif [ -z "$(mirror | head -n 1)" ]; then
    echo "no Debian mirror of ${releases[*]} in /etc/apt/sources.list or /etc/apt/sources.list.d"
  fi
}

# debootstrap_retried ROOT ARGUMENT...: debootstrap, tried up to three times
# from a new ROOT: a mirror that is being updated can lack a package it
# lists for a moment ("Couldn't download packages"). apt-get in the roots
# retries its downloads for the same reason, and answers yes to its
# questions, as a new user does (apt_settings ROOT).
debootstrap_retried() {
  local root=$1 try
  shift
  for try in 1 2 3; do
    debootstrap "$@" && return 0
    [ "$try" -eq 3 ] && return 1
    echo "debootstrap failed; trying again in 30 s"
    rm -rf "$root"
    sleep 30
  done
}
apt_settings() {
  printf '%s\n' 'APT::Get::Assume-Yes "true";' 'Acquire::Retries "3";' \
    >"$1/etc/apt/apt.conf.d/90yes"
}

# in_root ROOT DIR COMMAND: the shell command run in ROOT, in DIR, as root
# logged in on that machine; a root of Debian 13 (its /etc/debian_version)
# with a tmpfs /tmp as Debian 13's own, mode=1777, strictatime, nosuid,
# nodev, size=50% and nr_inodes=1m. proc, sys and dev are mounted in a
# private mount namespace, so that every mount goes with the command's and
# nothing of this machine's mounts changes.
in_root() {
  local tmp=""
  case $(cat "$1/etc/debian_version") in
    12.* | bookworm*) ;;
    *) tmp=mode=1777,strictatime,nosuid,nodev,size=50%,nr_inodes=1m ;;
  esac
  unshare --mount --propagation "$mount_propagation" sh -euc '
    mount -t proc proc "$1/proc"
    mount -t sysfs sysfs "$1/sys"
    mount --rbind /dev "$1/dev"
    [ -z "$4" ] || mount -t tmpfs -o "$4" tmpfs "$1/tmp"
    exec chroot "$1" env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -euo pipefail -c "cd \"\$0\" && $3" "$2"' sh "$1" "$2" "$3" "$tmp" </dev/null
}
