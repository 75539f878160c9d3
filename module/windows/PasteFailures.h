// The list of the rows a paste into the lines refused: for each, its row in
// the block, the column and the reason; the list can go to the clipboard as
// a block (the refused rows as they came, with their reasons) so that they are
// corrected in the spreadsheet and pasted again.
#pragma once

#include "module/windows/LinePaste.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class TfrmPasteFailures : public QDialog {
    Q_OBJECT

public:
    // `summary` is shown above the list; `block` is what the copy button puts on the clipboard.
    TfrmPasteFailures(QWidget* parent, const QString& summary, const std::vector<TPasteFailure>& failures,
                      QString block);

    QTableWidget* List() const { return m_list; }
    QPushButton* CopyButton() const { return m_copy; }
    // Puts the refused rows on the clipboard.
    void CopyToClipboard();

    // The list shows at most this many reasons; the copy holds them all.
    static constexpr int kShownReasons = 1000;

private:
    QTableWidget* m_list;
    QPushButton* m_copy;
    QString m_block;
};

} // namespace corvane
