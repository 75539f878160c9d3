/*
 * Runs the record windows' workbook exports through a TExportSite, which the data module's export
 * calls back for the profile folder, messages, a progress window and grid drop-down lists. Every
 * message the site shows sets m_told. After a failed export, TellFailure shows its generic warning
 * only when the export itself said nothing. The progress window is held in a QPointer. It is
 * finished before a new one starts and again when the site is destroyed, so a site that leaves
 * scope at the end of an export command leaves no status window behind.
 */
#include "module/windows/ExportCommands.h"

#include "module/windows/DoubleCF.h"
#include "module/windows/ShowStatus.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/UiText.h"

namespace corvane {

TExportSite::TExportSite(TfrmSingle& window) : m_window(window) {}

// Destruction finishes any progress still shown. This holds also when the export returns early or
// unwinds by an exception, since the site lives on the command's stack.
TExportSite::~TExportSite() {
    FinishProgress();
}

std::string TExportSite::ProfilePath() const {
    return m_window.ProfilePath;
}

int TExportSite::ShowConvertedDialog(std::string_view text, ui::MsgDlgType kind,
                                     const std::vector<ui::MsgDlgBtn>& buttons) {
    // Set before the dialog runs, so HasTold is already true even when the answer to this dialog
    // ends the export.
    m_told = true;
    return m_window.KtConverter->ShowConvertedDialog(&m_window, text, kind, buttons);
}

void TExportSite::ShowPlainMessage(std::string_view text) {
    m_told = true;
    ui::MessageDialogRequest request;
    request.Text = ui::ToQString(text);
    request.Type = ui::MsgDlgType::Custom;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    ui::ShowMessageDialog(std::move(request));
}

void TExportSite::StartProgress(std::string_view caption, int min, int max) {
    // A second StartProgress closes the first window rather than leaving two open.
    FinishProgress();
    m_progress = new TfrmShowStatus(&m_window);
    // Once closed, the window deletes itself and the QPointer reads null, so StepProgress and
    // FinishProgress then pass it over.
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->Start(caption, min, max);
}

void TExportSite::StepProgress() {
    if (m_progress) {
        m_progress->Step();
    }
}

void TExportSite::FinishProgress() {
    if (m_progress) {
        m_progress->Finish();
        // Cleared after Finish, so the destructor's own FinishProgress does nothing more.
        m_progress = nullptr;
    }
}

std::vector<std::string> TExportSite::DropDownItems(const data::DataSet& dataSet,
                                                    std::string_view fieldName) const {
    std::vector<std::string> items;
    // The first grid bound to this dataset whose column for the field has MapList set gives the
    // list. Grids of other datasets, and columns without MapList, are passed over. With no match
    // the list is empty.
    for (ui::DBGrid* grid : m_window.findChildren<ui::DBGrid*>()) {
        if (grid->DataSet() != &dataSet) {
            continue;
        }
        const ui::GridColumn* column = grid->ColumnOf(std::string(fieldName));
        if (column && column->MapList) {
            for (const QString& item : column->PickList) {
                items.push_back(ui::FromQString(item));
            }
            return items;
        }
    }
    return items;
}

namespace {

// An export that stopped on an unexpected error (written to the alert log) says so when it has not
// told anything yet.
void TellFailure(TfrmSingle& window, TExportSite& site, bool done) {
    // Only a failed export that showed nothing gets the warning. A success, or a failure already
    // explained through the site, stays silent.
    if (!done && !site.HasTold()) {
        site.ShowConvertedDialog(window.GetLangText("TdmSingle", "sExportFailed", true,
                                                    codepage::FromUtf8("转出文档失败!", "936")),
                                 ui::MsgDlgType::Warning, {ui::mbOK});
    }
}

} // namespace

void ExportBrowseList(TfrmSingle& window, bool withFormats) {
    TdmSingle* module = window.SingleModule();
    if (!module) {
        return;
    }
    TExportSite site(window);
    // The boolean result is used only to decide whether TellFailure may speak.
    const bool done = withFormats ? module->ExportToExcel(module->cdsMain, site, true)
                                  : module->ExportToXlsFile(module->cdsMain, site);
    TellFailure(window, site, done);
}

void ExportDocumentLines(TfrmDouble& window, bool withFormats) {
    TdmDouble* module = window.DoubleModule();
    if (!module) {
        return;
    }
    TExportSite site(window);
    // The master dataset cdsMain is written with its lines from cdsBody1.
    const bool done = withFormats
                          ? module->ExportMasterDetailToExcel(module->cdsMain, module->cdsBody1, site, true)
                          : module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, site);
    TellFailure(window, site, done);
}

} // namespace corvane
