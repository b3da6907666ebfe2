#!/usr/bin/env bash
# Fails when libtervolin.so exports anything but the expected list, or
# misses something on it. Usage: check_symbols.sh <library> <expected-list>
set -euo pipefail
lib=$1 expected=$2
actual=$(nm -D --defined-only "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' |
  c++filt | sed 's/@@TERVOLIN_1$//' | grep -v '^TERVOLIN_1$' | sort)
want=$(grep -v '^#' "$expected" | sed '/^$/d' | sort)
if [ "$actual" != "$want" ]; then
  echo "exported symbols differ from $expected (< unexpected, > missing):"
  diff <(echo "$actual") <(echo "$want") || true
  exit 1
fi
echo "$(echo "$actual" | wc -l) exported symbols, as expected"
