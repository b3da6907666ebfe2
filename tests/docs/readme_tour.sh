#!/usr/bin/env bash
# Runs the README's tour as a new user would after scripts/demo: its lines
# taken from the README itself (between the tour's markers, inside its sh
# fence), in a fresh folder that looks like the top of a source tree with
# the command installed (examples/ and build/prefix/bin/tervolin), each
# line as written, stopping at the first that fails. Then the files the
# tour says it makes must be there, and be what their names say.
#   readme_tour.sh SOURCE_DIR TERVOLIN_BINARY
set -euo pipefail
src=$1
bin=$2
readme=$src/README.md

# The tour: the lines of the sh fence after the "<!-- tour" marker.
tour=$(awk '/^<!-- tour/ {on = 1; next} on && /^```sh/ {fence = 1; next}
            fence && /^```/ {exit} fence {print}' "$readme")
if [ -z "$tour" ]; then
  echo "no tour in $readme (a \"<!-- tour\" line, then a \`\`\`sh fence)" >&2
  exit 1
fi
case $tour in
  *'export PATH='*) ;;
  *) echo "the tour does not put the command on PATH first" >&2; exit 1 ;;
esac

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
mkdir -p "$top/build/prefix/bin"
ln -s "$src/examples" "$top/examples"
ln -s "$bin" "$top/build/prefix/bin/tervolin"
# A PATH without any other tervolin, as on a fresh machine.
cd "$top"
env -i HOME="$top" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
  bash -euo pipefail -c "$tour" >"$top/tour.out" 2>&1 || {
  echo "the README's tour failed:" >&2
  cat "$top/tour.out" >&2
  exit 1
}

fail=0
check() { if ! eval "$1"; then echo "after the tour: $2" >&2; fail=1; fi; }
check '[ -f field/Setting.ini ] && [ -f field/tervolin.db ]' "no field in field/"
check 'head -c 8 field/trend.png | od -An -c | grep -q "P   N   G"' "field/trend.png is not a PNG"
check 'python3 -c "import json,sys; d=json.load(open(\"field/K-104.json\")); sys.exit(0 if d[\"cards\"] else 1)"' \
  "field/K-104.json holds no cards"
check 'grep -q "NEW-1 .*assumed" "$top/tour.out"' "wells list does not show NEW-1 as assumed"
check 'grep -q "^condition: .*as of " "$top/tour.out"' "well K-104 tells no condition as of a moment"
if [ $fail -ne 0 ]; then
  cat "$top/tour.out" >&2
  exit 1
fi
echo "the README's tour ran: $(printf '%s\n' "$tour" | wc -l) lines, $(wc -l <"$top/tour.out") lines of output"
