/*
 * A Qt dialog over one document's attachments, acting through an AttachmentClient that the caller
 * has already opened and pointed at the document. Commands come from buttons, keys, item
 * activation and dropped local files. Each command takes the current row's SeqNo from the item's
 * data and runs the client call inside Transfer, which shows a cancellable progress window for
 * large files and turns exceptions into message boxes. Reload then reads the list from the store
 * again, keeps the previous selection where it can, and enables or disables the commands. m_items
 * holds the last rows listed and supplies file sizes for the progress decision.
 */
#include "workcenter/AttachmentDialog.h"

#include "contracts/AttachmentContract.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "workcenter/Windows.h"

#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane::host {

namespace {

// The column order matches both the header titles and the setText calls. Columns is the count and
// serves as a loop bound.
enum Column { FileNameColumn, SizeColumn, TypeColumn, AddedByColumn, DateColumn, TimeColumn, RevisionColumn, Columns };

// Below 1024 bytes the exact count is shown; above that, KB or MB with a base of 1024 and one
// decimal. For example, 1536 gives "1.5 KB" and 3145728 gives "3.0 MB".
QString SizeText(int64_t size) {
    if (size < 1024) {
        return QString::number(size) + QStringLiteral(" B");
    }
    if (size < 1024 * 1024) {
        return QString::number(double(size) / 1024, 'f', 1) + QStringLiteral(" KB");
    }
    return QString::number(double(size) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

// An eight-character value is split 4/2/2 with slashes; a value of any other length is shown
// unchanged.
QString DateText(const std::string& yyyymmdd) {
    return yyyymmdd.size() == 8 ? QString::fromStdString(yyyymmdd.substr(0, 4) + "/" + yyyymmdd.substr(4, 2) + "/" +
                                                         yyyymmdd.substr(6, 2))
                                : QString::fromStdString(yyyymmdd);
}

} // namespace

AttachmentDialog::AttachmentDialog(AttachmentClient& client, const QString& documentTitle, std::string uiCodePage,
                                   QWidget* parent)
    : QDialog(parent), m_client(client), m_uiCodePage(std::move(uiCodePage)) {
    setObjectName(QStringLiteral("AttachmentDialog"));
    setWindowTitle(QString::fromStdString(T(Text::AttachTitle, {documentTitle.toStdString()})));
    setAcceptDrops(true);
    resize(720, 360);
    // By default a file is opened with the desktop's associated application. OpenCurrent calls
    // OpenFile only when it is set and ignores the result.
    OpenFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvAttach"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list takes no drops itself; dropped files are handled by the dialog's drag and drop
    // handlers.
    m_list->setAcceptDrops(false);
    QStringList titles;
    for (Text title : {Text::AttachFileName, Text::AttachSize, Text::AttachType, Text::AttachAddedBy,
                       Text::AttachDate, Text::AttachTime, Text::AttachRevision}) {
        titles << Tr(title, m_uiCodePage);
    }
    m_list->setHeaderLabels(titles);
    m_list->header()->setStretchLastSection(false);
    // Only the file name column stretches. Reload sizes the other columns to their contents.
    m_list->header()->setSectionResizeMode(FileNameColumn, QHeaderView::Stretch);
    connect(m_list, &QTreeWidget::itemActivated, this, ui::Guarded([this] { OpenCurrent(); }));
    connect(m_list, &QTreeWidget::currentItemChanged, this, ui::Guarded([this] { UpdateCommands(); }));

    // Builds one command button. autoDefault is off so that no button becomes the dialog's
    // default; Enter is handled in keyPressEvent instead.
    const auto button = [this](Text caption, const char* name, void (AttachmentDialog::*command)()) {
        auto* push = new QPushButton(Tr(caption, m_uiCodePage), this);
        push->setObjectName(QString::fromLatin1(name));
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, ui::Guarded([this, command] { (this->*command)(); }));
        return push;
    };
    m_add = button(Text::AttachAdd, "btnAdd", &AttachmentDialog::AddWithChooser);
    m_open = button(Text::AttachOpen, "btnOpen", &AttachmentDialog::OpenCurrent);
    m_saveAs = button(Text::AttachSaveAs, "btnSaveAs", &AttachmentDialog::SaveCurrentAs);
    m_replace = button(Text::AttachReplace, "btnReplace", &AttachmentDialog::ReplaceCurrent);
    m_delete = button(Text::AttachDelete, "btnDelete", &AttachmentDialog::DeleteCurrent);
    auto* close = new QPushButton(Tr(Text::AttachClose, m_uiCodePage), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* push : {m_add, m_open, m_saveAs, m_replace, m_delete}) {
        buttons->addWidget(push);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    setTabOrder(m_list, m_add);
    // The store is asked for the list while the dialog is built, so the client must already know
    // its document.
    Reload();
    m_list->setFocus();
}

std::string AttachmentDialog::T(Text text, std::initializer_list<std::string> args) const {
    return TrUtf8(text, m_uiCodePage, args);
}

void AttachmentDialog::Inform(const std::string& text, bool error) {
    // Shows an error box when error is true and an information box otherwise, captioned with the
    // dialog's title.
    ShowHostMessage(error ? ui::MsgDlgType::Error : ui::MsgDlgType::Information, windowTitle(), text, m_uiCodePage,
                    this);
}

int64_t AttachmentDialog::CurrentSeqNo() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    // Answers 0 when no row is current. Callers treat SeqNo 0 as nothing selected.
    return item ? item->data(FileNameColumn, Qt::UserRole).toLongLong() : 0;
}

void AttachmentDialog::Reload() {
    // The current SeqNo is read before the list is cleared, so the same attachment can be selected
    // again.
    const int64_t current = CurrentSeqNo();
    m_list->clear();
    try {
        m_items = m_client.List();
    } catch (const std::exception& error) {
        m_items.clear();
        Inform(T(Text::AttachFailed, {"", error.what()}));
    }
    QTreeWidgetItem* select = nullptr;
    for (const AttachmentItem& row : m_items) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(FileNameColumn, QString::fromStdString(row.FileName));
        item->setText(SizeColumn, SizeText(row.Size));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(TypeColumn, QString::fromStdString(row.Type));
        item->setText(AddedByColumn, QString::fromStdString(row.UserID));
        item->setText(DateColumn, DateText(row.AddDate));
        item->setText(TimeColumn, QString::fromStdString(row.AddTime));
        item->setText(RevisionColumn, QString::number(row.Revision));
        item->setTextAlignment(RevisionColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(FileNameColumn, Qt::UserRole, QVariant::fromValue<qlonglong>(row.SeqNo));
        // The first row is chosen at first, and a later row replaces it only when it carries the
        // previous SeqNo. If that attachment is gone, the first row stays selected.
        if (row.SeqNo == current || !select) {
            select = item;
        }
    }
    for (int column = SizeColumn; column < Columns; ++column) {
        m_list->resizeColumnToContents(column);
    }
    if (select) {
        m_list->setCurrentItem(select);
    }
    m_status->setText(QString::fromStdString(T(Text::AttachCount, {std::to_string(m_items.size())})));
    UpdateCommands();
}

// Add and Close are not touched here, so they stay enabled even with nothing selected.
void AttachmentDialog::UpdateCommands() {
    const bool selected = CurrentSeqNo() != 0;
    for (QPushButton* push : {m_open, m_saveAs, m_replace, m_delete}) {
        push->setEnabled(selected);
    }
}

bool AttachmentDialog::Transfer(const std::string& title, int64_t size,
                                const std::function<void(const TransferProgress&)>& work) {
    // A transfer of one chunk is quick; a longer one shows how far it is and can be cancelled.
    std::unique_ptr<QProgressDialog> window;
    // Only a file larger than one chunk gets a window. Without one, the progress callback always
    // answers true and the transfer cannot be cancelled.
    if (size > contract::attachments::kChunkBytes) {
        // Qt's own Cancel button, in the interface's language.
        window = std::make_unique<QProgressDialog>(this);
        window->setLabelText(QString::fromStdString(title));
        // Progress runs in thousandths. For example, 3 MB done of 4 MB gives 750; a total of 0
        // gives 1000.
        window->setRange(0, 1000);
        window->setObjectName(QStringLiteral("AttachmentProgress"));
        window->setWindowModality(Qt::WindowModal);
        window->setMinimumDuration(0);
        window->setValue(0);
    }
    const TransferProgress progress = [&window](int64_t done, int64_t total) {
        if (!window) {
            return true;
        }
        window->setValue(total > 0 ? int(done * 1000 / total) : 1000);
        // Processing events lets the window repaint and a click on Cancel register while the
        // transfer blocks this thread.
        QCoreApplication::processEvents();
        return !window->wasCanceled();
    };
    try {
        work(progress);
        return true;
    } catch (const EAttachmentCancelled& cancelled) {
        // Closes the progress window before the message is shown. A cancellation is reported as
        // information and any other failure as an error, and both make Transfer answer false.
        window.reset();
        Inform(cancelled.what(), false);
    } catch (const std::exception& error) {
        window.reset();
        Inform(error.what());
    }
    return false;
}

QStringList AttachmentDialog::Choose(bool save, const QString& suggested) {
    // The Save As caption is reused as the title with its "(&S)" accelerator removed.
    QFileDialog chooser(this, save ? Tr(Text::AttachSaveAs, m_uiCodePage).remove(QStringLiteral("(&S)"))
                                   : Tr(Text::AttachChooseFiles, m_uiCodePage));
    chooser.setObjectName(save ? QStringLiteral("AttachmentSaveAs") : QStringLiteral("AttachmentChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a save go to a new name, and ExistingFiles lets several files be chosen to add.
    chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFiles);
    if (!suggested.isEmpty()) {
        chooser.selectFile(suggested);
    }
    if (ui::ExecModal(chooser) != QDialog::Accepted) {
        return {};
    }
    // A cancelled chooser answers an empty list, which callers treat as nothing to do.
    return chooser.selectedFiles();
}

void AttachmentDialog::AddWithChooser() {
    AddFiles(Choose(false, {}));
}

// The files are sent one after another as new attachments under their own names. The list is
// reloaded after each one so that those already sent appear, and the first failure or cancellation
// skips the rest.
void AttachmentDialog::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const bool done = Transfer(T(Text::AttachSending, {info.fileName().toStdString()}), info.size(),
                                   [&](const TransferProgress& progress) {
                                       m_client.Upload(path.toStdString(), {}, 0, progress);
                                   });
        Reload();
        if (!done) {
            break;
        }
    }
}

QString AttachmentDialog::PrivateFolder() {
    // One folder per work center, readable by its user only, removed when the work center ends.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/corvane-attachments-XXXXXX"));
    // The folder is created on the first call and kept for later calls.
    return folder.path();
}

void AttachmentDialog::OpenCurrent() {
    const int64_t seqNo = CurrentSeqNo();
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!seqNo || !item) {
        return;
    }
    // Each SeqNo gets its own subfolder, so two attachments with the same name do not overwrite
    // each other. The subfolder is made owner-only.
    const QString folder = PrivateFolder() + QStringLiteral("/") + QString::number(seqNo);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = folder + QStringLiteral("/") + item->text(FileNameColumn);
    // The size comes from m_items and is 0 when the row is not found, which means no progress
    // window.
    const int64_t size = m_items.empty() ? 0 : [&] {
        for (const AttachmentItem& row : m_items) {
            if (row.SeqNo == seqNo) {
                return row.Size;
            }
        }
        return int64_t(0);
    }();
    if (Transfer(T(Text::AttachFetching, {item->text(FileNameColumn).toStdString()}), size,
                 [&](const TransferProgress& progress) { m_client.Download(seqNo, target.toStdString(), progress); })) {
        // The file is opened only after a verified download. On failure the list is read from the
        // store again.
        if (OpenFile) {
            OpenFile(target);
        }
    } else {
        Reload();
    }
}

void AttachmentDialog::SaveCurrentAs() {
    const int64_t seqNo = CurrentSeqNo();
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!seqNo || !item) {
        return;
    }
    const QStringList chosen = Choose(true, item->text(FileNameColumn));
    if (chosen.isEmpty()) {
        return;
    }
    int64_t size = 0;
    for (const AttachmentItem& row : m_items) {
        // The loop keeps the size of the matching row, or 0 when there is none.
        size = row.SeqNo == seqNo ? row.Size : size;
    }
    if (!Transfer(T(Text::AttachFetching, {item->text(FileNameColumn).toStdString()}), size,
                  [&](const TransferProgress& progress) {
                      m_client.Download(seqNo, chosen.first().toStdString(), progress);
                  })) {
        Reload();
    }
}

void AttachmentDialog::ReplaceCurrent() {
    const int64_t seqNo = CurrentSeqNo();
    if (!seqNo) {
        return;
    }
    const QStringList chosen = Choose(false, {});
    if (chosen.isEmpty()) {
        return;
    }
    const QFileInfo info(chosen.first());
    // The chosen file becomes the next revision of the current attachment under the file's own
    // name, which skips the duplicate-name check. The list is reloaded whether or not the upload
    // succeeded.
    Transfer(T(Text::AttachSending, {info.fileName().toStdString()}), info.size(),
             [&](const TransferProgress& progress) {
                 m_client.Upload(chosen.first().toStdString(), {}, seqNo, progress);
             });
    Reload();
}

void AttachmentDialog::DeleteCurrent() {
    const QTreeWidgetItem* item = m_list->currentItem();
    const int64_t seqNo = CurrentSeqNo();
    if (!seqNo || !item) {
        return;
    }
    ui::MessageDialogRequest ask;
    ask.Type = ui::MsgDlgType::Confirmation;
    ask.Buttons = {ui::mbYes, ui::mbNo};
    // Deleting is not undone: No is what Enter answers.
    ask.DefaultButton = ui::mbNo;
    ask.Caption = windowTitle();
    // The question names the file and the revision shown in the row.
    ask.Text = QString::fromStdString(T(Text::AttachAskDelete, {item->text(FileNameColumn).toStdString(),
                                                                item->text(RevisionColumn).toStdString()}));
    ask.Parent = this;
    if (ui::ShowMessageDialog(ask) != ui::mrYes) {
        return;
    }
    try {
        // A failure is shown, and the list is reloaded either way.
        m_client.Remove(seqNo);
    } catch (const std::exception& error) {
        Inform(error.what());
    }
    Reload();
}

void AttachmentDialog::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, so only those reach dropEvent.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void AttachmentDialog::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // dropEvent is not a connected signal, so the call is wrapped in Guarded here.
    ui::Guarded([this, event] { DropFiles(*event->mimeData()); })();
}

// Only local files are kept; other URLs are ignored without a message. An empty list adds nothing.
void AttachmentDialog::DropFiles(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    AddFiles(paths);
}

// Insert adds, Delete deletes, Return or Enter opens, Ctrl+S saves as and Ctrl+R replaces. Those
// events are accepted and do not reach the base handler. Every other key goes to QDialog, where
// Escape closes the dialog.
void AttachmentDialog::keyPressEvent(QKeyEvent* event) {
    const auto run = [this, event](void (AttachmentDialog::*command)()) {
        event->accept();
        ui::Guarded([this, command] { (this->*command)(); })();
    };
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        return run(&AttachmentDialog::AddWithChooser);
    case Qt::Key_Delete:
        return run(&AttachmentDialog::DeleteCurrent);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return run(&AttachmentDialog::OpenCurrent);
    case Qt::Key_S:
        if (ctrl) {
            return run(&AttachmentDialog::SaveCurrentAs);
        }
        break;
    case Qt::Key_R:
        if (ctrl) {
            return run(&AttachmentDialog::ReplaceCurrent);
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane::host
