#!/usr/bin/env bash
# Builds the Pallastra VST3 bundle (Release) and installs it where Linux hosts look: ~/.vst3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALLASTRA_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Pallastra_VST3

bundle="$build/Pallastra_artefacts/Release/VST3/Pallastra.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Pallastra.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Pallastra.vst3"
