/*
 * Builds the sign-off inbox dialog and drives it through the session's sign-off calls. Reload
 * fills m_list and the job table, and ShowJob fetches one job's detail and page images into the
 * right-hand panes. The buttons and key shortcuts call DecideSelected, ShowHistory and
 * DelegateJobs. m_list is the only copy of the jobs and its index matches the table row, so each
 * row-to-job lookup checks the row against m_list's size. After a decision the list is read again,
 * and the current job is kept while it is still there.
 */
#include "workcenter/SignoffInbox.h"

#include "contracts/WorkflowContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"
#include "workcenter/SignoffHistoryWindow.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace corvane::host {

namespace wf = contract::workflow;

namespace {

// The width pages are shown at: a page of the printed size at 96 dpi is read at about two thirds.
constexpr int kPageWidth = 420;

// Makes a read-only table that selects whole rows, with the given column titles, no row header and
// the last column stretched; the caller sets the selection mode.
QTableWidget* NewTable(QWidget* parent, const char* name, const QStringList& titles) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setColumnCount(static_cast<int>(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

// Builds and wires the widgets and ends with Reload, so the list, or a read failure message, is
// there before the dialog is first shown.
SignoffInbox::SignoffInbox(std::shared_ptr<Session> session, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)) {
    setObjectName("frmSignoffInbox");
    setWindowTitle(T(Text::SignoffInboxTitle));
    m_jobs = NewTable(this, "gdJobs",
                      {T(Text::SignoffProgram), T(Text::SignoffKey), T(Text::SignoffSummary),
                       T(Text::SignoffSender), T(Text::SignoffUrgency), T(Text::SignoffSentAt),
                       T(Text::SignoffPass), T(Text::SignoffAction)});
    // Several rows may be selected so that one approval or rejection covers them all; see
    // SelectedNumbers.
    m_jobs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_summary = NewTable(this, "gdSummary", {T(Text::SignoffField), T(Text::SignoffValue)});
    m_summary->setSelectionMode(QAbstractItemView::SingleSelection);
    // Click focus only: Tab passes over the summary table.
    m_summary->setFocusPolicy(Qt::ClickFocus);
    m_pageHolder = new QWidget(this);
    m_pageLayout = new QVBoxLayout(m_pageHolder);
    auto* pageScroll = new QScrollArea(this);
    pageScroll->setObjectName("scrPages");
    pageScroll->setWidget(m_pageHolder);
    pageScroll->setWidgetResizable(true);
    pageScroll->setBackgroundRole(QPalette::Dark);

    m_opinion = new QLineEdit(this);
    m_opinion->setObjectName("edOpinion");
    m_opinion->setMaxLength(250);
    auto* opinionLabel = new QLabel(T(Text::SignoffOpinion), this);
    opinionLabel->setBuddy(m_opinion);
    m_approve = new QPushButton(T(Text::SignoffApprove), this);
    m_approve->setObjectName("btnApprove");
    m_reject = new QPushButton(T(Text::SignoffReject), this);
    m_reject->setObjectName("btnReject");
    m_history = new QPushButton(T(Text::SignoffHistoryButton), this);
    m_history->setObjectName("btnHistory");
    m_delegate = new QPushButton(T(Text::SignoffDelegateButton), this);
    m_delegate->setObjectName("btnDelegate");
    auto* refresh = new QPushButton(T(Text::SignoffRefresh), this);
    refresh->setObjectName("btnRefresh");
    auto* close = new QPushButton(T(Text::SignoffClose), this);
    close->setObjectName("btnClose");
    // No button is auto-default, so Enter in the dialog presses none of them; together with
    // keyPressEvent this keeps Enter from deciding a job.
    for (QPushButton* button : {m_approve, m_reject, m_history, m_delegate, refresh, close}) {
        button->setAutoDefault(false);
    }
    m_status = new QLabel(this);
    m_status->setObjectName("lblStatus");

    ui::ConnectGuarded(m_approve, &QPushButton::clicked, this, [this] { DecideSelected(true); });
    ui::ConnectGuarded(m_reject, &QPushButton::clicked, this, [this] { DecideSelected(false); });
    ui::ConnectGuarded(m_history, &QPushButton::clicked, this, [this] { ShowHistory(); });
    ui::ConnectGuarded(m_delegate, &QPushButton::clicked, this, [this] { DelegateJobs(); });
    ui::ConnectGuarded(refresh, &QPushButton::clicked, this, [this] { Reload(); });
    ui::ConnectGuarded(close, &QPushButton::clicked, this, [this] { reject(); });
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    ui::ConnectGuarded(reload, &QShortcut::activated, this, [this] { Reload(); });
    // A button's own mnemonic clicks it a moment later (the pressed look); the keys of the
    // commands act at once instead, as the menu keys of a window do.
    for (QPushButton* button : {m_approve, m_reject, m_history, m_delegate}) {
        // mnemonic takes the letter marked with & in the caption and gives its Alt key sequence;
        // the button's own shortcut is cleared so that only the QShortcut below takes the key.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        button->setShortcut(QKeySequence());
        auto* key = new QShortcut(mnemonic, this);
        // The key clicks the button only while it is enabled, so a command disabled by
        // UpdateCommands cannot run from the keyboard either.
        ui::ConnectGuarded(key, &QShortcut::activated, this, [button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
    }
    // Moving the current cell shows that row's job; the table's signals are blocked during Reload,
    // which calls ShowJob itself.
    ui::ConnectGuarded(m_jobs, &QTableWidget::currentCellChanged, this,
                       [this](int row, int, int, int) { ShowJob(row); });
    // Selection changes enable or disable approve and reject through UpdateCommands.
    ui::ConnectGuarded(m_jobs, &QTableWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    // Enter (or a double click) in the list opens the job for a decision: the opinion takes the keyboard.
    ui::ConnectGuarded(m_jobs, &QTableWidget::activated, this,
                       [this](const QModelIndex&) { m_opinion->setFocus(); });

    // Initial proportions: the job list against the detail panes at 620 to 480, growing 3 to 2;
    // inside the detail, the summary against the pages at 150 to 450, growing 1 to 3.
    auto* detail = new QSplitter(Qt::Vertical, this);
    detail->addWidget(m_summary);
    detail->addWidget(pageScroll);
    detail->setStretchFactor(0, 1);
    detail->setStretchFactor(1, 3);
    detail->setSizes({150, 450});
    auto* panes = new QSplitter(Qt::Horizontal, this);
    panes->addWidget(m_jobs);
    panes->addWidget(detail);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 2);
    panes->setSizes({620, 480});
    auto* opinionRow = new QHBoxLayout;
    opinionRow->addWidget(opinionLabel);
    opinionRow->addWidget(m_opinion, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    for (QPushButton* button : {m_approve, m_reject, m_history, m_delegate, refresh, close}) {
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panes, 1);
    layout->addLayout(opinionRow);
    layout->addLayout(buttons);
    resize(1180, 640);
    Reload();
}

// Translates a text for the session's interface code page.
QString SignoffInbox::T(Text text) const {
    return Tr(text, m_session->UICodePage);
}

// Same as T, but returns a std::string with the args filled into the text, for message boxes and
// status texts built from std::string parts.
std::string SignoffInbox::TU(Text text, std::initializer_list<std::string> args) const {
    return TrUtf8(text, m_session->UICodePage, args);
}

// Puts the exception's message into the SignoffFailed text and shows it in an error box; callers
// decide themselves whether to go on or return.
void SignoffInbox::Fail(const std::exception& failure) {
    ShowHostMessage(ui::MsgDlgType::Error, windowTitle(), TU(Text::SignoffFailed, {failure.what()}),
                    m_session->UICodePage, this);
}

void SignoffInbox::Reload() {
    // Taken before m_list is replaced, since CurrentNumber reads the row against the old list.
    const int64_t current = CurrentNumber();
    try {
        m_list = SignoffInboxJobs(*m_session);
    } catch (const std::exception& failure) {
        // A failed read leaves an empty list, so the table, the panes and the reported count all
        // show nothing rather than stale jobs.
        m_list.clear();
        Fail(failure);
    }
    const std::string& page = m_session->UICodePage;
    // Signals are blocked while rows are rebuilt so that currentCellChanged and
    // itemSelectionChanged do not fire for each row; ShowJob and UpdateCommands are called
    // explicitly afterwards.
    const QSignalBlocker quiet(m_jobs);
    m_jobs->clearSelection();
    m_jobs->setRowCount(static_cast<int>(m_list.size()));
    // The row to make current: -1 when there is no job, otherwise the first row unless the job
    // that was current before the reload is found below.
    int keep = m_list.empty() ? -1 : 0;
    for (size_t i = 0; i < m_list.size(); ++i) {
        const SignoffJob& job = m_list[i];
        std::string summary;
        // Fields are joined as "name: value" with two spaces between, e.g. fields (Qty, 5) and
        // (Amount, 10) give "Qty: 5  Amount: 10".
        for (const auto& [name, value] : SummaryFields(job.Summary)) {
            summary += (summary.empty() ? "" : "  ") + name + ": " + value;
        }
        // Any action other than cancel, void or restore reads as confirm.
        const Text action = job.Action == wf::ActionCancel    ? Text::SignoffActionCancel
                            : job.Action == wf::ActionVoid    ? Text::SignoffActionVoid
                            : job.Action == wf::ActionRestore ? Text::SignoffActionRestore
                                                              : Text::SignoffActionConfirm;
        // Column order matches the titles given in the constructor. The program column shows the
        // title converted for the interface, or the program code when there is no title. The
        // sender column adds the sender's name after the code when the name is known.
        const QStringList cells = {
            QString::fromStdString(job.Title.empty() ? job.Program : ForInterface(job.Title, page)),
            QString::fromStdString(job.Key),
            QString::fromStdString(summary),
            QString::fromStdString(job.SenderName.empty() ? job.Sender : job.Sender + " " + job.SenderName),
            T(job.Urgency == "2" ? Text::SignoffUrgent : Text::SignoffNormal),
            QString::fromStdString(StampText(job.SentAt)),
            QString::number(job.Pass),
            T(action)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // An urgency of "2" is shown as urgent and in red; every other value reads as normal.
            if (col == 4 && job.Urgency == "2") {
                item->setForeground(Qt::red);
            }
            if (col == 0) {
                // The program code stays reachable as the tooltip when the cell shows the title.
                item->setToolTip(QString::fromStdString(job.Program));
            }
            m_jobs->setItem(static_cast<int>(i), col, item);
        }
        if (job.Number == current) {
            keep = static_cast<int>(i);
        }
    }
    m_jobs->resizeColumnsToContents();
    // A long summary is cut in the list; the job's own pane shows it whole.
    m_jobs->setColumnWidth(2, std::min(m_jobs->columnWidth(2), 160));
    if (keep >= 0) {
        m_jobs->setCurrentCell(keep, 0);
        m_jobs->selectRow(keep);
    }
    // Called even for -1, so the panes are cleared when the list is empty.
    ShowJob(keep);
    // Otherwise the status keeps its text, such as a decision summary set earlier.
    m_status->setText(m_list.empty() ? T(Text::SignoffEmpty) : m_status->text());
    UpdateCommands();
    // OnCountChanged is optional; when set it gets the count after every reload, including 0 after
    // a failed read.
    if (OnCountChanged) {
        OnCountChanged(static_cast<int>(m_list.size()));
    }
}

void SignoffInbox::ShowJob(int row) {
    // The previous job's summary rows and page labels go first. The labels are deleted later by
    // the event loop but dropped from m_pages now, so Pages() lists only the labels of the job
    // shown.
    m_summary->setRowCount(0);
    for (QLabel* page : m_pages) {
        page->deleteLater();
    }
    m_pages.clear();
    // A row outside m_list (-1 when nothing is current) leaves the panes empty.
    if (row < 0 || row >= static_cast<int>(m_list.size())) {
        return;
    }
    SignoffJob job;
    try {
        // The detail is read again for the row's job number; a false answer leaves the panes empty
        // with no message.
        if (!SignoffJobDetail(*m_session, m_list[static_cast<size_t>(row)].Number, job)) {
            return;
        }
    } catch (const std::exception& failure) {
        Fail(failure);
        return;
    }
    const auto fields = SummaryFields(job.Summary);
    m_summary->setRowCount(static_cast<int>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        m_summary->setItem(static_cast<int>(i), 0,
                           new QTableWidgetItem(QString::fromStdString(fields[i].first)));
        m_summary->setItem(static_cast<int>(i), 1,
                           new QTableWidgetItem(QString::fromStdString(fields[i].second)));
    }
    m_summary->resizeColumnToContents(0);
    // One caption and one picture label per page image; a job with no images gets a single
    // SignoffNoImages label instead.
    const int count = static_cast<int>(job.ImageSizes.size());
    if (count == 0) {
        auto* none = new QLabel(T(Text::SignoffNoImages), m_pageHolder);
        none->setObjectName("lblNoPages");
        m_pageLayout->addWidget(none);
        m_pages.push_back(none);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Captions count from 1, e.g. the third of five pages is captioned with "3" and "5".
        auto* caption = new QLabel(
            QString::fromStdString(TU(Text::SignoffPage, {std::to_string(i + 1), std::to_string(count)})),
            m_pageHolder);
        auto* picture = new QLabel(m_pageHolder);
        picture->setObjectName(QStringLiteral("imgPage%1").arg(i + 1));
        QPixmap pixmap;
        try {
            // Each page is fetched by job number and page index. A failed fetch is written to the
            // alert log and that page shows the no-images text, so one unreadable page does not
            // stop the others.
            const std::string bytes = SignoffImage(*m_session, job.Number, i);
            pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<uint>(bytes.size()));
        } catch (const std::exception& failure) {
            WriteAlertLog("WorkCenter", std::string("A page of sign-off job ") + std::to_string(job.Number) +
                                            " cannot be read: " + failure.what());
        }
        // Bytes that Qt cannot read as an image also leave a null pixmap.
        if (pixmap.isNull()) {
            picture->setText(T(Text::SignoffNoImages));
        } else {
            // The page fits the pane's width, as a reader holds a page; the file keeps its resolution.
            picture->setPixmap(pixmap.width() > kPageWidth
                                   ? pixmap.scaledToWidth(kPageWidth, Qt::SmoothTransformation)
                                   : pixmap);
            picture->setToolTip(QString::fromStdString(job.Program + " " + job.Key));
        }
        m_pageLayout->addWidget(caption);
        m_pageLayout->addWidget(picture);
        m_pages.push_back(caption);
        m_pages.push_back(picture);
    }
}

// Returns the job number of the current row, or 0 when no row is current, so callers treat 0 as no
// job.
int64_t SignoffInbox::CurrentNumber() const {
    const int row = m_jobs->currentRow();
    return row >= 0 && row < static_cast<int>(m_list.size()) ? m_list[static_cast<size_t>(row)].Number : 0;
}

// Returns the job numbers of the selected rows in table order, counting a row as selected when its
// first cell is. With no selection it falls back to the current job, so it is empty only when
// neither exists.
std::vector<int64_t> SignoffInbox::SelectedNumbers() const {
    std::vector<int64_t> numbers;
    for (int row = 0; row < m_jobs->rowCount() && row < static_cast<int>(m_list.size()); ++row) {
        const QTableWidgetItem* item = m_jobs->item(row, 0);
        if (item && item->isSelected()) {
            numbers.push_back(m_list[static_cast<size_t>(row)].Number);
        }
    }
    if (numbers.empty() && CurrentNumber() != 0) {
        numbers.push_back(CurrentNumber());
    }
    return numbers;
}

// Approve and reject need a selected or current job, while history needs a current one; delegate
// stays enabled throughout.
void SignoffInbox::UpdateCommands() {
    const bool any = !SelectedNumbers().empty();
    m_approve->setEnabled(any);
    m_reject->setEnabled(any);
    m_history->setEnabled(CurrentNumber() != 0);
}

// Decides every job that SelectedNumbers gives in one call to the engine, then reloads and
// reports.
void SignoffInbox::DecideSelected(bool approve) {
    const std::vector<int64_t> numbers = SelectedNumbers();
    if (numbers.empty()) {
        return;
    }
    const std::string opinion = Trim(m_opinion->text().toStdString());
    // Rejection needs an opinion after trimming; approval may go without one.
    if (!approve && opinion.empty()) {
        ShowHostMessage(ui::MsgDlgType::Warning, windowTitle(), TU(Text::SignoffNeedOpinion),
                        m_session->UICodePage, this);
        m_opinion->setFocus();
        return;
    }
    std::vector<SignoffOutcome> outcomes;
    try {
        outcomes = DecideSignoff(*m_session, numbers, approve, opinion);
    } catch (const std::exception& failure) {
        Fail(failure);
        // The list is read again after a failure, so it shows whatever the engine did before it
        // failed.
        Reload();
        return;
    }
    // Built from the list before Reload replaces it, so the report can still name jobs that the
    // decision removed from the inbox.
    std::map<int64_t, std::string> keys;
    for (const SignoffJob& job : m_list) {
        keys[job.Number] = job.Program + " " + job.Key;
    }
    // e.g. three outcomes of which two are kDecided give done 2 and an other count of 1 in the
    // summary.
    const int done = static_cast<int>(std::count_if(
        outcomes.begin(), outcomes.end(), [](const SignoffOutcome& o) { return o.Result == wf::kDecided; }));
    const std::string summary =
        TU(Text::SignoffOutcomeSummary, {std::to_string(done), std::to_string(outcomes.size() - done)});
    m_opinion->clear();
    // The status is set after Reload, which would otherwise put the empty-list text in its place.
    Reload();
    m_status->setText(QString::fromStdString(summary));
    // A single job that was decided shows only the status line and gives focus back to the list.
    if (outcomes.size() == 1 && done == 1) {
        m_jobs->setFocus();
        return;
    }
    // Several jobs, or a refusal: what became of each, with its reason.
    QDialog report(this);
    report.setObjectName("frmSignoffOutcome");
    report.setWindowTitle(T(Text::SignoffOutcomeTitle));
    auto* label = new QLabel(QString::fromStdString(summary), &report);
    label->setObjectName("lblOutcome");
    QTableWidget* table = NewTable(&report, "gdOutcome", {T(Text::SignoffKey), T(Text::SignoffResult)});
    table->setRowCount(static_cast<int>(outcomes.size()));
    for (size_t i = 0; i < outcomes.size(); ++i) {
        auto* result =
            new QTableWidgetItem(QString::fromStdString(OutcomeText(outcomes[i], m_session->UICodePage)));
        if (outcomes[i].Result != wf::kDecided) {
            result->setForeground(Qt::red);
        }
        // A number not in the list before the decision gets an empty key, since
        // std::map::operator[] inserts one.
        table->setItem(static_cast<int>(i), 0,
                       new QTableWidgetItem(QString::fromStdString(keys[outcomes[i].Number])));
        table->setItem(static_cast<int>(i), 1, result);
    }
    table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &report);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr(Text::Ok, m_session->UICodePage));
    ui::ConnectGuarded(buttons, &QDialogButtonBox::accepted, &report, [&report] { report.accept(); });
    auto* layout = new QVBoxLayout(&report);
    layout->addWidget(label);
    layout->addWidget(table);
    layout->addWidget(buttons);
    report.resize(620, 400);
    ui::ExecModal(report);
    m_jobs->setFocus();
}

// Shows the history of the current row's job, not of the whole selection, in a modal window; if
// the history cannot be read, the error is shown instead.
void SignoffInbox::ShowHistory() {
    const int row = m_jobs->currentRow();
    if (row < 0 || row >= static_cast<int>(m_list.size())) {
        return;
    }
    const SignoffJob& job = m_list[static_cast<size_t>(row)];
    try {
        SignoffHistoryWindow window(
            QString::fromStdString(TU(Text::SignoffHistoryTitle, {job.Program, job.Key})),
            SignoffHistory(*m_session, job.Program, job.Key), m_session->UICodePage, this);
        ui::ExecModal(window);
    } catch (const std::exception& failure) {
        Fail(failure);
    }
}

// Asks for a delegate and a period, today to seven days on by default, and passes them to the
// engine; nothing is sent when the dialog is cancelled.
void SignoffInbox::DelegateJobs() {
    QDialog dialog(this);
    dialog.setObjectName("frmSignoffDelegate");
    dialog.setWindowTitle(T(Text::SignoffDelegateTitle));
    auto* to = new QLineEdit(&dialog);
    to->setObjectName("edDelegate");
    to->setMaxLength(10);
    auto* from = new QDateEdit(QDate::currentDate(), &dialog);
    from->setObjectName("edFrom");
    from->setCalendarPopup(true);
    from->setDisplayFormat("yyyy-MM-dd");
    auto* until = new QDateEdit(QDate::currentDate().addDays(7), &dialog);
    until->setObjectName("edUntil");
    until->setCalendarPopup(true);
    until->setDisplayFormat("yyyy-MM-dd");
    auto* form = new QFormLayout(&dialog);
    form->addRow(T(Text::SignoffDelegateTo), to);
    form->addRow(T(Text::SignoffDelegateFrom), from);
    form->addRow(T(Text::SignoffDelegateUntil), until);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    ui::ConnectGuarded(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.accept(); });
    ui::ConnectGuarded(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.reject(); });
    form->addRow(buttons);
    if (ui::ExecModal(dialog) != QDialog::Accepted) {
        return;
    }
    // The user code is trimmed and upper-cased; the dates are sent as eight digits: year, month
    // and day.
    const std::string user = UpperCase(Trim(to->text().toStdString()));
    const std::string first = from->date().toString("yyyyMMdd").toStdString();
    const std::string last = until->date().toString("yyyyMMdd").toStdString();
    try {
        const std::string problem = DelegateSignoff(*m_session, user, first, last);
        // An empty answer means the delegation was made. DelegateToSelf and DelegateNoUser get
        // their own texts, and any other refusal reads as a bad period.
        if (!problem.empty()) {
            const std::string why = problem == wf::DelegateToSelf   ? TU(Text::SignoffDelegateSelf)
                                    : problem == wf::DelegateNoUser ? TU(Text::SignoffDelegateNoUser, {user})
                                                                    : TU(Text::SignoffDelegateBadPeriod);
            ShowHostMessage(ui::MsgDlgType::Warning, windowTitle(), TU(Text::SignoffDelegateRefused, {why}),
                            m_session->UICodePage, this);
            return;
        }
        m_status->setText(QString::fromStdString(TU(Text::SignoffDelegated, {user, first, last})));
    } catch (const std::exception& failure) {
        Fail(failure);
    }
}

// Enter is dropped while the opinion has focus; every other key, and Enter elsewhere, goes to
// QDialog, which also closes the dialog on Esc.
void SignoffInbox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_opinion->hasFocus()) {
        // Enter never decides by itself: the approver presses Alt+A or Alt+R.
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane::host
