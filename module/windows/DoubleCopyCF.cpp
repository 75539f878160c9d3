// TfrmDouble: copying a document into a new one. The copy dialog asks for the
// source's key; the window reads that document into arrays (its master values
// and its lines, without what a new document does not take over: keys,
// stamps, confirmation and sign-off codes), starts Add and lets the user type
// the new key into the new master. When the dialog ends with OK the values
// and the lines are written into the new document, whose lines are numbered
// and keyed as any new line; the user then saves it as any new document.
//
// A new key the user types in place of the number the server would give is
// kept: the new document is then saved under that key, unnumbered.

#include "contracts/AppServerContract.h"
#include "module/query/QBEForm.h"
#include "module/windows/DoubleCF.h"
#include "module/windows/KtCopy.h"
#include "module/windows/ShowStatus.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <algorithm>

namespace corvane {

using data::DataSetState;

namespace {

// A document of more lines than this shows the progress window while its lines are copied.
constexpr size_t kProgressLines = 200;

// The names of a key list ("QA001,QA002" or "QA001+QA002"), trimmed, each cut at its first blank.
std::vector<std::string> KeyFieldNames(std::string names) {
    std::replace(names.begin(), names.end(), '+', ',');
    std::vector<std::string> list;
    for (const std::string& name : SplitList(names, ',')) {
        list.push_back(name.substr(0, name.find(' ')));
    }
    return list;
}

bool Named(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

// A value the copy writes: neither empty nor null, nor an empty text.
bool IsCopied(const Variant& value) {
    return !value.IsEmptyOrNull() && !(value.Type() == VarType::String && VarToStr(value).empty());
}

// Writes a copied value past the field's read-only flag (a value the source holds is the new one's too).
void WriteCopied(data::Field& field, const Variant& value) {
    const bool readOnly = field.ReadOnly();
    field.SetReadOnly(false);
    const ScopeExit restore([&] { field.SetReadOnly(readOnly); });
    field.SetValue(value);
}

} // namespace

void TfrmDouble::mnuCopyClick() {
    CopyDocument();
}

bool TfrmDouble::OpenCopyDialog(data::DataSet& dataSet, data::DataSource& dataSource, bool allowBlank,
                                Variant& sourceMaster, Variant& sourceLineKeys, Variant& sourceLines,
                                const std::string& keyFields) {
    return ShowCopyDialog(*this, dataSet, dataSource, allowBlank, sourceMaster, sourceLineKeys, sourceLines,
                          keyFields);
}

void TfrmDouble::CopyDocument() {
    TdmDouble* dm = DoubleModule();
    if (!dm || State() != TEditState::Browse || !mnuCopy->isEnabled()) {
        return;
    }
    // The list as it is, to come back to when the copy is given up.
    m_copyListOpen = dm->cdsMain.Active();
    m_copyListCondition = CurrentCondition;
    m_copyListOrder = CurrentOrder;
    m_copyStarted = false;
    m_copyNumberPlaceholder.clear();
    m_copyLineExtras.clear();
    std::string keyList;
    for (const std::string& name : KeyFieldNames(dm->MasterKey)) {
        keyList += (keyList.empty() ? "" : ",") + name;
    }
    Variant master;
    Variant lineKeys;
    Variant lines;
    const bool chosen = OpenCopyDialog(dm->cdsMain, dm->dsMain, false, master, lineKeys, lines, keyList);
    if (!chosen) {
        if (m_copyStarted) {
            // The dialog gives up what it started; a dialog of a program that does not is caught up here.
            ReleaseCopySource();
        }
        return;
    }
    m_copyStarted = false;
    if (dm->cdsMain.State() != DataSetState::Insert) {
        ui::MessageDialogRequest request;
        request.Text = Text(LangText("TfrmDouble", "sCancelCopy",
                                     codepage::FromUtf8("cdsMain.State 不正常, 复制行动因此取消!! ", "936")));
        request.Type = ui::MsgDlgType::Warning;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        request.Parent = this;
        ui::ShowMessageDialog(request);
        return;
    }
    CopySourceLineKeys = lineKeys;
    // A typed key in place of the number the server would give is the new document's own.
    const data::Field* number = dm->AutoNumber ? dm->cdsMain.FindField(dm->AutoNumberField) : nullptr;
    if (number && Trim(number->AsString()) != Trim(m_copyNumberPlaceholder)) {
        dm->SetAutoNumber(false);
        if (dm->AppServer.IsDispatch()) {
            dm->AppServer.Call(contract::appserver::SetIsSeq, {Variant(false)});
        }
    }
    const ui::WaitCursor wait;
    ApplyCopiedDocument(master, lines);
    pgHeadChange();
    UpdateActions();
}

void TfrmDouble::ApplyCopiedDocument(const Variant& master, const Variant& lines) {
    TdmDouble* dm = DoubleModule();
    data::ClientDataSet& main = dm->cdsMain;
    {
        main.DisableConstraints();
        const ScopeExit constraintsOn([&] { main.EnableConstraints(); });
        const std::vector<Variant> values = VarArrayElements(master);
        for (size_t i = 0; i < values.size() && static_cast<int>(i) < main.FieldCount(); ++i) {
            if (IsCopied(values[i])) {
                WriteCopied(main.Fields(static_cast<int>(i)), values[i]);
            }
        }
        try {
            RecomputeUdfFields(ProgramID(), MasterUdfGroup, main, CopySourceMasterKeys);
        } catch (const std::exception&) {
            // A derived field that cannot be computed stays as the source had it.
        }
        OnCopyMasterApplied();
    }

    data::ClientDataSet& body = dm->cdsBody1;
    body.DisableConstraints();
    dm->EditMasterOnBodyChange = false;
    const ScopeExit restore([&] {
        body.EnableConstraints();
        dm->EditMasterOnBodyChange = true;
    });
    const data::ControlsDisabled quiet(body);
    const std::vector<Variant> copied = VarArrayElements(lines);
    const std::vector<Variant> keys = VarArrayElements(CopySourceLineKeys);
    TfrmShowStatus* progress = nullptr;
    if (copied.size() > kProgressLines) {
        progress = new TfrmShowStatus(this);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->Start(LangText("TfrmDouble", "sCopyingLines", codepage::FromUtf8("正在复制单身资料...", "936")), 0,
                        static_cast<int>(copied.size()));
    }
    const ScopeExit progressDone([&] {
        if (progress) {
            progress->Finish();
        }
    });
    for (size_t line = 0; line < copied.size(); ++line) {
        if (progress && line % 20 == 0) {
            progress->StatusBar()->setValue(static_cast<int>(line));
            progress->StatusBar()->repaint();
        }
        if (!copied[line].IsArray()) {
            continue;
        }
        if (body.State() != DataSetState::Insert) {
            body.Append();
        }
        const std::vector<Variant> values = VarArrayElements(copied[line]);
        for (size_t i = 0; i < values.size() && static_cast<int>(i) < body.FieldCount(); ++i) {
            if (IsCopied(values[i])) {
                WriteCopied(body.Fields(static_cast<int>(i)), values[i]);
            }
        }
        if (line + 1 == copied.size()) {
            dm->EditMasterOnBodyChange = true;
        }
        OnCopyLineApplied();
        try {
            RecomputeUdfFields(ProgramID(), MasterUdfGroup + "D", body,
                               line < keys.size() ? keys[line] : Variant());
        } catch (const std::exception&) {
            // As for the master: the source's value stays.
        }
        body.Post();
        if (line < m_copyLineExtras.size() && m_copyLineExtras[line].IsArray()) {
            ApplyCopyLineExtra(m_copyLineExtras[line]);
        }
    }
    if (body.Active() && !body.IsEmpty()) {
        body.First();
    }
}

void TfrmDouble::CopyValueOfMasterField(const data::Field& field, Variant& value) {
    TdmDouble* dm = DoubleModule();
    value = Variant();
    const std::string& name = field.FieldName();
    if (!dm || !field.IsDataField() || field.DataType() == data::FieldType::DataSet ||
        TdmRadical::IsStampField(name) || Named(KeyFieldNames(dm->MasterKey), name) ||
        Named(KeyFieldNames(dm->NoCopyFields), name) || SameText(name, ConfirmField) ||
        SameText(name, ConfirmDateField) || SameText(name, SignoffStatusField)) {
        // A new document starts unconfirmed and unsigned, stamped as its own.
        return;
    }
    value = field.Value();
}

void TfrmDouble::CopyValueOfLineField(const data::Field& field, Variant& value) {
    TdmDouble* dm = DoubleModule();
    value = Variant();
    const std::string& name = field.FieldName();
    if (!dm || !field.IsDataField() || field.DataType() == data::FieldType::DataSet ||
        TdmRadical::IsStampField(name) || Named(KeyFieldNames(dm->BodyKey), name) ||
        Named(KeyFieldNames(dm->NoCopyFields), name) || SameText(name, BodyConfirmField)) {
        return;
    }
    value = field.Value();
}

void TfrmDouble::CopyKeyLookup(int& key, QWidget* control) {
    OnF2Key(key, control);
}

bool TfrmDouble::ReadCopySource(const Variant& sourceKeys, Variant& master, Variant& lineKeys,
                                Variant& lines) {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return false;
    }
    const std::vector<std::string> names = KeyFieldNames(dm->MasterKey);
    const std::vector<Variant> values = VarElements(sourceKeys);
    const std::string table = Trim(Broker().ServerInfo.Value("M11_TABLE"));
    std::string condition;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        condition += (condition.empty() ? "" : " and ") +
                     (table.empty() ? names[i] : table + "." + names[i]) + "=" +
                     QuotedSql(VarToStr(values[i]));
    }
    if (condition.empty()) {
        return false;
    }
    {
        const ui::WaitCursor wait;
        ApplyCondition(dm->cdsMain, condition, QueryForm() ? QueryForm()->CurrentOrder : std::string());
    }
    if (!dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        ShowErrorDialog(
            LangText("TfrmDouble", "sNoOriginInfo", codepage::FromUtf8("来源信息不存在!!", "936")), "");
        // The list the user had comes back.
        if (m_copyListOpen) {
            ApplyCondition(dm->cdsMain, m_copyListCondition, m_copyListOrder);
        }
        pgHeadChange();
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    std::vector<Variant> masterValues;
    std::vector<Variant> masterKeys;
    for (int i = 0; i < main.FieldCount(); ++i) {
        Variant value;
        CopyValueOfMasterField(main.Fields(i), value);
        masterValues.push_back(value);
    }
    for (const std::string& name : names) {
        if (const data::Field* field = main.FindField(name)) {
            masterKeys.push_back(field->Value());
        }
    }
    CopySourceMasterKeys = VarArrayOf(masterKeys);

    data::ClientDataSet& body = dm->cdsBody1;
    if (!body.Active()) {
        body.Open();
    }
    const std::vector<std::string> lineKeyNames = KeyFieldNames(dm->BodyKey);
    std::vector<Variant> copiedLines;
    std::vector<Variant> copiedKeys;
    m_copyLineExtras.clear();
    {
        const data::ControlsDisabled quiet(body);
        for (body.First(); !body.Eof(); body.Next()) {
            std::vector<Variant> line;
            for (int i = 0; i < body.FieldCount(); ++i) {
                Variant value;
                CopyValueOfLineField(body.Fields(i), value);
                line.push_back(value);
            }
            copiedLines.push_back(VarArrayOf(line));
            Variant extra;
            GetCopyLineExtra(extra);
            m_copyLineExtras.push_back(extra);
            std::vector<Variant> keys;
            for (const std::string& name : lineKeyNames) {
                if (const data::Field* field = body.FindField(name)) {
                    keys.push_back(field->Value());
                }
            }
            copiedKeys.push_back(VarArrayOf(keys));
        }
    }
    master = VarArrayOf(masterValues);
    lines = VarArrayOf(copiedLines);
    lineKeys = VarArrayOf(copiedKeys);
    CopySourceLineKeys = lineKeys;
    OnCopySourceRead();
    bool added = false;
    {
        // Whatever stops the new document, the list the user had comes back (as well as it can while
        // the error that stopped it is on its way to the user).
        const ScopeExit giveUp([&] {
            if (!added) {
                try {
                    ReleaseCopySource();
                } catch (const std::exception& error) {
                    WriteAlertLog("DoubleCF-copy", error.what(), "D");
                }
            }
        });
        added = State() == TEditState::Insert || DoAdd(true);
    }
    if (!added) {
        return false;
    }
    m_copyStarted = true;
    const data::Field* number = dm->AutoNumber ? main.FindField(dm->AutoNumberField) : nullptr;
    m_copyNumberPlaceholder = number ? number->AsString() : std::string();
    return true;
}

bool TfrmDouble::CheckCopyTarget(const Variant& destKeys, int& offending) {
    TdmDouble* dm = DoubleModule();
    const std::vector<std::string> names = dm ? KeyFieldNames(dm->MasterKey) : std::vector<std::string>();
    const std::vector<Variant> values = VarElements(destKeys);
    if (names.empty() || values.size() < names.size()) {
        return true;
    }
    offending = static_cast<int>(names.size()) - 1;
    if (dm->AutoNumber && SameText(names.back(), dm->AutoNumberField) &&
        Trim(VarToStr(values.back())) == Trim(m_copyNumberPlaceholder)) {
        // The server gives the number when the document is saved.
        return true;
    }
    std::string table = Trim(Broker().ServerInfo.Value("M11_TABLE"));
    if (table.empty()) {
        table = dm->MasterTable;
    }
    std::string columns;
    std::string condition;
    for (size_t i = 0; i < names.size(); ++i) {
        columns += (columns.empty() ? "" : ",") + names[i];
        condition += (condition.empty() ? "" : " AND ") + names[i] + "=" + QuotedSql(VarToStr(values[i]));
    }
    Variant rows;
    try {
        rows = Broker().CallCounter(
            "SimpleSql",
            VarArrayOf({Variant("SELECT " + columns + " FROM $$" + table + " WHERE " + condition),
                        Variant(columns), Variant(DBName), Variant("N")}));
    } catch (const std::exception& error) {
        // Without the answer the save is the check: the server refuses a key that is taken.
        WriteAlertLog("DoubleCF-copy", error.what(), "D");
        return true;
    }
    if (VarArrayElements(rows).empty()) {
        return true;
    }
    const data::Field* last = dm->cdsMain.FindField(names.back());
    Broker().ShowMsg("E", "000002", {Variant(last ? last->DisplayLabel() : names.back())}, false);
    return false;
}

void TfrmDouble::ReleaseCopySource() {
    TdmDouble* dm = DoubleModule();
    m_copyStarted = false;
    if (!dm) {
        return;
    }
    if (State() != TEditState::Browse) {
        DoCancel(false);
    }
    if (m_copyListOpen) {
        ApplyCondition(dm->cdsMain, m_copyListCondition, m_copyListOrder);
    }
    pgHeadChange();
}

} // namespace corvane
