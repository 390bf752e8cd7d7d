#!/usr/bin/env bash
# Sets everything up, builds, and starts the program on its sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop: run on a virtual screen so the program still starts.
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/app/berotrim4
fi
exec build/app/berotrim4
