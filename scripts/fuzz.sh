#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs every one of them for a short
# fixed time on a copy of its corpus, all at once; fails on any finding.
# Usage: bash scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
names=()
for source in fuzz/*_fuzz.cpp; do
  name="$(basename "$source" .cpp)"
  target="${name%_fuzz}"
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  (cd "$work/$target/findings" &&
    "$OLDPWD/build-fuzz/fuzz/$name" "$work/$target/corpus" -max_total_time="$seconds" \
      -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$work/$target/findings/" \
      >"$work/$target/log" 2>&1) &
  pids+=("$!")
  names+=("$target")
done

failed=0
for k in "${!pids[@]}"; do
  target="${names[$k]}"
  if wait "${pids[$k]}"; then
    echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$target/log" | tail -1)"
  else
    failed=1
    echo "fuzz: $target: FOUND A FAULT" >&2
    tail -n 40 "$work/$target/log" >&2
    for finding in "$work/$target/findings"/*; do
      [[ -e "$finding" ]] || continue
      mkdir -p fuzz-findings
      cp "$finding" "fuzz-findings/$target-$(basename "$finding")"
      echo "fuzz: kept fuzz-findings/$target-$(basename "$finding")" >&2
    done
  fi
done
exit "$failed"
