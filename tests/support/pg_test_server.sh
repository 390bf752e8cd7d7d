#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests that run against a database
# server.
#
#   pg_test_server.sh start <dir>   makes a cluster under <dir>, starts it on
#                                   a free loopback port and writes
#                                   <dir>/conninfo (host, port, user and
#                                   password, one "key=value" a line)
#   pg_test_server.sh stop <dir>    stops it and removes <dir>
#   pg_test_server.sh down <dir>    stops the running server, keeping <dir>
#   pg_test_server.sh up <dir>      starts it again as it was (same port)
#   pg_test_server.sh restart <dir> restarts it (connections are cut)
#   pg_test_server.sh reload <dir>  makes it read its configuration files
#                                   again (<dir>/datadir, else <dir>/data)
#
# The server binaries are found through `pg_config --bindir` (Debian keeps
# them off PATH). Without them start writes <dir>/unavailable with the reason
# and succeeds, so the server tests skip instead of the whole suite failing;
# with them, a server that does not start fails loudly.
#
# initdb refuses to run as root: run as root, the cluster belongs to
# "nobody" and every server command runs as that user.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [[ -z "$action" || -z "$dir" ]]; then
  echo "usage: $0 start|stop|down|up|restart|reload|status <dir>" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

as_owner=()
owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
  owner=nobody
  as_owner=(runuser -u nobody --)
fi

bindir=""
if command -v pg_config >/dev/null 2>&1; then
  bindir=$(pg_config --bindir 2>/dev/null || true)
fi

# The cluster lives in <dir>/data when its owner can reach that folder, else
# (a build tree under a home only root may enter) in a folder of its own
# under /tmp, recorded in <dir>/datadir.
datadir_of() {
  if [[ -f "$dir/datadir" ]]; then
    cat "$dir/datadir"
  else
    echo "$dir/data"
  fi
}

stop_server() {
  local data
  data=$(datadir_of)
  if [[ -n "$bindir" && -f "$data/postmaster.pid" ]]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [[ -f "$dir/datadir" ]]; then
    rm -rf "$(cat "$dir/datadir")"
  fi
  if [[ -f "$dir/sockdir" ]]; then
    rm -rf "$(cat "$dir/sockdir")"
  fi
  rm -rf "$dir"
}

case "$action" in
stop)
  stop_server
  exit 0
  ;;
down)
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$(datadir_of)" -m fast -w stop >/dev/null
  exit 0
  ;;
reload)
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$(datadir_of)" reload >/dev/null
  exit 0
  ;;
status)
  # pg_ctl's answer: 0 running, 3 not running.
  exec "${as_owner[@]}" "$bindir/pg_ctl" -D "$(datadir_of)" status >/dev/null
  ;;
up | restart)
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$(datadir_of)" -l "$(datadir_of)/server.log" -m fast -w -t 60 \
    -o "$(cat "$dir/options")" "$( [[ $action == up ]] && echo start || echo restart)" >/dev/null
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop|down|up|restart|reload|status <dir>" >&2
  exit 2
  ;;
esac

# A server left behind by an interrupted run goes first.
stop_server
mkdir -p "$dir"

if [[ -z "$bindir" || ! -x "$bindir/initdb" || ! -x "$bindir/pg_ctl" ]]; then
  echo "PostgreSQL server binaries not found (pg_config --bindir: '${bindir}'); install postgresql" \
    >"$dir/unavailable"
  cat "$dir/unavailable"
  exit 0
fi

data="$dir/data"
mkdir -p "$data"
if [[ $owner != $(id -un) ]]; then
  chown "$owner" "$data"
  if ! "${as_owner[@]}" test -w "$data"; then
    rm -rf "$data"
    data=$(mktemp -d /tmp/berotrim-pg.XXXXXX)
    chown "$owner" "$data"
    echo "$data" >"$dir/datadir"
  fi
fi
chmod 700 "$data"

# The socket path must stay short (about 100 bytes at most).
sockdir="$data"
if [[ ${#sockdir} -gt 80 ]]; then
  sockdir=$(mktemp -d /tmp/berotrim-pgs.XXXXXX)
  [[ $owner != $(id -un) ]] && chown "$owner" "$sockdir"
  echo "$sockdir" >"$dir/sockdir"
fi

user=berotrim
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
pwfile=$(mktemp /tmp/berotrim-pgpw.XXXXXX)
echo "$password" >"$pwfile"
[[ $owner != $(id -un) ]] && chown "$owner" "$pwfile"

if ! "${as_owner[@]}" "$bindir/initdb" -D "$data" -U "$user" --pwfile="$pwfile" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
  --no-sync >"$dir/initdb.log" 2>&1; then
  rm -f "$pwfile"
  cat "$dir/initdb.log" >&2
  echo "initdb failed" >&2
  exit 1
fi
rm -f "$pwfile"

# A random free port: another server (or another build's) may take it
# between the choice and the start, so a failed start tries another one.
started=""
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    continue # somebody listens there
  fi
  options="-p $port -k $sockdir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300"
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 -o "$options" \
    start >/dev/null 2>&1; then
    started=$port
    echo "$options" >"$dir/options"
    break
  fi
done
if [[ -z "$started" ]]; then
  cat "$data/server.log" >&2 || true
  echo "the PostgreSQL test server did not start" >&2
  exit 1
fi

{
  echo "host=127.0.0.1"
  echo "port=$started"
  echo "user=$user"
  echo "password=$password"
} >"$dir/conninfo.tmp"
chmod 644 "$dir/conninfo.tmp"
mv "$dir/conninfo.tmp" "$dir/conninfo"
echo "PostgreSQL test server on 127.0.0.1:$started (data in $data)"
