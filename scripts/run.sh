#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon on the simulated machine.
#
# The program folder is QUILLON_HOME when set, else <build>/demo. On first use it is filled from the
# template in scripts/demo-machine (system file, a printer file, simulator.ini) and sample raster files;
# files already there are kept, so settings changed in the program survive the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

home=${QUILLON_HOME:-$build/demo}
mkdir -p "$home"
cp -rn "$root/scripts/demo-machine/." "$home/"
mkdir -p "$home/Works" "$home/History" "$home/test" "$home/GRF"

# Sample raster files for the task list, written by the raster-file tool when the tree has it; files
# already there are kept.
write_sample_rasters() {
  local tool="$build/bin/ripfilewriter"
  [ -x "$tool" ] || return 0
  local pattern
  for pattern in bars checker solid; do
    local file="$home/Works/sample-$pattern.prn"
    [ -e "$file" ] || "$tool" "$file" --colours 4 --xres 720 --yres 600 --pattern "$pattern" ||
      echo "sample raster file $file not written"
  done
}
write_sample_rasters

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
echo "Quillon on the simulated machine; program folder: $home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display: running under a virtual X server (xvfb-run)"
  exec xvfb-run -a "$build/bin/Quillon" "$@"
fi
exec "$build/bin/Quillon" "$@"
