/*
 * Lets an administrator choose a program, edit its user-defined fields and save them through the
 * session's company data calls. m_stored holds the definition as the server sent it, and
 * m_document holds its interface form. The grid lists m_document.Fields and the right-hand pane
 * edits the current one, with each edit written straight back by FieldEdited. m_showing is set
 * while the window fills the grid or the editors, so the change signals this raises do not count
 * as edits. m_modified marks unsaved changes, which ResolveChanges settles before another program
 * loads or the window closes.
 */
#include "workcenter/UdfDefinitionWindow.h"

#include "contracts/HostDataContract.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/variant/VarElements.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace corvane::host {

namespace {

using contract::UdfKind;

// A caption as a column title: "名称(&N)" reads "名称", "&Label" reads "Label".
QString WithoutMnemonic(QString caption) {
    // The first step drops a bracketed mnemonic together with the spaces before it; the second
    // strips any & left inside the caption.
    caption.remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)")));
    return caption.remove(QLatin1Char('&'));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Grid columns in the order of the header labels and of ShowRow's texts; ColumnCount is their
// number.
enum Column { ColPart, ColField, ColLabel, ColEnglish, ColKind, ColSettings, ColumnCount };

} // namespace

QString UdfDefinitionWindow::T(Text text) const {
    return Tr(text, m_session->UICodePage);
}

UdfDefinitionWindow::UdfDefinitionWindow(std::shared_ptr<Session> session, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)) {
    setObjectName(QStringLiteral("frmUdfDefinition"));
    setWindowTitle(T(Text::UdfTitle));
    // Helpers for the widgets built below; label ties a caption to its editor, so the caption's
    // mnemonic moves focus there.
    const auto label = [this](Text text, QWidget* buddy) {
        auto* caption = new QLabel(T(text), this);
        caption->setBuddy(buddy);
        return caption;
    };
    const auto button = [this](Text text, const char* name) {
        auto* made = new QPushButton(T(text), this);
        made->setObjectName(QLatin1String(name));
        // Auto-default is off, so Enter in an editor presses no button.
        made->setAutoDefault(false);
        return made;
    };
    const auto line = [this](const char* name) {
        auto* made = new QLineEdit(this);
        made->setObjectName(QLatin1String(name));
        return made;
    };

    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    // Each row with at least two cells gives a program: its code, its title and an optional third
    // cell.
    const Variant programs = CompanyData(*m_session, contract::hostdata::UdfPrograms);
    for (const Variant& program : VarElements(programs)) {
        const std::vector<Variant> cells = VarElements(program);
        if (cells.size() >= 2) {
            const std::string code = VarToStr(cells[0]);
            // Under code page "437" a non-empty third cell is shown as it is; otherwise the second
            // cell is converted for the interface.
            const std::string title = m_session->UICodePage == "437" && cells.size() > 2 && !VarToStr(cells[2]).empty()
                                          ? VarToStr(cells[2])
                                          : ForInterface(VarToStr(cells[1]), m_session->UICodePage);
            // The item's data holds the code alone, which findData and the currentIndexChanged
            // handler use.
            cboProgram->addItem(Q(code + "  " + title), Q(code));
        }
    }

    // ---- the defined fields ----
    gdFields = new QTableWidget(this);
    gdFields->setObjectName(QStringLiteral("gdFields"));
    gdFields->setColumnCount(ColumnCount);
    gdFields->setHorizontalHeaderLabels({WithoutMnemonic(T(Text::UdfPart)), WithoutMnemonic(T(Text::UdfField)),
                                         WithoutMnemonic(T(Text::UdfLabel)), WithoutMnemonic(T(Text::UdfEnglish)),
                                         WithoutMnemonic(T(Text::UdfKind)), T(Text::UdfSettings)});
    gdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    gdFields->verticalHeader()->hide();
    gdFields->horizontalHeader()->setSectionResizeMode(ColSettings, QHeaderView::Stretch);
    gdFields->setTabKeyNavigation(false);
    gdFields->setWordWrap(false);
    // Row height follows the font, plus 8 pixels of spacing.
    gdFields->verticalHeader()->setDefaultSectionSize(gdFields->fontMetrics().height() + 8);
    btnAddField = button(Text::UdfAdd, "btnAddField");
    btnDeleteField = button(Text::UdfDelete, "btnDeleteField");
    auto* listBox = new QGroupBox(this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(label(Text::UdfFields, gdFields));
    listLayout->addWidget(gdFields, 1);
    auto* listButtons = new QHBoxLayout();
    listButtons->addWidget(btnAddField);
    listButtons->addWidget(btnDeleteField);
    listButtons->addStretch();
    listLayout->addLayout(listButtons);

    // ---- the field ----
    cboPart = new QComboBox(this);
    cboPart->setObjectName(QStringLiteral("cboPart"));
    cboField = new QComboBox(this);
    cboField->setObjectName(QStringLiteral("cboField"));
    edLabel = line("edLabel");
    edLabel->setMaxLength(40);
    edEnglish = line("edEnglish");
    edEnglish->setMaxLength(60);
    cboKind = new QComboBox(this);
    cboKind->setObjectName(QStringLiteral("cboKind"));
    // These kinds are in the order of UdfKind and of the pages added to pgKind below: a kind's
    // combo index is used both as its UdfKind value and as its page index.
    cboKind->addItems({T(Text::UdfKindPhrase), T(Text::UdfKindLookup), T(Text::UdfKindList), T(Text::UdfKindDerived)});

    pgKind = new QStackedWidget(this);
    pgKind->setObjectName(QStringLiteral("pgKind"));
    lblPhrase = new QLabel(T(Text::UdfPhraseHint), this);
    lblPhrase->setObjectName(QStringLiteral("lblPhrase"));
    lblPhrase->setWordWrap(true);
    lblPhrase->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pgKind->addWidget(lblPhrase);

    auto* lookupPage = new QWidget(this);
    cboLookup = new QComboBox(lookupPage);
    cboLookup->setObjectName(QStringLiteral("cboLookup"));
    edF2Field = line("edF2Field");
    edF2FieldID = line("edF2FieldID");
    edRefFieldID = line("edRefFieldID");
    edRefCondID = line("edRefCondID");
    auto* lookupForm = new QFormLayout(lookupPage);
    lookupForm->setContentsMargins(0, 0, 0, 0);
    lookupForm->addRow(label(Text::UdfLookup, cboLookup), cboLookup);
    lookupForm->addRow(label(Text::UdfF2Field, edF2Field), edF2Field);
    lookupForm->addRow(label(Text::UdfF2FieldID, edF2FieldID), edF2FieldID);
    lookupForm->addRow(label(Text::UdfRefFieldID, edRefFieldID), edRefFieldID);
    lookupForm->addRow(label(Text::UdfRefCondID, edRefCondID), edRefCondID);
    pgKind->addWidget(lookupPage);

    auto* listPage = new QWidget(this);
    edItems = new QPlainTextEdit(listPage);
    edItems->setObjectName(QStringLiteral("edItems"));
    // Tab moves focus on instead of being typed into the items; the SQL editor below works the
    // same way.
    edItems->setTabChangesFocus(true);
    auto* listForm = new QFormLayout(listPage);
    listForm->setContentsMargins(0, 0, 0, 0);
    listForm->addRow(label(Text::UdfItems, edItems), edItems);
    pgKind->addWidget(listPage);

    auto* derivedPage = new QWidget(this);
    edRelated = line("edRelated");
    edRelated->setToolTip(T(Text::UdfRelatedHint));
    edRelated->setPlaceholderText(QStringLiteral("PALNB.NB003N;PALNB.NB004N"));
    edCode = line("edCode");
    edCode->setMaxLength(10);
    edComputationName = line("edComputationName");
    edComputationName->setMaxLength(40);
    edComputationSql = new QPlainTextEdit(derivedPage);
    edComputationSql->setObjectName(QStringLiteral("edComputationSql"));
    edComputationSql->setTabChangesFocus(true);
    auto* derivedForm = new QFormLayout(derivedPage);
    derivedForm->setContentsMargins(0, 0, 0, 0);
    derivedForm->addRow(label(Text::UdfRelated, edRelated), edRelated);
    derivedForm->addRow(label(Text::UdfCode, edCode), edCode);
    derivedForm->addRow(label(Text::UdfComputationName, edComputationName), edComputationName);
    derivedForm->addRow(label(Text::UdfComputationSql, edComputationSql), edComputationSql);
    pgKind->addWidget(derivedPage);

    auto* fieldBox = new QGroupBox(this);
    auto* fieldForm = new QFormLayout(fieldBox);
    fieldForm->addRow(label(Text::UdfPart, cboPart), cboPart);
    fieldForm->addRow(label(Text::UdfField, cboField), cboField);
    fieldForm->addRow(label(Text::UdfLabel, edLabel), edLabel);
    fieldForm->addRow(label(Text::UdfEnglish, edEnglish), edEnglish);
    fieldForm->addRow(label(Text::UdfKind, cboKind), cboKind);
    fieldForm->addRow(pgKind);
    // The captions of the field and of its kind's page line up in one column.
    int captionWidth = 0;
    // Only captions with a buddy count, so the phrase hint on the first page neither sets nor
    // takes the width; e.g. captions 80, 120 and 95 pixels wide all get a minimum of 120.
    const QList<QLabel*> captions = fieldBox->findChildren<QLabel*>() + lookupPage->findChildren<QLabel*>() +
                                    listPage->findChildren<QLabel*>() + derivedPage->findChildren<QLabel*>();
    for (QLabel* caption : captions) {
        captionWidth = std::max(captionWidth, caption->buddy() ? caption->sizeHint().width() : 0);
    }
    for (QLabel* caption : captions) {
        if (caption->buddy()) {
            caption->setMinimumWidth(captionWidth);
        }
    }

    btnSave = button(Text::UdfSave, "btnSave");
    btnClose = button(Text::UdfClose, "btnClose");

    auto* layout = new QVBoxLayout(this);
    auto* programRow = new QHBoxLayout();
    programRow->addWidget(label(Text::UdfProgram, cboProgram));
    programRow->addWidget(cboProgram, 1);
    layout->addLayout(programRow);
    auto* panes = new QHBoxLayout();
    panes->addWidget(listBox, 3);
    panes->addWidget(fieldBox, 2);
    layout->addLayout(panes, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(960, 520);

    // Tab passes through these widgets in this order, each one set after the one before it.
    const QList<QWidget*> order{cboProgram, gdFields, btnAddField, btnDeleteField, cboPart, cboField, edLabel,
                                edEnglish, cboKind, cboLookup, edF2Field, edF2FieldID, edRefFieldID, edRefCondID,
                                edItems, edRelated, edCode, edComputationName, edComputationSql, btnSave, btnClose};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    // Loads only when the chosen code differs from the program shown, so setting the combo back to
    // the same program does nothing.
    ui::ConnectGuarded(cboProgram, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::string program = S(cboProgram->itemData(index).toString());
        if (program != m_program) {
            LoadProgram(program);
        }
    });
    // Skipped while ShowFields fills the grid; ShowFields calls ShowField itself at the end.
    ui::ConnectGuarded(gdFields, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (!m_showing) {
            ShowField();
        }
    });
    ui::ConnectGuarded(cboPart, &QComboBox::currentIndexChanged, this, [this](int) { PartEdited(); });
    ui::ConnectGuarded(cboField, &QComboBox::currentIndexChanged, this, [this](int) { FieldEdited(); });
    ui::ConnectGuarded(edLabel, &QLineEdit::textEdited, this, [this](const QString&) { FieldEdited(); });
    ui::ConnectGuarded(edEnglish, &QLineEdit::textEdited, this, [this](const QString&) { FieldEdited(); });
    // The kind's page is shown at once; -1 from a cleared combo is taken as the first page.
    ui::ConnectGuarded(cboKind, &QComboBox::currentIndexChanged, this, [this](int kind) {
        pgKind->setCurrentIndex(std::max(kind, 0));
        // Choosing lookup with no reference picked takes the first reference quietly, so
        // FieldEdited reads a reference instead of an empty one.
        if (kind == static_cast<int>(UdfKind::Lookup) && cboLookup->currentIndex() < 0 && cboLookup->count() > 0) {
            const QSignalBlocker quiet(cboLookup);
            cboLookup->setCurrentIndex(0);
        }
        FieldEdited();
    });
    ui::ConnectGuarded(cboLookup, &QComboBox::currentIndexChanged, this, [this](int) { FieldEdited(); });
    for (QLineEdit* edit : {edF2Field, edF2FieldID, edRefFieldID, edRefCondID, edRelated, edCode, edComputationName}) {
        ui::ConnectGuarded(edit, &QLineEdit::textEdited, this, [this](const QString&) { FieldEdited(); });
    }
    // textChanged also fires when the text is set from code, which is why ShowField blocks these
    // two editors; the line edits use textEdited, which only user edits raise.
    ui::ConnectGuarded(edItems, &QPlainTextEdit::textChanged, this, [this] { FieldEdited(); });
    ui::ConnectGuarded(edComputationSql, &QPlainTextEdit::textChanged, this, [this] { FieldEdited(); });
    ui::ConnectGuarded(btnAddField, &QPushButton::clicked, this, [this] { AddField(); });
    ui::ConnectGuarded(btnDeleteField, &QPushButton::clicked, this, [this] { DeleteField(); });
    ui::ConnectGuarded(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    ui::ConnectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    ui::ConnectGuarded(save, &QShortcut::activated, this, [this] { Save(); });

    // With no program to offer, the grid and editors are shown empty and disabled.
    if (cboProgram->count() > 0) {
        LoadProgram(S(cboProgram->itemData(0).toString()));
    } else {
        ShowFields(-1);
    }
}

// Switches to program after first settling any unsaved changes of the program shown.
void UdfDefinitionWindow::LoadProgram(const std::string& program) {
    if (!m_program.empty() && program != m_program && !ResolveChanges()) {
        // The user went back to the changes: the program shown stays.
        const QSignalBlocker quiet(cboProgram);
        // Set back under a signal blocker, so the combo handler does not load again.
        cboProgram->setCurrentIndex(cboProgram->findData(Q(m_program)));
        return;
    }
    m_program = program;
    {
        const QSignalBlocker quiet(cboProgram);
        // Keeps the combo on program without raising currentIndexChanged.
        cboProgram->setCurrentIndex(cboProgram->findData(Q(program)));
    }
    Reload();
    // The first field is selected when there is one.
    ShowFields(m_document.Fields.empty() ? -1 : 0);
}

// Reads the program's definition again, discarding edits, and rebuilds the lookup and part choices
// from it.
void UdfDefinitionWindow::Reload() {
    try {
        // m_stored keeps the server's form for ForStorage; m_document is what the window shows and
        // edits.
        m_stored = UdfDefinitionDocument::FromAnswer(
            CompanyData(*m_session, contract::hostdata::UdfDefinition, {Arg(Variant(m_program))}));
        m_document = m_stored.ForInterface(m_session->UICodePage);
        m_read = true;
    } catch (const std::exception& error) {
        // Fields that could not be read are not saved over: the window shows none and cannot save.
        m_read = false;
        m_stored = UdfDefinitionDocument();
        m_document = UdfDefinitionDocument();
        ShowHostMessage(ui::MsgDlgType::Warning, windowTitle(),
                        TrUtf8(Text::UdfUnreadable, m_session->UICodePage, {m_program, error.what()}),
                        m_session->UICodePage, this);
    }
    {
        // Refilled under a blocker so that the clear and the new items do not call FieldEdited;
        // each item's data is the bare reference.
        const QSignalBlocker quiet(cboLookup);
        cboLookup->clear();
        for (const auto& [reference, description] : m_document.Lookups) {
            cboLookup->addItem(Q(reference + "  " + description), Q(reference));
        }
    }
    {
        const QSignalBlocker quiet(cboPart);
        cboPart->clear();
        // Master is always index 0, and lines is index 1 only when the program has a detail table;
        // ShowField and PartEdited rely on this.
        cboPart->addItem(T(Text::UdfMaster));
        if (!m_document.DetailTable.empty()) {
            cboPart->addItem(T(Text::UdfLines));
        }
    }
    // The window title then drops its mark of unsaved changes.
    SetModified(false);
}

// Sends the document in its stored form and returns true only when the server accepts it; this
// result is what ResolveChanges passes as its save step.
bool UdfDefinitionWindow::Save() {
    // Nothing is sent when no program is chosen or its definition could not be read, so an unread
    // definition is never written over.
    if (m_program.empty() || !m_read) {
        return false;
    }
    const std::string problem = VarToStr(CompanyData(*m_session, contract::hostdata::SetUdfDefinition,
                                                     {Arg(Variant(m_program)),
                                                      Arg(m_document.ForStorage(m_stored, m_session->UICodePage).Rows())}));
    // A non-empty answer is the server's reason for refusing; the edits stay in the window, still
    // marked unsaved.
    if (!problem.empty()) {
        ShowHostMessage(ui::MsgDlgType::Error, windowTitle(),
                        TrUtf8(Text::UdfRefused, m_session->UICodePage, {problem}), m_session->UICodePage, this);
        return false;
    }
    // The fields as the server keeps them now (in its order: master fields first, each part by its
    // columns), with the field that was selected still selected.
    const int row = gdFields->currentRow();
    // The selection is remembered by part and column, since the server's order may put the field
    // on another row.
    std::optional<std::pair<bool, std::string>> selected;
    if (row >= 0 && row < static_cast<int>(m_document.Fields.size())) {
        selected.emplace(m_document.Fields[static_cast<size_t>(row)].Lines,
                         m_document.Fields[static_cast<size_t>(row)].Field);
    }
    Reload();
    // Fallback when the field is not found: the same row, or the last row when the list got
    // shorter, e.g. row 4 with 3 fields gives row 2, and no fields gives -1.
    int shown = std::min(row, static_cast<int>(m_document.Fields.size()) - 1);
    for (size_t i = 0; selected && i < m_document.Fields.size(); ++i) {
        if (m_document.Fields[i].Lines == selected->first && m_document.Fields[i].Field == selected->second) {
            shown = static_cast<int>(i);
        }
    }
    ShowFields(shown);
    ShowHostMessage(ui::MsgDlgType::Information, windowTitle(),
                    TrUtf8(Text::UdfSaved, m_session->UICodePage, {m_program}), m_session->UICodePage, this);
    return true;
}

// Esc and the close button both come here, and the window closes only when ResolveChanges allows
// it.
void UdfDefinitionWindow::reject() {
    if (ResolveChanges()) {
        QDialog::reject();
    }
}

bool UdfDefinitionWindow::ResolveChanges() {
    // Asks only when there are unsaved changes, offering Save as the way to keep them.
    return !m_modified || ResolveUnsavedChanges(*this, T(Text::UdfUnsaved), [this] { return Save(); });
}

void UdfDefinitionWindow::SetModified(bool modified) {
    m_modified = modified;
    // e.g. program "ABC" with changes gives the title followed by " - ABC *".
    setWindowTitle(T(Text::UdfTitle) + (m_program.empty() ? QString() : " - " + Q(m_program)) +
                   (modified ? QStringLiteral(" *") : QString()));
}

DefinedUdfField* UdfDefinitionWindow::CurrentField() {
    const int row = gdFields->currentRow();
    return row >= 0 && row < static_cast<int>(m_document.Fields.size()) ? &m_document.Fields[static_cast<size_t>(row)]
                                                                        : nullptr;
}

// Writes one field's texts into its grid row; row must be within m_document.Fields.
void UdfDefinitionWindow::ShowRow(int row) {
    const DefinedUdfField& field = m_document.Fields[static_cast<size_t>(row)];
    QString settings;
    switch (field.Kind) {
    case UdfKind::Lookup:
        settings = Q(field.RefFileID);
        break;
    case UdfKind::FixedList:
        // e.g. items "A\n\nB" read "A / B", since empty lines are dropped.
        settings = Q(field.Items).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(" / "));
        break;
    case UdfKind::Derived:
        // e.g. code "X1" with related fields "T.F1" reads "X1 (T.F1)".
        settings = Q(field.Code) + (field.RelatedFields.empty() ? QString() : " (" + Q(field.RelatedFields) + ")");
        break;
    default:
        break;
    }
    const int kind = static_cast<int>(field.Kind);
    const QString texts[ColumnCount] = {field.Lines ? T(Text::UdfLines) : T(Text::UdfMaster), Q(field.Field),
                                        Q(field.Label), Q(field.EnglishLabel),
                                        kind >= 0 && kind < cboKind->count() ? cboKind->itemText(kind) : QString(),
                                        settings};
    for (int column = 0; column < ColumnCount; ++column) {
        // Existing items are reused; rows added by setRowCount have none yet, so they get new
        // ones.
        if (QTableWidgetItem* item = gdFields->item(row, column)) {
            item->setText(texts[column]);
        } else {
            gdFields->setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    }
}

// Rebuilds the whole grid from m_document.Fields, makes row current (no row when out of range) and
// shows that field's editors.
void UdfDefinitionWindow::ShowFields(int row) {
    m_showing = true;
    {
        const QSignalBlocker quiet(gdFields);
        gdFields->setRowCount(static_cast<int>(m_document.Fields.size()));
        for (int at = 0; at < gdFields->rowCount(); ++at) {
            ShowRow(at);
        }
        gdFields->resizeColumnsToContents();
        // Set again after resizeColumnsToContents so that the settings column keeps taking the
        // remaining width.
        gdFields->horizontalHeader()->setSectionResizeMode(ColSettings, QHeaderView::Stretch);
        if (row >= 0 && row < gdFields->rowCount()) {
            gdFields->setCurrentCell(row, ColField);
        } else {
            gdFields->setCurrentCell(-1, -1);
        }
    }
    m_showing = false;
    // Called directly, since the grid's signals were blocked while the current cell moved.
    ShowField();
}

// Fills the part's column choices with current selected; an empty current, as for no field, leaves
// no choice selected.
void UdfDefinitionWindow::FillFieldChoices(bool lines, const std::string& current) {
    const QSignalBlocker quiet(cboField);
    cboField->clear();
    for (const std::string& name : lines ? m_document.DetailFields : m_document.MasterFields) {
        // A field another definition of the part uses is not offered again.
        const bool taken = std::any_of(m_document.Fields.begin(), m_document.Fields.end(),
                                       [&](const DefinedUdfField& other) {
                                           // The field's own column stays on offer; e.g.
                                           // MasterFields {U1, U2, U3} with master fields on U1
                                           // and U3 and current U3 offers U2 and U3.
                                           return other.Lines == lines && other.Field == name && name != current;
                                       });
        if (!taken) {
            cboField->addItem(Q(name), Q(name));
        }
    }
    // A current column that is not among the part's columns is still added, so the field keeps
    // showing it.
    if (cboField->findData(Q(current)) < 0 && !current.empty()) {
        cboField->addItem(Q(current), Q(current));
    }
    cboField->setCurrentIndex(cboField->findData(Q(current)));
}

// Loads the current field into every editor, or blanks them when there is none, then sets which
// controls are enabled.
void UdfDefinitionWindow::ShowField() {
    DefinedUdfField* field = CurrentField();
    m_showing = true;
    {
        // The combos and plain-text edits are blocked because setting them from code raises their
        // change signals; the line edits raise textEdited only on user edits, and m_showing covers
        // anything that still reaches FieldEdited.
        const QSignalBlocker quietPart(cboPart);
        const QSignalBlocker quietKind(cboKind);
        const QSignalBlocker quietLookup(cboLookup);
        const QSignalBlocker quietItems(edItems);
        const QSignalBlocker quietSql(edComputationSql);
        cboPart->setCurrentIndex(field && field->Lines ? 1 : 0);
        FillFieldChoices(field && field->Lines, field ? field->Field : std::string());
        edLabel->setText(field ? Q(field->Label) : QString());
        edEnglish->setText(field ? Q(field->EnglishLabel) : QString());
        const int kind = field ? static_cast<int>(field->Kind) : 0;
        cboKind->setCurrentIndex(kind >= 0 && kind < cboKind->count() ? kind : 0);
        pgKind->setCurrentIndex(cboKind->currentIndex());
        int lookup = field ? cboLookup->findData(Q(field->RefFileID)) : -1;
        if (field && lookup < 0 && !field->RefFileID.empty()) {
            // A reference F2LINK does not have stays visible, so that the administrator sees what to change.
            cboLookup->addItem(Q(field->RefFileID), Q(field->RefFileID));
            // The added reference becomes the field's choice and stays in the combo until Reload
            // refills it.
            lookup = cboLookup->count() - 1;
        }
        // The lookup combo shows a reference only for a lookup field; for other kinds it is left
        // with no choice.
        cboLookup->setCurrentIndex(field && field->Kind == UdfKind::Lookup ? lookup : -1);
        edF2Field->setText(field ? Q(field->F2Field) : QString());
        edF2FieldID->setText(field ? Q(field->F2FieldID) : QString());
        edRefFieldID->setText(field ? Q(field->RefFieldID) : QString());
        edRefCondID->setText(field ? Q(field->RefCondID) : QString());
        edItems->setPlainText(field ? Q(field->Items) : QString());
        edRelated->setText(field ? Q(field->RelatedFields) : QString());
        edCode->setText(field ? Q(field->Code) : QString());
        edComputationName->setText(field ? Q(field->ComputationName) : QString());
        edComputationSql->setPlainText(field ? Q(field->ComputationSql) : QString());
    }
    m_showing = false;
    for (QWidget* editor : std::initializer_list<QWidget*>{cboPart, cboField, edLabel, edEnglish, cboKind, pgKind,
                                                           btnDeleteField}) {
        // With no current field, every field editor is disabled.
        editor->setEnabled(field != nullptr);
    }
    // A program whose tables have no user-defined column has nothing to define.
    const bool columns = !m_document.MasterFields.empty() || !m_document.DetailFields.empty();
    btnAddField->setEnabled(columns);
    // Saving is possible only once the definition was read.
    btnSave->setEnabled(m_read);
    // A reason is shown only when a program is chosen and its tables have no user-defined columns.
    const QString why = columns || m_program.empty()
                            ? QString()
                            : QString::fromStdString(TrUtf8(Text::UdfNoColumns, m_session->UICodePage, {m_program}));
    btnAddField->setToolTip(why);
    // The reason shows where the way a field is filled is told, readable without a mouse.
    lblPhrase->setText(why.isEmpty() ? T(Text::UdfPhraseHint) : why);
    if (!why.isEmpty()) {
        // The hint page then shows the reason whatever the field's kind, and it is enabled so that
        // it stays readable.
        pgKind->setCurrentWidget(lblPhrase);
        pgKind->setEnabled(true);
    }
}

// Copies the editors into the current field and marks the document changed; it does nothing with
// no field or while the window is filling the editors itself.
void UdfDefinitionWindow::FieldEdited() {
    DefinedUdfField* field = CurrentField();
    if (!field || m_showing) {
        return;
    }
    field->Field = S(cboField->currentData().toString());
    field->Label = Trim(S(edLabel->text()));
    field->EnglishLabel = Trim(S(edEnglish->text()));
    // The kind's combo index is its UdfKind value; -1 is taken as the first kind.
    field->Kind = static_cast<UdfKind>(std::max(cboKind->currentIndex(), 0));
    const bool lookup = field->Kind == UdfKind::Lookup;
    const bool derived = field->Kind == UdfKind::Derived;
    // What another kind needs is not kept: the server stores only what the field's kind uses.
    field->RefFileID = lookup ? S(cboLookup->currentData().toString()) : std::string();
    field->F2Field = lookup ? Trim(S(edF2Field->text())) : std::string();
    field->F2FieldID = lookup ? Trim(S(edF2FieldID->text())) : std::string();
    field->RefFieldID = lookup ? Trim(S(edRefFieldID->text())) : std::string();
    field->RefCondID = lookup ? Trim(S(edRefCondID->text())) : std::string();
    // The items are kept as typed, one per line; the other texts are trimmed, and the code is also
    // upper-cased.
    field->Items = field->Kind == UdfKind::FixedList ? S(edItems->toPlainText()) : std::string();
    field->RelatedFields = derived ? Trim(S(edRelated->text())) : std::string();
    field->Code = derived ? UpperCase(Trim(S(edCode->text()))) : std::string();
    field->ComputationName = derived ? Trim(S(edComputationName->text())) : std::string();
    field->ComputationSql = derived ? Trim(S(edComputationSql->toPlainText())) : std::string();
    SetModified(true);
    // Only the current row is redrawn, so the grid follows each keystroke.
    ShowRow(gdFields->currentRow());
}

// Moves the current field to the part chosen in cboPart, where index 1 is lines.
void UdfDefinitionWindow::PartEdited() {
    DefinedUdfField* field = CurrentField();
    if (!field || m_showing) {
        return;
    }
    const bool lines = cboPart->currentIndex() == 1;
    if (lines == field->Lines) {
        return;
    }
    // The field follows the part: the first of its fields that is free.
    field->Lines = lines;
    // Empty when the new part has no free column, which leaves the field without a column.
    field->Field = m_document.FreeField(lines);
    FillFieldChoices(lines, field->Field);
    // Writes the editors back, which records the new part and column and marks the change.
    FieldEdited();
}

// Appends a field on the first free master column, or on the first free line column when the
// master part has none.
void UdfDefinitionWindow::AddField() {
    DefinedUdfField field;
    field.Field = m_document.FreeField(false);
    if (field.Field.empty()) {
        field.Lines = true;
        field.Field = m_document.FreeField(true);
    }
    // Neither part has a free column.
    if (field.Field.empty()) {
        ShowHostMessage(ui::MsgDlgType::Information, windowTitle(), TrUtf8(Text::UdfNoFreeField, m_session->UICodePage),
                        m_session->UICodePage, this);
        return;
    }
    m_document.Fields.push_back(field);
    SetModified(true);
    // The new field becomes the current row, its editors are shown and focus goes to the part.
    ShowFields(static_cast<int>(m_document.Fields.size()) - 1);
    cboPart->setFocus();
}

// Removes the current field and keeps a row current: the same index, or the last row when the
// deleted field was last.
void UdfDefinitionWindow::DeleteField() {
    const int row = gdFields->currentRow();
    if (row < 0 || row >= static_cast<int>(m_document.Fields.size())) {
        return;
    }
    m_document.Fields.erase(m_document.Fields.begin() + row);
    SetModified(true);
    // e.g. deleting row 2 of three makes row 1 current; deleting the only field leaves no row
    // current.
    ShowFields(std::min(row, static_cast<int>(m_document.Fields.size()) - 1));
    gdFields->setFocus();
}

} // namespace corvane::host
