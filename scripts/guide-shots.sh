#!/usr/bin/env bash
# Takes the guide's pictures (doc/guide/images/*.png) anew from the program's
# own screens, offscreen, so that the guide shows the screens as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/doc/guide_shots doc/guide/images
