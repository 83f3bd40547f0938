# The Debian packages tolven needs to build, test and run, installed when missing.
TOLVEN_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libtelnet-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux telnet python3 python3-pyte)

ensure_packages() {
  local missing=()
  for p in "${TOLVEN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "tolven needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
