// TfrmWDInfo, the approval history of a document ("签核状况"): one row per
// approval (pass, branch, flow role, times, result, receiver, approver),
// numbered from 1, in the grid StringGrid1 whose columns widen to their
// longest text. The window takes the height of its rows (at most the screen's
// less 170 pixels). Its popup item N1 ("存成文字档", also Ctrl+S) writes the
// rows to a text file, each cell padded to its column's width in characters,
// and opens the file; OK or Escape closes the window.
#pragma once

#include "module/windows/KTForm.h"
#include "module/windows/SignoffHistory.h"

#include <string>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;

namespace corvane {

class TfrmWDInfo : public TKtForm {
    Q_OBJECT

public:
    explicit TfrmWDInfo(QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* btnOK = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;

    // Fills the grid with `rows` (texts in the interface code page) and sizes the grid and the window.
    void SetRows(const std::vector<TApprovalRecord>& rows);
    // The grid's texts as the text file holds them: one line per row, titles first.
    std::vector<std::string> TextLines() const;
    // Writes the text file (UTF-8 path); false when it cannot be written.
    bool SaveToFile(const std::string& path) const;
    // Shows the window modally until it is closed.
    void Execute();

public slots:
    // Asks for the file (SaveDialog1), writes it and opens it; a failed write is named.
    virtual void N1Click();
    virtual void btnOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The 8-bit texts of the grid, row 0 the titles.
    std::vector<std::vector<std::string>> m_cells;
    std::vector<int> m_widths;
};

} // namespace corvane
