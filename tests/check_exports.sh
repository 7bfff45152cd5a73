#!/usr/bin/env bash
# Checks DA3ZOR.dll from outside with objdump: a PE32 i386 DLL whose exports are
# exactly the expected undecorated names at their ordinals, importing system DLLs only.
set -euo pipefail
dll=$1; expected=$2
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$dll")" || { echo "not a PE32 i386 file"; fail=1; }
# "Ordinal Base N", then name lines "[   i] name" where the ordinal is N + i.
base=$(sed -n "s/.*Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p" <<<"$dump" | head -n 1)
actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^\s*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' | awk -v b="${base:-0}" '{print $1 + b, $2}' | sort -n)
want=$(grep -v '^#' "$expected" | sort -n)
if [ "$actual" != "$want" ]; then
  echo "exports differ:"; diff <(echo "$want") <(echo "$actual") || true; fail=1
fi
if grep -q '@' <<<"$actual"; then echo "decorated export names"; fail=1; fi
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|MPR|COMCTL32|msvcrt)\.dll$'
while read -r name; do
  if ! grep -Eiq "$allowed" <<<"$name"; then echo "imports non-system DLL: $name"; fail=1; fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
[ $fail = 0 ] && echo "exports and imports as expected"
exit $fail
