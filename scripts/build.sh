#!/usr/bin/env bash
# Installs the packages building needs (scripts/setup.sh build), builds the VST3 plug-in, the
# Standalone app and the command-line tools (build/tools/: lmt_preset, lmt_snapshot,
# lmt_host, the stand-in unit...), installs the .vst3 bundle into ~/.vst3 and starts the
# Standalone when a display is present.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LMT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh" build
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target KvLumentrope_VST3 KvLumentrope_Standalone lmt_tools -j"$(nproc)"

artefacts="$build/plugin/KvLumentrope_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KV Lumentrope.vst3"
cp -R "$artefacts/VST3/KV Lumentrope.vst3" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/KV Lumentrope.vst3"
echo "Standalone: $artefacts/Standalone/KV Lumentrope"
echo "Tools:      $build/tools/"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    exec "$artefacts/Standalone/KV Lumentrope"
fi
