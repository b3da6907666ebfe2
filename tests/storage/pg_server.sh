#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the storage tests.
#   pg_server.sh start STATE_DIR   initdb in a fresh temporary folder, start
#                                  on 127.0.0.1 at a free port, write
#                                  STATE_DIR/pg.info (host, port, user)
#   pg_server.sh stop STATE_DIR    stop the cluster and remove its folder
#   pg_server.sh crash STATE_DIR   kill -9 the postmaster (a server crash)
#   pg_server.sh halt STATE_DIR    stop the cluster cleanly (its socket file
#                                  goes), keeping it for resume: a restart
#   pg_server.sh resume STATE_DIR  start the crashed or halted cluster again
#                                  on its port (TERVOLIN_PG_LISTEN= : on its
#                                  Unix socket alone, so that a TCP port taken
#                                  meanwhile on a busy machine is no matter)
# Run as root, the server runs as the postgres user (or nobody), since
# initdb refuses root.
set -euo pipefail

cmd=${1:?start or stop}
state=${2:?state folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "no PostgreSQL server binaries under /usr/lib/postgresql/*/bin" >&2
  exit 1
fi

as=()
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
  as=(runuser -u "$owner" --)
fi

stop() {
  [ -f "$state/root" ] || return 0
  local root
  root=$(cat "$state/root")
  case "$root" in /tmp/tervolin-pg-*) ;; *) echo "unexpected cluster folder $root" >&2; return 1 ;; esac
  if [ -d "$root/data" ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$root"
  rm -f "$state/root" "$state/pg.info" "$state/port"
}

# Starts the cluster of $root on port $1; false when it does not come up.
launch() {
  "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 30 \
    -o "-p $1 -k $root -c listen_addresses='${TERVOLIN_PG_LISTEN-127.0.0.1}' -c fsync=${TERVOLIN_PG_FSYNC:-off} -c max_connections=200" \
    start >/dev/null 2>&1
}

case "$cmd" in
  halt)
    root=$(cat "$state/root")
    "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m fast -w -t 30 stop >/dev/null
    ;;
  crash)
    root=$(cat "$state/root")
    kill -9 "$(head -n 1 "$root/data/postmaster.pid")"
    ;;
  resume)
    root=$(cat "$state/root")
    # The crashed server's backends notice within moments and leave; until
    # then its shared memory is in use and a start is refused.
    for _ in $(seq 1 50); do
      if launch "$(cat "$state/port")"; then exit 0; fi
      sleep 0.2
    done
    echo "PostgreSQL did not start again:" >&2
    tail -n 20 "$root/server.log" >&2 || true
    exit 1
    ;;
  start)
    stop  # whatever an aborted run left behind
    mkdir -p "$state"
    root=$(mktemp -d /tmp/tervolin-pg-XXXXXX)
    echo "$root" >"$state/root"
    if [ ${#as[@]} -gt 0 ]; then chown "$owner" "$root"; fi
    "${as[@]}" "$bindir/initdb" -D "$root/data" -U tervolin -A trust -E UTF8 --locale=C \
      >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
    for _ in $(seq 1 20); do
      port=$((20000 + RANDOM % 40000))
      if launch "$port"; then
        echo "$port" >"$state/port"
        printf 'host=127.0.0.1\nport=%s\nuser=tervolin\n' "$port" >"$state/pg.info"
        echo "PostgreSQL on 127.0.0.1:$port ($root)"
        exit 0
      fi
    done
    echo "PostgreSQL did not start:" >&2
    cat "$root/server.log" >&2 || true
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop|crash|halt|resume STATE_DIR" >&2
    exit 2
    ;;
esac
