/*
 * Runs a find-text dialog over a data grid. FindInGrid walks the grid's dataset one row at a time
 * and compares one field's display text with the searched text. When nothing matches, it puts the
 * cursor back on the row it started from. TktSearchDialog holds the settings, texts and hooks. Its
 * Execute builds a TfrmSearchDlg, fills the field list from the dataset's visible fields and runs
 * the form in a local event loop. Each Next click on the form calls back into Search. CheckDataSet
 * throws unless the grid's dataset is active, and Execute calls it before the form is built.
 */
#include "module/query/KtSearch.h"

#include "module/data/BaseCD.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <algorithm>

namespace corvane {

TKtUserIntl::TKtUserIntl(QObject* parent) : QObject(parent), DialogFont(QStringLiteral("MS Sans Serif"), 9) {}

// Copies only the font and the two text sets; the QObject parent stays as it is.
void TKtUserIntl::Assign(const TKtUserIntl& other) {
    DialogFont = other.DialogFont;
    UserMessages = other.UserMessages;
    UserDialogInfo = other.UserDialogInfo;
}

namespace {

// Only trailing spaces are removed: "ab  " becomes "ab", but " ab" and a trailing tab stay.
QString RightTrimmed(QString text) {
    int end = static_cast<int>(text.size());
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    text.truncate(end);
    return text;
}

// Only the shown text is trimmed, not the searched text. Whole word means the whole value must be
// equal, not that a word is found inside it: "ab" matches "ab  " but not "ab cd". Without it, an
// empty searched text is contained in every value, so the first row tried matches.
bool Matches(const QString& shown, const QString& text, bool wholeWord, bool caseSensitive) {
    QString value = RightTrimmed(shown);
    QString wanted = text;
    if (!caseSensitive) {
        const QLocale locale;
        value = locale.toUpper(value);
        wanted = locale.toUpper(wanted);
    }
    return wholeWord ? value == wanted : value.contains(wanted);
}

} // namespace

// Returns false without moving when there is no grid or its dataset is missing or inactive.
bool FindInGrid(ui::DBGrid* grid, const std::string& fieldName, const QString& text, bool fromBeginning,
                bool backward, bool wholeWord, bool caseSensitive) {
    data::DataSet* dataSet = grid ? grid->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active()) {
        return false;
    }
    dataSet->CheckBrowseMode();
    // The start row is remembered so a search that finds nothing leaves the cursor where the user
    // had it.
    const data::Bookmark start = dataSet->GetBookmark();
    bool found = false;
    {
        // The guard lives in this block, so controls stay detached through the walk and the return
        // to the start row. They are attached again before the result is returned.
        const data::ControlsDisabled disabled(*dataSet);
        try {
            data::Field* field = dataSet->FindField(fieldName);
            // The first step moves off the current row, so a search from the cursor never reports
            // the row it is already on. From the beginning, First or Last then overrides that
            // step.
            if (backward) {
                dataSet->Prior();
            } else {
                dataSet->Next();
            }
            if (fromBeginning) {
                if (backward) {
                    dataSet->Last();
                } else {
                    dataSet->First();
                }
            }
            // The column is the field's place among the visible fields, which is what the grid shows.
            while (field && !(backward ? dataSet->Bof() : dataSet->Eof())) {
                if (Matches(ui::ToQString(field->DisplayText()), text, wholeWord, caseSensitive)) {
                    found = true;
                    break;
                }
                if (backward) {
                    dataSet->Prior();
                } else {
                    dataSet->Next();
                }
            }
        } catch (const std::exception&) {
            // Any standard exception during the walk counts as not found, and the cursor then goes
            // back to the start row.
            found = false;
        }
        // On a match the cursor stays on the matching row; it moves back only on failure, and only
        // when the saved bookmark still names a row.
        if (!found && dataSet->BookmarkValid(start)) {
            dataSet->GotoBookmark(start);
        }
    }
    return found;
}

// ---- TktSearchDialog ----

TktSearchDialog::TktSearchDialog(QObject* parent) : QObject(parent) {}

TktSearchDialog::~TktSearchDialog() = default;

const TKtUserMessages& TktSearchDialog::Messages() const {
    // Texts come from the shared UserIntl object when one is set, else from the dialog's own set.
    return UserIntl ? UserIntl->UserMessages : m_ownMessages;
}

data::DataSet* TktSearchDialog::GetDataSet() const { return SearchGrid ? SearchGrid->DataSet() : nullptr; }

void TktSearchDialog::CheckDataSet() const {
    const data::DataSet* dataSet = GetDataSet();
    if (!dataSet || !dataSet->Active()) {
        // Execute calls this before building the form, and btnNextClick calls it before each
        // search. A grid whose dataset was closed meanwhile is reported with the
        // DataSourceNotActive text.
        throw ESearchError(ui::FromQString(Messages().DataSourceNotActive));
    }
}

bool TktSearchDialog::Search(const std::string& fieldName, const QString& text, bool fromBeginning, bool backward,
                             bool wholeWord, bool caseSensitive) {
    // The walk reads the fetched rows only: no packet is fetched while it moves.
    if (DataModule) {
        // TemporaryChange puts FetchOnScroll back when the scope ends, even if the search throws.
        // Both branches run the same search; the only difference is this pause.
        const TemporaryChange<bool> paused(DataModule->FetchOnScroll, false);
        return FindInGrid(SearchGrid, fieldName, text, fromBeginning, backward, wholeWord, caseSensitive);
    }
    return FindInGrid(SearchGrid, fieldName, text, fromBeginning, backward, wholeWord, caseSensitive);
}

// The result is false in every case; the searches happen through the form's Next button while
// RunModal runs.
bool TktSearchDialog::Execute() {
    CheckDataSet();
    TfrmSearchDlg dialog(this);
    m_dialog = &dialog;
    // m_dialog points at the stack form only while Execute runs; ScopeExit clears it even when an
    // exception leaves early.
    const ScopeExit forget([this] { m_dialog = nullptr; });
    dialog.cbbText->setEditText(SearchText);
    dialog.setWindowTitle(Caption);
    dialog.chkCase->setChecked(CaseSensitive);
    dialog.chkWholeWords->setChecked(WholeWordsOnly);
    dialog.rbForward->setChecked(Direction == TSearchDirection::sdForward);
    dialog.rbBackward->setChecked(Direction == TSearchDirection::sdBackward);
    dialog.rbCursor->setChecked(Origin == TSearchOrigin::soFromCursor);
    dialog.rbBeginning->setChecked(Origin == TSearchOrigin::soFromBeginning);

    // Each entry pairs "label\tname" with the field name. Sorting on the whole string breaks ties
    // between equal labels by field name, and stable_sort keeps dataset order otherwise. For
    // example, labels "Code" and "Amount" are listed "Amount", "Code".
    std::vector<std::pair<QString, std::string>> entries;
    data::DataSet* dataSet = GetDataSet();
    // The dataset is not null here, because CheckDataSet has already passed.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const data::Field& field = dataSet->Fields(i);
        if (field.Visible()) {
            entries.emplace_back(ui::ToQString(field.DisplayLabel()) + QLatin1Char('\t') + ui::ToQString(field.FieldName()),
                                 field.FieldName());
        }
    }
    if (SortFields == TSortFields::sfSortByFieldName) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (const auto& [entry, name] : entries) {
        dialog.cbbFields->addItem(entry.section(QLatin1Char('\t'), 0, 0));
        // FieldNames is kept parallel to the combo items, so a combo index also indexes the field
        // name; cbbFieldsChange and btnNextClick rely on this.
        dialog.FieldNames.push_back(name);
    }
    if (!entries.empty()) {
        dialog.cbbFields->setCurrentIndex(0);
    }
    dialog.RunModal();
    // The last text typed is kept for the next Execute.
    SearchText = dialog.cbbText->currentText();
    return false;
}

// ---- TfrmSearchDlg ----

TfrmSearchDlg::TfrmSearchDlg(TktSearchDialog* search, QWidget* parent) : ui::Form(parent), m_search(search) {
    setObjectName(QStringLiteral("frmSearchDlg"));
    setWindowTitle(QStringLiteral("Find text"));
    // The form stays on top, so it remains visible over the grid while the user moves through the
    // results.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(372, 236);

    lblText = new QLabel(QStringLiteral("&Text to find"), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setGeometry(8, 12, 90, 20);
    cbbText = new QComboBox(this);
    cbbText->setObjectName(QStringLiteral("cbbText"));
    cbbText->setEditable(true);
    cbbText->setGeometry(100, 10, 264, 22);
    lblText->setBuddy(cbbText);

    grpOptions = new QGroupBox(QStringLiteral("Options"), this);
    grpOptions->setObjectName(QStringLiteral("grpOptions"));
    grpOptions->setGeometry(8, 40, 176, 70);
    chkCase = new QCheckBox(QStringLiteral("&Case sentitive"), grpOptions);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setGeometry(10, 20, 160, 20);
    chkWholeWords = new QCheckBox(QStringLiteral("&Whole words only"), grpOptions);
    chkWholeWords->setObjectName(QStringLiteral("chkWholeWords"));
    chkWholeWords->setGeometry(10, 44, 160, 20);

    grpFields = new QGroupBox(QStringLiteral("&Search Field"), this);
    grpFields->setObjectName(QStringLiteral("grpFields"));
    grpFields->setGeometry(190, 40, 174, 70);
    cbbFields = new QComboBox(grpFields);
    cbbFields->setObjectName(QStringLiteral("cbbFields"));
    cbbFields->setGeometry(10, 28, 154, 22);

    grpDirection = new QGroupBox(QStringLiteral("Direction"), this);
    grpDirection->setObjectName(QStringLiteral("grpDirection"));
    grpDirection->setGeometry(8, 116, 176, 70);
    rbForward = new QRadioButton(QStringLiteral("Forwar&d"), grpDirection);
    rbForward->setObjectName(QStringLiteral("rbForward"));
    rbForward->setGeometry(10, 20, 160, 20);
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), grpDirection);
    rbBackward->setObjectName(QStringLiteral("rbBackward"));
    rbBackward->setGeometry(10, 44, 160, 20);

    grpOrigin = new QGroupBox(QStringLiteral("Origin"), this);
    grpOrigin->setObjectName(QStringLiteral("grpOrigin"));
    grpOrigin->setGeometry(190, 116, 174, 70);
    rbCursor = new QRadioButton(QStringLiteral("&From cursor"), grpOrigin);
    rbCursor->setObjectName(QStringLiteral("rbCursor"));
    rbCursor->setGeometry(10, 20, 160, 20);
    rbBeginning = new QRadioButton(QStringLiteral("From b&eginning"), grpOrigin);
    rbBeginning->setObjectName(QStringLiteral("rbBeginning"));
    rbBeginning->setGeometry(10, 44, 160, 20);

    btnNext = new QPushButton(QStringLiteral("&Next"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setGeometry(200, 200, 78, 26);
    btnNext->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Cl&ose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(286, 200, 78, 26);

    // Each handler is wrapped in ui::Guarded, so an exception such as a failed CheckDataSet does
    // not escape into Qt's signal dispatch.
    connect(btnNext, &QPushButton::clicked, this, ui::Guarded([this] { btnNextClick(); }));
    connect(btnClose, &QPushButton::clicked, this, ui::Guarded([this] { btnCloseClick(); }));
    connect(cbbFields, &QComboBox::currentIndexChanged, this, ui::Guarded([this](int) { cbbFieldsChange(); }));
    connect(rbBeginning, &QRadioButton::clicked, this, ui::Guarded([this] { rbBeginningClick(); }));
    // The filter lets Enter and Escape typed in the editable combo act as Next and Close.
    cbbText->installEventFilter(this);
}

void TfrmSearchDlg::FormShow() {
    // Without UserIntl, the built-in English captions set in the constructor stay.
    if (m_search->UserIntl) {
        const TKtUserIntl& intl = *m_search->UserIntl;
        const TKtUserDialogInfo& info = intl.UserDialogInfo;
        setFont(intl.DialogFont);
        btnClose->setText(info.BtnClose);
        btnNext->setText(info.BtnNext);
        chkCase->setText(info.ChkCaseSentitive);
        chkWholeWords->setText(info.ChkWholeWords);
        grpDirection->setTitle(info.GrpDirection);
        grpFields->setTitle(info.GrpFields);
        grpOptions->setTitle(info.GrpOptions);
        grpOrigin->setTitle(info.GrpOrigin);
        lblText->setText(info.LblSearchText);
        rbBackward->setText(info.RbBackward);
        rbForward->setText(info.RbForward);
        rbBeginning->setText(info.RbFromBeginning);
        rbCursor->setText(info.RbFromCursor);
    }
    cbbFields->view()->setMinimumHeight(0);
    // Item height is the font height plus two pixels, so a 16-pixel font gives 18-pixel list rows.
    cbbFields->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }")
                                 .arg(QFontMetrics(font()).height() + 2));
    // The hook runs last, so it can override any caption or font set above.
    if (m_search->OnInitDialog) {
        m_search->OnInitDialog(*this);
    }
}

void TfrmSearchDlg::showEvent(QShowEvent* event) {
    ui::Form::showEvent(event);
    // FormShow runs after the base show handling and is guarded, so an exception from the hook
    // cannot leave the event. Focus then goes to the text box.
    ui::RunGuarded([this] { FormShow(); });
    activateWindow();
    cbbText->setFocus();
}

bool TfrmSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbbText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            btnClose->click();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnNext->click();
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

void TfrmSearchDlg::keyPressEvent(QKeyEvent* event) {
    // Escape anywhere on the form takes the same path as the Close button.
    if (event->key() == Qt::Key_Escape) {
        btnClose->click();
        return;
    }
    ui::Form::keyPressEvent(event);
}

void TfrmSearchDlg::cbbFieldsChange() {
    const int index = cbbFields->currentIndex();
    // The index is -1 when the combo is empty, so the range check keeps the hook from being called
    // with no field.
    if (m_search->OnSelectField && index >= 0 && static_cast<size_t>(index) < FieldNames.size()) {
        m_search->OnSelectField(*this, ui::ToQString(FieldNames[static_cast<size_t>(index)]),
                                cbbFields->itemText(index));
    }
}

void TfrmSearchDlg::rbBeginningClick() {
    // Keeps one origin checked: if the beginning button ends up unchecked, the cursor button takes
    // over.
    if (!rbBeginning->isChecked()) {
        rbCursor->setChecked(true);
    }
}

void TfrmSearchDlg::btnNextClick() {
    if (m_search->BeforeSearch) {
        m_search->BeforeSearch(*this);
    }
    const QString text = cbbText->currentText();
    // Empty text is rejected only when messages are on; otherwise it is searched and matches any
    // value unless whole word is set.
    if (m_search->ShowMessages && text.isEmpty()) {
        ui::MessageDialogRequest request;
        request.Text = m_search->Messages().SearchedTextBlank;
        request.Type = ui::MsgDlgType::Error;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        ui::ShowMessageDialog(request);
        cbbText->setFocus();
        return;
    }
    m_search->CheckDataSet();
    const int index = cbbFields->currentIndex();
    // With no valid selection the name is empty, which FindInGrid treats as a field it cannot
    // find.
    const std::string fieldName =
        index >= 0 && static_cast<size_t>(index) < FieldNames.size() ? FieldNames[static_cast<size_t>(index)] : "";
    const bool backward = rbBackward->isChecked();
    const bool whole = chkWholeWords->isChecked();
    const bool caseSensitive = chkCase->isChecked();
    // A search from the beginning is used once: the origin then switches to the cursor, so later
    // Next clicks continue from the match. A match from the beginning returns here without calling
    // AfterSearch. A miss falls through to a second search from the cursor.
    if (rbBeginning->isChecked()) {
        const bool found = m_search->Search(fieldName, text, true, backward, whole, caseSensitive);
        rbBeginning->setChecked(false);
        rbCursor->setChecked(true);
        if (found) {
            return;
        }
    }
    bool found = m_search->Search(fieldName, text, false, backward, whole, caseSensitive);
    if (m_search->AfterSearch) {
        m_search->AfterSearch(*this, found);
    }
    if (!found && m_search->ShowMessages) {
        ui::MessageDialogRequest request;
        QString message = m_search->Messages().SearchedTextNotFound;
        // Every "%s" in the message is replaced by the searched text.
        request.Text = message.replace(QStringLiteral("%s"), text);
        request.Type = ui::MsgDlgType::Information;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        ui::ShowMessageDialog(request);
    }
}

void TfrmSearchDlg::btnCloseClick() { close(); }

void TfrmSearchDlg::closeEvent(QCloseEvent* event) {
    // Clearing the flag ends RunModal's loop once this event has been handled.
    m_running = false;
    ui::Form::closeEvent(event);
}

// Blocks like a modal dialog by handling events until the form is closed or hidden. The final hide
// covers a loop that ended because the flag was cleared.
void TfrmSearchDlg::RunModal() {
    setWindowModality(Qt::ApplicationModal);
    m_running = true;
    show();
    QEventLoop loop;
    while (m_running && isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    hide();
}

} // namespace corvane
