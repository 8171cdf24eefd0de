#!/usr/bin/env bash
# Sets up a Debian machine, builds the Dremolin bundle, installs it in ~/.vst3 and renders audio
# through it with our test host.
#   run.sh                       render a spoken sample made here
#   run.sh IN.wav [OUT.wav] [host options...]   render your own file (see: vst3host --help)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh build
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=Release -DDREMOLIN_BUILD_TESTS=OFF -DDREMOLIN_INSTALL_USER=ON >/dev/null
cmake --build build/main -j"$(nproc)" --target Dremolin vst3host
cmake --install build/main >/dev/null

bundle=build/main/Dremolin.vst3
host=build/main/tools/vst3host
mkdir -p out
if [ $# -ge 1 ]; then
  in=$1; shift
  outwav=${1:-out/$(basename "${in%.*}")-dremolin.wav}
  [ $# -ge 1 ] && shift
else
  in=out/sample.wav
  espeak-ng -w "$in" "Sister Susie sits and sews sheer silk shirts for soldiers; she sells sea shells, sixty six sizzling sausages."
  outwav=out/sample-dremolin.wav
fi
"$host" render "$bundle" "$in" "$outwav" "$@"
echo "rendered: $root/$outwav"
