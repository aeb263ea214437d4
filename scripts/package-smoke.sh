#!/usr/bin/env bash
# Builds the .deb and its -dbgsym from a configured build folder, checks both with lintian,
# unpacks the package into a scratch root and runs the unpacked quorinmet offscreen against the
# unpacked simulator: the installed layout keeps its files in $XDG_CONFIG_HOME/quorinmet/, finds
# the About text in share/quorinmet/ and polls.
#   scripts/package-smoke.sh [BUILD]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
port=7

(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls -t "$build"/quorinmet_*.deb | head -n 1)
dbgsym=$(ls -t "$build"/quorinmet-dbgsym_*.ddeb | head -n 1)
dpkg-deb --field "$deb" Depends
# Debian's own checks of the packages; packaging/README.md tells each override and its reason.
# A build without line tables (the test command's, see CMakePresets.json) gives a symbols package
# of symbol tables alone, which lintian rightly warns of; the release build's has them.
overrides=()
if ! grep -q '^CMAKE_CXX_FLAGS_RELWITHDEBINFO:[A-Z]*=.*-g' "$build/CMakeCache.txt"; then
  overrides=(--suppress-tags debug-file-with-no-debug-symbols)
fi
lintian --fail-on error,warning "${overrides[@]}" "$deb" "$dbgsym"

root=$(mktemp -d)
sim_pid=
window_pid=
cleanup() {
  for pid in $window_pid $sim_pid; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

dpkg -x "$deb" "$root/fs"
for file in usr/bin/quorinmet usr/bin/quorinmet-cli usr/bin/quorinmet-sim \
    usr/share/man/man1/quorinmet.1.gz usr/share/man/man1/quorinmet-cli.1.gz \
    usr/share/man/man1/quorinmet-sim.1.gz \
    usr/share/doc/quorinmet/copyright usr/share/doc/quorinmet/changelog.gz \
    usr/share/quorinmet/quorin_web.rtf \
    usr/share/applications/invalid.quorinmet.QuorinMet.desktop \
    usr/share/metainfo/invalid.quorinmet.QuorinMet.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/quorinmet.svg \
    usr/share/icons/hicolor/48x48/apps/quorinmet.png; do
  [ -e "$root/fs/$file" ] || { echo "package lacks $file" >&2; exit 1; }
done
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$root/fs/usr/share/metainfo/invalid.quorinmet.QuorinMet.metainfo.xml" > /dev/null
fi
for program in quorinmet quorinmet-cli quorinmet-sim; do
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/fs/usr/bin/$program" --version)
  [ "$version" = "$program $(dpkg-deb --field "$deb" Version)" ] ||
    { echo "$program --version says \"$version\"" >&2; exit 1; }
done

export HOME="$root/home" XDG_CONFIG_HOME="$root/home/config"
config="$XDG_CONFIG_HOME/quorinmet"
mkdir -p "$config" "$root/run"
printf '[quorinmet]\r\nComPortNo=%d\r\n' "$port" > "$config/quorinmet.ini"

"$root/fs/usr/bin/quorinmet-sim" --port "$port" --trace "$root/wire.trace" > /dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -e "$config/ports/COM$port" ] && break; sleep 0.05; done
[ -e "$config/ports/COM$port" ] || { echo "the simulator made no link in $config/ports" >&2; exit 1; }

# Started in an empty folder of its own, as the desktop entry does in the documents folder.
(cd "$root/run" && exec env QT_QPA_PLATFORM=offscreen "$root/fs/usr/bin/quorinmet") &
window_pid=$!
for _ in $(seq 600); do grep -q ' RAc?$' "$root/wire.trace" 2> /dev/null && break; sleep 0.1; done
grep -q ' RAc?$' "$root/wire.trace" || { echo "the unpacked program did not poll" >&2; exit 1; }

kill -TERM "$window_pid"
wait "$window_pid"
window_pid=
grep -q '^FormTop=' "$config/quorinmet.ini" || { echo "settings not written to $config" >&2; exit 1; }
[ ! -e "$root/fs/usr/bin/quorinmet.ini" ] || { echo "settings written beside the program" >&2; exit 1; }
echo "package smoke test passed: $(basename "$deb")"
