#!/usr/bin/env bash
# Runs the command blocks of README.md's section "A database on a server",
# as written, on a throw-away cluster that pg_test_server.sh started, so
# that the administrator's guide cannot drift from the program:
#
#   readme_server_setup.sh <README.md> <server dir> <settings file> [unstarted]
#
# With "unstarted" the machine is one where no service manager starts the
# server after apt-get (a container, no systemd): the cluster is down when
# the package is "installed", and the section has to start it.
#
# Each indented block of the section is either shell, run with bash in
# order, or the "[Session Info]" settings, written to <settings file> with
# the throw-away server's address and port in place of the example's. The
# shell blocks run verbatim but for the server's folder and the shop's
# network (the cluster's folder and loopback) and a few commands that stand
# for the Debian machine's: apt-get (the packages are there), runuser -u
# postgres (the cluster's superuser over its socket), chown to postgres (the
# cluster's owner), systemctl restart (the cluster restarted) and
# pg_ctlcluster's status, start and restart (the same on the cluster).
#
# Before the blocks run, the cluster admits local socket connections only:
# a PC on the network gets in through what the section adds, nothing else.
set -euo pipefail

readme=$1
dir=$(cd "$2" && pwd)
settings=$3
unstarted=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

value() { sed -n "s/^$1=//p" "$dir/conninfo"; }
port=$(value port)
superuser=$(value user)
data=$dir/data
[[ -f $dir/datadir ]] && data=$(cat "$dir/datadir")
sockdir=$data
[[ -f $dir/sockdir ]] && sockdir=$(cat "$dir/sockdir")
owner=$(id -un)
[[ $(id -u) -eq 0 ]] && owner=nobody

echo "local all all trust" >"$data/pg_hba.conf"
"$here/pg_test_server.sh" reload "$dir"

# The section's indented blocks, each ended by a line "@@END@@".
blocks=$(awk '
  /^## / { inside = ($0 == "## A database on a server"); next }
  !inside { next }
  /^       / { sub(/^       /, ""); print; block = 1; next }
  block { print "@@END@@"; block = 0 }
  END { if (block) print "@@END@@" }
' "$readme")
[[ -n $blocks ]] || { echo "no command blocks in the README's server section" >&2; exit 1; }

installed=":"
[[ $unstarted == unstarted ]] && installed="'$here/pg_test_server.sh' down '$dir'"
shims=$(cat <<SHIMS
apt-get() { $installed; }
runuser() {
  while [[ \$1 != -- ]]; do shift; done
  shift
  PGHOST='$sockdir' PGPORT='$port' PGUSER='$superuser' PGDATABASE=postgres "\$@"
}
chown() { command chown '$owner' "\${@:2}"; }
systemctl() { '$here/pg_test_server.sh' restart '$dir'; }
pg_ctlcluster() {
  case \$3 in
  status) '$here/pg_test_server.sh' status '$dir' ;;
  start) '$here/pg_test_server.sh' up '$dir' ;;
  restart) '$here/pg_test_server.sh' restart '$dir' ;;
  *) echo "pg_ctlcluster \$3: not stood in for" >&2; return 1 ;;
  esac
}
SHIMS
)

block=""
ran=0
wrote=0
while IFS= read -r line; do
  if [[ $line != "@@END@@" ]]; then
    block+="$line"$'\n'
    continue
  fi
  if [[ $block == "[Session Info]"* ]]; then
    printf '%s' "$block" | sed -e "s/^RemoteHost=.*/RemoteHost=127.0.0.1/" -e "s/^RemotePort=.*/RemotePort=$port/" \
      >"$settings"
    wrote=1
  else
    script=${block//\/etc\/postgresql\/15\/main/$data}
    script=${script//192.168.1.0\/24/127.0.0.1\/32}
    echo "+ ${block%%$'\n'*} ..."
    bash -euo pipefail -c "$shims"$'\n'"$script"
    ran=$((ran + 1))
  fi
  block=""
done <<<"$blocks"
[[ $wrote -eq 1 ]] || { echo "no [Session Info] block in the README's server section" >&2; exit 1; }
echo "ran $ran command blocks of the README's server section"
