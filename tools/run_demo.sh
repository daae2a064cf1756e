#!/usr/bin/env bash
# Runs the demo game from a working copy under build/, so the files the engine
# writes (logs, autoexec.cfg, high scores, picture caches) stay out of the
# source tree.
set -euo pipefail
vorlo="$1"
demo="$2"
run_dir="build/demo-run"
mkdir -p "$run_dir"
# The player's own files (settings, high scores) survive a fresh copy of the
# content.
keep=$(mktemp -d)
for f in autoexec.cfg highscores.csv; do
  [ -f "$run_dir/$f" ] && cp "$run_dir/$f" "$keep/$f"
done
cp -r "$demo"/. "$run_dir"/
cp -r "$keep"/. "$run_dir"/
rm -rf "$keep"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$vorlo" --windowed "$run_dir"
fi
echo "No display available: running the demo headless for 64 frames;"
echo "its screenshot goes to $run_dir/screenshot.png and its logs stay in $run_dir."
exec "$vorlo" --headless --frames 64 --screenshot "$(pwd)/$run_dir/screenshot.png" "$run_dir"
