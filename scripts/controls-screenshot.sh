#!/usr/bin/env bash
# Takes a picture of a window built from every control of the framework
# (captioned edits, lookup buttons, check boxes, radio buttons, check list,
# range selection panels, page control and the detail grid) on a virtual
# display, into
# docs/screenshots/controls.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >/dev/null
scripts/build.sh >/dev/null
mkdir -p docs/screenshots
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" build/bin/controls_gallery docs/screenshots/controls.png
echo "docs/screenshots/controls.png"
