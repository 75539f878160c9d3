/*
 * Edits one program's colour definition at a time. The program combo picks which stored document
 * is loaded into m_document; the component list and the condition grid show it, and the editors
 * under each write every change straight back into the selected component or condition. Show
 * methods rebuild the views from m_document with signals blocked, while the Edited handlers go the
 * other way, so neither direction triggers the other. m_modified, shown as a trailing star in the
 * title, makes switching program or closing ask first, and Save sends the whole document's XML to
 * the company data.
 */
#include "workcenter/ColourDefinitionWindow.h"

#include "contracts/HostDataContract.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::host {

namespace {

// A 14-pixel square of the colour, used as the icon of the font and background buttons; no colour
// gives a transparent square.
QPixmap Swatch(const std::optional<QColor>& colour) {
    QPixmap swatch(14, 14);
    swatch.fill(colour.value_or(Qt::transparent));
    return swatch;
}

// The default PickColour runs a modal colour dialog starting at the given colour; cancelling gives
// no colour.
std::optional<QColor> DialogColour(QWidget* parent, const QColor& initial) {
    QColorDialog dialog(initial, parent);
    if (ui::ExecModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.currentColor();
}

// A caption as a column title: "说明(&W)" reads "说明", "&Font" reads "Font".
QString WithoutMnemonic(QString caption) {
    // Removes each bracketed mnemonic with its leading spaces before dropping bare ampersands, so
    // no empty parentheses are left behind.
    caption.remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)")));
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// Texts come in the session's UI code page.
QString ColourDefinitionWindow::T(Text text) const {
    return Tr(text, m_session->UICodePage);
}

ColourDefinitionWindow::ColourDefinitionWindow(std::shared_ptr<Session> session, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)) {
    setObjectName(QStringLiteral("frmColourDefinition"));
    setWindowTitle(T(Text::ColourTitle));
    // PickColour defaults to the colour dialog and can be replaced; ChooseColour does nothing when
    // it is empty.
    PickColour = [this](const QColor& initial) { return DialogColour(this, initial); };
    // Makes a caption whose mnemonic moves focus to its buddy widget.
    const auto label = [this](Text text, QWidget* buddy) {
        auto* caption = new QLabel(T(text), this);
        caption->setBuddy(buddy);
        return caption;
    };

    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    // Each program row gives a code, a title and possibly a third cell; rows with fewer than two
    // cells are skipped. The item shows "code  title" and keeps the bare code as its data, which
    // LoadProgram looks up with findData.
    const Variant programs = CompanyData(*m_session, contract::hostdata::Programs);
    for (const Variant& program : VarElements(programs)) {
        const std::vector<Variant> cells = VarElements(program);
        if (cells.size() >= 2) {
            const std::string code = VarToStr(cells[0]);
            // With UI code page 437, a non-empty third cell is shown as it is; otherwise the
            // second cell is converted for the interface.
            const std::string title = m_session->UICodePage == "437" && cells.size() > 2 && !VarToStr(cells[2]).empty()
                                          ? VarToStr(cells[2])
                                          : ForInterface(VarToStr(cells[1]), m_session->UICodePage);
            cboProgram->addItem(QString::fromStdString(code + "  " + title), QString::fromStdString(code));
        }
    }

    // ---- components ----
    lstComponents = new QListWidget(this);
    lstComponents->setObjectName(QStringLiteral("lstComponents"));
    cboSection = new QComboBox(this);
    cboSection->setObjectName(QStringLiteral("cboSection"));
    // Index 0 is the master part and 1 the lines; ShowComponent and ComponentEdited rely on this
    // order.
    cboSection->addItems({T(Text::ColourHead), T(Text::ColourBody)});
    cboName = new QComboBox(this);
    cboName->setObjectName(QStringLiteral("cboName"));
    // Editable, so a name outside the offered ones can be typed.
    cboName->setEditable(true);
    cboName->setToolTip(T(Text::ColourNameHint));
    chkEnabled = new QCheckBox(T(Text::ColourEnabled), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    btnAddComponent = new QPushButton(T(Text::ColourAddComponent), this);
    btnAddComponent->setObjectName(QStringLiteral("btnAddComponent"));
    // Without auto-default these buttons never become the dialog's default, so Enter does not
    // press them.
    btnAddComponent->setAutoDefault(false);
    btnDeleteComponent = new QPushButton(T(Text::ColourDeleteComponent), this);
    btnDeleteComponent->setObjectName(QStringLiteral("btnDeleteComponent"));
    btnDeleteComponent->setAutoDefault(false);
    auto* componentBox = new QGroupBox(this);
    auto* componentLayout = new QVBoxLayout(componentBox);
    componentLayout->addWidget(label(Text::ColourComponents, lstComponents));
    componentLayout->addWidget(lstComponents, 1);
    auto* componentForm = new QFormLayout();
    componentForm->addRow(label(Text::ColourSection, cboSection), cboSection);
    componentForm->addRow(label(Text::ColourName, cboName), cboName);
    componentForm->addRow(QString(), chkEnabled);
    componentLayout->addLayout(componentForm);
    auto* componentButtons = new QHBoxLayout();
    componentButtons->addWidget(btnAddComponent);
    componentButtons->addWidget(btnDeleteComponent);
    componentLayout->addLayout(componentButtons);

    // ---- conditions ----
    gdConditions = new QTableWidget(this);
    gdConditions->setObjectName(QStringLiteral("gdConditions"));
    gdConditions->setColumnCount(3);
    gdConditions->setHorizontalHeaderLabels(
        {WithoutMnemonic(T(Text::ColourCaption)), WithoutMnemonic(T(Text::ColourCondition)), T(Text::ColourPreview)});
    // The grid is read-only: a condition changes only through the fields below it, which write
    // back and refresh its row.
    gdConditions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdConditions->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdConditions->setSelectionMode(QAbstractItemView::SingleSelection);
    gdConditions->verticalHeader()->hide();
    gdConditions->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Tab leaves the grid instead of moving between its cells, so the explicit tab order below
    // holds.
    gdConditions->setTabKeyNavigation(false);
    edCaption = new QLineEdit(this);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    edCondition = new QPlainTextEdit(this);
    edCondition->setObjectName(QStringLiteral("edCondition"));
    // Tab moves focus on instead of inserting a tab into the condition.
    edCondition->setTabChangesFocus(true);
    edCondition->setMaximumHeight(70);
    btnFont = new QPushButton(T(Text::ColourFont), this);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    btnFont->setAutoDefault(false);
    btnBackground = new QPushButton(T(Text::ColourBackground), this);
    btnBackground->setObjectName(QStringLiteral("btnBackground"));
    btnBackground->setAutoDefault(false);
    chkBold = new QCheckBox(T(Text::ColourBold), this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic = new QCheckBox(T(Text::ColourItalic), this);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    btnAddCondition = new QPushButton(T(Text::ColourAddCondition), this);
    btnAddCondition->setObjectName(QStringLiteral("btnAddCondition"));
    btnAddCondition->setAutoDefault(false);
    btnDeleteCondition = new QPushButton(T(Text::ColourDeleteCondition), this);
    btnDeleteCondition->setObjectName(QStringLiteral("btnDeleteCondition"));
    btnDeleteCondition->setAutoDefault(false);
    lblPreview = new QLabel(T(Text::ColourPreviewText), this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    // Needed for the palette's window colour, set by ShowPreview, to paint the label's background.
    lblPreview->setAutoFillBackground(true);
    lblPreview->setMinimumHeight(28);
    lblPreview->setContentsMargins(8, 2, 8, 2);
    lblPreview->setFrameShape(QFrame::StyledPanel);
    auto* conditionBox = new QGroupBox(this);
    auto* conditionLayout = new QVBoxLayout(conditionBox);
    conditionLayout->addWidget(label(Text::ColourConditions, gdConditions));
    conditionLayout->addWidget(gdConditions, 1);
    auto* conditionForm = new QFormLayout();
    conditionForm->addRow(label(Text::ColourCaption, edCaption), edCaption);
    conditionForm->addRow(label(Text::ColourCondition, edCondition), edCondition);
    auto* styleRow = new QHBoxLayout();
    styleRow->addWidget(btnFont);
    styleRow->addWidget(btnBackground);
    styleRow->addWidget(chkBold);
    styleRow->addWidget(chkItalic);
    styleRow->addStretch();
    conditionForm->addRow(QString(), styleRow);
    conditionForm->addRow(new QLabel(T(Text::ColourPreview), this), lblPreview);
    conditionLayout->addLayout(conditionForm);
    auto* conditionButtons = new QHBoxLayout();
    conditionButtons->addWidget(btnAddCondition);
    conditionButtons->addWidget(btnDeleteCondition);
    conditionButtons->addStretch();
    conditionLayout->addLayout(conditionButtons);

    btnSave = new QPushButton(T(Text::ColourSave), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(T(Text::ColourClose), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* programRow = new QHBoxLayout();
    programRow->addWidget(label(Text::ColourProgram, cboProgram));
    programRow->addWidget(cboProgram, 1);
    layout->addLayout(programRow);
    auto* panes = new QHBoxLayout();
    panes->addWidget(componentBox, 2);
    panes->addWidget(conditionBox, 5);
    layout->addLayout(panes, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(900, 520);

    // Tab walks the program, then the component pane, then the condition pane, then Save and
    // Close.
    setTabOrder(cboProgram, lstComponents);
    setTabOrder(lstComponents, cboSection);
    setTabOrder(cboSection, cboName);
    setTabOrder(cboName, chkEnabled);
    setTabOrder(chkEnabled, btnAddComponent);
    setTabOrder(btnAddComponent, btnDeleteComponent);
    setTabOrder(btnDeleteComponent, gdConditions);
    setTabOrder(gdConditions, edCaption);
    setTabOrder(edCaption, edCondition);
    setTabOrder(edCondition, btnFont);
    setTabOrder(btnFont, btnBackground);
    setTabOrder(btnBackground, chkBold);
    setTabOrder(chkBold, chkItalic);
    setTabOrder(chkItalic, btnAddCondition);
    setTabOrder(btnAddCondition, btnDeleteCondition);
    setTabOrder(btnDeleteCondition, btnSave);
    setTabOrder(btnSave, btnClose);

    // Reloads only for a different program; LoadProgram resets the combo under a signal blocker,
    // so it does not come back here.
    ui::ConnectGuarded(cboProgram, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::string program = cboProgram->itemData(index).toString().toStdString();
        if (program != m_program) {
            LoadProgram(program);
        }
    });
    // Ignored while m_showing is set, in addition to the signal blockers used when the views are
    // rebuilt.
    ui::ConnectGuarded(lstComponents, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_showing) {
            ShowComponent();
        }
    });
    ui::ConnectGuarded(cboSection, &QComboBox::currentIndexChanged, this, [this](int) { ComponentEdited(); });
    ui::ConnectGuarded(cboName, &QComboBox::editTextChanged, this, [this](const QString&) { ComponentEdited(); });
    ui::ConnectGuarded(chkEnabled, &QCheckBox::toggled, this, [this](bool) { ComponentEdited(); });
    ui::ConnectGuarded(btnAddComponent, &QPushButton::clicked, this, [this] { AddComponent(); });
    ui::ConnectGuarded(btnDeleteComponent, &QPushButton::clicked, this, [this] { DeleteComponent(); });
    ui::ConnectGuarded(gdConditions, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (!m_showing) {
            ShowCondition();
        }
    });
    // textEdited fires only for the user's typing, but QPlainTextEdit's textChanged also fires for
    // setPlainText, which is why ShowCondition blocks its signals.
    ui::ConnectGuarded(edCaption, &QLineEdit::textEdited, this, [this](const QString&) { ConditionEdited(); });
    ui::ConnectGuarded(edCondition, &QPlainTextEdit::textChanged, this, [this] { ConditionEdited(); });
    ui::ConnectGuarded(chkBold, &QCheckBox::toggled, this, [this](bool) { ConditionEdited(); });
    ui::ConnectGuarded(chkItalic, &QCheckBox::toggled, this, [this](bool) { ConditionEdited(); });
    ui::ConnectGuarded(btnFont, &QPushButton::clicked, this, [this] { ChooseColour(false); });
    ui::ConnectGuarded(btnBackground, &QPushButton::clicked, this, [this] { ChooseColour(true); });
    ui::ConnectGuarded(btnAddCondition, &QPushButton::clicked, this, [this] { AddCondition(); });
    ui::ConnectGuarded(btnDeleteCondition, &QPushButton::clicked, this, [this] { DeleteCondition(); });
    ui::ConnectGuarded(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    // Close goes through reject, so unsaved changes are asked about first.
    ui::ConnectGuarded(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    // Ctrl+S saves from anywhere in the window, as the Save button does.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    ui::ConnectGuarded(save, &QShortcut::activated, this, [this] { Save(); });

    // The first program is loaded at once; with none, the panes are shown empty and disabled.
    if (cboProgram->count() > 0) {
        LoadProgram(cboProgram->itemData(0).toString().toStdString());
    } else {
        ShowComponents(-1);
    }
}

void ColourDefinitionWindow::LoadProgram(const std::string& program) {
    // Asks about unsaved changes only when switching away from a loaded program; m_program is
    // empty before the first load.
    if (!m_program.empty() && program != m_program && !ResolveChanges()) {
        // The user went back to the changes: the program shown stays.
        const QSignalBlocker quiet(cboProgram);
        // Puts the combo back on the program still shown, with signals blocked so this is not
        // entered again.
        cboProgram->setCurrentIndex(cboProgram->findData(QString::fromStdString(m_program)));
        return;
    }
    m_program = program;
    {
        // Selects the program in the combo too, because the first load comes from the constructor
        // rather than from the combo.
        const QSignalBlocker quiet(cboProgram);
        cboProgram->setCurrentIndex(cboProgram->findData(QString::fromStdString(program)));
    }
    const std::string stored =
        VarToStr(CompanyData(*m_session, contract::hostdata::ColourDefinition, {Arg(Variant(program))}));
    // An unreadable stored definition is replaced by an empty one after a warning, so saving
    // afterwards stores only what is built here.
    try {
        m_document = ColourDefinitionDocument::Parse(stored);
    } catch (const std::exception& error) {
        m_document = ColourDefinitionDocument();
        ShowHostMessage(ui::MsgDlgType::Warning, windowTitle(),
                        TrUtf8(Text::ColourUnreadable, m_session->UICodePage, {program, error.what()}),
                        m_session->UICodePage, this);
    }
    // A freshly loaded document is unmodified, and the title gains the program's code.
    SetModified(false);
    // Selects the first component, or none when the document has none.
    ShowComponents(m_document.Components.empty() ? -1 : 0);
}

bool ColourDefinitionWindow::Save() {
    // The whole document is sent as XML, which is an empty text when there are no components; a
    // non-empty answer is the refusal reason.
    const std::string problem = VarToStr(CompanyData(*m_session, contract::hostdata::SetColourDefinition,
                                                     {Arg(Variant(m_program)), Arg(Variant(m_document.Xml()))}));
    if (!problem.empty()) {
        ShowHostMessage(ui::MsgDlgType::Error, windowTitle(),
                        TrUtf8(Text::ColourRefused, m_session->UICodePage, {problem}), m_session->UICodePage, this);
        // A refused save leaves the document marked as modified and reports false to its caller.
        return false;
    }
    SetModified(false);
    ShowHostMessage(ui::MsgDlgType::Information, windowTitle(),
                    TrUtf8(Text::ColourSaved, m_session->UICodePage, {m_program}), m_session->UICodePage, this);
    return true;
}

// Both the Close button and Esc end here; the window stays open while the unsaved changes are
// unresolved.
void ColourDefinitionWindow::reject() {
    if (ResolveChanges()) {
        QDialog::reject();
    }
}

bool ColourDefinitionWindow::ResolveChanges() {
    // Without changes there is nothing to ask; otherwise ResolveUnsavedChanges decides, with Save
    // as the way to keep the changes.
    return !m_modified || ResolveUnsavedChanges(*this, T(Text::ColourUnsaved), [this] { return Save(); });
}

void ColourDefinitionWindow::SetModified(bool modified) {
    m_modified = modified;
    // The title is the window text, plus " - " and the code when a program is loaded, plus " *"
    // while modified, e.g. " - SO10 *".
    setWindowTitle(T(Text::ColourTitle) + (m_program.empty() ? QString() : " - " + QString::fromStdString(m_program)) +
                   (modified ? QStringLiteral(" *") : QString()));
}

// Points into m_document.Components, so fetch it again after a component is added or removed; null
// when no valid row is selected.
DefinedComponent* ColourDefinitionWindow::CurrentComponent() {
    const int row = lstComponents->currentRow();
    return row >= 0 && row < static_cast<int>(m_document.Components.size())
               ? &m_document.Components[static_cast<size_t>(row)]
               : nullptr;
}

// Null unless both a component and one of its grid rows are selected; grid rows match that
// component's Conditions by index.
DefinedCondition* ColourDefinitionWindow::CurrentCondition() {
    DefinedComponent* component = CurrentComponent();
    const int row = gdConditions->currentRow();
    return component && row >= 0 && row < static_cast<int>(component->Conditions.size())
               ? &component->Conditions[static_cast<size_t>(row)]
               : nullptr;
}

// Rebuilds the list under a signal blocker, so ShowComponent is called directly afterwards; a row
// of -1 leaves nothing selected, and disabled components appear in parentheses.
void ColourDefinitionWindow::ShowComponents(int row) {
    {
        const QSignalBlocker quiet(lstComponents);
        lstComponents->clear();
        for (const DefinedComponent& component : m_document.Components) {
            QString text = (component.Body ? T(Text::ColourBody) : T(Text::ColourHead)) + "  " +
                           QString::fromStdString(component.Name);
            if (!component.Enabled) {
                text = "(" + text + ")";
            }
            lstComponents->addItem(text);
        }
        lstComponents->setCurrentRow(row);
    }
    ShowComponent();
}

void ColourDefinitionWindow::ShowComponent() {
    DefinedComponent* component = CurrentComponent();
    {
        // The editors are filled with their signals blocked, so showing a component does not write
        // back and mark it modified.
        const QSignalBlocker quietSection(cboSection);
        const QSignalBlocker quietName(cboName);
        const QSignalBlocker quietEnabled(chkEnabled);
        cboName->clear();
        const bool body = component && component->Body;
        cboSection->setCurrentIndex(body ? 1 : 0);
        // The names offered depend on the part; setEditText comes after the list is filled and
        // replaces whatever the filling left in the field with the component's own name.
        cboName->addItems(body ? QStringList{QStringLiteral("gdBody1"), QStringLiteral("NB002"), QStringLiteral("NB003"),
                                             QStringLiteral("NB004"), QStringLiteral("NB005"), QStringLiteral("NB006")}
                               : QStringList{QStringLiteral("gdHead"), QStringLiteral("edNA001"),
                                             QStringLiteral("edNA002"), QStringLiteral("edNA003")});
        cboName->setEditText(component ? QString::fromStdString(component->Name) : QString());
        chkEnabled->setChecked(component && component->Enabled);
    }
    // Without a component, the part's editors, the condition grid and its Add button are disabled;
    // Add component stays available.
    for (QWidget* editor : std::initializer_list<QWidget*>{cboSection, cboName, chkEnabled, btnDeleteComponent,
                                                           gdConditions, btnAddCondition}) {
        editor->setEnabled(component != nullptr);
    }
    // Moves to the first condition, or to none when the component has no conditions.
    ShowConditions(component && !component->Conditions.empty() ? 0 : -1);
}

void ColourDefinitionWindow::ShowConditions(int row) {
    DefinedComponent* component = CurrentComponent();
    {
        const QSignalBlocker quiet(gdConditions);
        // m_showing and the blocker both keep the grid rebuild from reaching ShowCondition, which
        // is called once at the end instead.
        m_showing = true;
        gdConditions->setRowCount(0);
        if (component) {
            for (const DefinedCondition& condition : component->Conditions) {
                const int at = gdConditions->rowCount();
                gdConditions->insertRow(at);
                gdConditions->setItem(at, 0, new QTableWidgetItem(QString::fromStdString(condition.Caption)));
                gdConditions->setItem(at, 1, new QTableWidgetItem(QString::fromStdString(condition.Value)));
                // The third column previews the condition's style on fixed sample text; a missing
                // colour keeps the grid's own colour.
                auto* sample = new QTableWidgetItem(QStringLiteral("Aa 123"));
                if (condition.Background) {
                    sample->setBackground(*condition.Background);
                }
                if (condition.Font) {
                    sample->setForeground(*condition.Font);
                }
                QFont font = gdConditions->font();
                font.setBold(condition.Bold);
                font.setItalic(condition.Italic);
                sample->setFont(font);
                gdConditions->setItem(at, 2, sample);
            }
        }
        // Only a row inside the rebuilt grid is made current; -1 asks for none.
        if (row >= 0 && row < gdConditions->rowCount()) {
            gdConditions->setCurrentCell(row, 0);
        }
        m_showing = false;
    }
    ShowCondition();
}

void ColourDefinitionWindow::ShowCondition() {
    DefinedCondition* condition = CurrentCondition();
    {
        // Blocked so that filling the fields is not taken for an edit.
        const QSignalBlocker quietCaption(edCaption);
        const QSignalBlocker quietCondition(edCondition);
        const QSignalBlocker quietBold(chkBold);
        const QSignalBlocker quietItalic(chkItalic);
        edCaption->setText(condition ? QString::fromStdString(condition->Caption) : QString());
        edCondition->setPlainText(condition ? QString::fromStdString(condition->Value) : QString());
        chkBold->setChecked(condition && condition->Bold);
        chkItalic->setChecked(condition && condition->Italic);
    }
    // The condition editors, Delete included, are enabled only while a condition is selected.
    for (QWidget* editor : std::initializer_list<QWidget*>{edCaption, edCondition, btnFont, btnBackground, chkBold,
                                                           chkItalic, btnDeleteCondition}) {
        editor->setEnabled(condition != nullptr);
    }
    // The button icons show the condition's colours, transparent when it has none.
    btnFont->setIcon(QIcon(Swatch(condition ? condition->Font : std::nullopt)));
    btnBackground->setIcon(QIcon(Swatch(condition ? condition->Background : std::nullopt)));
    ShowPreview();
}

void ColourDefinitionWindow::ShowPreview() {
    const DefinedCondition* condition = CurrentCondition();
    // Without a condition colour, the preview takes the window's base and text colours, so it
    // looks like an unstyled field.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, condition && condition->Background ? *condition->Background
                                                                          : palette().color(QPalette::Base));
    colours.setColor(QPalette::WindowText, condition && condition->Font ? *condition->Font
                                                                        : palette().color(QPalette::Text));
    lblPreview->setPalette(colours);
    QFont font = this->font();
    font.setBold(condition && condition->Bold);
    font.setItalic(condition && condition->Italic);
    lblPreview->setFont(font);
    // An empty caption shows the standard preview text.
    lblPreview->setText(condition && !condition->Caption.empty() ? QString::fromStdString(condition->Caption)
                                                                 : T(Text::ColourPreviewText));
}

void ColourDefinitionWindow::ComponentEdited() {
    DefinedComponent* component = CurrentComponent();
    if (!component) {
        return;
    }
    // Every edit writes all three editors back, so the component always matches what the pane
    // shows.
    const bool body = cboSection->currentIndex() == 1;
    const bool sectionChanged = body != component->Body;
    component->Body = body;
    // The name is trimmed, so spaces typed at its ends are not kept.
    component->Name = Trim(cboName->currentText().toStdString());
    component->Enabled = chkEnabled->isChecked();
    SetModified(true);
    // Refreshes just this row's text, in the same form ShowComponents builds, without rebuilding
    // the list.
    QString text = (body ? T(Text::ColourBody) : T(Text::ColourHead)) + "  " + QString::fromStdString(component->Name);
    if (!component->Enabled) {
        text = "(" + text + ")";
    }
    lstComponents->currentItem()->setText(text);
    // Running ShowComponent again refills the name list and reselects the component's first
    // condition; the name written above survives because it is read back from the component.
    if (sectionChanged) {
        // The names offered follow the part.
        ShowComponent();
    }
}

void ColourDefinitionWindow::ConditionEdited() {
    DefinedCondition* condition = CurrentCondition();
    if (!condition) {
        return;
    }
    // The caption and condition are kept as typed and untrimmed, unlike a component's name.
    condition->Caption = edCaption->text().toStdString();
    condition->Value = edCondition->toPlainText().toStdString();
    condition->Bold = chkBold->isChecked();
    condition->Italic = chkItalic->isChecked();
    SetModified(true);
    // Only the current row's cells and sample font are refreshed; colours do not change here, so
    // the sample's colours stay valid.
    const int row = gdConditions->currentRow();
    gdConditions->item(row, 0)->setText(QString::fromStdString(condition->Caption));
    gdConditions->item(row, 1)->setText(QString::fromStdString(condition->Value));
    QFont font = gdConditions->font();
    font.setBold(condition->Bold);
    font.setItalic(condition->Italic);
    gdConditions->item(row, 2)->setFont(font);
    ShowPreview();
}

void ColourDefinitionWindow::ChooseColour(bool background) {
    DefinedCondition* condition = CurrentCondition();
    if (!condition || !PickColour) {
        return;
    }
    std::optional<QColor>& target = background ? condition->Background : condition->Font;
    // With no colour yet, the dialog starts at white for the background and black for the font;
    // cancelling leaves the colour as it was.
    const std::optional<QColor> picked = PickColour(target.value_or(background ? QColor(Qt::white) : QColor(Qt::black)));
    if (!picked) {
        return;
    }
    target = *picked;
    SetModified(true);
    // Rebuilding the grid at the same row refreshes the sample, the button swatches and the
    // preview together.
    ShowConditions(gdConditions->currentRow());
    (background ? btnBackground : btnFont)->setFocus();
}

void ColourDefinitionWindow::AddComponent() {
    DefinedComponent component;
    // The first component gets the master part's first offered name, gdHead; later ones start
    // unnamed in the master part.
    component.Name = m_document.Components.empty() ? "gdHead" : "";
    m_document.Components.push_back(component);
    SetModified(true);
    // The new component, which is always last, is selected and its name field focused.
    ShowComponents(static_cast<int>(m_document.Components.size()) - 1);
    cboName->setFocus();
}

void ColourDefinitionWindow::DeleteComponent() {
    const int row = lstComponents->currentRow();
    if (row < 0 || row >= static_cast<int>(m_document.Components.size())) {
        return;
    }
    m_document.Components.erase(m_document.Components.begin() + row);
    SetModified(true);
    // Selects the row that took the deleted one's place, or the new last row: deleting row 2 of 3
    // selects row 1, and deleting the only component gives -1, which selects nothing.
    ShowComponents(std::min(row, static_cast<int>(m_document.Components.size()) - 1));
    lstComponents->setFocus();
}

void ColourDefinitionWindow::AddCondition() {
    DefinedComponent* component = CurrentComponent();
    if (!component) {
        return;
    }
    // A new condition starts empty, with no colours and neither bold nor italic, and is selected
    // at once for editing.
    component->Conditions.push_back(DefinedCondition());
    SetModified(true);
    ShowConditions(static_cast<int>(component->Conditions.size()) - 1);
    edCaption->setFocus();
}

void ColourDefinitionWindow::DeleteCondition() {
    DefinedComponent* component = CurrentComponent();
    const int row = gdConditions->currentRow();
    if (!component || row < 0 || row >= static_cast<int>(component->Conditions.size())) {
        return;
    }
    component->Conditions.erase(component->Conditions.begin() + row);
    SetModified(true);
    // The selection follows the same rule as deleting a component: the next row, the new last one,
    // or none.
    ShowConditions(std::min(row, static_cast<int>(component->Conditions.size()) - 1));
    gdConditions->setFocus();
}

} // namespace corvane::host
