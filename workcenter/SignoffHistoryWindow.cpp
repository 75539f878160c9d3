/*
 * Builds a read-only dialog whose grid has one row per ApprovalRecord, in the given order, with
 * headers and result words in the interface code page. After filling every row, it groups the rows
 * into passes the same way ApprovalXml does. It then writes PassDuration into the tenth column of
 * each group's last row. The Close button rejects the dialog.
 */
#include "workcenter/SignoffHistoryWindow.h"

#include "platform/ui/ErrorBoundary.h"
#include "workcenter/WorkCenterText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::host {

SignoffHistoryWindow::SignoffHistoryWindow(const QString& title, const std::vector<ApprovalRecord>& records,
                                           const std::string& uiCodePage, QWidget* parent)
    : QDialog(parent), m_grid(new QTableWidget(this)) {
    setObjectName("frmSignoffHistory");
    setWindowTitle(title);
    const std::string& page = uiCodePage;
    m_grid->setObjectName("gdHistory");
    // Ten columns: nine from the record, plus the pass duration, which stays empty except on a
    // pass's last row.
    m_grid->setColumnCount(10);
    m_grid->setHorizontalHeaderLabels(
        {Tr(Text::SignoffPass, page), Tr(Text::SignoffBranch, page), Tr(Text::SignoffRole, page),
         Tr(Text::SignoffReceivedAt, page), Tr(Text::SignoffDecidedAt, page), Tr(Text::SignoffStatus, page),
         Tr(Text::SignoffReceiver, page), Tr(Text::SignoffApprover, page),
         Tr(Text::SignoffOpinionColumn, page), Tr(Text::SignoffDuration, page)});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setRowCount(static_cast<int>(records.size()));
    // Shows "code name", or the code alone when the name is empty.
    const auto person = [](const std::string& code, const std::string& name) {
        return QString::fromStdString(name.empty() ? code : code + " " + name);
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const ApprovalRecord& r = records[i];
        const int row = static_cast<int>(i);
        const QStringList cells = {QString::number(r.Pass),
                                   QString::number(r.Branch),
                                   QString::fromStdString(r.Role),
                                   QString::fromStdString(StampText(r.ReceivedAt)),
                                   QString::fromStdString(StampText(r.DecidedAt)),
                                   QString::fromStdString(RecordResultText(r.Result, page)),
                                   person(r.Receiver, r.ReceiverName),
                                   person(r.Approver, r.ApproverName),
                                   QString::fromStdString(r.Opinion),
                                   QString()};
        for (int col = 0; col < cells.size(); ++col) {
            // Every cell gets an item, so the duration loop below can use item(last, 9) directly.
            m_grid->setItem(row, col, new QTableWidgetItem(cells[col]));
        }
    }
    // A pass of one round is a run of rows with the same pass and rising branches; its last row shows its
    // time.
    for (size_t first = 0; first < records.size();) {
        size_t last = first;
        // For example, pass/branch rows (1,1), (1,2), (2,1) get durations on rows 1 and 2. An open
        // pass gets an empty PassDuration, which leaves its cell blank.
        while (last + 1 < records.size() && records[last + 1].Pass == records[first].Pass &&
               records[last + 1].Branch > records[last].Branch) {
            ++last;
        }
        m_grid->item(static_cast<int>(last), 9)
            ->setText(QString::fromStdString(PassDuration(records, first, last)));
        first = last + 1;
    }
    m_grid->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(Tr(Text::SignoffClose, page));
    // Closing only rejects the dialog, through a guarded connection to the button box's rejected
    // signal.
    ui::ConnectGuarded(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);
    resize(900, 320);
}

} // namespace corvane::host
