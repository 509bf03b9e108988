#!/usr/bin/env bash
# Screenshots of the main window in its four layouts, of a Main window's status bar, of
# every image name's picture (on a light and a dark palette), of an HTML message under a dark
# palette and under white-on-black reading colours, for a
# developer to look at (not run by CI). Builds the window tests into build-screenshots/ unless
# a build directory is given, then shows each layout under Xvfb and captures it with
# ImageMagick's import (the window's own rendering when import is missing); the status bar is
# saved by its own test.
#   scripts/screenshots.sh [build-dir] [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-screenshots}
out=${2:-screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" --target app.mainwindowpanes app.mainwindowstatus toolkit.imagetheme viewer.viewerpalette \
  folders.groupeditor folders.columnlist folders.grouppicker folders.subswindow \
  compose.sendwindow compose.composeinit compose.templatemanager compose.spellchecker \
  accountwindows.accountmanager accountwindows.accounteditor accountwindows.accountwizard \
  program.startup program.firstuse program.firstnews contacts.screenshots calendar.screenshots

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_RUNTIME_DIR="$home/runtime" SORVELLE_REGISTRY="$home/registry.ini"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export SORVELLE_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0

xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/app/app.mainwindowpanes" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/app/app.mainwindowstatus" screenshot
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/toolkit/toolkit.imagetheme" contactSheet
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/viewer/viewer.viewerpalette"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/folders/folders.groupeditor" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/folders/folders.columnlist" screenshot
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/folders/folders.grouppicker" screenshot
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/folders/folders.subswindow" screenshot
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/compose/compose.sendwindow" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/compose/compose.composeinit" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/contacts/contacts.screenshots"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/compose/compose.templatemanager" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/compose/compose.spellchecker" screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/calendar/calendar.screenshots"
for unit in accountmanager accounteditor accountwizard; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/accountwindows/accountwindows.$unit" screenshots
done
# The program's own start-up over a prepared configuration, dovecot and gpg: the inbox with a
# verified signed message, online IMAP folders in the tree and in a group picker.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/program/program.startup"
# A new user's first start against dovecot and the SMTP server (wizards, the inbox, a reply),
# and the first news session against INN (subscription, an article read, a followup).
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/program/program.firstuse"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/program/program.firstnews"
ls -l "$out"/main.png "$out"/grouplist.png "$out"/groupview.png "$out"/messageview.png \
  "$out"/statusbar.png "$out"/pictures.png "$out"/pictures-dark.png "$out"/viewer-dark-palette.png \
  "$out"/viewer-white-on-black.png "$out"/compose-mail.png "$out"/compose-news.png \
  "$out"/compose-replyall.png "$out"/compose-forward.png "$out"/startup-main.png \
  "$out"/startup-picker.png
