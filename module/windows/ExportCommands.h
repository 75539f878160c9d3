// The export commands of the record windows: the browse list to a formatted
// workbook (Ctrl+F1) or to a plain workbook file (Ctrl+F2), and a document
// list with its lines the same two ways (Ctrl+F3, Ctrl+F4). TExportSite
// gives the data module's export what it needs of the window: the profile
// folder, the window's converter for its messages, the progress window and
// the drop-down lists of its grids.
#pragma once

#include "module/data/ExportSite.h"

#include <QPointer>

namespace corvane {

class TfrmDouble;
class TfrmShowStatus;
class TfrmSingle;

class TExportSite : public IExportSite {
  public:
    explicit TExportSite(TfrmSingle& window);
    ~TExportSite() override;

    std::string ProfilePath() const override;
    int ShowConvertedDialog(std::string_view text, ui::MsgDlgType kind,
                            const std::vector<ui::MsgDlgBtn>& buttons) override;
    void ShowPlainMessage(std::string_view text) override;
    void StartProgress(std::string_view caption, int min, int max) override;
    void StepProgress() override;
    void FinishProgress() override;
    std::vector<std::string> DropDownItems(const data::DataSet& dataSet, std::string_view fieldName) const override;

    // Whether a message was shown: an export that fails after telling why needs no second message.
    bool HasTold() const { return m_told; }

  private:
    TfrmSingle& m_window;
    bool m_told = false;
    QPointer<TfrmShowStatus> m_progress;
};

// The browse list: with formats to the formatted writer, without to the plain file writer.
void ExportBrowseList(TfrmSingle& window, bool withFormats);
// The documents with their lines, the same two ways.
void ExportDocumentLines(TfrmDouble& window, bool withFormats);

} // namespace corvane
