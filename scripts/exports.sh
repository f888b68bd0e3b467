#!/usr/bin/env bash
# The names each shared library of the suite exports, against the lists kept
# in exports/ (one file per library: exports/<library file name>.txt, one
# demangled name a line, sorted).
#   scripts/exports.sh check  <folder of the built libraries>
#   scripts/exports.sh update <folder of the built libraries>
# "check" fails when a library exports a name its list lacks, lacks a name
# its list has, or has no list at all; "update" writes the lists from the
# libraries as built (review the difference before committing it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
bin=${2:-}
lists=${EXPORT_LISTS:-$top/exports}
if [ "$mode" != check ] && [ "$mode" != update ] || [ ! -d "$bin" ]; then
  echo "usage: $0 check|update <folder of the built libraries>" >&2
  exit 2
fi

# Defined dynamic symbols, demangled, without what the linker and the
# sanitizers add to every library. The vtables and type information of an
# exported class are left out too: whether the compiler emits them in the
# library depends on inlining, so they differ between builds.
exported() {
  nm -D --defined-only --format=posix "$1" | while read -r name _; do printf '%s\n' "$name"; done |
    grep -Ev '^(__bss_start|_edata|_end|_init|_fini)$|^__(asan|ubsan|odr_asan|sanitizer)|^___asan' |
    c++filt | grep -Ev '^(vtable|VTT|typeinfo|typeinfo name|construction vtable) for ' |
    LC_ALL=C sort -u
}

shopt -s nullglob
libraries=("$bin"/lib*.so)
if [ ${#libraries[@]} -eq 0 ]; then
  echo "exports: no shared library in $bin" >&2
  exit 1
fi
status=0
for library in "${libraries[@]}"; do
  name=$(basename "$library")
  list=$lists/$name.txt
  if [ "$mode" = update ]; then
    mkdir -p "$lists"
    exported "$library" > "$list"
    echo "exports: wrote $list ($(wc -l < "$list") names)"
    continue
  fi
  if [ ! -f "$list" ]; then
    echo "exports: $name has no list of its exports ($list)."
    echo "  Build it with hidden visibility and its export macro, then run"
    echo "  scripts/exports.sh update <build>/bin and review the new list."
    status=1
    continue
  fi
  if ! difference=$(diff <(LC_ALL=C sort -u "$list") <(exported "$library")); then
    echo "exports: $name differs from $list ('<' listed only, '>' exported only):"
    printf '%s\n' "$difference" | grep '^[<>]'
    status=1
  fi
done
[ "$mode" = check ] && [ "$status" = 0 ] && echo "exports: every library exports exactly its list"
exit "$status"
