#include "module/windows/DoubleCF.h"

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/DocuConditionCF.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"

#include <QKeyEvent>

#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

namespace corvane {

using data::DataSetState;

namespace {

// A handler of this window as the base's tool-button and menu helpers take it.
auto Handler(void (TfrmDouble::*handler)()) { return static_cast<void (TfrmBase::*)()>(handler); }

bool IsEditing(DataSetState state) { return state == DataSetState::Edit || state == DataSetState::Insert; }

} // namespace

TfrmDouble::TfrmDouble(TDataModuleClass dataModuleClass, QWidget* parent)
    : TfrmSingle(std::move(dataModuleClass), parent) {
    // The head pages keep their design height at the top; the lines take the rest.
    // (Top-aligned panels stack in the order of their positions: the head pages stay below pnlHead.)
    pgHead->setGeometry(0, pnlHead->y() + pnlHead->height() + 1, 10, 120);
    ui::SetAlign(pgHead, ui::TAlign::alTop);
    HeadPageHeight = pgHead->height();

    sprBody = new QFrame(this);
    sprBody->setObjectName(QStringLiteral("sprBody"));
    sprBody->setGeometry(0, pgHead->y() + pgHead->height(), 10, 1);
    ui::SetAlign(sprBody, ui::TAlign::alTop);

    ImgConfirm = new QLabel(tbsHead1);
    ImgConfirm->setObjectName(QStringLiteral("ImgConfirm"));
    ImgConfirm->resize(49, 48);
    ImgConfirm->setAttribute(Qt::WA_TranslucentBackground);
    ImgConfirm->hide();

    pnlFoot = new QFrame(this);
    pnlFoot->setObjectName(QStringLiteral("pnlFoot"));
    pnlFoot->setGeometry(0, 0, 10, 25);
    ui::SetAlign(pnlFoot, ui::TAlign::alBottom);
    pnlFoot->hide();

    pgBody = new controls::TExtPageControl(this);
    pgBody->setObjectName(QStringLiteral("pgBody"));
    pgBody->setFocusPolicy(Qt::NoFocus);
    tbsBody1 = new controls::TTabSheet(pgBody, QStringLiteral("tbsBody1"), QString());
    // The one line page shows without a tab.
    pgBody->tabBar()->hide();
    ui::SetAlign(pgBody, ui::TAlign::alClient);

    gdBody1 = new controls::TFDBGrid(tbsBody1);
    gdBody1->setObjectName(QStringLiteral("gdBody1"));
    gdBody1->SetColor(QColor(251, 255, 236));
    gdBody1->SetShowIndicator(true);
    gdBody1->SetTitleButtons(true);
    ui::SetAlign(gdBody1, ui::TAlign::alClient);
    if (TdmDouble* dm = DoubleModule()) {
        gdBody1->SetDataSource(&dm->dsBody1);
    }
    // Lines are added and removed from the keyboard only while a document is added or edited.
    AllowBodyKeys(false, false);

    btnConfirm = AddToolButton("btnConfirm", "审核", Handler(&TfrmDouble::miConfirmClick));
    btnUnConfirm = AddToolButton("btnUnConfirm", "撤销审核", Handler(&TfrmDouble::miUnConfirmClick));
    btnInvalid = AddToolButton("btnInvalid", "作废", Handler(&TfrmDouble::miInvalidClick));
    btnAttach = AddToolButton("btnAttach", "附件", Handler(&TfrmDouble::btnDezovaRlick));
    LayoutToolBar(ToolBar1);
    MenuItem1->addSeparator();
    miConfirm = AddMenuAction(MenuItem1, "miConfirm", "单据审核", {}, Handler(&TfrmDouble::miConfirmClick));
    miUnConfirm = AddMenuAction(MenuItem1, "miUnConfirm", "撤销审核", {}, Handler(&TfrmDouble::miUnConfirmClick));
    miInvalid = AddMenuAction(MenuItem1, "miInvalid", "单据作废", {}, Handler(&TfrmDouble::miInvalidClick));

    SetStatusText(2, ConvertString(codepage::FromUtf8("单据笔数", "936")));
    SetStatusText(3, "0/0");
}

TfrmDouble::~TfrmDouble() = default;

TdmDouble* TfrmDouble::DoubleModule() const { return dynamic_cast<TdmDouble*>(DataModule()); }

std::array<const char*, 3> TfrmDouble::StampNames(std::string_view codePage) {
    if (codePage == "437") {
        return {"CONFIRM_ENG", "INVALID_ENG", "NOGOOD_ENG"};
    }
    return {"CONFIRM", "INVALID", "NOGOOD"};
}

void TfrmDouble::SetupForm() {
    TfrmSingle::SetupForm();
    Stamps = StampNames(UICodePage());
    BodyRequiredMode = Broker().ProgramKind;
    AfterQueryFormInit();
}

void TfrmDouble::AfterQueryFormInit() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !QueryForm()) {
        return;
    }
    QueryForm()->SetDetailContext(&dm->cdsBody1, Broker().ServerInfo.Value("D11_TABLE"), dm->DetailJoins,
                                  dm->DetailSelectColumns, dm->BodyKey);
}

void TfrmDouble::ApplyLayout() {
    TfrmSingle::ApplyLayout();
    // A header panel the layout shows stays above the head pages.
    if (pnlHead->isVisible() && pnlHead->y() >= pgHead->y()) {
        pnlHead->move(pnlHead->x(), pgHead->y() - 1);
        ui::ArrangeAligned(this);
    }
    ApplyLayoutToGrid(gdHead);
    ApplyLayoutToGrid(gdBody1);
}

void TfrmDouble::UpdateActions() {
    TfrmSingle::UpdateActions();
    if (!btnConfirm) {
        return;
    }
    // Confirmation needs the program's confirmation field and a document in Browse.
    const bool confirmable = !ConfirmField.empty() && State() == TEditState::Browse && DataModule() &&
                             !DoubleModule()->cdsMain.IsEmpty();
    EnableCommand(btnConfirm, miConfirm, confirmable);
    EnableCommand(btnUnConfirm, miUnConfirm, confirmable);
    EnableCommand(btnInvalid, miInvalid, confirmable);
    btnAttach->setEnabled(State() == TEditState::Browse && DataModule() && !DoubleModule()->cdsMain.IsEmpty());
}

void TfrmDouble::AllowBodyKeys(bool insert, bool remove) {
    gdBody1->SetAllowInsert(insert);
    gdBody1->SetAllowDelete(remove);
}

bool TfrmDouble::DoAdd(bool clearKept) {
    const bool added = TfrmSingle::DoAdd(clearKept);
    if (added) {
        AllowBodyKeys(true, true);
    }
    return added;
}

bool TfrmDouble::DoEdit() {
    const bool editing = TfrmSingle::DoEdit();
    if (editing) {
        AllowBodyKeys(true, true);
    }
    return editing;
}

bool TfrmDouble::CheckBodyLines() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !pgBody->isVisible() || pgBody->height() <= 5 || !gdBody1->isVisible() || !dm->cdsBody1.IsEmpty()) {
        return true;
    }
    const std::string noLines = LangText("TfrmDouble", "sNoBodyRec", "单身没有资料");
    if (BodyRequiredMode == 2) {
        Broker().ShowMsg("E", "000032", {Variant(noLines)}, false);
        return false;
    }
    if (BodyRequiredMode == 1) {
        return Broker().ShowMsg("W", "100079", {Variant(noLines)}, false) == 1;
    }
    return true;
}

bool TfrmDouble::DoSave() {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return false;
    }
    // A line still being typed is posted first; a refused line keeps the document in edit.
    if (IsEditing(dm->cdsBody1.State())) {
        dm->cdsBody1.Post();
    }
    if (!CheckBodyLines()) {
        LastSaveFailed = true;
        if (dm->cdsMain.State() == DataSetState::Browse) {
            dm->cdsMain.Edit();
        }
        return false;
    }
    const bool saved = TfrmSingle::DoSave();
    if (saved) {
        AllowBodyKeys(false, false);
        if (State() == TEditState::Browse) {
            // The lines were sent with placeholder keys and stamps the server completed: the document is
            // read again, so that the next edit starts from what the database holds.
            ReopenCurrentDocument();
        }
    }
    return saved;
}

std::vector<std::string> TfrmDouble::MasterKeyValues() const {
    std::vector<std::string> values;
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->cdsMain.IsEmpty()) {
        return values;
    }
    std::string names = dm->MasterKey;
    std::replace(names.begin(), names.end(), '+', ',');
    size_t start = 0;
    while (start < names.size()) {
        const size_t end = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (const data::Field* field = name.empty() ? nullptr : dm->cdsMain.FindField(name)) {
            values.push_back(field->AsString());
        }
    }
    return values;
}

void TfrmDouble::ReopenCurrentDocument() {
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->MasterTable.empty() || dm->MasterKey.empty() || dm->cdsMain.IsEmpty()) {
        return;
    }
    std::string condition;
    std::string names = dm->MasterKey;
    std::replace(names.begin(), names.end(), '+', ',');
    size_t start = 0;
    while (start < names.size()) {
        const size_t end = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        const data::Field* field = name.empty() ? nullptr : dm->cdsMain.FindField(name);
        if (!field) {
            continue;
        }
        std::string quoted = "'";
        for (const char c : field->AsString()) {
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        }
        quoted += "'";
        condition += (condition.empty() ? "" : " and ") + dm->MasterTable + "." + name + "=" + quoted;
    }
    if (!condition.empty()) {
        ApplyCondition(dm->cdsMain, condition, std::string());
    }
}

void TfrmDouble::BuildPrintParameters(Variant& request, Variant& result) {
    request = VarArrayOf({Variant(Broker().UserID), Variant(Broker().CompanyID), Variant(PrintProgramID),
                          Variant(static_cast<long long>(OwnerHandle()))});
    std::vector<Variant> keys;
    for (const std::string& value : MasterKeyValues()) {
        keys.emplace_back(value);
    }
    result = VarArrayOf({Variant(false), VarArrayOf(keys)});
}

bool TfrmDouble::DoPrint() {
    // The single-table window prints its master by itself; a document is printed here, once.
    TdmDouble* dm = DoubleModule();
    if (!TfrmBase::DoPrint() || !dm || PrintProgramID.empty() || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        return false;
    }
    Variant request;
    Variant result;
    BuildPrintParameters(request, result);
    if (PreviewMode && result.IsArray() && result.HighBound() >= result.LowBound() + 1) {
        result = VarArrayOf({Variant(true), result.At(result.LowBound() + 1)});
    }
    return Broker().ExecHostCommand(request, result);
}

bool TfrmDouble::DoCancel(bool ask) {
    const bool cancelled = TfrmSingle::DoCancel(ask);
    if (cancelled) {
        AllowBodyKeys(false, false);
    }
    return cancelled;
}

void TfrmDouble::pgHeadChange() {
    TfrmSingle::pgHeadChange();
    // The lines belong to the document's pages; the browse page shows the list alone.
    const bool browsing = pgHead->currentWidget() == tbsBrowse;
    pgBody->setVisible(!browsing);
    sprBody->setVisible(!browsing);
    if (browsing) {
        ui::SetAlign(pgHead, ui::TAlign::alClient);
    } else {
        pgHead->resize(pgHead->width(), HeadPageHeight);
        ui::SetAlign(pgHead, ui::TAlign::alTop);
    }
}

bool TfrmDouble::BodyEditable() const {
    TdmDouble* dm = DoubleModule();
    return dm && State() != TEditState::Browse && !gdBody1->IsReadOnly() && dm->cdsBody1.Active();
}

bool TfrmDouble::InsertBodyLine() {
    if (!BodyEditable() || !gdBody1->AllowInsert()) {
        return false;
    }
    DoubleModule()->cdsBody1.Append();
    return true;
}

bool TfrmDouble::DeleteBodyLine() {
    TdmDouble* dm = DoubleModule();
    if (!BodyEditable() || !gdBody1->AllowDelete() || dm->cdsBody1.IsEmpty()) {
        return false;
    }
    const int answer = Broker().ShowMsg("C", "000005", {}, false);
    if (answer == ui::mrOk || answer == ui::mrYes) {
        dm->cdsBody1.Delete();
    }
    return true;
}

void TfrmDouble::FormKeyDown(QKeyEvent* event, bool& handled) {
    const bool inBody = ActiveGrid() == gdBody1;
    if (inBody && event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Insert)) {
        // The key is swallowed once it applies, whatever the answer.
        handled = event->key() == Qt::Key_Delete ? DeleteBodyLine() : InsertBodyLine();
        if (handled) {
            return;
        }
    }
    TfrmSingle::FormKeyDown(event, handled);
}

} // namespace corvane
