#!/bin/sh
# Runs the viewer screenshots under Xvfb (1280x1024x24, no window manager) on a display
# xvfb-run picks free, saving them into the directory given; xvfb-run stops the server.
set -e
program=${1:?usage: viewer_screenshots.sh <viewer_screenshots program> <output directory>}
out=${2:?usage: viewer_screenshots.sh <viewer_screenshots program> <output directory>}
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$program" "$out"
