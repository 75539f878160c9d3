/*
 * A two-step copy dialog: the source page takes the keys of an existing document, and the
 * destination page takes the keys of the new one. On the source page, OK collects the keys, asks
 * the owner to read the source through ReadCopySource and moves on. On the destination page, OK
 * accepts, and done() lets the dialog close only after FormCloseQuery commits the new keys and
 * CheckCopyTarget approves them. m_sourceRead records that the owner holds a read source, so going
 * back, re-reading or cancelling calls ReleaseCopySource once for it. ShowCopyDialog builds, sets
 * up and runs the dialog, and hands out the source master, line keys and lines only on acceptance.
 */
#include "module/windows/KtCopy.h"

#include "module/controls/ExtPageControl.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/KtcEdit.h"
#include "module/windows/KTForm.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/suite/GbText.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// The rows of a page: a label at the left, the edit beside it, the F2 button beside the edit.
constexpr int kRowTop = 24;
constexpr int kRowHeight = 28;
constexpr int kLabelLeft = 14;
constexpr int kLabelWidth = 86;
// The edit starts 6 px right of the label: 14 + 86 + 6 = 106.
constexpr int kEditLeft = kLabelLeft + kLabelWidth + 6;
constexpr int kEditWidth = 150;
constexpr int kEditHeight = 22;

void ShowError(QWidget* parent, const QString& text, ui::MsgDlgType type) {
    ui::MessageDialogRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.Parent = parent;
    // The message box carries the dialog's title, as the window's other messages carry the window's.
    request.Caption = parent ? parent->windowTitle() : QString();
    ui::ShowMessageDialog(request);
}

} // namespace

// Captions go through GbText and the owner form's converter, so they follow the owner's interface
// code page rather than the dialog's own.
QString TfrmCopy::Caption(const char* utf8) const {
    return TKtForm::Text(m_owner.CopyOwnerForm().ConvertString(GbText(utf8)));
}

std::string TfrmCopy::ToServer(const QString& text) const {
    const TKtForm& form = m_owner.CopyOwnerForm();
    const std::string typed = ui::FromQString(text);
    // Typed Unicode becomes 8-bit text, then storage text when the owner form has a converter;
    // without one the 8-bit text goes out as it is.
    return form.KtConverter ? form.KtConverter->ToStorageText(typed) : typed;
}

TfrmCopy::TfrmCopy(ICopyDialogOwner& owner) : QDialog(&owner.CopyOwnerForm()), m_owner(owner) {
    setObjectName(QStringLiteral("frmCopy"));
    setWindowTitle(Caption("复制"));
    setFont(TKtForm::SuiteFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    PageControl1 = new controls::TExtPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    tbsSource = new controls::TTabSheet(PageControl1, QStringLiteral("tbsSource"), QString());
    tbsDest = new controls::TTabSheet(PageControl1, QStringLiteral("tbsDest"), QString());
    // The pages follow each other as steps: no tabs to click.
    PageControl1->tabBar()->hide();

    GroupBox1 = new QGroupBox(Caption("来源"), tbsSource);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox2 = new QGroupBox(Caption("目的"), tbsDest);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // The source keys show on the key colour of the suite, RGB(0, 200, 200).
    QPalette keyColour;
    keyColour.setColor(QPalette::Base, QColor(0, 200, 200));
    // All kMaxKeys rows are built up front. Setup later shows as many rows as there are usable key
    // fields.
    for (int i = 0; i < kMaxKeys; ++i) {
        const int top = kRowTop + i * kRowHeight;
        const QString number = QString::number(i + 1);
        lblSource[i] = new QLabel(GroupBox1);
        lblSource[i]->setObjectName(QStringLiteral("lblSource") + number);
        lblSource[i]->setGeometry(kLabelLeft, top + 3, kLabelWidth, 18);
        lblSource[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edSource[i] = new QLineEdit(GroupBox1);
        edSource[i]->setObjectName(QStringLiteral("edSource") + number);
        edSource[i]->setGeometry(kEditLeft, top, kEditWidth, kEditHeight);
        edSource[i]->setPalette(keyColour);
        // Source and destination edits and the buttons all pass through eventFilter, which handles
        // Up, Down, Enter, F2 and Alt shortcuts for them.
        edSource[i]->installEventFilter(this);
        lblSource[i]->setBuddy(edSource[i]);

        lblDest[i] = new QLabel(GroupBox2);
        lblDest[i]->setObjectName(QStringLiteral("lblDest") + number);
        lblDest[i]->setGeometry(kLabelLeft, top + 3, kLabelWidth, 18);
        lblDest[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edDest[i] = new controls::TKtDBEdit(GroupBox2);
        edDest[i]->setObjectName(QStringLiteral("edDest") + number);
        edDest[i]->setGeometry(kEditLeft, top, kEditWidth, kEditHeight);
        edDest[i]->installEventFilter(this);
        lblDest[i]->setBuddy(edDest[i]);
        btnDest[i] = new controls::TF2Button(GroupBox2);
        btnDest[i]->setObjectName(QStringLiteral("btnDest") + number);
        btnDest[i]->SetF2Control(edDest[i]);
        btnDest[i]->setToolTip(QStringLiteral("[F2]"));
        // Only the first row of each page is there until the key fields are known.
        const bool first = i == 0;
        lblSource[i]->setVisible(first);
        edSource[i]->setVisible(first);
        lblDest[i]->setVisible(first);
        edDest[i]->setVisible(first);
        btnDest[i]->setVisible(first);
    }

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The (&P), (&N) and (&C) markers give Alt shortcuts, which eventFilter presses at once.
    BBPrior = new QPushButton(Caption("上一步(&P)"), Panel1);
    BBPrior->setObjectName(QStringLiteral("BBPrior"));
    BBOK = new QPushButton(Caption("下一步(&N)"), Panel1);
    BBOK->setObjectName(QStringLiteral("BBOK"));
    BBCancel = new QPushButton(Caption("取消(&C)"), Panel1);
    BBCancel->setObjectName(QStringLiteral("BBCancel"));
    for (QPushButton* button : {BBPrior, BBOK, BBCancel}) {
        // Enter presses the button that has the keyboard; from an edit it moves on instead.
        button->setAutoDefault(true);
        button->installEventFilter(this);
    }
    ui::ConnectGuarded(BBOK, &QPushButton::clicked, this, [this] { BBOKClick(); });
    ui::ConnectGuarded(BBPrior, &QPushButton::clicked, this, [this] { BBPriorClick(); });
    // Cancel goes through reject, which reaches the overridden done() with Rejected, so a source
    // already read is released.
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog opens on the source page with Prior disabled.
    ShowPage(tbsSource);
}

void TfrmCopy::Setup(data::DataSet& dataSet, data::DataSource& dataSource, const std::string& keyFields) {
    // Names are split on commas and at most kMaxKeys are used. For example, "A,B" gives two rows,
    // and any names past kMaxKeys are dropped.
    const std::vector<std::string> names = SplitList(keyFields, ',');
    m_keyCount = 0;
    for (size_t n = 0; n < names.size() && n < static_cast<size_t>(kMaxKeys); ++n) {
        const int i = static_cast<int>(n);
        edDest[i]->SetDataSource(&dataSource);
        edDest[i]->SetDataField(QString::fromStdString(names[n]));
        const data::Field* field = dataSet.FindField(names[n]);
        if (!field) {
            // A key the dataset does not have: the rows found so far are the dialog's.
            ShowError(this, QStringLiteral("Error happend in KtCopy"), ui::MsgDlgType::Error);
            break;
        }
        const TKtForm& form = m_owner.CopyOwnerForm();
        const QString label = TKtForm::Text(field->DisplayLabel());
        lblSource[i]->setText(label);
        lblDest[i]->setText(label);
        // The current document's key is the proposal.
        const std::string value = field->DataSet().Active() ? field->AsString() : std::string();
        edSource[i]->setText(
            TKtForm::Text(form.KtConverter ? form.KtConverter->ToDisplayText(value) : value));
        for (QWidget* widget : {static_cast<QWidget*>(lblSource[i]), static_cast<QWidget*>(edSource[i]),
                                static_cast<QWidget*>(lblDest[i]), static_cast<QWidget*>(edDest[i])}) {
            widget->setVisible(true);
        }
        // The last key of several is the one the new document makes its own; the others are looked up.
        btnDest[i]->setVisible(n + 1 < names.size() || names.size() == 1);
        m_keyCount = i + 1;
    }
    // Rows after the last key are hidden. Row 0 is left as it was, even when no key was found.
    for (int i = std::max(m_keyCount, 1); i < kMaxKeys; ++i) {
        lblSource[i]->hide();
        edSource[i]->hide();
        lblDest[i]->hide();
        edDest[i]->hide();
        btnDest[i]->hide();
    }
    if (m_keyCount == 0) {
        // With no usable key the first row stays visible, and its button shows only when exactly
        // one name was given.
        btnDest[0]->setVisible(names.size() == 1);
    }
    // The dialog is as tall as its rows.
    const int rows = std::max(m_keyCount, 1);
    const int boxHeight = kRowTop + rows * kRowHeight + 8;
    const int boxWidth = kEditLeft + kEditWidth + kEditHeight + 20;
    for (QGroupBox* box : {GroupBox1, GroupBox2}) {
        box->setGeometry(8, 6, boxWidth, boxHeight);
    }
    PageControl1->setGeometry(0, 0, boxWidth + 20, boxHeight + 18);
    Panel1->setGeometry(0, PageControl1->height(), PageControl1->width(), 40);
    const int buttonWidth = 84;
    int left = Panel1->width() - 3 * (buttonWidth + 8);
    for (QPushButton* button : {BBPrior, BBOK, BBCancel}) {
        button->setGeometry(left, 8, buttonWidth, 26);
        left += buttonWidth + 8;
    }
    setFixedSize(PageControl1->width(), PageControl1->height() + Panel1->height());
    // Tab goes down the edits of the page shown, then over the buttons.
    QWidget* previous = nullptr;
    for (int i = 0; i < rows; ++i) {
        if (previous) {
            setTabOrder(previous, edSource[i]);
        }
        previous = edSource[i];
    }
    for (int i = 0; i < rows; ++i) {
        setTabOrder(previous, edDest[i]);
        previous = edDest[i];
    }
    setTabOrder(previous, BBOK);
    setTabOrder(BBOK, BBCancel);
    setTabOrder(BBCancel, BBPrior);
}

void TfrmCopy::ShowPage(controls::TTabSheet* page) {
    PageControl1->SetActivePage(page);
    const bool source = page == tbsSource;
    // There is nothing before the source page.
    BBPrior->setEnabled(!source);
    // Focus goes to the page's first edit with its text selected.
    FocusEdit(source ? static_cast<QWidget*>(edSource[0]) : static_cast<QWidget*>(edDest[0]));
}

void TfrmCopy::FocusEdit(QWidget* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        // Typing replaces the proposal.
        line->selectAll();
    }
}

void TfrmCopy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // When the dialog shows, the first edit of the active page takes focus with its text selected.
    FocusEdit(PageControl1->ActivePage() == tbsDest ? static_cast<QWidget*>(edDest[0])
                                                    : static_cast<QWidget*>(edSource[0]));
}

void TfrmCopy::ShowBlank(int row, QWidget* edit) {
    const std::string label = ui::FromQString(lblDest[row]->text());
    ShowError(this, TKtForm::Text(label) + Caption(" 不可空白 !"), ui::MsgDlgType::Warning);
    FocusEdit(edit);
}

void TfrmCopy::BBOKClick() {
    // On the destination page OK means acceptance, and done() decides whether the dialog may
    // close.
    if (PageControl1->ActivePage() == tbsDest) {
        done(QDialog::Accepted);
        return;
    }
    std::vector<Variant> keys;
    for (int i = 0; i < kMaxKeys; ++i) {
        // Only visible rows count, so hidden rows after the last key are skipped.
        if (edSource[i]->isHidden()) {
            continue;
        }
        if (edSource[i]->text().isEmpty()) {
            // Without all its keys there is no source to read: the dialog stays on this page.
            ShowBlank(i, edSource[i]);
            return;
        }
        // Keys go to the owner in row order, converted by ToServer.
        keys.emplace_back(ToServer(edSource[i]->text()));
    }
    SourceKeys = VarArrayOf(keys);
    if (m_sourceRead) {
        // A source read before, and left with "上一步", is given up for the one typed now.
        m_sourceRead = false;
        m_owner.ReleaseCopySource();
    }
    if (!m_owner.ReadCopySource(SourceKeys, SourceMaster, SourceLineKeys, SourceLines)) {
        // A failed read keeps the source page, with focus on the first key and m_sourceRead still
        // false.
        FocusEdit(edSource[0]);
        return;
    }
    m_sourceRead = true;
    ShowPage(tbsDest);
}

void TfrmCopy::BBPriorClick() {
    if (PageControl1->ActivePage() != tbsDest) {
        return;
    }
    if (m_sourceRead) {
        // Going back gives up the read source, so the next OK reads again from whatever keys are
        // typed then.
        m_sourceRead = false;
        m_owner.ReleaseCopySource();
    }
    ShowPage(tbsSource);
}

bool TfrmCopy::FormCloseQuery() {
    std::vector<Variant> sources;
    std::vector<Variant> dests;
    for (int i = 0; i < kMaxKeys; ++i) {
        // Only rows shown on both pages are checked and collected.
        if (edSource[i]->isHidden() || edDest[i]->isHidden()) {
            continue;
        }
        // What is typed into the new key goes into the new document's field now.
        edDest[i]->CommitInput();
        // Unless AllowBlankKeys is set, both the source key and the new key of a row must be
        // filled; the first empty row stops the close.
        if (!AllowBlankKeys && (edSource[i]->text().isEmpty() || edDest[i]->text().isEmpty())) {
            ShowBlank(i, edDest[i]);
            return false;
        }
        sources.emplace_back(ToServer(edSource[i]->text()));
        dests.emplace_back(ToServer(edDest[i]->text()));
    }
    SourceKeys = VarArrayOf(sources);
    // Both key arrays are rebuilt from the edits on every attempt, so SourceKeys reflects the
    // source edits as they are now.
    DestKeys = VarArrayOf(dests);
    int offending = 0;
    if (!m_owner.CheckCopyTarget(DestKeys, offending)) {
        // The row the owner names is clamped to the rows shown. For example, an answer of 5 with
        // two keys focuses row index 1, and a negative answer focuses row 0.
        FocusEdit(edDest[std::clamp(offending, 0, std::max(m_keyCount, 1) - 1)]);
        return false;
    }
    return true;
}

void TfrmCopy::done(int result) {
    if (result == QDialog::Accepted) {
        bool mayClose = false;
        // Acceptance passes only from the destination page and only when FormCloseQuery answers
        // true. mayClose stays false unless the guarded check finishes with true, so the dialog
        // stays open otherwise.
        ui::RunGuarded([&] { mayClose = PageControl1->ActivePage() == tbsDest && FormCloseQuery(); });
        if (!mayClose) {
            return;
        }
    } else if (m_sourceRead) {
        // Given up after the source was read: the new document it started goes too.
        m_sourceRead = false;
        ui::RunGuarded([this] { m_owner.ReleaseCopySource(); });
    }
    // Reached for every rejection, and for acceptance only after the checks passed.
    QDialog::done(result);
}

bool TfrmCopy::event(QEvent* event) {
    // An F2 request event asks the owner to look up the key for its control. The event is consumed
    // even when it carries no control.
    if (event->type() == ui::F2RequestEvent::EventType()) {
        if (QWidget* control = static_cast<ui::F2RequestEvent*>(event)->Control) {
            int code = Qt::Key_F2;
            ui::RunGuarded([&] { m_owner.CopyKeyLookup(code, control); });
        }
        return true;
    }
    return QDialog::event(event);
}

bool TfrmCopy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // The Alt key of a button presses it at once (Qt would press it a moment later, animated).
        if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
            button->click();
        }
        // An unambiguous shortcut is consumed even when its target is disabled or is not a button;
        // ambiguous ones go on to Qt.
        return true;
    }
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored so keypad arrows and Enter act like the main keys. Any other
    // modifier leaves the key to Qt.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (!widget || mods != Qt::NoModifier) {
        return QDialog::eventFilter(watched, event);
    }
    switch (key->key()) {
    case Qt::Key_Up:
        // Up and Down move focus backward and forward along the tab order set in Setup.
        focusNextPrevChild(false);
        return true;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!qobject_cast<QLineEdit*>(widget)) {
            // On a button Enter presses it.
            return QDialog::eventFilter(watched, event);
        }
        // Enter does not close the dialog from an edit: it moves on, as Down does.
        focusNextPrevChild(true);
        return true;
    case Qt::Key_F2: {
        // Only a line edit starts a lookup; F2 elsewhere goes on to Qt.
        if (!qobject_cast<QLineEdit*>(widget)) {
            return QDialog::eventFilter(watched, event);
        }
        int code = Qt::Key_F2;
        ui::RunGuarded([&] { m_owner.CopyKeyLookup(code, widget); });
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// The dialog lives on the stack for one modal run. The three source variants are written only on
// acceptance, so after a cancel the caller's variants are left unchanged.
bool ShowCopyDialog(ICopyDialogOwner& owner, data::DataSet& dataSet, data::DataSource& dataSource,
                    bool allowBlank, Variant& sourceMaster, Variant& sourceLineKeys, Variant& sourceLines,
                    const std::string& keyFields) {
    TfrmCopy dialog(owner);
    dialog.AllowBlankKeys = allowBlank;
    dialog.Setup(dataSet, dataSource, keyFields);
    if (ui::ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    sourceMaster = dialog.SourceMaster;
    sourceLineKeys = dialog.SourceLineKeys;
    sourceLines = dialog.SourceLines;
    return true;
}

} // namespace corvane
