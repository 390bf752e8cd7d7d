#!/usr/bin/env bash
# Takes the guide's pictures (doc/guide/images/*.png) anew from the program's
# own screens, offscreen, so that the guide shows the screens as they are.
#
# The folders the screens show are those of a shop's PC: the picture taker
# runs in a mount namespace of its own where an empty memory file system lies
# over /home and the home is /home/tanaka. Nothing of this machine's homes
# shows in the pictures or changes. Where namespaces are not allowed, the
# taker uses a temporary home and says that its folder shows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
repo=$(pwd -P)
if unshare --mount --map-root-user true 2>/dev/null; then
  # The real /home stays reachable there for a repository that lies in it.
  homes=$(mktemp -d)
  trap 'rmdir "$homes"' EXIT
  unshare --mount --map-root-user bash -euc '
    repo=$1 homes=$2
    mount --rbind /home "$homes"
    mount -t tmpfs -o mode=755 guide-home /home
    case $repo in /home/*) repo=$homes${repo#/home} ;; esac
    cd "$repo"
    build/doc/guide_shots doc/guide/images /home/tanaka
  ' guide-shots "$repo" "$homes"
else
  echo "guide-shots: no mount namespace here; the pictures show a temporary home folder" >&2
  build/doc/guide_shots doc/guide/images
fi
