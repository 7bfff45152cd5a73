#!/usr/bin/env bash
# gxfont through scripts/gxfont, as a user runs it: several commands in one prefix (made
# by wine-run, which ends its server afterwards) that lists this machine's fonts.
#   wine-run check_session.sh GXFONT.EXE
# --help without Wine, one server kept between commands that holds no caller's output,
# add's report and summary, delete of an installed face, remove's hint, the styles of
# list and families alike, duplicates over folders, and the chooser photographed.
set -uo pipefail
exe=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export DA3ZOR_CLIENT_PREFIX=$WINEPREFIX DA3ZOR_CLIENT_TREE
DA3ZOR_CLIENT_TREE=$(cd "$(dirname "$exe")/.." && pwd)
touch "$WINEPREFIX/.ready"
unset DISPLAY
runner=("$root/scripts/gxfont")
# Whether a server runs for the prefix: a second one refuses to start (exit 2).
server_runs() { wineserver -p1 </dev/null >/dev/null 2>&1; [ $? = 2 ]; }

# The first command starts the server and it stays: a caller reading the command's
# standard error through a pipe is not kept waiting by Wine's own processes.
timeout 120 bash -c '"$0" caps 2>&1 | cat' "$root/scripts/gxfont" >"$work/out"
[ $? = 0 ] || fail "first command with its error output in a pipe did not end: $(cat "$work/out")"
grep -q "^database        the library's own: FontData.fdb in the Windows folder (mode 2)$" "$work/out" &&
  grep -q "^Type 1 manager  absent$" "$work/out" || fail "caps in plain words: $(cat "$work/out")"
server_runs || fail "no Wine server is kept for the prefix after a command"

# --help is answered without Wine (a wine that fails is first on PATH).
mkdir -p "$work/nowine"
for w in wine wineserver wineboot; do printf '#!/bin/sh\nexit 99\n' >"$work/nowine/$w"; chmod +x "$work/nowine/$w"; done
runner=(env PATH="$work/nowine:$PATH" "$root/scripts/gxfont")
run list --help; expect_rc 0 "list --help without Wine"; expect_out "installed = the system has the face now" "list --help"
run choose --help; expect_rc 0 "choose --help without a display"; expect_out "--screenshot" "choose --help"
run --help; expect_rc 0 "--help without Wine"; expect_out "opentype-ps" "--help lists the format words"
# ... and on a fresh clone: no build tree, no prefix, and none is made.
runner=(env PATH="$work/nowine:$PATH" DA3ZOR_CLIENT_PREFIX="$work/fresh-prefix" DA3ZOR_CLIENT_TREE="$work/no-tree"
        "$root/scripts/gxfont")
run batch --help; expect_rc 0 "batch --help on a fresh clone"; expect_out "one a line" "batch --help"
run frobnicate --help; expect_rc 2 "--help of an unknown command"
[ -e "$work/fresh-prefix" ] && fail "--help made a Wine prefix"
runner=("$root/scripts/gxfont")

# list at level 1: no file column, no trailing spaces; the styles of a family are named
# alike by list and families.
run list --level 1; expect_rc 0 "list --level 1"
head -1 <<<"$out" | grep -q "file" && fail "list --level 1 has a file column"
grep -q ' $' <<<"$out" && fail "list --level 1: trailing spaces"
run families "DejaVu Sans"; expect_rc 0 "families DejaVu Sans"
expect_out "Book" "families names the style as the font does"
run list --json --format truetype
json_check "list --json" 'all(r["formatCode"] == 32 and r["outlines"] == "truetype" for r in rows) and any(r["familyName"] == "DejaVu Sans" and r["installed"] for r in rows)'

# On a terminal list and families fit its width, names cut with an ellipsis; through a pipe
# every name and path is whole.
for command in list families; do
  script -qec "stty cols 80; '$root/scripts/gxfont' $command" /dev/null >"$work/tty" 2>&1
  /usr/bin/python3 - "$work/tty" "$command" <<'PY' || fail "$command on a terminal of 80 columns: $(head -c 600 "$work/tty")"
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")
lines = [l for l in re.sub(r"\x1b\[[?0-9;]*[A-Za-z]", "", text).replace("\r", "").split("\n") if l]
assert len(lines) > 5 and all(len(l) < 80 for l in lines), max(lines, key=len)
assert sys.argv[2] == "families" or any("\u2026" in l for l in lines), lines[:3]
PY
done
run list
[ "$(awk '{ if (length($0) > 80) n++ } END { print n + 0 }' <<<"$out")" -gt 0 ] || fail "list through a pipe: no line wider than 80 (nothing to cut?)"
grep -q "…" <<<"$out" && fail "list through a pipe cuts names"

# batch through the script: Linux paths (quoted with blanks) handed over as Windows paths,
# the answers of the lines one after another.
mkdir -p "$work/with blank"
cp $fonts/DejaVuSansMono.ttf "$work/with blank/Mono.ttf"
printf '%s\n' "describe $fonts/DejaVuSans.ttf --level 1 --json" "size '$work/with blank/Mono.ttf' --json" \
  "info 'DejaVu Sans' --weight regular --json" >"$work/batch"
stdin=$work/batch run batch
expect_rc 0 "batch through scripts/gxfont"
json_check "batch through scripts/gxfont" 'rows[0]["familyName"] == "DejaVu Sans" and rows[1]["counted"] == 1 and rows[1]["totalBytes"] > 0 and rows[2]["familyName"] == "DejaVu Sans" and rows[2]["styleName"] == "Book"'
run batch "$work/batch"
expect_rc 0 "batch of a file through scripts/gxfont"; json_check "batch file" 'len(rows) == 3'

# A program at the other end of a pipe talks to one batch: each answer comes before the
# next line is written.
coproc GX { "$root/scripts/gxfont" batch 2>&1; }
echo "info 'DejaVu Sans' --json" >&"${GX[1]}"
read -t 30 -r answer <&"${GX[0]}" || answer=""
grep -q '"familyName":"DejaVu Sans"' <<<"$answer" || fail "batch in a pipe: no answer before the next line: $answer"
echo "caps --json" >&"${GX[1]}"
read -t 30 -r answer <&"${GX[0]}" || answer=""
grep -q '"databaseMode":2' <<<"$answer" || fail "batch in a pipe: second answer: $answer"
exec {GX[1]}>&-
wait "$GX_PID" || fail "batch in a pipe: exit code $?"

# remove of a font the system provides itself (a host font under Wine): the library answers
# 0, and the command says that the system still lists it.
run remove "Liberation Mono" --format truetype --json
expect_rc 1 "remove of a host font"
json_check "remove of a host font" 'last["exitCode"] == 1 and "the system still lists the family" in last["error"]'
expect_err "still lists" "remove of a host font: standard error"

# add with a destination: where each file went and its size; the summary adds up.
mkdir -p "$work/new" "$work/dest"
cp $fonts/DejaVuSerif.ttf "$work/new/Copy.ttf"
echo "not a font" >"$work/new/junk.pfm"
cp $fonts/DejaVuSans.ttf "$work/new/Ωmega.ttf"
run add --json "$work/new" --dest "$work/dest"
expect_rc 1 "add with refused and failed files"
json_check "add --json" '[(r["destination"], r["bytes"]) for r in rows[:-1] if r["ok"]] == [(r"'"$(win "$work/dest")"'\Copy.ttf", '"$(stat -c %s $fonts/DejaVuSerif.ttf)"')] and last["files"] == 3 and last["added"] == 1 and last["skipped"] == 2 and sum(last["skippedByReason"].values()) == 2 and last["skippedByReason"]["name"] == 1 and last["ok"] is False and last["exitCode"] == 1'
[ -f "$work/dest/Copy.ttf" ] || fail "add --dest: no copy in the destination"
expect_err "junk.pfm: skipped: " "add --json: a skipped file also on standard error"
run add "$work/new/Copy.ttf" --enter
expect_rc 0 "add --enter in place"; expect_out "Copy.ttf (in place, " "add in place names the size"
grep -q "(in place, 0 bytes)" <<<"$out" && fail "add in place: 0 bytes"

# duplicates: the copy holds the same face as the installed file, byte for byte.
mkdir -p "$work/copies/sub"
cp $fonts/DejaVuSansMono.ttf "$work/copies/A.ttf"
cp $fonts/DejaVuSansMono.ttf "$work/copies/sub/B.ttf"
run duplicates --json "$work/copies"
expect_rc 0 "duplicates"
json_check "duplicates" 'any(r.get("kind") == "same-face" and r["fullName"] == "DejaVu Sans Mono" and len(r["files"]) == 3 for r in rows) and any(r.get("kind") == "identical-bytes" and len(r["files"]) == 3 for r in rows) and last["ok"]'

# delete of an installed face: done, with the warning that the next refresh enters it again.
run delete "DejaVu Sans Mono" --format truetype --weight 400 --json
expect_rc 0 "delete of an installed face"
json_check "delete of an installed face" 'last["ok"] and last["installed"] and "next refresh" in last["warning"]'
run delete "DejaVu Sans Mono" --format truetype --weight 400
expect_err "next refresh enters it again" "delete warns in text"

# remove with auto: the system lists an unsigned CFF font like a Type 1 one; the hint
# names the format the catalogue has.
run add "$urw/NimbusRoman-Regular.otf" --enter; expect_rc 0 "add a CFF font"
run remove "Nimbus Roman" --json
expect_rc 1 "remove auto of a CFF font"
json_check "remove auto of a CFF font" 'last["result"] == -9 and "--format truetype" in last["error"]'

# The chooser: without a display it says so; its picture needs none, and no X message
# reaches the caller.
run choose --json; expect_rc 1 "choose without a display"; json_check "choose without a display" '"display" in last["error"]'
run choose --screenshot "$work/chooser.png" --family "DejaVu Sans"
expect_rc 0 "choose --screenshot"
[ -z "$err" ] || fail "choose --screenshot wrote to standard error: $err"
/usr/bin/python3 - "$work/chooser.png" <<'PY' || fail "choose --screenshot: not a PNG of the dialog"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
width, height = struct.unpack(">II", data[16:24])
assert 300 < width < 700 and 200 < height < 500, (width, height)
idat, at = b"", 8
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + size]
    at += 12 + size
assert len(zlib.decompress(idat)) == height * (3 * width + 1)
PY

finish
