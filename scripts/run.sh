#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon on the simulated machine.
#
# The program folder is QUILLON_HOME when set, else <build>/demo. On first use it is filled from the
# template in scripts/demo-machine (system file, two printer files, simulator.ini) and sample jobs;
# files already there are kept, so settings changed in the program survive the next run.
# QUILLON_PREPARE_ONLY=1 only fills the program folder from an existing build and starts nothing (the
# acceptance test starts the program itself, on the folder the operator would get).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$root/build}

prepare_only=${QUILLON_PREPARE_ONLY:-0}
if [ "$prepare_only" != 1 ]; then
  "$root/scripts/install-deps.sh"
  # only what this script starts and what fills the program folder: the tests wait for scripts/test.sh
  "$root/scripts/build.sh" first_window
fi

home=${QUILLON_HOME:-$build/demo}
mkdir -p "$home"
home=$(cd "$home" && pwd)
cp -rn "$root/scripts/demo-machine/." "$home/"
mkdir -p "$home/Works" "$home/History" "$home/test" "$home/GRF" "$home/HotFolder"

# The sample jobs (a 70 x 42 mm label, an A4 page, a 1 m banner, one with white, one of two bits a
# pixel), written by the raster-file tool into the folder Works; files already there are kept.
"$build/bin/ripfilewriter" --demo-samples "$home/Works" || echo "not every sample job could be written"
[ "$prepare_only" != 1 ] || exit 0

# The glyph fonts of the test prints, drawn by the font tool when the tree has it; fonts already there
# are kept.
write_glyph_fonts() {
  local tool="$build/bin/glyphfonts"
  [ -x "$tool" ] || return 0
  [ -e "$home/ZiMoCH.bin" ] && return 0
  QT_QPA_PLATFORM=offscreen "$tool" "$home" || echo "glyph fonts not written to $home"
}
write_glyph_fonts

export QUILLON_HOME="$home"
program=$(cd "$build/bin" && pwd)/Quillon
echo "Quillon on the simulated machine; program folder: $home"
# The program runs in its folder, as installed: File > Open starts there, beside Works.
cd "$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display: running under a virtual X server (xvfb-run)"
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
