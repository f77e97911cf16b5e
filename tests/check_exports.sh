#!/bin/sh
# The shared library exports exactly the calls its installed headers
# declare, and the symbols of the calls the first public header declared,
# which hosts built against that header link to (the installed header
# still names each of them, as a call or as a macro). Nothing else of
# ours: no internal call, test hook included.
#
# usage: check_exports.sh LIBRARY FIRST_HEADER INSTALLED_HEADER...
set -eu
library="$1"
first_header="$2"
shift 2

# The names of the functions a header declares with the library's export
# macros: comments and preprocessor lines dropped, the rest cut at each
# semicolon, the name the identifier before a declaration's first '('.
declared() {  # header...
  awk '
    {
      text = $0
      kept = ""
      while (text != "") {
        if (comment) {
          end = index(text, "*/")
          if (end == 0) { text = "" } else { text = substr(text, end + 2); comment = 0 }
        } else {
          start = index(text, "/*")
          if (start == 0) { kept = kept text; text = "" }
          else { kept = kept substr(text, 1, start - 1) " "; text = substr(text, start + 2); comment = 1 }
        }
      }
      if (continued || kept ~ /^[ \t]*#/) { continued = (kept ~ /\\[ \t]*$/); next }
      body = body " " kept
    }
    END {
      count = split(body, statements, ";")
      for (i = 1; i <= count; i++) {
        statement = statements[i]
        if (statement !~ /(SPECTRUM_ANALYZER|SURFACE_WINDOW)_API/ || index(statement, "(") == 0) continue
        sub(/\(.*/, "", statement)
        sub(/[ \t]+$/, "", statement)
        sub(/.*[^A-Za-z0-9_]/, "", statement)
        print statement
      }
    }' "$@" | LC_ALL=C sort -u
}

installed=$(declared "$@")
first=$(declared "$first_header")
if [ -z "$installed" ] || [ -z "$first" ]; then
  echo "check_exports: no declarations found in the headers" >&2
  exit 1
fi
# Each first name is still in the installed headers, declared or defined.
for name in $first; do
  printf '%s\n' "$installed" | grep -q -x "$name" || grep -q -E "^#define[ \t]+$name([ \t(]|\$)" "$@" ||
    { echo "check_exports: the installed headers no longer name $name of the first header" >&2; exit 1; }
done
expected=$(printf '%s\n%s\n' "$installed" "$first" | LC_ALL=C sort -u)

# Symbols the linker itself defines are not ours.
actual=$(nm -D --defined-only "$library" | awk '{print $3}' |
  grep -v -x -e '_init' -e '_fini' -e '_edata' -e '_end' -e '__bss_start' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ from those the headers declare (< declared, > exported):" >&2
  listed=$(mktemp)
  printf '%s\n' "$expected" > "$listed"
  printf '%s\n' "$actual" | diff "$listed" - >&2 || true
  rm -f "$listed"
  exit 1
fi
echo "exports: $(printf '%s\n' "$actual" | wc -l) symbols, each declared in an installed or the first header"
