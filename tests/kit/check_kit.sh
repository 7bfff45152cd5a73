#!/usr/bin/env bash
# The release kit as a new user meets it:
#   check_kit.sh ZIP VERSION FIXTURE_DIR IMPORT_CLIENT_BUILD_DIR EXPECTED_EXPORTS
# Unpacks the archive into an empty folder; checks its files (licence, change log),
# checksums and the split of the DLL from its debug information; compiles the header from
# C89 to C++17 and sees C++98 refused, its version the kit's; builds a CMake consumer with
# find_package(DA3ZOR) through the kit's toolchain file (and configures one with a toolchain
# of its own) and runs it under Wine; the version resources of the DLL and of gxfont; links the import client against the kit's DA3ZOR.lib and runs
# it with the kit's DLL; asks the kit's gxfont.exe for the DLL's version; compiles every
# C example of the API reference and finds every export described there.
set -euo pipefail
zip=$1; version=$2; fixtures=$3; client_build=$4; exports=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/da3zor-kit.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "kit: $*" >&2; exit 1; }
step() { echo "kit: $*"; }
# Runs a command quietly; on failure shows its output and fails.
quiet() {
  local what=$1; shift
  "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "$what failed"; }
}
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

step "unpacking $(basename "$zip") into an empty folder"
mkdir "$work/unpacked"
quiet "unzip" unzip "$zip" -d "$work/unpacked"
kit=$work/unpacked/DA3ZOR-$version
[ -d "$kit" ] || fail "the archive has no folder DA3ZOR-$version"
want="README.txt LICENSE CHANGELOG.md cmake/mingw-i686-toolchain.cmake SHA256SUMS bin/DA3ZOR.dll bin/DA3ZOR.dll.debug bin/gxfont.exe doc/API.md
      include/da3zor.h include/da3zor_fdb.h lib/DA3ZOR.def lib/DA3ZOR.lib lib/libDA3ZOR.dll.a
      lib/cmake/DA3ZOR/DA3ZORConfig.cmake lib/cmake/DA3ZOR/DA3ZORConfigVersion.cmake"
have=$(cd "$kit" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
want=$(tr -s ' \n' '\n' <<<"$want" | grep . | LC_ALL=C sort | tr '\n' ' ')
[ "$have" = "$want" ] || fail "the kit holds: $have; expected: $want"
(cd "$kit" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
(cd "$(dirname "$zip")" && sha256sum --quiet -c "$(basename "$zip").sha256") || fail "the archive's checksum does not match"
grep -q "^MIT License" "$kit/LICENSE" && grep -q "Copyright (c) .* DA3ZOR.dll developers" "$kit/LICENSE" ||
  fail "LICENSE is not the MIT licence in the project's name"
grep -q "^## $version\$" "$kit/CHANGELOG.md" || fail "CHANGELOG.md has no section for $version"
grep -q "cmake/mingw-i686-toolchain.cmake" "$kit/README.txt" || fail "README.txt does not say how to use the toolchain file"

step "the header: C89 with <stdint.h> to C11 -pedantic, C++11 and later; C++98 stopped with a message; its version"
printf '#include "da3zor.h"\nconst char* version = DA3ZOR_VERSION_STRING;\nint main(void) { return DA3ZOR_VERSION_MAJOR - %d; }\n' \
  "${version%%.*}" >"$work/header.c"
for std in c89 c99 c11; do
  quiet "da3zor.h as $std" i686-w64-mingw32-gcc -std=$std -pedantic -Wall -Wextra -Werror -I"$kit/include" \
    -fsyntax-only "$work/header.c"
done
for std in c++11 c++17; do
  quiet "da3zor.h as $std" i686-w64-mingw32-g++ -std=$std -pedantic -Wall -Wextra -Werror -I"$kit/include" \
    -fsyntax-only -x c++ "$work/header.c"
done
if i686-w64-mingw32-g++ -std=c++98 -I"$kit/include" -fsyntax-only -x c++ "$work/header.c" >"$work/log" 2>&1 ||
   ! grep -q "da3zor.h needs C++11" "$work/log"; then
  cat "$work/log"; fail "C++98 is not stopped with the header's own message"
fi
header_version=$(i686-w64-mingw32-gcc -E -P -I"$kit/include" - <<<'#include "da3zor.h"
DA3ZOR_VERSION_STRING' | tail -1 | tr -d '" ')
[ "$header_version" = "$version" ] || fail "DA3ZOR_VERSION_STRING is $header_version, the kit is $version"

step "the DLL without debug information, linked to DA3ZOR.dll.debug"
objdump=i686-w64-mingw32-objdump
! $objdump -h "$kit/bin/DA3ZOR.dll" | grep -q ' \.debug_' || fail "DA3ZOR.dll still holds debug sections"
$objdump -s -j .gnu_debuglink "$kit/bin/DA3ZOR.dll" | grep -q 'DA3ZOR.dll.debug' ||
  fail "DA3ZOR.dll does not name DA3ZOR.dll.debug"
$objdump -h "$kit/bin/DA3ZOR.dll.debug" | grep -q ' \.debug_info' || fail "DA3ZOR.dll.debug holds no debug information"
! $objdump -h "$kit/bin/gxfont.exe" | grep -q ' \.debug_' || fail "gxfont.exe still holds debug sections"

step "a CMake consumer through the kit's toolchain file (packages only under its roots), C99 -pedantic -Werror"
quiet "configuring the consumer" cmake -S "$here/consumer" -B "$work/consumer" \
  -DCMAKE_TOOLCHAIN_FILE="$kit/cmake/mingw-i686-toolchain.cmake" -DCMAKE_PREFIX_PATH="$kit"
grep -q "DA3ZOR $version from $kit/lib/cmake/DA3ZOR" "$work/log" || { cat "$work/log"; fail "find_package found another DA3ZOR"; }
grep -q "CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY" "$kit/cmake/mingw-i686-toolchain.cmake" ||
  fail "the toolchain file does not search packages under its roots only"
quiet "building the consumer" cmake --build "$work/consumer"
# A toolchain file of the consumer's own that searches packages only under its roots, as
# README.txt says: the package named by DA3ZOR_DIR.
sed '/CMAKE_FIND_ROOT_PATH_MODE_PACKAGE/d' "$root/cmake/mingw-i686.cmake" >"$work/own-toolchain.cmake"
echo 'set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)' >>"$work/own-toolchain.cmake"
quiet "configuring the consumer with a toolchain of its own" cmake -S "$here/consumer" -B "$work/consumer-own" \
  -DCMAKE_TOOLCHAIN_FILE="$work/own-toolchain.cmake" -DDA3ZOR_DIR="$kit/lib/cmake/DA3ZOR"
grep -q "DA3ZOR $version from $kit/lib/cmake/DA3ZOR" "$work/log" || { cat "$work/log"; fail "the own toolchain found no DA3ZOR"; }
font=$fixtures/install/alpha.ttf
set +e
"$root/scripts/wine-run" "$work/consumer/describe_font.exe" "$(winpath "$font")" 'C:\none.txt' >"$work/out"
rc=$?
set -e
out=$(tr -d '\r' <"$work/out")  # the C run-time writes CR LF
echo "$out"
[ $rc = 1 ] || fail "describe_font should exit 1 for a file that is not a font (got $rc)"
grep -qx "database mode 2" <<<"$out" || fail "the consumer did not see the library's own database"
grep -q ': Gxinst Alpha | Gxinst Alpha Regular | format 32 | weight 400$' <<<"$out" || fail "the font was not described"
grep -q 'none.txt: not described (-301)$' <<<"$out" || fail "the non-font was not refused with -301"

step "the import client through the kit's DA3ZOR.lib (lld-link) and the kit's DLL"
mkdir "$work/msvc"
cp "$kit/bin/DA3ZOR.dll" "$work/msvc/"
quiet "compiling the import client" clang --target=i686-pc-windows-msvc -ffreestanding -O2 -DDA3ZOR_BARE_ENTRY \
  -std=c99 -pedantic -Wall -Wextra -Werror -I"$kit/include" -I"$client_build" \
  -c "$root/tests/import_libs/import_client.c" -o "$work/msvc/client.obj"
quiet "linking the import client" lld-link /nologo /machine:x86 /subsystem:console /entry:ImportClientRun \
  /nodefaultlib /out:"$work/msvc/import_client.exe" "$work/msvc/client.obj" "$kit/lib/DA3ZOR.lib"
set +e
"$root/scripts/wine-run" "$work/msvc/import_client.exe"
rc=$?
set -e
[ $rc = 0 ] || fail "the import client failed: step $((rc / 16)), check $((rc % 16))"

step "gxfont --version from the kit"
json=$("$root/scripts/wine-run" "$kit/bin/gxfont.exe" --json --version)
echo "$json"
/usr/bin/python3 - "$json" "$version" <<'PY' || fail "gxfont --version: the version resources are not as expected"
import json, sys
v, version = json.loads(sys.argv[1]), sys.argv[2]
for name, part in (("DA3ZOR.dll", v["library"]), ("gxfont.exe", v["client"])):
    assert part["fileVersion"] == version + ".0" and part["productVersion"] == version, part
    assert part["originalFilename"] == name and part["companyName"] == "DA3ZOR.dll developers", part
    assert "DA3ZOR.dll developers" in part["legalCopyright"] and "MIT" in part["legalCopyright"], part
assert v["gxfont"] == version, v
PY

step "the API reference: every export described, every C example compiles"
mkdir "$work/examples"
awk -v dir="$work/examples" '/^```c$/ { n++; on = 1; next } /^```$/ { on = 0; next }
                            on { print > sprintf("%s/example%02d.c", dir, n) }' "$kit/doc/API.md"
for name in $(grep -v '^#' "$exports" | awk '{print $2}'); do
  grep -qx "### $name" "$kit/doc/API.md" || fail "doc/API.md does not describe $name"
done
count=0
for example in "$work/examples"/*.c; do
  quiet "compiling $(basename "$example") of doc/API.md" i686-w64-mingw32-gcc -std=c99 -pedantic -Wall -Wextra \
    -Werror -I"$kit/include" -c "$example" -o "$work/examples/example.o"
  count=$((count + 1))
done
[ $count -ge "$(grep -vc '^#' "$exports")" ] || fail "only $count C examples for the exports"
echo "kit: DA3ZOR-$version as expected ($count examples compiled)"
