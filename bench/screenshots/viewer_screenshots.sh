#!/bin/sh
# Starts Xvfb (1280x1024x24, no window manager) on a free display, saves the viewer
# screenshots into the directory given, and stops the server again.
set -e
program=${1:?usage: viewer_screenshots.sh <viewer_screenshots program> <output directory>}
out=${2:?usage: viewer_screenshots.sh <viewer_screenshots program> <output directory>}
display=:$(( ($$ % 400) + 100 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$out"
