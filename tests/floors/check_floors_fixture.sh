#!/bin/sh
# scripts/check-floors on a small tree of two floors: a clean tree passes; an upward include,
# an include of no file and a file in a subfolder are each named, and so is a descriptor call
# made past the system-call seam, but not one named in a comment or a text. Usage: check_floors_fixture.sh CHECK_FLOORS
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/low" "$tree/high/deep"
printf '# bottom to top\nlow\nhigh\n' >"$tree/FLOORS"
printf '#pragma once\n' >"$tree/low/a.h"
printf '#include "low/a.h"\n' >"$tree/high/b.h"
printf '#include "high/b.h"\n' >"$tree/high/deep/c.cpp"
fail() { echo "check_floors_fixture: $*" >&2; exit 1; }

"$check" --root "$tree" >/dev/null 2>&1 || fail "a clean tree is refused"

printf '#include "high/b.h"\n' >>"$tree/low/a.h"
printf '#include "low/missing.h"\n' >>"$tree/high/deep/c.cpp"
out=$("$check" --root "$tree" 2>&1) && fail "a tree with an upward and a missing include passes"
echo "$out" | grep -q 'low/a.h: includes high/b.h of high, a floor above low' || fail "upward include not named: $out"
echo "$out" | grep -q 'high/deep/c.cpp: includes low/missing.h, which is no file of the tree' ||
  fail "missing include in a subfolder not named: $out"
printf 'int f() { return close(3); }  // read(0)\nconst char* g = "poll(";\nint h() { return sys::Close(3); }\n' \
  >>"$tree/high/deep/c.cpp"
out=$("$check" --root "$tree" 2>&1)
echo "$out" | grep -q 'high/deep/c.cpp:3: calls close() past the system-call seam' || fail "raw call not named: $out"
[ "$(echo "$out" | grep -c 'past the system-call seam')" = 1 ] || fail "a call named in a comment, a text or through the seam is named: $out"
echo "check_floors_fixture: ok"
