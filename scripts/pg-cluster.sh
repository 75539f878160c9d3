#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, reachable only through a
# Unix socket in its own folder (no TCP port, so several can run at once).
#
#   scripts/pg-cluster.sh start <dir>   creates a new cluster in <dir> (what was
#                                       there goes) and prints its libpq
#                                       connection string (superuser "postgres")
#   scripts/pg-cluster.sh stop <dir>    stops it (its log stays in <dir>)
#   scripts/pg-cluster.sh resume <dir>  starts a cluster stopped under <dir> again, with
#                                       its data (as a database server back after an outage)
#
# PostgreSQL does not run as root: under root the cluster runs as the
# "postgres" system user, which the Debian package creates. When that user
# cannot reach <dir> (a checkout under /root, say), the cluster lives in a
# folder under /tmp that <dir>/cluster names.
set -euo pipefail

usage() {
  echo "usage: scripts/pg-cluster.sh start|stop|resume <dir>" >&2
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

# Where the cluster of <dir> lives.
home() {
  if [ -f "$dir/cluster" ]; then
    cat "$dir/cluster"
  else
    echo "$dir"
  fi
}

stop() {
  local place
  place=$(home)
  if [ -f "$place/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$place/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ "$place" != "$dir" ]; then
    rm -rf "$place" "$dir/cluster"
  fi
}

# Starts the cluster whose data is in <place>/data and prints its connection string.
run() {
  local place=$1
  as_owner "$bin/pg_ctl" -D "$place/data" -l "$place/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$place' -c port=5432 -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c shared_buffers=32MB" \
    start >/dev/null || {
    cat "$place/server.log" >&2
    exit 1
  }
  echo "host=$place port=5432 user=postgres dbname=postgres"
}

case "$action" in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    place=$dir
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
      if ! runuser -u postgres -- test -w "$dir"; then
        place=$(mktemp -d /tmp/corvane-pg.XXXXXX)
        chown postgres: "$place"
        echo "$place" >"$dir/cluster"
      fi
    fi
    as_owner "$bin/initdb" -D "$place/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      exit 1
    }
    run "$place"
    ;;
  resume)
    place=$(home)
    [ -d "$place/data" ] || {
      echo "no cluster under $dir to start again" >&2
      exit 1
    }
    run "$place"
    ;;
  stop)
    stop
    ;;
  *)
    usage
    ;;
esac
