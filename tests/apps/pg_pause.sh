#!/usr/bin/env bash
# Stops or starts again a cluster that tests/storage/pg_server.sh started,
# keeping its files and port: a server outage in the middle of a test.
#   pg_pause.sh stop STATE_DIR | start STATE_DIR
set -euo pipefail
cmd=${1:?stop or start}
state=${2:?state folder}
root=$(cat "$state/root")
case "$root" in /tmp/tervolin-pg-*) ;; *) echo "unexpected cluster folder $root" >&2; exit 1 ;; esac
port=$(sed -n 's/^port=//p' "$state/pg.info")
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as=()
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
  as=(runuser -u "$owner" --)
fi
case "$cmd" in
  stop) "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m immediate -w -t 30 stop >/dev/null ;;
  start)
    "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 \
      -o "-p $port -k $root -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
      start >/dev/null
    ;;
  *) echo "usage: $0 stop|start STATE_DIR" >&2; exit 2 ;;
esac
