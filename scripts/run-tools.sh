#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the companion programs on the simulated card:
#   bash scripts/run-tools.sh cardwright                the register tool on the simulated machine
#   bash scripts/run-tools.sh zorvansetup [ARGS...]     the driver installer over the stand-in Halvora
#   bash scripts/run-tools.sh ripclient FILE.prn|--cancel|...  streams a raster file into a running Quillon
# Both keep their files in the program folder: QUILLON_HOME when set, else the build's bin folder
# ("simulator.ini" describes the simulated machine, "Halvora.ini" records the installer's calls).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/run-tools.sh cardwright | zorvansetup [ARGS...] | ripclient FILE.prn|--cancel|--pause|--continue|--end" >&2
  exit 2
}
[ $# -ge 1 ] || usage
program=$1
shift
case "$program" in
  cardwright | zorvansetup | ripclient) ;;
  *) usage ;;
esac
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
bin=${QUILLON_BUILD_DIR:-$root/build}/bin
if [ "$program" = cardwright ]; then
  exec "$bin/Cardwright" "$@"
fi
if [ "$program" = ripclient ]; then
  exec "$bin/ripclient" "$@"
fi
code=0
"$bin/ZorvanSetup" "$@" || code=$?
echo "ZorvanSetup exit code: $code"
exit "$code"
