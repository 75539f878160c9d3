#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, reachable only through a
# Unix socket in its own folder (no TCP port, so several can run at once).
#
#   scripts/pg-cluster.sh start <dir>   creates a new cluster in <dir> (what was
#                                       there goes) and prints its libpq
#                                       connection string (superuser "postgres")
#   scripts/pg-cluster.sh stop <dir>    stops it
#
# PostgreSQL does not run as root: under root the cluster runs as the
# "postgres" system user, which the Debian package creates.
set -euo pipefail

usage() {
  echo "usage: scripts/pg-cluster.sh start|stop <dir>" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL's server programs are not installed (scripts/deps.sh installs them)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

case "$action" in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
    fi
    as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      exit 1
    }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c port=5432 -c fsync=off \
          -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c shared_buffers=32MB" \
      start >/dev/null || {
      cat "$dir/server.log" >&2
      exit 1
    }
    echo "host=$dir port=5432 user=postgres dbname=postgres"
    ;;
  stop)
    stop
    ;;
  *)
    usage
    ;;
esac
