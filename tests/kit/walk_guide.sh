#!/usr/bin/env bash
# Walks through the door author's guide (docs/door-kit.md) as a door author would, in a clean
# prefix: each fenced block whose first line names a file ("// mydoor/mydoor.cpp",
# "# try_door.py: ...") is written to that file, and each block marked `sh` runs in order,
# with TOLVEN_SRC the source tree and PREFIX a prefix of its own. Any failing step fails.
# Usage: walk_guide.sh SOURCE_DIR WORK_DIR   (WORK_DIR is made afresh)
set -euo pipefail

source=$(cd "${1:?usage: walk_guide.sh SOURCE_DIR WORK_DIR}" && pwd)
work=${2:?usage: walk_guide.sh SOURCE_DIR WORK_DIR}
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd)

python3 - "$source/docs/door-kit.md" "$work" <<'PY'
import os
import re
import sys

guide, work = sys.argv[1], sys.argv[2]
text = open(guide, encoding="utf-8").read()
steps = []
for language, body in re.findall(r"^```(\w*)\n(.*?)^```$", text, re.S | re.M):
    first = body.split("\n", 1)[0]
    named = re.match(r"^(?://|#) ([\w./-]+\.(?:cpp|txt|py))(?::.*)?$", first)
    if named:
        path = os.path.join(work, named.group(1))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(body)
    elif language == "sh":
        steps.append(body)
if not steps:
    sys.exit("the guide has no steps to run")
with open(os.path.join(work, "steps.sh"), "w", encoding="utf-8") as out:
    out.write("set -euo pipefail\n")
    for n, step in enumerate(steps, 1):
        out.write(f"echo '-- step {n}'\n{step}")
PY

cd "$work"
export TOLVEN_SRC="$source" PREFIX="$work/prefix"
# The shared machine's limit on build jobs.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-6}
bash steps.sh >steps.log 2>&1 || { tail -40 steps.log; echo "FAILED: a step of the guide" >&2; exit 1; }
grep -- '^-- step' steps.log | tr '\n' ' '
echo
echo "-- the guide's steps all ran in a clean prefix"
