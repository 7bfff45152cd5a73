#!/usr/bin/env bash
# gxfont as a user meets it, under Wine through the real DA3ZOR.dll, each call in a fresh
# prefix without host fonts:
#   check_client.sh GXFONT.EXE
# usage errors alike in text and JSON, names outside the ANSI code page and over-long
# paths refused (never mapped to a look-alike), folders, path lists on standard input,
# files that are not readable fonts named with the reason, the outlines beside the format
# code, format words, and --json output that parses, in UTF-8 with LF line ends.
set -uo pipefail
exe=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runner=("$root/scripts/wine-run" "$exe")

# Usage errors: exit 2 and a message that names the fault; under --json one object that
# says so, the same with or without other options.
run; expect_rc 2 "no command"; expect_err "a command is missing" "no command"
run --json; expect_rc 2 "--json alone"; expect_err "a command is missing" "--json alone"
json_check "--json alone" 'rows == [{"ok": False, "exitCode": 2, "error": "a command is missing; gxfont --help lists the commands"}]'
run frobnicate --json; expect_rc 2 "unknown command"; expect_err "unknown command 'frobnicate'" "unknown command"
json_check "unknown command" 'last["ok"] is False and last["exitCode"] == 2 and "frobnicate" in last["error"]'
run size; expect_rc 2 "size without files"; expect_err "size needs font files" "size without files"
run describe --json; expect_rc 2 "describe without files"; json_check "describe without files" 'last["exitCode"] == 2'
run describe --level 3 "$(win $fonts/DejaVuSans.ttf)" --json; expect_rc 2 "--level 3"
json_check "--level 3" 'len(rows) == 1 and rows[0]["exitCode"] == 2 and "level" in rows[0]["error"]'
run describe "$(win "$work")\\missing.ttf"; expect_rc 2 "missing file"; expect_err "no such file" "missing file"

# One vocabulary of format words: every word where a filter is taken, unknown ones
# refused with the list; a command that compares codes exactly refuses a group.
for words in opentype-ps type1,truetype opentype-tt any 64; do
  run list --format "$words" --json; expect_rc 0 "list --format $words"
done
run list --format opentype-xx --json; expect_rc 2 "unknown format word"
json_check "unknown format word" '"opentype-xx" in last["error"] and "opentype-ps" in last["error"]'
run metrics Anything --format opentype --weight 400; expect_rc 2 "metrics of a group"
expect_err "compares the format code exactly" "metrics of a group"
run choose --format opentype-ps; expect_rc 2 "choose --format opentype-ps"
run metrics "No Such Family" --format truetype --weight 400 --json; expect_rc 1 "metrics of no record"
json_check "metrics of no record" 'last["ok"] is False and last["exitCode"] == 1 and last["result"] == -2'

# A name outside the ANSI code page is refused; its look-alike beside it is not described.
cp $fonts/DejaVuSans.ttf "$work/Ωmega.ttf"
cp $fonts/DejaVuSans-Bold.ttf "$work/Omega.ttf"
run describe --json "$(win "$work")\\Ωmega.ttf"
expect_rc 2 "non-ANSI name"; expect_err "outside the ANSI code page" "non-ANSI name"
grep -q "Bold" <<<"$out" && fail "non-ANSI name: the look-alike Omega.ttf was described"
# So is a path longer than the library takes, named outright, with its length.
long="$work/$(printf 'd%.0s' {1..120})/$(printf 'e%.0s' {1..120})"
mkdir -p "$long"; cp $fonts/DejaVuSans.ttf "$long/DejaVuSans.ttf"
run describe --json "$(win "$long/DejaVuSans.ttf")"
expect_rc 2 "300-character path"; json_check "300-character path" '"more than the 259" in last["error"]'

# A folder: its font files, recursively, in name order, each under its full path; the
# non-ANSI file in it is reported in the output, the others described. A failure ends the
# output with one object that counts them.
mkdir -p "$work/folder/sub"
cp $fonts/DejaVuSans.ttf "$work/folder/sub/B.ttf"
cp $fonts/DejaVuSerif.ttf "$work/folder/A.ttf"
cp $fonts/DejaVuSans.ttf "$work/folder/Ωmega.ttf"
echo "not a font" >"$work/folder/notes.txt"
cp "$work/folder/notes.txt" "$work/folder/sub/set.ttc"
run describe --json "$(win "$work/folder")"
expect_rc 1 "folder with a refused name"
/usr/bin/python3 - "$work/out" "$(win "$work/folder")" <<'PY' || fail "folder: JSON content: $out"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
folder = sys.argv[2]
files = [r for r in rows if "path" in r]
assert [r["path"] for r in files] == [folder + "\\A.ttf", folder + "\\Ωmega.ttf", folder + "\\sub\\B.ttf",
                                      folder + "\\sub\\set.ttc"], files
assert files[0]["ok"] and files[0]["familyName"] == "DejaVu Serif" and files[0]["outlines"] == "truetype", files[0]
assert not files[1]["ok"] and files[1]["refused"] == "name", files[1]
assert files[2]["ok"] and files[2]["familyName"] == "DejaVu Sans", files[2]
assert not files[3]["ok"] and files[3]["result"] == -302, files[3]
assert rows[-1] == {"ok": False, "exitCode": 1, "error": "2 of 4 files not described"}, rows[-1]
PY

# The outlines beside the format code: an unsigned CFF font is code 32 with PostScript outlines.
run describe "$(win $urw/NimbusRoman-Regular.otf)"
expect_rc 0 "CFF .otf"; expect_out "TrueType (32, truetype)" "CFF .otf"; expect_out "outlines           PostScript (CFF)" "CFF .otf"

# size: every file that is not a readable font is named with the reason, and the total
# says how many; exit 1.
mkdir -p "$work/sizes"
cp $fonts/DejaVuSans.ttf "$work/sizes/good.ttf"
echo "not a font" >"$work/sizes/junk.ttf"
head -c 3000 $fonts/DejaVuSerif.ttf >"$work/sizes/damaged.ttf"
cp "$work/folder/notes.txt" "$work/sizes/Lone.pfb"
run size --json "$(win "$work/sizes")"
expect_rc 1 "size of a mixed folder"
json_check "size of a mixed folder" '[r["path"].rsplit("\\", 1)[1] for r in rows[:-1]] == ["damaged.ttf", "junk.ttf", "Lone.pfb"] and all(not r["ok"] and r["explanation"] for r in rows[:-1]) and last["files"] == 4 and last["failed"] == 3 and last["counted"] == 4 and last["ok"] is False and last["exitCode"] == 1'
run size "$(win "$work/sizes")"
expect_out "Lone.pfb: counted as 0 bytes: not a readable font" "size text"
expect_out "3 of 4 files not readable fonts" "size text"

# Paths on standard input; human output in UTF-8 with LF.
printf '%s\r\n\n%s\n' "$(win "$work/folder/A.ttf")" "$(win "$work/folder/sub/B.ttf")" >"$work/list"
stdin=$work/list run size --from -
expect_rc 0 "size --from -"
expect_out "in 2 files" "size --from -"
grep -q $'\r' "$work/out" && fail "size: CR in piped output"
cp $fonts/DejaVuSans.ttf "$work/Café.ttf"
run describe "$(win "$work")\\Café.ttf"
expect_rc 0 "Café.ttf"
expect_out "$(win "$work")\\Café.ttf" "Café.ttf: path shown in UTF-8"

# A Type 1 outline without its metrics file is explained.
run describe "$(win "$work/sizes/Lone.pfb")"
expect_rc 1 "lone .pfb"
expect_out "metrics file" "lone .pfb"

run caps --json
expect_rc 0 "caps --json"; json_check "caps --json" 'len(rows) == 1 and rows[0]["ok"] and rows[0]["databaseMode"] == 2'

finish
