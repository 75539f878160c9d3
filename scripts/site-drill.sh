#!/usr/bin/env bash
# The administrator's path as a drill: what README.md's "A site on PostgreSQL
# with two application servers, step by step" says, done step by step against
# a PostgreSQL cluster, with a check after each step.
#
#   scripts/site-drill.sh [BUILD_DIR]
#
# The cluster is the one $CORVANE_PG_TEST names (a libpq connection string of
# a superuser, as ./test sets it), else a throw-away one it starts and stops.
# The README's steps 3 to 10 are the lines of this script (it refuses to run
# when the README holds a command line it does not), run from a folder where `build`
# is BUILD_DIR (default ./build). The servers listen on 127.0.0.2 and
# 127.0.0.3 at a free port. Everything goes at the end: the servers, the
# database and its roles, the folders.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$top/build}")"
drill="$(realpath "$0")"
step="setting up"

fail() {
  echo "site drill FAILED at $step: $*" >&2
  exit 1
}

# The README's lines of the steps are lines of this script.
readme_lines=$(awk '/^<!-- site-drill: begin -->/ {inside=1; next} /^<!-- site-drill: end -->/ {inside=0} inside' \
  "$top/README.md" | grep -v -e '^```' -e '^[[:space:]]*$' -e '^[[:space:]]*#' || true)
[ -n "$readme_lines" ] || fail "README.md has no steps between its site-drill markers"
while IFS= read -r line; do
  grep -qxF -- "$line" "$drill" || fail "README.md's step line is not one of the drill's: $line"
done <<<"$readme_lines"

work=$(mktemp -d /tmp/corvane-drill.XXXXXX)
chmod 755 "$work"
cluster=""
pids=()
admin="${CORVANE_PG_TEST:-}"
proxy=""
cleanup() {
  set +e
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  # A proxy that outlived its killed server goes too, with its private folder.
  if [ -n "$proxy" ] && ! ended "$proxy" 0; then
    kill "$proxy" 2>/dev/null
    ended "$proxy" 10
    [ -n "${private:-}" ] && rm -rf "$private"
  fi
  if [ -n "$admin" ] && [ -n "${db:-}" ]; then
    psql -q "$admin" -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
    psql -q "$admin" -c "DROP ROLE IF EXISTS corvane_read_$db" >/dev/null 2>&1
    psql -q "$admin" -c "DROP ROLE IF EXISTS $role" >/dev/null 2>&1
  fi
  if [ -n "$cluster" ]; then
    "$top/scripts/pg-cluster.sh" stop "$cluster"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# A command of a step that fails ends the drill, naming the step.
trap 'fail "a command failed (line $LINENO)"' ERR
if [ -z "$admin" ]; then
  cluster="$work/cluster"
  admin=$("$top/scripts/pg-cluster.sh" start "$cluster")
fi

# Waits (up to a minute) for a line of a growing log that holds `text`; tail
# follows the file as it is written.
await() {
  local file=$1 text=$2
  timeout 60 grep -q -m 1 -F -- "$text" <(tail -n +1 -F --pid=$$ "$file" 2>/dev/null) ||
    fail "$file never said \"$text\": $(cat "$file" 2>/dev/null)"
}

# Waits (up to `seconds`) for a process that is not this shell's child to end; true when it
# ended (an ended process whose parent does not reap it counts as ended).
ended() {
  python3 - "$1" "$2" <<'PY'
import os, select, sys
try:
    fd = os.pidfd_open(int(sys.argv[1]))
except ProcessLookupError:
    sys.exit(0)
sys.exit(0 if select.select([fd], [], [], float(sys.argv[2]))[0] else 1)
PY
}

# The rows of a query on the company database, as the servers' user.
rows() {
  psql -X -A -t -q "$pg dbname=$db user=$role password=db-secret" -c "$1"
}

# A free port on both server addresses.
port=$(python3 - <<'PY'
import socket
for _ in range(50):
    a = socket.socket(); a.bind(("127.0.0.2", 0)); p = a.getsockname()[1]
    b = socket.socket()
    try:
        b.bind(("127.0.0.3", p)); print(p); break
    except OSError:
        pass
    finally:
        a.close(); b.close()
PY
)
[ -n "$port" ] || fail "no free port on 127.0.0.2 and 127.0.0.3"

# Steps 1 and 2 of the README, here: the build is BUILD_DIR; the PostgreSQL
# server is the cluster, with a user of its own for this drill.
cd "$work"
ln -s "$build" build
pgsocket=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$admin")
pgport=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$admin")
site=$work/site
pg="host=$pgsocket port=${pgport:-5432}"
pghost=$pgsocket:${pgport:-5432}
db=drill_$$ role=drill_$$
psql -q "$admin" -c "CREATE ROLE $role LOGIN CREATEDB CREATEROLE PASSWORD 'db-secret'" >/dev/null ||
  fail "cannot create the PostgreSQL user $role"

step="step 3 (the settings store and the folders)"
mkdir -p $site/server $site/client/Log
cat > $site/registry.ini <<INI
[Software\\KTC\\Corvane]
ClientPath=$site/client/
ServerPath=$site/server/
INI
export CORVANE_REGISTRY=$site/registry.ini

step="step 4 (appserver init of the PostgreSQL company with one certificate for both servers)"
build/bin/appserver init "pg:$pg dbname=$db user=$role password=db-secret" --folder $site/server \
  --certificate $site/server/appserver --host 127.0.0.2,127.0.0.3
[ -f $site/server/Credentials.sysdb ] || fail "no Credentials.sysdb was written"
[ "$(rows "SELECT COUNT(*) FROM ADMCOMPANY WHERE COMPANY='DEMO'")" = 1 ] || fail "the demo company is not there"
for name in 127.0.0.2 127.0.0.3; do
  openssl x509 -in $site/server/appserver.crt -noout -ext subjectAltName | grep -q "IP Address:$name" ||
    fail "the certificate does not name $name"
done

step="step 5 (the server configuration)"
cat > $site/server/CorvaneS.ini <<INI
[DBE Setting]
MainDBType=PostgreSQL
MainServerName=$pghost
MainDBName=$db
MainUserName=$role
XXXXXX=$(printf '%s\n' db-secret | build/bin/appserver encode-password)
[Server Information]
CertificateFile=appserver.crt
PrivateKeyFile=appserver.key
INI

step="step 6 (a clerk added with appserver passwd --add)"
psql "$pg dbname=$db user=$role password=db-secret" -c "INSERT INTO ADMUSER VALUES ('CHEN', 'Chen', 'ADMIN', '')"
printf '%s\n' 'chen-2026' | build/bin/appserver passwd $site/server CHEN --add

step="step 7 (two application servers with TLS)"
build/bin/appserver serve $site/server --address 127.0.0.2 --port $port >>$site/server/first.log 2>&1 &
first=$!
pids+=($first)
build/bin/appserver serve $site/server --address 127.0.0.3 --port $port >>$site/server/second.log 2>&1 &
second=$!
pids+=($second)
await $site/server/first.log "with TLS"
await $site/server/second.log "with TLS"

step="step 8 (the client configuration)"
cp $site/server/appserver.crt build/share/Language $site/client/
cp -r build/share/MultiLanguage $site/client/
cat > $site/client/CorvaneC.ini <<INI
[CodePage]
UICodePage=936
[Server Information]
ComputerName=127.0.0.2;127.0.0.3
ServerPort=$port
ServerCertificate=appserver.crt
[WorkDLLPath]
Programs=$PWD/build/lib/
INI

step="step 9 (a work center in batch mode saves a document over the network)"
CORVANE_PASSWORD=chen-2026 QT_QPA_PLATFORM=offscreen build/bin/workcenter --batch --user CHEN --company DEMO \
  --program ROVI18 --call-mode 13 --filter '<root><dataimport headfields="NA001|NA002"><doc><head><row NA001="S1" NA002="first"/></head></doc></dataimport></root>'
[ "$(rows "SELECT NA002 FROM PALNA WHERE NA001='S1'")" = first ] || fail "identity type S1 was not saved"

step="step 10 (the first server killed, the next save through the second)"
proxy=$(pgrep -P $first haproxy || true)
[ -n "$proxy" ] || fail "the first server runs no HAProxy"
private=$(dirname "$(tr '\0' '\n' </proc/$proxy/cmdline | grep 'haproxy.cfg$' | head -n 1)")
kill -9 $first
CORVANE_PASSWORD=chen-2026 QT_QPA_PLATFORM=offscreen build/bin/workcenter --batch --user CHEN --company DEMO \
  --program ROVI18 --call-mode 13 --filter '<root><dataimport headfields="NA001|NA002"><doc><head><row NA001="S2" NA002="second"/></head></doc></dataimport></root>'
[ "$(rows "SELECT NA002 FROM PALNA WHERE NA001='S2'")" = second ] || fail "identity type S2 was not saved"
kill -0 $second 2>/dev/null || fail "the second server is gone"

# The last check: the first server's HAProxy ended with it (it keeps neither
# the port nor its private folder), and a new first server starts on the port.
step="the last check (the proxy gone with its server)"
ended $proxy 10 || fail "HAProxy $proxy lives on after its server was killed"
[ ! -e "$private" ] || fail "the private folder $private with the server's key is left"
build/bin/appserver serve $site/server --address 127.0.0.2 --port $port >>$site/server/again.log 2>&1 &
pids+=($!)
await $site/server/again.log "with TLS"
echo "site drill passed"
