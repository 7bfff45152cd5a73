#!/usr/bin/env bash
# gxfont as a user meets it, under Wine through the real DA3ZOR.dll:
#   check_client.sh GXFONT.EXE
# usage errors, a name outside the ANSI code page refused (not mapped to a look-alike),
# a folder argument, a path list on standard input, explanations of refused files, and
# --json output that parses, in UTF-8 with LF line ends.
set -uo pipefail
exe=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gxfont-client.XXXXXX")
trap 'rm -rf "$work"' EXIT
fonts=/usr/share/fonts/truetype/dejavu
win() { local p; p=$(readlink -f "$1"); echo "Z:${p//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: the exit code in $rc, standard output in $out, standard error in $err.
run() {
  "$root/scripts/wine-run" "$exe" "$@" >"$work/out" 2>"$work/err" <"${stdin:-/dev/null}"
  rc=$?
  out=$(cat "$work/out"); err=$(cat "$work/err")
}
expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit $rc, want $1 (stderr: $err)"; }
expect_err() { grep -qF -- "$1" <<<"$err" || fail "$2: stderr lacks '$1': $err"; }
json_lines() { /usr/bin/python3 -c '
import json, sys
lines = open(sys.argv[1], "rb").read().decode("utf-8").split("\n")
assert lines[-1] == "", "output must end in a line end"
print(len([json.loads(l) for l in lines[:-1]]))' "$work/out"; }

# Usage errors: exit 2 with a message that names the fault.
run; expect_rc 2 "no command"; expect_err "a command is missing" "no command"
run frobnicate; expect_rc 2 "unknown command"; expect_err "unknown command 'frobnicate'" "unknown command"
run size; expect_rc 2 "size without files"; expect_err "size needs font files" "size without files"
run describe; expect_rc 2 "describe without files"
run describe --level 3 "$(win $fonts/DejaVuSans.ttf)"; expect_rc 2 "--level 3"
run describe "$(win "$work")/missing.ttf"; expect_rc 2 "missing file"; expect_err "no such file" "missing file"

# A name outside the ANSI code page is refused; its look-alike beside it is not described.
cp $fonts/DejaVuSans.ttf "$work/Ωmega.ttf"
cp $fonts/DejaVuSans-Bold.ttf "$work/Omega.ttf"
run describe --json "$(win "$work")\\Ωmega.ttf"
expect_rc 2 "non-ANSI name"; expect_err "outside the ANSI code page" "non-ANSI name"
grep -q "Bold" <<<"$out" && fail "non-ANSI name: the look-alike Omega.ttf was described"

# A folder: its font files, recursively, in name order, each under its full path; the
# non-ANSI file in it is skipped with a word, the others described. Output: UTF-8, LF.
mkdir -p "$work/folder/sub"
cp $fonts/DejaVuSans.ttf "$work/folder/sub/B.ttf"
cp $fonts/DejaVuSerif.ttf "$work/folder/A.ttf"
cp $fonts/DejaVuSans.ttf "$work/folder/Ωmega.ttf"
echo "not a font" >"$work/folder/notes.txt"
cp "$work/folder/notes.txt" "$work/folder/sub/set.ttc"
run describe --json "$(win "$work/folder")"
expect_rc 1 "folder with a skipped name"; expect_err "Ωmega.ttf: skipped" "folder with a skipped name"
[ "$(json_lines)" = 3 ] || fail "folder: want 3 JSON lines: $out"
/usr/bin/python3 - "$work/out" "$(win "$work/folder")" <<'PY' || fail "folder: JSON content"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
folder = sys.argv[2]
assert [r["path"] for r in rows] == [folder + "\\A.ttf", folder + "\\sub\\B.ttf", folder + "\\sub\\set.ttc"], rows
assert rows[0]["ok"] and rows[0]["familyName"] == "DejaVu Serif", rows[0]
assert rows[1]["ok"] and rows[1]["familyName"] == "DejaVu Sans", rows[1]
assert not rows[2]["ok"] and rows[2]["result"] == -301 and "collections" in rows[2]["explanation"], rows[2]
PY
grep -q $'\r' "$work/out" && fail "folder: CR in piped output"

# Paths on standard input; human output in UTF-8 with LF.
printf '%s\r\n\n%s\n' "$(win "$work/folder/A.ttf")" "$(win "$work/folder/sub/B.ttf")" >"$work/list"
stdin=$work/list run size --from -
expect_rc 0 "size --from -"
grep -q "in 2 files" <<<"$out" || fail "size --from -: $out"
grep -q $'\r' "$work/out" && fail "size: CR in piped output"
cp $fonts/DejaVuSans.ttf "$work/Café.ttf"
run describe "$(win "$work")\\Café.ttf"
expect_rc 0 "Café.ttf"
grep -qF "$(win "$work")\\Café.ttf" <<<"$out" || fail "Café.ttf: path not shown in UTF-8: $out"

# A Type 1 outline without its metrics file is explained.
cp "$work/folder/notes.txt" "$work/Lone.pfb"
run describe "$(win "$work/Lone.pfb")"
expect_rc 1 "lone .pfb"
grep -q "metrics file" <<<"$out" || fail "lone .pfb: no explanation: $out"

run caps --json
expect_rc 0 "caps --json"; [ "$(json_lines)" = 1 ] || fail "caps --json: $out"

[ $failures = 0 ] && echo "gxfont behaves as expected" || echo "$failures failures"
exit $((failures > 0))
