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
run describe --json --verbose "$(win "$work/folder")"
expect_rc 1 "folder with a refused name"
expect_err "Ωmega.ttf: not described: " "--json: each failure also on standard error"
expect_err "2 of 4 files not described" "--json: the closing failure also on standard error"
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
run size --json --verbose "$(win "$work/sizes")"
expect_rc 1 "size of a mixed folder"
json_check "size of a mixed folder" '[r["path"].rsplit("\\", 1)[1] for r in rows[:-1]] == ["damaged.ttf", "junk.ttf", "Lone.pfb"] and all(not r["ok"] and r["explanation"] for r in rows[:-1]) and last["files"] == 4 and last["failed"] == 3 and last["counted"] == 4 and last["ok"] is False and last["exitCode"] == 1'
run size --verbose "$(win "$work/sizes")"
expect_out "Lone.pfb: counted as 0 bytes, but not a readable font" "size text"
expect_out "junk.ttf: counted as 11 bytes, but not a readable font" "size counts a file by its name"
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

# Files found in folders that cannot be read: one line per reason, each with its count;
# --verbose names every one. Files named outright are still named one by one.
mkdir -p "$work/type1/a" "$work/type1/b"
for f in a/One.pfb a/Two.afm b/Three.t1 b/Four.pfb; do cp "$work/folder/notes.txt" "$work/type1/$f"; done
cp "$work/folder/notes.txt" "$work/type1/b/Set.ttc"
cp $fonts/DejaVuSans.ttf "$work/type1/b/Good.ttf"
# (describe and duplicates in one batch: each line is answered as if it were run alone.)
printf '%s\n' "describe --level 1 $(win "$work/type1") $(win "$work/sizes/junk.ttf")" \
  "duplicates --verbose $(win "$work/type1")" >"$work/type1-lines"
stdin=$work/type1-lines run batch
expect_rc 1 "describe of a folder of lone Type 1 parts"
[ "$(grep -c "found in folders not described" <<<"$out")" = 2 ] || fail "one summary line per reason: $out"
expect_out "4 files found in folders not described: -301 (not a font file): a Type 1 font is read through its .pfm" "Type 1 parts summarised"
expect_out "1 file found in folders not described: -302 (font file unreadable or format not supported)" "an unreadable collection summarised"
expect_out "junk.ttf"$'\n'"  not described: " "a file named outright is named"
grep -q "One.pfb" <<<"${out%%In the catalogue:*}" && fail "a summarised file is named without --verbose: $out"
[ "$(grep -c ": not read: " <<<"$out")" = 5 ] || fail "duplicates --verbose names each file: $out"
run describe --json "$(win "$work/type1")"
json_check "summary objects" '[(r["files"], len(r["paths"]), r["result"]) for r in rows if "paths" in r] == [(1, 1, -302), (4, 4, -301)] and rows[0]["ok"] and last["exitCode"] == 1'
expect_err "4 files found in folders not described" "--json: the summary also on standard error"

# Errors of ranges and of arguments a command does not take name the option and what it
# takes (asked in one batch: each line is answered as if it were run alone, checked below).
# And a face of a collection named by its number, with its outlines.
/usr/bin/python3 - "$fonts" "$work/pair.ttc" <<'PY'
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection
c = TTCollection()
c.fonts = [TTFont(sys.argv[1] + "/DejaVuSans.ttf"), TTFont(sys.argv[1] + "/DejaVuSerif.ttf")]
c.save(sys.argv[2])
PY
printf '%s\n' "metrics X --format truetype --weight abc" "info C059 --level 2 --json" \
  "describe --level 3 $(win $fonts/DejaVuSans.ttf)" "remove-process --json" \
  "describe --level 1 $(win "$work/pair.ttc")|1 --json" "describe --level 1 $(win "$work/pair.ttc") --json" \
  >"$work/usage-lines"
stdin=$work/usage-lines run batch
expect_rc 2 "usage errors"
expect_err "--weight: 'abc' is not a whole number; --weight takes a whole number 1..1000" "--weight abc"
json_check "info --level 2" '"info does not take '"'"'--level 2'"'"': it has no option --level" in rows[0]["error"] and rows[0]["exitCode"] == 2'
expect_err "--level takes a whole number 1..2" "--level 3"
json_check "remove-process first in a batch" 'rows[1]["message"] == "nothing to remove: no command of this batch before it installed a font"'
json_check "face 1 of a collection" 'rows[2]["familyName"] == "DejaVu Serif" and rows[2]["outlines"] == "truetype" and rows[2]["path"].endswith("pair.ttc|1")'
json_check "a collection, face by face" '[r["familyName"] for r in rows[3:] if "familyName" in r] == ["DejaVu Sans", "DejaVu Serif"] and rows[3]["path"].endswith("pair.ttc") and rows[4]["path"].endswith("pair.ttc|1")'

# A collection installed: one of its families alone is refused (-104) naming the other,
# and the file stays; both named in one remove take it away, each family reported.
printf '%s\n' "add $(win "$work/pair.ttc") --install --enter --json" 'remove "DejaVu Sans" --json' \
  'families "DejaVu Serif" --json' 'remove "DejaVu Serif" "DejaVu Sans" --json' 'families "DejaVu Sans" --json' \
  'families "DejaVu Serif" --json' >"$work/collection-lines"
stdin=$work/collection-lines run batch
expect_rc 1 "remove of one family of a collection"
expect_err "also holds the installed family 'DejaVu Serif'" "remove of one family of a collection: standard error"
json_check "remove of a collection" '[r for r in rows if "otherFamilies" in r] == [r for r in rows if r.get("result") == -104] and rows[2]["otherFamilies"] == ["DejaVu Serif"] and rows[2]["family"] == "DejaVu Sans" and rows[2]["collection"].endswith("pair.ttc") and rows[2]["exitCode"] == 1 and "gxfont remove \"DejaVu Sans\" \"DejaVu Serif\"" in rows[2]["error"] and rows[3]["installed"] and [r.get("removed") for r in rows[4:6]] == ["DejaVu Serif", "DejaVu Sans"] and all(r["ok"] for r in rows[4:6]) and [r["installed"] for r in rows[6:]] == [False, False]'

# The help texts committed for scripts/gxfont are this program's.
mkdir "$work/help"
run --write-help-texts "$(win "$work/help")"
diff -r "$root/tools/help" "$work/help" >"$work/help.diff" ||
  fail "tools/help/ differs from the program's help texts (regenerate: gxfont.exe --write-help-texts DIR): $(head -20 "$work/help.diff")"

# batch: each line answered as if it were run alone, in one process.
cat >"$work/lines" <<LINES

# a comment
info "No Such Family" --weight 400
describe --level 1 '$(win $fonts/DejaVuSans.ttf)' $(win "$work/sizes/junk.ttf")
metrics X --format truetype --weight abc
LINES
cat >"$work/split.py" <<'PY'
import re, sys
for m in re.finditer(r"""(?:[^\s"']|"[^"]*"|'[^']*')+""", sys.argv[1]):
    sys.stdout.write(re.sub(r"""["']""", "", m.group(0)) + "\0")
PY
: >"$work/alone.out"; alone_err="" alone_rc=""
while IFS= read -r line; do
  [ -z "$line" ] || [ "${line:0:1}" = "#" ] && continue
  # The words as the batch splits them: blanks, "..." and '...', no escapes.
  mapfile -d '' words < <(/usr/bin/python3 "$work/split.py" "$line")
  run "${words[@]}"
  cat "$work/out" >>"$work/alone.out"; alone_err+=$err$'\n'; alone_rc+="$rc "
done <"$work/lines"
stdin=$work/lines run batch
expect_rc 1 "batch: the exit code of the first failure"
cmp -s "$work/out" "$work/alone.out" || fail "batch: output differs from the commands run alone: $(diff "$work/out" "$work/alone.out")"
[ "$(grep -c . <<<"$err")" = "$(grep -c . <<<"$alone_err")" ] && [ "$(grep -v "^gxfont: " <<<"$err")" = "" ] ||
  fail "batch: standard error differs: $err / $alone_err"
[ "$alone_rc" = "1 1 2 " ] || fail "the commands alone: exit codes $alone_rc"
stdin=$work/lines run batch --json
json_check "batch --json" '[r["ok"] for r in rows if "ok" in r and "path" not in r] == [False, False, False] and rows[0]["result"] == -2 and rows[-1]["exitCode"] == 2 and [r["ok"] for r in rows if "path" in r] == [True, False]'
printf 'caps\ninfo "open\nchoose\nbatch\nsize --from -\ncaps --json\n' >"$work/bad-lines"
stdin=$work/bad-lines run batch
expect_rc 2 "batch lines that cannot run"
expect_err "batch line 2: the quote \" is not closed" "batch: unclosed quote"
expect_err "choose cannot run inside a batch" "batch: choose"
expect_err "batch cannot run inside a batch" "batch: batch"
expect_err "--from - in a batch that reads standard input" "batch: --from -"
[ "$(grep -c '"ok":true' <<<"$out")" = 1 ] && [ "$(grep -c "database  " <<<"$out")" = 1 ] || fail "batch: the good lines around bad ones: $out"
printf 'info Nothing\ncaps\n' >"$work/stop-lines"
run batch --stop "$(win "$work/stop-lines")"
expect_rc 1 "batch --stop"; grep -q "database" <<<"$out" && fail "batch --stop ran on after a failure"

# remove-process: alone it says why it removes nothing; in a batch it removes what the
# batch installed.
run remove-process
expect_rc 0 "remove-process alone"; expect_out "every gxfont command is a process of its own" "remove-process alone"
cp $fonts/DejaVuSans.ttf "$work/Process.ttf"
cat >"$work/process-lines" <<LINES
add $(win "$work/Process.ttf") --enter --json
install "DejaVu Sans" --format truetype --json
families "DejaVu Sans" --json
remove-process --json
families "DejaVu Sans" --json
LINES
run batch "$(win "$work/process-lines")"
expect_rc 0 "remove-process in a batch"
json_check "remove-process in a batch" '[r["installed"] for r in rows if "familyName" in r] == [True, False] and [r["installedHere"] for r in rows if "installedHere" in r] == [["DejaVu Sans (TrueType)"]]'

finish
