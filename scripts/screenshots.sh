#!/usr/bin/env bash
# Takes pictures of the work center's program list and of its lookup window
# on a virtual display, of a printed identity type (its first page), of the sign-off inbox, of the
# identity-type window and its dialogs, of a confirmed adjustment document
# and a batch confirmation's summary, of the copy dialog, of the sign-off options and
# approval history, and of an exported workbook, into
# docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
registry="$(scripts/demo-settings.sh)"
export CORVANE_REGISTRY="$registry"
build/bin/appserver init demo/server/DEMO.db >/dev/null
export CORVANE_PASSWORD="${CORVANE_PASSWORD:-demo-DS-2026}"
mkdir -p docs/screenshots
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" build/bin/workcenter --user DS --company DEMO \
  --screenshot docs/screenshots/workcenter-programs.png
xvfb-run -a -s "-screen 0 1024x768x24" build/bin/workcenter --user DS --company DEMO \
  --screenshot-lookup docs/screenshots/lookup-window.png
# The identity type 01 printed by its window, as the work center prints it.
printed="$(mktemp -d)"
QT_QPA_PLATFORM=offscreen build/bin/workcenter --batch --user DS --company DEMO --program ROVI18 \
  --filter "NA001='01'" --print-to "$printed/identity.pdf" >/dev/null
pdftoppm -png -r 60 -singlefile "$printed/identity.pdf" docs/screenshots/printed-identity-type
rm -rf "$printed"
# The identity-type window on the demo company with the company's layout
# document applied (its edit page, its list, a document with its lines and the
# item lookup opened by F2 over the line grid, the list of rows a paste refused, the attachment
# dialog with three files and the window's attachment button on a type that has attachments, the
# review of a document another user saved first, with a conflict decided, the list painted by the
# demo's colour conditions, the user-defined page with the company's fields).
CORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/module_windows_tests --gtest_filter='*LayoutDocumentIsApplied*:*LineGridLooksUp*:*UnderCodePage950*:*WithoutALayoutDocument*:*AThousandLineBlock*:*TheDialogAddsOpensRevisesAndDeletesByKeys*:*SeveralChangesWithOneConflict_InProcess*:*DemosColourConditions*:*TheUserDefinedPageShowsTheCompanysFields*' >/dev/null
# The work center's colour definition window on the demo's conditions of ROVI18, its user-defined
# field window on the demo's fields of ROVI18 (the derived total share selected), and its sign-off
# inbox with a job of the demo's adjustment documents open (its summary and its printed page).
CORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/workcenter_tests --gtest_filter='ColourDefinitionDemo.*:UdfDefinition.TheWindowListsTheDemos*:Signoff.TheDemoInbox*' >/dev/null
# A confirmed payroll adjustment document with its stamp, and the summary and the list of failures a
# batch confirmation of 200 documents leaves.
CORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/module_confirm_window_tests --gtest_filter='*ConfirmLocksTheDocument*:*TwoHundredWithTwenty*' >/dev/null
# The copy dialog of the payroll adjustment documents: the source's number proposed, then the new number, and
# the dialog under code page 950.
CORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/module_copy_window_tests --gtest_filter='*ADocumentIsCopiedWithItsLines*:*TheDialogReadsInTraditionalChinese*' >/dev/null
# The options dialog of a document sent for sign-off, and the approval history of a document the
# workflow took up (also under the traditional Chinese interface).
CORVANE_SCREENSHOT_DIR="$PWD/docs/screenshots" xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/module_confirm_window_tests \
  --gtest_filter='*SentByTheKeysTheDocumentWaits*:*TheHistoryListsItsRows*:*TraditionalChineseOpinions*' >/dev/null
# The identity types exported with their lines, as a spreadsheet program lays the workbook out
# (LibreOffice Calc without its interface, printed to PDF).
if ! command -v soffice >/dev/null; then
  apt-get install -y --no-install-recommends libreoffice-calc-nogui >/dev/null
fi
exported="$(mktemp -d)"
CORVANE_SCREENSHOT_DIR="$exported" QT_QPA_PLATFORM=offscreen \
  build/bin/module_data_tests --gtest_filter='Exports.TheTypesGoOutWithTheirLinesOneRowPerLine' >/dev/null
soffice --headless --convert-to pdf --outdir "$exported" "$exported/exported-identity-types.xlsx" >/dev/null
pdftoppm -png -r 110 -singlefile -x 0 -y 0 -W 1280 -H 260 "$exported/exported-identity-types.pdf" \
  docs/screenshots/exported-identity-types
rm -rf "$exported"
