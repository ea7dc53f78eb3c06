#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libclang-rt-dev
          libexpat1-dev # the fuzz target of the drawing checks each picture with an XML parser
          librsvg2-bin zlib1g-dev # the tests rasterise pictures and read the PNGs back
          libmimalloc-dev # the programs allocate with mimalloc
          help2man pkgconf man-db # man pages, and the test of a project built on the installed library
          zsh) # the completion tests check the zsh script
# The browser test of the gallery runs when chromium is there; install it on request.
if [[ "${TARVEX_WITH_BROWSER:-0}" == 1 ]]; then
  packages+=(chromium)
fi
# The KiCad test opens the KiCad libraries the tool writes in KiCad's own
# schematic editor, on a private X server; install them on request.
if [[ "${TARVEX_WITH_KICAD:-0}" == 1 ]]; then
  packages+=(kicad xvfb xdotool xclip python3)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The KiCad test parses every library with a second reader too: kicadts from
# the npm registry, at a fixed version, kept in build/kicadts.
if [[ "${TARVEX_WITH_KICAD:-0}" == 1 ]]; then
  kicadts="$(cd "$(dirname "$0")/.." && pwd)/build/kicadts"
  if [[ ! -f "$kicadts/node_modules/kicadts/package.json" ]]; then
    echo "setup: installing kicadts into $kicadts" >&2
    mkdir -p "$kicadts"
    npm install --prefix "$kicadts" --no-save --no-audit --no-fund --loglevel=error \
      kicadts@0.0.58 >/dev/null
  fi
fi
