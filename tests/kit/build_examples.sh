#!/usr/bin/env bash
# The door kit as an outside author meets it: the build's `dev` component installed into a
# prefix of its own, every public header compiled alone against it, the version macro
# compared with the package versions, and each example door built against that prefix alone,
# once with find_package(tolven) and once with pkg-config. kit_tests then runs the doors.
# Usage: build_examples.sh BUILD_DIR SOURCE_DIR OUT_DIR   (OUT_DIR is made afresh)
set -euo pipefail

build=${1:?usage: build_examples.sh BUILD_DIR SOURCE_DIR OUT_DIR}
source=${2:?usage: build_examples.sh BUILD_DIR SOURCE_DIR OUT_DIR}
out=${3:?usage: build_examples.sh BUILD_DIR SOURCE_DIR OUT_DIR}
source=$(cd "$source" && pwd)
mkdir -p "$out" && out=$(cd "$out" && pwd)
cmake=${CMAKE_COMMAND:-cmake}
cxx=${CXX:-c++}
examples=(hello oneliners runner artview)
warnings="-Wall -Wextra -Werror"

rm -rf "$out"
prefix="$out/prefix"
"$cmake" --install "$build" --prefix "$prefix" --component dev >/dev/null
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The libraries' directory: the multiarch one (lib/x86_64-linux-gnu).
libdir=$(cd "$prefix" && dirname "$(ls -d lib/*/pkgconfig lib/pkgconfig 2>/dev/null | head -1)")
[[ "$libdir" == lib/*-linux-* ]] || fail "the kit's libraries are in $libdir, not in the multiarch directory"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"

# The test board and the console come with the kit.
for program in tolven-sample tolven-console; do
  [ -x "$prefix/bin/$program" ] || fail "the kit has no $program"
done

# Every public header compiles on its own with the kit's flags.
cflags=$(pkg-config --cflags tolven)
(cd "$prefix/include" && find tolven -name '*.h' | sort) >"$out/headers"
[ -s "$out/headers" ] || fail "no headers installed"
# shellcheck disable=SC2016
xargs -P "$(nproc)" -I{} sh -c 'printf "#include <%s>\n" "$1" | "$2" -std=c++20 -fsyntax-only $3 $4 -x c++ - ||
  { echo "the header $1 does not compile alone" >&2; exit 255; }' sh {} "$cxx" "$warnings" "$cflags" <"$out/headers"

# One version: the header's macro, the CMake package and the pkg-config file.
macro=$(printf '#include <tolven/version.h>\nTOLVEN_VERSION\n' | "$cxx" -E -P $cflags -x c++ - | tr -d '"[:space:]')
cmake_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/$libdir/cmake/tolven/tolvenConfigVersion.cmake")
pc_version=$(pkg-config --modversion tolven)
[ -n "$macro" ] && [ "$macro" = "$cmake_version" ] && [ "$macro" = "$pc_version" ] ||
  fail "versions differ: TOLVEN_VERSION '$macro', CMake package '$cmake_version', pkg-config '$pc_version'"

# A door needs the front door alone: one include and one library.
[ "$(pkg-config --libs-only-l tolven | tr ' ' '\n' | grep -c '^-ltolven')" -eq 1 ] ||
  fail "pkg-config names more than the one library: $(pkg-config --libs tolven)"
for example in "${examples[@]}"; do
  others=$(grep -ho '#include <tolven/[^>]*>' "$source/examples/$example"/*.cpp | grep -v '<tolven/door.h>' || true)
  [ -z "$others" ] || fail "$example includes more than the front door: $others"
done

for example in "${examples[@]}"; do
  dir="$out/cmake/$example"
  mkdir -p "$out/cmake"
  # The kit of this prefix alone: no package registry.
  "$cmake" -S "$source/examples/$example" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$warnings" >"$dir.log" || { cat "$dir.log"; fail "configuring $example"; }
  found=$(sed -n 's/^tolven_DIR:PATH=//p' "$dir/CMakeCache.txt")
  [ "$found" = "$prefix/$libdir/cmake/tolven" ] || fail "$example found the kit in '$found'"
  "$cmake" --build "$dir" >>"$dir.log" || { cat "$dir.log"; fail "building $example with find_package"; }

  dir="$out/pkgconfig/$example"
  mkdir -p "$dir"
  make -s -C "$dir" -f "$source/examples/$example/Makefile" CXX="$cxx" CXXFLAGS="$warnings" ||
    fail "building $example with pkg-config"
done
echo "-- the kit installs, its headers compile alone, and ${#examples[@]} examples build both ways"
