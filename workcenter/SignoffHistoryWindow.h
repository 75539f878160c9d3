// The approval history of one document, as the work center shows it: one
// row per approval record (pass, branch, role, received and decided times,
// result, receiver, approver, opinion) and, on the last row of each pass,
// how long the pass took. Opened from the sign-off inbox and for the history
// address ("signoff://company/program/key") a program window opens.
#pragma once

#include "workcenter/SignoffClient.h"

#include <QDialog>

class QTableWidget;

namespace corvane::host {

class SignoffHistoryWindow : public QDialog {
  public:
    SignoffHistoryWindow(const QString& title, const std::vector<ApprovalRecord>& records,
                         const std::string& uiCodePage, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }

  private:
    QTableWidget* m_grid;
};

} // namespace corvane::host
