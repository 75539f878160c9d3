/*
 * Runs the main window, which lists the startable programs and collects notices from program
 * windows. The program list comes from the company data: LoadPrograms keeps only codes for which
 * the ProgramRunner finds a plug-in, and StartSelected hands the selected code to that runner.
 * Copy-data events are parsed by ReadNotice and appended by AddNotice, which keeps table rows and
 * m_notices index for index so ShowNotice and OpenSelectedLink can look a row up. Quitting goes
 * through the runner: it closes program windows, then Finish runs at once or from the runner's
 * idle handler once the last controller has been freed.
 */
#include "workcenter/MainWindow.h"

#include "contracts/HostDataContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/CopyData.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "workcenter/ColourDefinitionWindow.h"
#include "workcenter/SignoffClient.h"
#include "workcenter/SignoffInbox.h"
#include "workcenter/UdfDefinitionWindow.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDateTime>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>

namespace corvane::host {

namespace {

// Enter in the program list starts the selected program.
class EnterStarts : public QObject {
public:
    // Without a command the filter starts the selected program; the message list passes
    // OpenSelectedLink instead.
    EnterStarts(QObject* parent, MainWindow* window, void (MainWindow::*command)() = &MainWindow::StartSelected)
        : QObject(parent), m_window(window), m_command(command) {}
    // Returning true consumes Enter, so the table never sees the key and does not run its own
    // Enter handling as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui::GuardedMethod(m_window, m_command)();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow* m_window;
    void (MainWindow::*m_command)();
};

} // namespace

// Decodes with the given code page and, if that conversion throws, with the local 8-bit encoding,
// then splits off the title and pulls out the first link.
Notice ReadNotice(const QByteArray& data, const std::string& codePage) {
    Notice notice;
    QString text;
    try {
        text = QString::fromStdString(codepage::ToUtf8(data.toStdString(), codePage));
    } catch (const std::exception&) {
        // A code page the work center does not know: the notice is still shown, as well as it reads.
        text = QString::fromLocal8Bit(data);
    }
    const QString prefix = QStringLiteral("Pendex:");
    const qsizetype split = text.indexOf(QStringLiteral("$$"));
    // The title exists only when the text starts with the prefix and contains "$$": for example
    // "Pendex: Orders $$<p>x</p>" gives the title "Orders" and the HTML "<p>x</p>". Otherwise the
    // whole text is HTML and the title stays empty.
    if (text.startsWith(prefix) && split >= 0) {
        notice.Title = text.mid(prefix.size(), split - prefix.size()).trimmed();
        notice.Html = text.mid(split + 2);
    } else {
        notice.Html = text;
    }
    // Only the first anchor whose href is in double quotes is taken, whatever the case of the tag;
    // a notice with none keeps an empty Link.
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("<A\\s+href=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption)
            .match(notice.Html);
    if (link.hasMatch()) {
        notice.Link = link.captured(1);
    }
    // The notice writes its blank paragraph as "&nbsp" without the semicolon.
    notice.Html.replace(QRegularExpression(QStringLiteral("&nbsp(?!;)")), QStringLiteral("&nbsp;"));
    const QString& html = notice.Html;
    // The plain text has its runs of white space collapsed into single spaces, so it fits one
    // table cell on one line.
    notice.Text = QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
    return notice;
}

// Every widget is created with this window as parent, so Qt deletes them with it; the three tables
// and the browser are members because later methods reach them.
MainWindow::MainWindow(std::shared_ptr<Session> session, ProgramRunner& runner)
    : m_session(std::move(session)), m_runner(runner), m_programs(new QTableWidget(this)),
      m_messages(new QTableWidget(this)), m_messageView(new QTextBrowser(this)) {
    // Program windows find the message centre by this name.
    setObjectName("KTC_Corvane_MainMenu");
    const std::string& page = m_session->UICodePage;
    setWindowTitle(Tr(Text::AppName, page) + " - " + QString::fromStdString(m_session->Company) + " / " +
                   QString::fromStdString(m_session->User));
    m_programs->setObjectName("gdPrograms");
    m_programs->setColumnCount(2);
    m_programs->setHorizontalHeaderLabels({Tr(Text::ProgramCode, page), Tr(Text::ProgramTitle, page)});
    m_programs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_programs->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_programs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_programs->horizontalHeader()->setStretchLastSection(true);
    m_programs->verticalHeader()->hide();
    // The filter object is parented to the window, so it lives exactly as long as the window does.
    m_programs->installEventFilter(new EnterStarts(this, this));
    m_messages->setObjectName("gdMessages");
    m_messages->setColumnCount(3);
    m_messages->setHorizontalHeaderLabels(
        {Tr(Text::NoticeTime, page), Tr(Text::NoticeSender, page), Tr(Text::NoticeText, page)});
    m_messages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_messages->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_messages->setSelectionMode(QAbstractItemView::SingleSelection);
    m_messages->horizontalHeader()->setStretchLastSection(true);
    m_messages->verticalHeader()->hide();
    m_messageView->setObjectName("edMessage");
    // The browser does not follow links itself; a click only arrives as anchorClicked and is
    // passed to OnOpenLink, and without a handler nothing happens.
    m_messageView->setOpenLinks(false);
    m_messages->installEventFilter(new EnterStarts(this, this, &MainWindow::OpenSelectedLink));
    ui::ConnectGuarded(m_messageView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (OnOpenLink) {
            // As the browser hands it over: the host in lower case, the key percent-encoded.
            OnOpenLink(url.toString().toStdString());
        }
    });
    m_messageView->setReadOnly(true);
    ui::ConnectGuarded(m_messages, &QTableWidget::currentCellChanged, this,
                       [this](int row, int, int, int) { ShowNotice(row); });
    auto* messagePane = new QSplitter(Qt::Horizontal, this);
    messagePane->setObjectName("pnlMessages");
    messagePane->addWidget(m_messages);
    messagePane->addWidget(m_messageView);
    auto* panes = new QSplitter(Qt::Vertical, this);
    panes->addWidget(m_programs);
    panes->addWidget(messagePane);
    // The program list takes three quarters of the height and the message pane one quarter.
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 1);
    setCentralWidget(panes);
    QMenu* menu = menuBar()->addMenu(Tr(Text::MenuPrograms, page));
    QAction* start = menu->addAction(Tr(Text::MenuStart, page));
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ui::ConnectGuarded(start, &QAction::triggered, this, &MainWindow::StartSelected);
    QAction* quit = menu->addAction(Tr(Text::MenuQuit, page));
    quit->setObjectName("miQuit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    ui::ConnectGuarded(quit, &QAction::triggered, this, &MainWindow::Quit);
    QMenu* messageMenu = menuBar()->addMenu(Tr(Text::MenuMessages, page));
    QAction* showMessages = messageMenu->addAction(Tr(Text::MenuMessageList, page));
    showMessages->setObjectName("miMessages");
    showMessages->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ui::ConnectGuarded(showMessages, &QAction::triggered, this, [this] { m_messages->setFocus(); });
    QAction* showPrograms = messageMenu->addAction(Tr(Text::MenuProgramList, page));
    showPrograms->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ui::ConnectGuarded(showPrograms, &QAction::triggered, this, [this] { m_programs->setFocus(); });
    QMenu* adminMenu = menuBar()->addMenu(Tr(Text::MenuAdmin, page));
    m_colourDefinitions = adminMenu->addAction(Tr(Text::MenuColours, page));
    m_colourDefinitions->setObjectName("miColourDefinitions");
    // Only a user holding the colour-definition right may open the window (the server checks again
    // when a definition is saved).
    m_colourDefinitions->setEnabled(CompanyData(*m_session, contract::hostdata::ColourRights).ToBool());
    ui::ConnectGuarded(m_colourDefinitions, &QAction::triggered, this, &MainWindow::ShowColourDefinitions);
    m_udfDefinitions = adminMenu->addAction(Tr(Text::MenuUdf, page));
    m_udfDefinitions->setObjectName("miUdfDefinitions");
    // Only a user holding the user-defined field right may open the window (the server checks again).
    m_udfDefinitions->setEnabled(CompanyData(*m_session, contract::hostdata::UdfRights).ToBool());
    ui::ConnectGuarded(m_udfDefinitions, &QAction::triggered, this, &MainWindow::ShowUdfDefinitions);
    QMenu* signoffMenu = menuBar()->addMenu(Tr(Text::MenuSignoff, page));
    // The menu entry starts out showing 0; RefreshSignoffCount below replaces that with the real
    // number.
    m_signoffInbox = signoffMenu->addAction(Tr(Text::MenuSignoffInbox, page).arg(0));
    m_signoffInbox->setObjectName("miSignoffInbox");
    m_signoffInbox->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_signoffInbox->setEnabled(m_session->Workflow.IsDispatch());
    ui::ConnectGuarded(m_signoffInbox, &QAction::triggered, this, &MainWindow::ShowSignoffInbox);
    ui::ConnectGuarded(m_programs, &QTableWidget::cellDoubleClicked, this,
                       [this](int, int) { StartSelected(); });
    statusBar()->showMessage(Tr(Text::StatusStartHint, page));
    resize(640, 480);
    RefreshSignoffCount();
    // Quit sets m_quitting when program windows are still waiting to be freed; this handler then
    // finishes the quit once the runner has no controllers left.
    m_runner.WhenIdle([this] {
        if (m_quitting) {
            Finish();
        }
    });
    // The list is loaded last, after the menus and the runner hook are in place.
    LoadPrograms();
}

// The table is cleared on every call, so calling again rebuilds the list. The returned codes
// follow the table rows in order.
std::vector<std::string> MainWindow::LoadPrograms() {
    std::vector<std::string> codes;
    const Variant programs = CompanyData(*m_session, contract::hostdata::Programs);
    m_programs->setRowCount(0);
    // When the company data is not an array the loop runs zero times, leaving an empty list with
    // no row selected.
    for (int i = programs.IsArray() ? programs.LowBound() : 0; programs.IsArray() && i <= programs.HighBound(); ++i) {
        const Variant& program = programs.At(i);
        const auto cell = [&](int col) { return VarToStr(program.At(program.LowBound() + col)); };
        if (m_runner.PluginPath(cell(0)).empty()) {
            // A program that cannot start is not offered; the log says (once) why it is missing.
            if (m_unlisted.insert(cell(0)).second) {
                WriteAlertLog("WorkCenter", TrUtf8(Text::PluginMissingListed, m_session->UICodePage,
                                                   {cell(0), UpperCase(cell(0)) + "C.so", m_runner.FoldersText()}));
            }
            continue;
        }
        const int row = m_programs->rowCount();
        m_programs->insertRow(row);
        codes.push_back(cell(0));
        m_programs->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(cell(0))));
        // With interface code page "437", the third column is used as the title when it is not
        // empty; in every other case the second column is converted for the interface code page.
        const std::string title = m_session->UICodePage == "437" && !cell(2).empty()
                                      ? cell(2)
                                      : ForInterface(cell(1), m_session->UICodePage);
        m_programs->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(title)));
    }
    if (m_programs->rowCount() > 0) {
        m_programs->selectRow(0);
    }
    return codes;
}

void MainWindow::ShowColourDefinitions() {
    // The right is checked here as well as on the menu, so calling the method directly does
    // nothing for a user without the right.
    if (!m_colourDefinitions->isEnabled()) {
        return;
    }
    ColourDefinitionWindow window(m_session, this);
    // The program selected in the list is the one the window shows first.
    const int row = m_programs->currentRow();
    if (row >= 0 && m_programs->item(row, 0)) {
        window.LoadProgram(m_programs->item(row, 0)->text().toStdString());
    }
    ui::ExecModal(window);
}

void MainWindow::ShowUdfDefinitions() {
    if (!m_udfDefinitions->isEnabled()) {
        return;
    }
    UdfDefinitionWindow window(m_session, this);
    // The program selected in the list is the one the window shows first, when its fields can be defined.
    const int row = m_programs->currentRow();
    // The selected program is loaded only when the window's program combo holds its code as item
    // data; otherwise the window opens on its own default.
    if (row >= 0 && m_programs->item(row, 0) &&
        window.cboProgram->findData(m_programs->item(row, 0)->text()) >= 0) {
        window.LoadProgram(m_programs->item(row, 0)->text().toStdString());
    }
    ui::ExecModal(window);
}

// Answers 0 when the session has no dispatch workflow, and leaves the menu text untouched in that
// case.
int MainWindow::RefreshSignoffCount() {
    if (!m_session->Workflow.IsDispatch()) {
        return 0;
    }
    int count = 0;
    // A read failure is logged and the menu shows 0 until a later refresh succeeds.
    try {
        count = static_cast<int>(SignoffInboxJobs(*m_session).size());
    } catch (const std::exception& failure) {
        // The count waits for the next refresh; opening the inbox tells what is wrong.
        WriteAlertLog("WorkCenter", std::string("The sign-off inbox cannot be read: ") + failure.what());
    }
    ShowSignoffCount(count);
    return count;
}

SignoffInbox* MainWindow::SignoffInboxWindow() const { return m_inbox.data(); }

void MainWindow::ShowSignoffCount(int count) {
    m_signoffInbox->setText(Tr(Text::MenuSignoffInbox, m_session->UICodePage).arg(count));
}

void MainWindow::ShowSignoffInbox() {
    if (!m_signoffInbox->isEnabled()) {
        return;
    }
    // The inbox deletes itself on close and m_inbox, being a QPointer, then becomes null, so the
    // next call builds a new window instead of using a dangling one.
    if (!m_inbox) {
        m_inbox = new SignoffInbox(m_session, this);
        m_inbox->setAttribute(Qt::WA_DeleteOnClose);
        // From then on, changes to the inbox's count update the menu text; the current row count
        // is shown right away.
        m_inbox->OnCountChanged = [this](int count) { ShowSignoffCount(count); };
        ShowSignoffCount(m_inbox->Jobs()->rowCount());
    } else {
        // An inbox that is still open is reloaded rather than rebuilt, so it keeps its position
        // and state.
        m_inbox->Reload();
    }
    m_inbox->show();
    m_inbox->raise();
    m_inbox->activateWindow();
    m_inbox->Jobs()->setFocus();
}

void MainWindow::StartSelected() {
    const int row = m_programs->currentRow();
    if (row < 0 || !m_programs->item(row, 0)) {
        return;
    }
    StartOptions options;
    // The program receives this window's native handle, which it can use as its owner.
    options.HostWindow = static_cast<uintptr_t>(winId());
    std::string error;
    // Any result other than 0 is a failure, and the runner has already written the reason into
    // error.
    if (m_runner.Start(m_programs->item(row, 0)->text().toStdString(), options, error) != 0) {
        ShowHostMessage(ui::MsgDlgType::Error, windowTitle(), error, m_session->UICodePage, this);
    }
}

void MainWindow::Quit() {
    // CloseWindows answers false when some program window stays visible after being asked to
    // close; m_quitting stays unset, so the idle handler will not end the work center later.
    if (!m_runner.CloseWindows()) {
        // A program window was kept open (its user chose not to lose unsaved work): the work center stays.
        return;
    }
    // Controllers are freed from a zero-delay timer after their destroy notice, so some can still
    // be counted here even though every window has closed.
    if (m_runner.RunningCount() > 0) {
        // The closed windows are freed once their close has returned; then the work center ends.
        m_quitting = true;
        return;
    }
    Finish();
}

void MainWindow::Finish() {
    // Clearing the flag first keeps a later idle notice from running Finish a second time.
    m_quitting = false;
    hide();
    if (OnQuit) {
        OnQuit();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the work center, with the program windows it started.
    event->ignore();
    ui::RunGuarded([this] { Quit(); });
}

bool MainWindow::event(QEvent* event) {
    // A copy-data event is consumed here and never reaches the base class; a null sender leaves
    // the Sender field empty.
    if (event->type() == ui::CopyDataEvent::EventType()) {
        auto* message = static_cast<ui::CopyDataEvent*>(event);
        ui::RunGuarded([&] {
            Notice notice = ReadNotice(message->Data, m_session->UICodePage);
            notice.Sender = message->Sender ? message->Sender->windowTitle() : QString();
            AddNotice(std::move(notice));
        });
        return true;
    }
    // Activation only triggers a refresh and then goes on to the base class like any other event.
    if (event->type() == QEvent::WindowActivate) {
        // Coming back to the work center shows how many jobs wait now.
        ui::RunGuarded([this] { RefreshSignoffCount(); });
    }
    return QMainWindow::event(event);
}

void MainWindow::AddNotice(Notice notice) {
    // Rows are only ever appended, one per notice, so a table row number is also the index of its
    // notice in m_notices.
    const int row = m_messages->rowCount();
    m_messages->insertRow(row);
    m_messages->setItem(row, 0, new QTableWidgetItem(QDateTime::currentDateTime().toString("HH:mm:ss")));
    m_messages->setItem(row, 1, new QTableWidgetItem(notice.Sender));
    m_messages->setItem(row, 2, new QTableWidgetItem(notice.Text));
    // The title is copied before the notice is moved into the list, because the status line still
    // needs it afterwards.
    const QString title = notice.Title;
    // The notice is stored before the row is made current, so a ShowNotice triggered by the change
    // of current cell already finds it.
    m_notices.push_back(std::move(notice));
    m_messages->setCurrentCell(row, 2);
    ShowNotice(row);
    statusBar()->showMessage(Tr(Text::StatusNotice, m_session->UICodePage).arg(title));
    // Asks the desktop to draw attention to the window when the notice arrives while it is not
    // active.
    QApplication::alert(this);
}

void MainWindow::OpenSelectedLink() {
    const int row = m_messages->currentRow();
    // Nothing happens when no row is current, the notice has no link, or no one listens on
    // OnOpenLink.
    if (row < 0 || row >= static_cast<int>(m_notices.size()) || m_notices[static_cast<size_t>(row)].Link.isEmpty() ||
        !OnOpenLink) {
        return;
    }
    OnOpenLink(m_notices[static_cast<size_t>(row)].Link.toStdString());
}

void MainWindow::ShowNotice(int row) {
    if (row < 0 || row >= static_cast<int>(m_notices.size())) {
        m_messageView->clear();
        return;
    }
    const Notice& notice = m_notices[static_cast<size_t>(row)];
    // The title and sender are HTML-escaped into a heading line, while the notice's own HTML is
    // appended as it is, so its markup and link stay live.
    m_messageView->setHtml(QStringLiteral("<p><b>%1</b> %2</p>")
                               .arg(notice.Title.toHtmlEscaped(), notice.Sender.toHtmlEscaped()) +
                           notice.Html);
}

} // namespace corvane::host
