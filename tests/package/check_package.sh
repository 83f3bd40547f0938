#!/usr/bin/env bash
# Checks what a build installs and the Debian package made from it, without installing
# anything into the system: an install into a temporary prefix, the package's control fields
# (dependencies on run-time libraries only), lintian without errors, and the programs run
# from the package's contents unpacked into a temporary directory; then the door kit's
# package tolven-dev, with its hello example built against its unpacked contents.
# Usage: tests/package/check_package.sh BUILD_DIR   (a configured and built tree)
set -euo pipefail

build=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^#define TOLVEN_VERSION "\(.*\)"$/\1/p' "$build/kit/version/tolven/version.h")
[ -n "$version" ] || { echo "no version in $build/kit/version/tolven/version.h" >&2; exit 1; }
echo "-- tolven $version"

# The programs are stripped, print the build's version and touch no file of the directory
# they run in.
check_programs() {
  local bin=$1 where=$2
  for program in tolven tolven-sample tolven-console tolven-record; do
    [ -x "$bin/$program" ] || { fail "$where: $program is missing"; continue; }
    file -b "$bin/$program" | grep -q ', stripped' || fail "$where: $program is not stripped"
  done
  local run="$work/run-$where"
  mkdir -p "$run"
  local out
  out=$(cd "$run" && "$bin/tolven" --version) || fail "$where: tolven --version failed"
  grep -q "^tolven $version" <<<"$out" || fail "$where: tolven --version printed: $out"
  out=$(cd "$run" && "$bin/tolven-sample" --version) || fail "$where: tolven-sample --version failed"
  [ "$out" = "tolven-sample $version" ] || fail "$where: tolven-sample --version printed: $out"
  out=$(cd "$run" && "$bin/tolven-record" --version) || fail "$where: tolven-record --version failed"
  [ "$out" = "tolven-record $version" ] || fail "$where: tolven-record --version printed: $out"
  [ -z "$(ls -A "$run")" ] || fail "$where: --version left files: $(ls -A "$run")"
}

echo "-- cmake --install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
check_programs "$prefix/bin" install
for file in share/man/man1/tolven.1.gz share/man/man1/tolven-sample.1.gz share/man/man1/tolven-console.1.gz share/man/man1/tolven-record.1.gz \
  share/doc/tolven/README.md \
  share/doc/tolven/copyright share/doc/tolven/changelog.gz share/doc/tolven/examples/TOLVEN.CTL; do
  [ -s "$prefix/$file" ] || fail "install: $file is missing"
done
for page in tolven tolven-sample tolven-console tolven-record; do
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"tolven $version\"" ||
    fail "install: the man page $page(1) does not carry version $version"
done
grep -q $'^Z:\\\\srv\\\\bbs\\\\USERS.BBS\r$' "$prefix/share/doc/tolven/examples/TOLVEN.CTL" ||
  fail "install: the sample TOLVEN.CTL is not a DOS text file naming the user file"

echo "-- cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
packages=("$work"/package/tolven_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "no single tolven package: ${packages[*]}" >&2; exit 1; }
deb=${packages[0]}
dpkg-deb -f "$deb" Package Version Architecture Depends

[ "$(dpkg-deb -f "$deb" Package)" = tolven ] || fail "package: the package is not named tolven"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package: version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw libtelnet libc6 libstdc++; do
  grep -q "\b$library" <<<"$depends" || fail "package: no dependency on $library"
done
# Run-time libraries only: shared-library packages, never a -dev, tool or test package.
IFS=',' read -r -a dependencies <<<"$depends"
for dependency in "${dependencies[@]}"; do
  name=$(awk '{print $1}' <<<"$dependency")
  [[ "$name" =~ ^lib[a-z0-9+.-]*[0-9]$|^libc6$ ]] && [[ "$name" != *-dev ]] ||
    fail "package: $name is not a run-time library"
done
for field in Maintainer Description Section Priority; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "package: no $field"
done

echo "-- lintian"
lintian_status=0
lintian_report=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "-- the package's contents, unpacked with dpkg-deb -x"
dpkg-deb -x "$deb" "$work/unpacked"
check_programs "$work/unpacked/usr/bin" package
[ -s "$work/unpacked/usr/share/man/man1/tolven.1.gz" ] || fail "package: no tolven(1)"

echo "-- the door kit's package tolven-dev"
dev_packages=("$work"/package/tolven-dev_*.deb)
[ ${#dev_packages[@]} -eq 1 ] && [ -f "${dev_packages[0]}" ] || { echo "no single tolven-dev package: ${dev_packages[*]}" >&2; exit 1; }
dev=${dev_packages[0]}
dpkg-deb -f "$dev" Package Version Architecture Depends
[ "$(dpkg-deb -f "$dev" Version)" = "$version" ] || fail "tolven-dev: version is not $version"
for dependency in tolven libncurses-dev libtelnet-dev; do
  grep -q "\b$dependency\b" <<<"$(dpkg-deb -f "$dev" Depends)" || fail "tolven-dev: no dependency on $dependency"
done
lintian_status=0
lintian_report=$(lintian --fail-on error "$dev" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors in tolven-dev"
kit="$work/unpacked-dev/usr"
dpkg-deb -x "$dev" "$work/unpacked-dev"
multiarch=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in include/tolven/version.h include/tolven/door.h "$multiarch/libtolven.a" "$multiarch/libtolven_util.a" \
  "$multiarch/cmake/tolven/tolvenConfig.cmake" "$multiarch/pkgconfig/tolven.pc" share/doc/tolven-dev/door-kit.md share/doc/tolven-dev/copyright; do
  [ -s "$kit/$file" ] || fail "tolven-dev: $file is missing"
done
# The pkg-config file finds the kit from its own place, so the example the package carries
# builds against the unpacked package.
mkdir -p "$work/hello"
PKG_CONFIG_PATH="$kit/$multiarch/pkgconfig" make -s -C "$work/hello" -f "$kit/share/doc/tolven-dev/examples/hello/Makefile" ||
  fail "tolven-dev: its hello example does not build against it"

if [ "$failures" -ne 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "package checks passed"
