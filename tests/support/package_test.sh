#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, checks it with
# lintian (no error, no warning), unpacks it into a staging root, checks its
# menu entry and AppStream file, that every package it depends on is
# installed here, that the staged program answers --version and --help on
# the terminal without a desktop, and that it reaches its first frame and
# finds its guide.
#
#   package_test.sh <build dir>
set -euo pipefail

build=$(cd "${1:?usage: package_test.sh <build dir>}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/berotrim4_*.deb 2>/dev/null | head -n 1)
[[ -n "$deb" ]] || fail "no berotrim4_*.deb"
echo "package: $(basename "$deb")"

# Debian's own checks: information tags may stay, errors and warnings not.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
status=0
lintian --display-info --no-tag-display-limit --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if [[ $status -ne 0 ]] || grep -qE '^[EW]: ' "$work/lintian.log"; then
  fail "lintian reports errors or warnings, or did not run (exit status $status)"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
app_id=jp.morvandelle.berotrim4
for f in usr/bin/berotrim4 "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         usr/share/icons/hicolor/scalable/apps/berotrim4.svg usr/share/icons/hicolor/48x48/apps/berotrim4.png \
         usr/share/berotrim4/guide/index.html usr/share/man/man1/berotrim4.1.gz \
         usr/share/doc/berotrim4/copyright usr/share/doc/berotrim4/changelog.gz; do
  [[ -e "$root/$f" ]] || fail "missing /$f"
done
# Every picture the guide shows is in the package.
grep -o 'src="[^"]*"' "$root/usr/share/berotrim4/guide/index.html" | sed 's/^src="//; s/"$//' | while read -r picture; do
  [[ -f "$root/usr/share/berotrim4/guide/$picture" ]] || fail "the guide's picture $picture is missing"
done

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo"

# Each dependency (one of its alternatives) is a package installed here.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *libpq5* ]] || fail "Depends lacks libraries: $depends"
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  found=no
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    name=$(echo "$alternative" | sed 's/(.*//; s/:any//' | xargs)
    if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null) == ii* ]]; then
      found=yes
      break
    fi
  done
  [[ $found == yes ]] || fail "dependency not installed: $group"
done

# --version and --help print on the terminal and end, with no desktop to
# draw on.
version=$(dpkg-deb -f "$deb" Version)
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$root/usr/bin/berotrim4" --version 2>&1) \
  || { echo "$output"; fail "--version did not end cleanly"; }
[[ "$output" == "berotrim4 $version" ]] || fail "--version printed: $output"
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$root/usr/bin/berotrim4" --help 2>&1) \
  || { echo "$output"; fail "--help did not end cleanly"; }
[[ "$output" == *--help* && "$output" == *--version* ]] || fail "--help printed: $output"

# The staged program, started as from the menu, shows its first frame.
home="$work/home"
mkdir -p "$home"
output=$(cd "$home" && HOME="$home" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" \
  QT_QPA_PLATFORM=offscreen BEROTRIM_EXIT_AFTER_FIRST_FRAME=1 timeout 120 "$root/usr/bin/berotrim4" 2>&1) \
  || { echo "$output"; fail "the staged program did not end cleanly"; }
[[ "$output" == *first-frame* ]] || { echo "$output"; fail "no first frame"; }
echo "the staged program reached its first frame"
