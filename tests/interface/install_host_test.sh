#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds the host of
# examples/host against it twice: with find_package(Tervolin) and with
# pkg-config, and the road host on a SQLite database made from the
# installed schema, and the installed tervolin command. All must run and
# succeed. With a Python interpreter given, the installed Python package
# must import from the prefix too.
# Usage: install_host_test.sh <build-dir> <source-dir> [extra host compiler flags] [python]
set -euo pipefail
build=$1 src=$2 flags=${3:-} python=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -f "$tmp/prefix/include/tervolin/tervolin.h"
# The host ABI's headers by their own path and by the old one existing
# hosts use, together.
printf '%s\n' '#include <tervolin/legacy/records.h>' '#include <tervolin/records.h>' \
  '#include <tervolin/exports.h>' '#include <tervolin/legacy/cdc.h>' \
  'static_assert(sizeof(GTDATA) == 514);' 'int main() { return Postion; }' > "$tmp/paths.cc"
g++ -std=c++20 -fsyntax-only -I"$tmp/prefix/include" "$tmp/paths.cc"

cmake -S "$src/examples/host" -B "$tmp/cmake-host" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/cmake-host" >/dev/null
(cd "$tmp" && ./cmake-host/tervolin_host)

pcdir=$(dirname "$(find "$tmp/prefix" -name tervolin.pc | head -n 1)")
# shellcheck disable=SC2046
g++ $flags "$src/examples/host/main.cc" -o "$tmp/pc-host" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs tervolin)
libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir tervolin)
(cd "$tmp" && LD_LIBRARY_PATH="$libdir" ./pc-host)
cmake -S "$src/examples/road" -B "$tmp/road" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/road" >/dev/null
"$src/examples/road/run.sh" "$tmp/prefix" "$tmp/road/tervolin_road"
# The installed command finds the installed library by itself.
if [ -x "$tmp/prefix/bin/tervolin" ]; then
  "$tmp/prefix/bin/tervolin" init "$tmp/field" >/dev/null
  "$tmp/prefix/bin/tervolin" -C "$tmp/field" wells list >/dev/null
fi
if [ -n "$python" ]; then
  init=$(find "$tmp/prefix" -path '*/tervolin/__init__.py' | head -n 1)
  test -n "$init"
  (cd "$tmp" && PYTHONPATH=$(dirname "$(dirname "$init")") "$python" -c \
    "import tervolin; assert tervolin.decode([0x4ABC]).load[0] == 43968")
fi
echo "installed package works with find_package and pkg-config"
