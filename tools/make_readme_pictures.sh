#!/usr/bin/env bash
# Makes the README's pictures of the home and the camera screen in English and Japanese:
# headless runs of tools/demo.jsonl (the consent question answered, the synthetic camera)
# on settings of their own, downscaled to docs/<screen>-<language>.png. Run it again after
# a screen changes and commit the pictures.
# Usage: tools/make_readme_pictures.sh [path to the built program, default build/ostrelle]
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/ostrelle}"
if [ ! -x "$program" ]; then
  echo "make_readme_pictures: no program at $program; build it first (cmake --build build)" >&2
  exit 1
fi
command -v convert >/dev/null || { echo "make_readme_pictures: needs ImageMagick (scripts/setup)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs
for lang in en ja; do
  "$program" --headless --lang "$lang" --camera synthetic --size 720x1280 \
    --data-dir "$work/$lang/data" --config-dir "$work/$lang/config" \
    --script tools/demo.jsonl --out "$work/$lang" >"$work/$lang.log" 2>&1 ||
    { cat "$work/$lang.log" >&2; exit 1; }
  for shot in home:01_home camera:02_camera; do
    screen="${shot%%:*}"
    # 270 x 480, 256 colours, no metadata: small, and the same from run to run.
    convert "$work/$lang/${shot#*:}.png" -resize 270x480 -strip -colors 256 \
      -define png:compression-level=9 "docs/$screen-$lang.png"
    echo "make_readme_pictures: docs/$screen-$lang.png"
  done
done
