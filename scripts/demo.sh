#!/usr/bin/env bash
# Builds tarvex and runs its main job on the bundled sample library with the
# built-in settings: converts every symbol (a ViewLogic file back out, checked
# on the way), draws the gallery, and prints the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tarvex
out=out/samples
rm -rf "$out"
mkdir -p "$out"
./build/tools/tarvex/tarvex convert samples/lib -o "$out/viewlogic"
./build/tools/tarvex/tarvex gallery samples/lib -o "$out/gallery"
echo "gallery: $out/gallery/index.html"
