#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the companion programs on the simulated card:
#   bash scripts/run-tools.sh cardwright                the register tool on the simulated machine
#   bash scripts/run-tools.sh zorvansetup [ARGS...]     the driver installer over the stand-in Halvora;
#                                                       exits 0 when done, 1 when it failed, 2 for nothing
#   bash scripts/run-tools.sh ripclient FILE.prn|--cancel|...  streams a raster file into a running Quillon
#   bash scripts/run-tools.sh servicepassword [--default] sets the service password of the demo machine
#                                                     (QUILLON_HOME when set), asked for twice
#   bash scripts/run-tools.sh dialogshots [--out DIR] [--lang CHS|ENU|TUR]... [--size WxH]... [--window NAME]...
#                                                     every window offscreen on a fresh copy of the demo
#                                                     machine, one PNG per printer, language, size, window
#                                                     and tab (default DIR: the build's dialogshots folder)
# Both keep their files in the program folder: QUILLON_HOME when set, else the build's bin folder
# ("simulator.ini" describes the simulated machine, "Halvora.ini" records the installer's calls).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/run-tools.sh cardwright | zorvansetup [ARGS...] | ripclient FILE.prn|--cancel|--pause|--continue|--end | servicepassword [--default] | dialogshots [--out DIR] [--lang CHS|ENU|TUR]... [--size WxH]... [--window NAME]..."
}
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
esac
[ $# -ge 1 ] || { usage >&2; exit 2; }
program=$1
shift
# only the tool and what it loads
case "$program" in
  cardwright) targets=(Cardwright) ;;
  zorvansetup) targets=(ZorvanSetup Halvora) ;;
  ripclient) targets=(ripclientprog) ;;
  servicepassword) targets=(servicepassword) ;;
  dialogshots) targets=(dialogshots QnResEng_x64 QnResTur_x64) ;;
  *) usage >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "${targets[@]}" >/dev/null
bin=${QUILLON_BUILD_DIR:-$root/build}/bin
if [ "$program" = cardwright ]; then
  exec "$bin/Cardwright" "$@"
fi
if [ "$program" = ripclient ]; then
  exec "$bin/ripclient" "$@"
fi
if [ "$program" = servicepassword ]; then
  # the program folder of scripts/run.sh unless QUILLON_HOME names another
  QUILLON_HOME="${QUILLON_HOME:-${QUILLON_BUILD_DIR:-$root/build}/demo}" exec "$bin/servicepassword" "$@"
fi
if [ "$program" = dialogshots ]; then
  # the tool switches printers in its program folder: it gets a copy of the demo machine of its own
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  cp -r "$root/scripts/demo-machine/." "$home/"
  mkdir -p "$home/test"
  args=("$@")
  case " $* " in
    *" --out "*) ;;
    *) args+=(--out "${QUILLON_BUILD_DIR:-$root/build}/dialogshots") ;;
  esac
  QUILLON_HOME="$home" QT_QPA_PLATFORM=offscreen "$bin/dialogshots" "${args[@]}"
  exit $?
fi
# asked for its usage, the installer answers with it
if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  exec "$bin/ZorvanSetup" "$1"
fi
# ZorvanSetup's exit code says different things for its two actions (a removal: the library's result
# byte, 0 when every device went; an installation: 1 when it succeeded, 0 when it failed); this script
# turns it into the usual meaning: 0 done, 1 failed, 2 nothing asked for.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
code=0
"$bin/ZorvanSetup" "$@" 2>"$errors" || code=$?
cat "$errors" >&2
if [ $# -ge 1 ] && [ "${1:0:1}" = 0 ]; then
  if [ "$code" -eq 0 ] && ! grep -q "Not all devices un-installed" "$errors"; then
    echo "ZorvanSetup: the driver was removed"
    exit 0
  fi
  echo "ZorvanSetup: not every device was removed (result byte $code)" >&2
  exit 1
fi
if [ $# -ge 2 ]; then
  if [ "$code" -eq 1 ]; then
    echo "ZorvanSetup: the driver was installed"
    exit 0
  fi
  echo "ZorvanSetup: the driver was not installed (exit code $code)" >&2
  exit 1
fi
echo "ZorvanSetup: nothing was asked for" >&2
exit 2
