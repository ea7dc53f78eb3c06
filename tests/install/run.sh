#!/usr/bin/env bash
# Installs the build to a prefix, moves the prefix elsewhere, and checks that
# everything works from there alone: a project built against it with
# find_package and one built with pkg-config convert a sample as the
# installed command does; the man pages and completion scripts are in place.
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staged" >/dev/null
# Moved after installing, so that nothing may point back into the build or the first prefix.
mv "$work/staged" "$work/prefix"
prefix=$work/prefix
sample=$source/samples/lib/logic/nand2.1
[[ -f $sample ]] || sample=$(grep -rl '^V ' "$source/samples" | sort | head -n 1)

fail() {
  echo "consumer test: $*" >&2
  exit 1
}

# The command, run with no trace of the build tree.
for lib in "$prefix"/lib*/libtarvex*.so* "$prefix"/bin/tarvex; do
  if readelf -d "$lib" | grep -q "$build"; then
    fail "$lib still points into the build tree"
  fi
done
# The command carries the project's code itself: it loads none of the
# installed libraries, which are there for programs that embed Tarvex.
if readelf -d "$prefix/bin/tarvex" | grep -E 'NEEDED.*lib(tarvex|stdc\+\+)'; then
  fail "tarvex loads a shared library it should carry"
fi
"$prefix/bin/tarvex" -V | grep -q '^tarvex ' || fail "the installed tarvex does not run"
"$prefix/bin/tarvex" -q convert "$sample" -o "$work/expected.1"
"$prefix/bin/tarvex" -q render "$sample" -o "$work/expected.svg"
"$prefix/bin/tarvex" -q import "$sample" -o "$work/expected.json"

check_consumer() {
  local name=$1 program=$2
  "$program" "$sample" "$work/$name.svg" "$work/$name.json" >"$work/$name.1" 2>"$work/$name.err" ||
    fail "$name: $(cat "$work/$name.err")"
  cmp -s "$work/$name.1" "$work/expected.1" || fail "$name: the symbol file differs from tarvex convert"
  cmp -s "$work/$name.svg" "$work/expected.svg" || fail "$name: the picture differs from tarvex render"
  cmp -s "$work/$name.json" "$work/expected.json" || fail "$name: the model differs from tarvex import"
}

# find_package(Tarvex)
cmake -S "$source/examples/consumer" -B "$work/cmake-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/cmake-build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
check_consumer cmake "$work/cmake-build/consumer"

# pkg-config
pc=$(dirname "$(find "$prefix" -name tarvex.pc | head -n 1)")
export PKG_CONFIG_PATH=$pc
pkg-config --exists tarvex || fail "pkg-config does not find tarvex"
read -r -a flags <<<"$(pkg-config --cflags --libs tarvex)"
libdir=$(pkg-config --variable=libdir tarvex)
c++ -std=c++20 "$source/examples/consumer/consumer.cpp" "${flags[@]}" -Wl,-rpath,"$libdir" \
  -o "$work/pkg-consumer" || fail "pkg-config build"
check_consumer pkg-config "$work/pkg-consumer"

# Man pages: one per command, each readable by man.
for command in $("$prefix/bin/tarvex" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}'); do
  page=tarvex-$command
  MANWIDTH=80 man -M "$prefix/share/man" -P cat "$page" 2>/dev/null | grep -q "tarvex $command" ||
    fail "man $page does not show the command"
done
MANWIDTH=80 man -M "$prefix/share/man" -P cat tarvex 2>/dev/null | grep -q "convert" || fail "man tarvex"

# Completion scripts where bash-completion and zsh look for them.
[[ -s $prefix/share/bash-completion/completions/tarvex ]] || fail "no bash completion"
[[ -s $prefix/share/zsh/site-functions/_tarvex ]] || fail "no zsh completion"
echo "consumer test: installed, moved, and used by find_package and pkg-config"
