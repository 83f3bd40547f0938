# The Debian packages tolven needs, in three sets, installed when missing.
#   run    what the door needs at run time (the Debian package depends on these)
#   build  what building the door and tolven-sample needs, and making the Debian package
#   test   what the tests, benchmarks, fuzz targets and package checks need on top
TOLVEN_RUN_PACKAGES=(libncursesw6 libtelnet2)
TOLVEN_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libtelnet-dev dpkg-dev file)
TOLVEN_TEST_PACKAGES=(make libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev tmux telnet python3
  python3-pyte clang clang-format clang-tidy lintian)

# ensure_packages [run] [build] [test]: the sets named (all three when none is), installed
# with apt-get when run as root, else the apt-get line to run is printed.
ensure_packages() {
  local sets=("$@") wanted=() missing=()
  [ ${#sets[@]} -eq 0 ] && sets=(run build test)
  for set in "${sets[@]}"; do
    case "$set" in
      run) wanted+=("${TOLVEN_RUN_PACKAGES[@]}") ;;
      build) wanted+=("${TOLVEN_BUILD_PACKAGES[@]}") ;;
      test) wanted+=("${TOLVEN_TEST_PACKAGES[@]}") ;;
    esac
  done
  for p in "${wanted[@]}"; do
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
