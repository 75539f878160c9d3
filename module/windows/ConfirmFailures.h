// TfrmConfirmFailures, the list a batch of confirmations leaves behind: each
// document it could not confirm (or cancel) with the reason, in words, and a
// button that runs the batch again on exactly those documents.
#pragma once

#include "module/windows/ConfirmRules.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace corvane {

class TfrmConfirmFailures : public QDialog {
    Q_OBJECT

public:
    enum Answer { Close = 0, Retry = 1 };

    TfrmConfirmFailures(QWidget* parent, const TConfirmBatchResult& result);

    QTableWidget* List() const { return m_list; }
    QPushButton* RetryButton() const { return m_retry; }
    // Shows the list modally (or hands it to the dialog responder): Retry or Close.
    Answer Run();

private:
    QTableWidget* m_list;
    QPushButton* m_retry;
};

} // namespace corvane
