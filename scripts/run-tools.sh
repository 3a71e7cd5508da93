#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the companion programs on the simulated card:
#   bash scripts/run-tools.sh cardwright                the register tool on the simulated machine
#   bash scripts/run-tools.sh zorvansetup [ARGS...]     the driver installer over the stand-in Halvora
# Both keep their files in the program folder: QUILLON_HOME when set, else the build's bin folder
# ("simulator.ini" describes the simulated machine, "Halvora.ini" records the installer's calls).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/run-tools.sh cardwright | zorvansetup [ARGS...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
program=$1
shift
case "$program" in
  cardwright | zorvansetup) ;;
  *) usage ;;
esac
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
bin=${QUILLON_BUILD_DIR:-$root/build}/bin
if [ "$program" = cardwright ]; then
  exec "$bin/Cardwright" "$@"
fi
code=0
"$bin/ZorvanSetup" "$@" || code=$?
echo "ZorvanSetup exit code: $code"
exit "$code"
