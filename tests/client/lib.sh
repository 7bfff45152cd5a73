# Shared pieces of the client's checks (sourced): a runner, expectations, JSON readers.
#   runner: a command line that runs gxfont, set by the check before run is used.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gxfont-check.XXXXXX")
failures=0
fonts=/usr/share/fonts/truetype/dejavu
urw=/usr/share/fonts/opentype/urw-base35
win() { local p; p=$(readlink -f "$1"); echo "Z:${p//\//\\}"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: the exit code in $rc, standard output in $out (also $work/out), standard
# error in $err.
run() {
  "${runner[@]}" "$@" >"$work/out" 2>"$work/err" <"${stdin:-/dev/null}"
  rc=$?
  out=$(cat "$work/out"); err=$(cat "$work/err")
}
expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit $rc, want $1 (stdout: ${out:0:400}) (stderr: ${err:0:400})"; }
expect_err() { grep -qF -- "$1" <<<"$err" || fail "$2: stderr lacks '$1': ${err:0:400}"; }
expect_out() { grep -qF -- "$1" <<<"$out" || fail "$2: stdout lacks '$1': ${out:0:600}"; }
# The output as JSON lines, checked by a Python expression over `rows` (every line parsed)
# and `last` (the last line): json_check NAME EXPRESSION
json_check() {
  /usr/bin/python3 - "$work/out" "$2" <<'PY' || fail "$1: JSON: $(head -c 600 "$work/out")"
import json, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")
assert text.endswith("\n"), "output must end in a line end"
assert "\r" not in text, "no CR in piped output"
rows = [json.loads(l) for l in text.split("\n")[:-1]]
last = rows[-1] if rows else None
assert eval(sys.argv[2]), sys.argv[2]
PY
}
finish() {
  rm -rf "$work"
  [ $failures = 0 ] && echo "gxfont behaves as expected" || echo "$failures failures"
  exit $((failures > 0))
}
