#!/usr/bin/env bash
# Checks an import library of DA3ZOR.dll from outside:
#   check_import_lib.sh LIB EXPECTED_EXPORTS PROGRAM
# the library has exactly one stdcall link name _name@N for each export of the DLL
# (EXPECTED_EXPORTS: "ordinal name" lines) and nothing else; PROGRAM, linked against
# it, starts under Wine (the loader finds every name it imports) and its checks pass.
set -euo pipefail
lib=$1; expected=$2; program=$3
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail=0
links=$(llvm-nm "$lib" 2>/dev/null | sed -n 's/^[0-9a-f]* T _\(gx[A-Za-z]*\)@[0-9]*$/\1/p' | sort)
want=$(grep -v '^#' "$expected" | awk '{print $2}' | sort)
if [ "$links" != "$want" ]; then
  echo "link names of $lib differ from the DLL's exports:"; diff <(echo "$want") <(echo "$links") || true
  fail=1
fi
echo "$(grep -c . <<<"$links") link names: $(tr '\n' ' ' <<<"$links")"
set +e
"$root/scripts/wine-run" "$program"
rc=$?
set -e
if [ $rc != 0 ]; then echo "$(basename "$program") failed (check $rc)"; fail=1; fi
[ $fail = 0 ] && echo "import library as expected"
exit $fail
