# Installs Debian packages, as root or through sudo. A mirror caught in the
# middle of a sync serves indexes that do not match (apt: "Mirror sync in
# progress?"), which often passes within minutes: tried again then, three
# times in all, before giving up.
#   source scripts/lib/apt-install.sh; apt_install PACKAGE…
apt_install() {
  local sudo="" try
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  for try in 1 2 3; do
    # One index served broken leaves the others usable: its packages only
    # fail to install.
    $sudo apt-get update -qq || true
    if DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"; then
      return 0
    fi
    [ "$try" = 3 ] || { echo "apt failed; trying again in 30 s ($try/3)" >&2; sleep 30; }
  done
  return 1
}

# Whether Wine can run 32-bit programs here.
wine32_installed() {
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"
}
