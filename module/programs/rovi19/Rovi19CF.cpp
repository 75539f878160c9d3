/*
 * Builds the payroll adjustment window on the master-detail window and adds what this program
 * needs. The constructor places the head edits and sizes the head pages to fit them. InitSettings
 * names the confirmation and sign-off fields, the numbering and the required fields. SetupForm
 * chooses the sign-off status of new documents from the sign-off button. DoAdd turns server
 * numbering back on after every add. CopyKeyLookup answers F2 in the copy dialog and passes every
 * other control to the base window.
 */
#include "module/programs/rovi19/Rovi19CF.h"

#include "contracts/AppServerContract.h"
#include "module/controls/ExtPageControl.h"
#include "module/windows/KtCopy.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/UiText.h"
#include "platform/variant/VarElements.h"
#include "platform/variant/Dispatch.h"

#include <QTabBar>

namespace corvane {

namespace {

// Creates an edit bound to one field of the source on the given page. The caption is read as
// UTF-8.
controls::TKtDBEdit* CaptionedEdit(QWidget* page, const char* name, const char* caption, data::DataSource* source,
                                   const char* field, QRect bounds) {
    auto* edit = new controls::TKtDBEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(bounds);
    edit->SetDataSource(source);
    edit->SetDataField(QString::fromLatin1(field));
    edit->SetCaption(QString::fromUtf8(caption));
    return edit;
}

} // namespace

TfrmRovi19::TfrmRovi19(QWidget* parent)
    : TfrmDouble([](QObject* owner, IDataModuleOwner* window) { return new TdmRovi19(owner, window); }, parent) {
    setObjectName(QStringLiteral("frmRovi19"));
    m_versionStamp = "20260101--1.0.0.0";
    resize(780, 560);
    edQA001 = CaptionedEdit(tbsHead1, "edQA001", "调整单号", &dm().dsMain, "QA001", QRect(90, 14, 110, 22));
    edQA002 = CaptionedEdit(tbsHead1, "edQA002", "单据日期", &dm().dsMain, "QA002", QRect(300, 14, 90, 22));
    edQA003 = CaptionedEdit(tbsHead1, "edQA003", "身份类型", &dm().dsMain, "QA003", QRect(90, 44, 60, 22));
    edQA005 = CaptionedEdit(tbsHead1, "edQA005", "审核码", &dm().dsMain, "QA005", QRect(300, 44, 30, 22));
    edQA006 = CaptionedEdit(tbsHead1, "edQA006", "审核日期", &dm().dsMain, "QA006", QRect(420, 44, 90, 22));
    edQA007 = CaptionedEdit(tbsHead1, "edQA007", "签核状态", &dm().dsMain, "QA007", QRect(600, 44, 30, 22));
    edQA004 = CaptionedEdit(tbsHead1, "edQA004", "备注", &dm().dsMain, "QA004", QRect(90, 74, 420, 22));
    // The head pages are made as tall as the tab bar plus the bottom of the lowest edit plus 12.
    // QA004's rectangle ends at 74 + 22 - 1 = 95, so a 24-pixel tab bar gives 24 + 95 + 12 = 131.
    const int tabs = pgHead->tabBar()->sizeHint().height();
    pgHead->resize(pgHead->width(), tabs + edQA004->geometry().bottom() + 12);
    HeadPageHeight = pgHead->height();
}

TfrmRovi19::~TfrmRovi19() = default;

void TfrmRovi19::InitSettings() {
    TfrmDouble::InitSettings();
    ConfirmField = "QA005";
    ConfirmDateField = "QA006";
    BodyConfirmField = "QB006";
    SignoffStatusField = "QA007";
    // Both adding and editing start on the date, because the document number is not typed.
    AddFocusControl = edQA002;
    EditFocusControl = edQA002;
    // The server numbers the documents and the window numbers their lines.
    dm().SetAutoNumber(true);
    // QB002 is read-only in the data module, so this numbering is the only thing that fills it.
    dm().BodyAutoNumberField = "QB002";
    // A document needs its date, and each of its lines needs its item.
    SetRequiredFields("CdsMain:QA002;CdsBody1:QB003");
    // A document is copied into a new one (the copy dialog asks for the source and the new number).
    OffersCopy = true;
}

void TfrmRovi19::SetupForm() {
    TfrmDouble::SetupForm();
    // Where sign-off is on, a new document waits to be sent; elsewhere it is not under sign-off.
    dm().NewSignoffStatus = btnWendril && !btnWendril->isHidden() ? "0" : "N";
}

bool TfrmRovi19::DoAdd(bool clearKept) {
    // The flags below change only when the base window actually added a record.
    const bool added = TfrmDouble::DoAdd(clearKept);
    if (added) {
        // Each new record starts unnumbered (the single-table module's defaults): this one is numbered.
        dm().SetAutoNumber(true);
    }
    // SetIsSeq is called with true only when AppServer holds a dispatch interface. Without one,
    // the add still succeeds.
    if (added && dm().AppServer.IsDispatch()) {
        dm().AppServer.Call(contract::appserver::SetIsSeq, {Variant(true)});
    }
    return added;
}

// F2 is handled here only for controls inside the copy dialog. Every other control goes to the
// base window.
void TfrmRovi19::CopyKeyLookup(int& key, QWidget* control) {
    auto* dialog = control ? qobject_cast<TfrmCopy*>(control->window()) : nullptr;
    if (!dialog) {
        TfrmDouble::CopyKeyLookup(key, control);
        return;
    }
    // F2 on the source key runs the PALQA lookup with the typed text, converted to the server's
    // code page. The first column of the first returned row replaces the text. An empty result
    // leaves the text as it was.
    if (control == dialog->edSource[0]) {
        const std::string typed = ToServer(ui::FromQString(dialog->edSource[0]->text()));
        const Variant rows = Broker().F2Lookup("PALQA", "01", Variant(), typed, false, false);
        const std::vector<Variant> picked = VarArrayElements(rows);
        const std::vector<Variant> first = picked.empty() ? std::vector<Variant>() : VarArrayElements(picked.front());
        if (!first.empty()) {
            dialog->edSource[0]->setText(Text(ToClient(VarToStr(first.front()))));
            dialog->edSource[0]->selectAll();
        }
    } else if (control == dialog->edDest[0] && dm().cdsMain.State() == data::DataSetState::Insert) {
        const std::string next = Broker().QueryMaxSeq(dm().cdsMain, "PALQA", "", "QA001");
        // An "unKnow" answer or a blank one leaves QA001 unchanged.
        if (next != "unKnow" && !Trim(next).empty()) {
            dm().SetFieldValue(dm().cdsMain.FindField("QA001"), next);
            dialog->edDest[0]->selectAll();
        }
    }
}

IProgramWindow* NewRovi19Window() { return new TfrmRovi19(); }

} // namespace corvane
