/*
 * Serves as the base data module of a window, built around the master client data set `cdsMain`
 * and its colour companion `cdsMainColor`. The constructor wires the master's record events to the
 * handlers below. `SetupDataSets` reads the broker's server information (packet size, table, key,
 * select texts) and opens the master with columns but no rows. Rows come later through
 * `ReopenWithCondition` and packet fetching. The module also deletes records together with their
 * nested rows, finds empty required fields, and asks the application server which rows the user
 * may see. It saves and loads grid column layouts in ".ugs" files, one section per data set.
 */
#include "module/data/BaseCD.h"

#include "contracts/AppServerContract.h"
#include "module/boundary/Brokers.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/Dispatch.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace corvane {

namespace server = corvane::contract::appserver;
using data::ClientDataSet;
using data::DataSet;
using data::Field;

namespace {

// The position of the first "FROM" standing as a word, from `start`; npos when there is none.
size_t FindWord(const std::string& upper, std::string_view word, size_t start = 0) {
    // The input is expected to be uppercased already, since only 'A'–'Z' count as letters. Any
    // byte of 0x80 or above also counts as part of a word, so a multibyte character touching the
    // match rejects it.
    auto identifier = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    // Each rejected match resumes the search one byte later. In "FROMAGE FROM", the hit at 0 is
    // refused because 'A' follows it, and the hit at 8 is returned.
    for (size_t at = upper.find(word, start); at != std::string::npos; at = upper.find(word, at + 1)) {
        const bool before = at == 0 || !identifier(upper[at - 1]);
        const bool after = at + word.size() >= upper.size() || !identifier(upper[at + word.size()]);
        if (before && after) {
            return at;
        }
    }
    return std::string::npos;
}

// The columns after the first "," of a select list, " AS " written as a space; empty without extra columns.
std::string ExtraColumns(std::string selectPart) {
    // For "K, A AS X, B" this gives "A X, B". A select list without a comma yields an empty
    // string.
    selectPart = ReplaceAll(Trim(selectPart), " AS ", " ");
    const size_t comma = selectPart.find(',');
    return comma == std::string::npos ? std::string() : Trim(selectPart.substr(comma + 1));
}

std::string GridSection(const DataSet& dataSet, int index) {
    // Only a data set whose name contains CDSBODY (any case) with an index of 0 or more gets its
    // own numbered section. For example, cdsBody1 with index 2 uses "cdsBody1_2", and index -1
    // uses "cdsBody1".
    if (index >= 0 && UpperCase(dataSet.Name()).find("CDSBODY") != std::string::npos) {
        return dataSet.Name() + "_" + std::to_string(index);
    }
    return dataSet.Name();
}

std::string Gbk(std::string_view utf8) {
    // Converts UTF-8 text to code page 936, the encoding used for the alert log messages below.
    return codepage::FromUtf8(utf8, "936");
}

} // namespace

TdmBase::TdmBase(QObject* parent, IDataModuleOwner* owner) : TdmRadical(parent, owner) {
    setObjectName("dmBase");
    cdsMain.FetchOnDemand = false;
    cdsMain.SetProviderName(std::string(server::pvdMain));
    cdsMainColor.FetchOnDemand = false;

    // Each handler is published under a name first, and the following BindDataSetEvent calls
    // attach `cdsMain`'s events by those same names.
    Publish("cdsMainNewRecord", data::DataSetNotify([this](DataSet& ds) { cdsMainNewRecord(ds); }));
    Publish("cdsMainAfterEdit", data::DataSetNotify([this](DataSet& ds) { cdsMainAfterEdit(ds); }));
    Publish("cdsMainBeforePost", data::DataSetNotify([this](DataSet& ds) { cdsMainBeforePost(ds); }));
    Publish("cdsMainBeforeScroll", data::DataSetNotify([this](DataSet& ds) { cdsMainBeforeScroll(ds); }));
    Publish("cdsMainAfterScroll", data::DataSetNotify([this](DataSet& ds) { cdsMainAfterScroll(ds); }));
    Publish("cdsMainAfterOpen", data::DataSetNotify([this](DataSet& ds) { cdsMainAfterOpen(ds); }));
    Publish("cdsMainBeforeOpen", data::DataSetNotify([this](DataSet& ds) { cdsMainBeforeOpen(ds); }));
    BindDataSetEvent(cdsMain, "OnNewRecord", "cdsMainNewRecord");
    BindDataSetEvent(cdsMain, "AfterEdit", "cdsMainAfterEdit");
    BindDataSetEvent(cdsMain, "BeforePost", "cdsMainBeforePost");
    BindDataSetEvent(cdsMain, "BeforeScroll", "cdsMainBeforeScroll");
    BindDataSetEvent(cdsMain, "AfterScroll", "cdsMainAfterScroll");
    BindDataSetEvent(cdsMain, "AfterOpen", "cdsMainAfterOpen");
    BindDataSetEvent(cdsMain, "BeforeOpen", "cdsMainBeforeOpen");
}

TdmBase::~TdmBase() {
    // Closing happens inside try/catch so that an exception cannot leave the destructor.
    try {
        cdsMainColor.Close();
    } catch (const std::exception&) {
        // Closing the colour rows cannot fail in a way that matters any more.
    }
    CloseAll();
}

bool TdmBase::IsLocalServer() const {
    return IsLocalAddress(MIDAS.Address);
}

void TdmBase::SetMasterKey(std::string_view list) {
    // A value differing only in letter case keeps the stored spelling.
    if (!SameText(list, MasterKey)) {
        MasterKey = std::string(list);
    }
}

void TdmBase::ParseMasterSelect(std::string_view text) {
    std::string upper = UpperCase(text);
    const size_t comma = upper.find(',');
    if (comma == std::string::npos) {
        // Nothing beyond the table's own columns.
        MasterSelectColumns.clear();
        return;
    }
    // Only the text after the first comma is kept, so the leading key column is dropped. "SELECT
    // K, A AS X, B FROM T" becomes " A AS X, B FROM T", is cut at FROM, and ends as "A X, B"
    // (uppercased).
    upper = upper.substr(comma + 1);
    const size_t from = FindWord(upper, "FROM");
    if (from != std::string::npos) {
        upper = upper.substr(0, from);
    }
    MasterSelectColumns = ReplaceAll(Trim(upper), " AS ", " ");
}

void TdmBase::ParseDetailSelect(std::string_view text) {
    const std::string original(text);
    const std::string upper = UpperCase(text);
    size_t from = std::string::npos;
    int depth = 0;
    // Looks for the first standalone FROM outside parentheses, so a FROM inside a subquery in the
    // column list is passed over.
    for (size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] == '(') {
            ++depth;
        } else if (upper[i] == ')') {
            --depth;
        } else if (depth == 0 && upper.compare(i, 4, "FROM") == 0 && FindWord(upper, "FROM", i) == i) {
            from = i;
            break;
        }
    }
    // When no FROM stands at depth 0 (unbalanced parentheses, for instance), the first standalone
    // FROM anywhere is used.
    if (from == std::string::npos) {
        from = FindWord(upper, "FROM");
    }
    // The extra detail columns come from the part before FROM, or from the whole text when there
    // is no FROM.
    DetailSelectColumns = ExtraColumns(from == std::string::npos ? upper : upper.substr(0, from));
    DetailJoins.clear();
    if (from == std::string::npos) {
        return;
    }
    // Skips the spaces after FROM, so the join search starts at the table name.
    size_t start = from + 4;
    while (start < upper.size() && upper[start] == ' ') {
        ++start;
    }
    size_t join = std::string::npos;
    // The earliest of LEFT, RIGHT and INNER wins; a keyword that is not found contributes npos,
    // which std::min never picks over a real hit.
    for (std::string_view keyword : {"LEFT", "RIGHT", "INNER"}) {
        join = std::min(join, FindWord(upper, keyword, start));
    }
    if (join == std::string::npos) {
        return;
    }
    const size_t where = FindWord(upper, "WHERE", join);
    // The joins are cut from the original text so they keep their case, and run up to WHERE or the
    // end. "... FROM D LEFT JOIN M ON M.K=D.K WHERE X=1" gives " LEFT JOIN M ON M.K=D.K ".
    DetailJoins = " " + original.substr(join, where == std::string::npos ? std::string::npos : where - join);
}

void TdmBase::RightsApplied() {}

bool TdmBase::CheckBeforeSave() {
    // Raises no objection to a save.
    return true;
}

void TdmBase::ShowMasterStampFields(bool show) {
    ShowStampFields(cdsMain, show);
}

bool TdmBase::SetupDataSets() {
    const NameValueList empty;
    const NameValueList& info = Broker ? Broker->ServerInfo : empty;
    long long packet = 0;
    // A missing or non-numeric MAX_RECORD counts as 0.
    if (!TryParseInt(info.Value("MAX_RECORD"), packet)) {
        packet = 0;
    }
    // The packet size is capped at 40 and floored at -1000000. A MAX_RECORD of 500 gives 40, -1
    // stays -1, and 0 stays 0.
    cdsMain.PacketSize = static_cast<int>(std::clamp<long long>(packet, -1000000, 40));
    MasterTable = info.Value("M11_TABLE");
    SetMasterKey(info.Value("M11_KEY"));
    const std::string sys150 = Broker ? Broker->GetParam("SYS150") : std::string();
    // The select texts are parsed only when the SYS150 parameter begins with Y or y. Otherwise the
    // parsed columns and joins keep their previous values.
    if (!sys150.empty() && (sys150[0] == 'Y' || sys150[0] == 'y')) {
        ParseMasterSelect(info.Value("M11_SELECT"));
        ParseDetailSelect(info.Value("D11_SELECT"));
    }
    // A remote server set earlier on the master is kept.
    if (!cdsMain.RemoteServer()) {
        cdsMain.SetRemoteServer(MIDAS.Providers());
    }
    // The master opens with its fields and no rows: the list stays empty until the user queries, adds,
    // or the host passes a filter. Fetching every record of the table at log-in would only be thrown
    // away by the first query.
    cdsMain.Close();
    cdsMain.DataRequest(
        VarArrayOf({AnsiVariantToWide(Variant(std::string(kNoRows)), "936"), Variant(std::string())}));
    cdsMain.Open();
    LabelStampFields(cdsMain);
    try {
        cdsMainColor.Close();
        // The colour rows use the master's packet size. Any failure in opening them is swallowed,
        // so setup does not depend on them.
        cdsMainColor.PacketSize = cdsMain.PacketSize;
        cdsMainColor.SetRemoteServer(MIDAS.Providers());
        cdsMainColor.SetProviderName(std::string(server::pvdColor));
        cdsMainColor.Open();
    } catch (const std::exception&) {
        // Without colour rows the colour conditions simply have nothing to show.
    }
    // Setup counts as successful exactly when the master ended up open.
    return cdsMain.Active();
}

// ---- record events ----

void TdmBase::cdsMainNewRecord(DataSet& dataSet) {
    StampRecord(dataSet);
    SetNewRecordDefaults(dataSet);
    FillNullDefaults(dataSet);
}

void TdmBase::cdsMainAfterEdit(DataSet& dataSet) {
    // Editing stamps the record when there is no owner, or when the owner's EditState is 1.
    if (!Owner() || Owner()->EditState() == 1) {
        StampRecord(dataSet);
    }
}

void TdmBase::cdsMainBeforePost(DataSet& dataSet) {
    // Calls Abort so the post does not go ahead when the owner reports a missing required value.
    // Without an owner, nothing is checked.
    if (Owner() && !Owner()->CheckRequired(dataSet)) {
        Abort();
    }
}

void TdmBase::cdsMainBeforeScroll(DataSet&) {
    // Fetching is attempted before each move only while FetchOnScroll is set;
    // FetchNextPacketQuietly itself decides whether the cursor is at the end.
    if (FetchOnScroll) {
        FetchNextPacketQuietly(cdsMain, dsMain);
    }
}

void TdmBase::cdsMainAfterScroll(DataSet& dataSet) {
    if (!Owner()) {
        return;
    }
    // Exceptions from the owner are caught so the scroll itself is not undone by them.
    try {
        Owner()->AfterMasterScroll(dataSet);
    } catch (const std::exception&) {
        // What the window does after a move never stops the move.
    }
}

void TdmBase::cdsMainAfterOpen(DataSet& dataSet) {
    // The nested lines follow their master.
    for (DataSet* nested : NestedDataSets(dataSet)) {
        if (!nested->Active()) {
            nested->Open();
        }
    }
    NumberDisplay.ApplyAllFormats();
    // With a dispatch application server, the total comes from the server's count rather than from
    // the rows fetched so far.
    if (AppServer.IsDispatch()) {
        TotalRecords = AppServer.Call(server::GetRecCount).ToInt();
    } else {
        TotalRecords = dataSet.RecordCount();
    }
}

void TdmBase::cdsMainBeforeOpen(DataSet&) {}

int TdmBase::ListedRecords() const {
    if (!cdsMain.Active()) {
        return 0;
    }
    // Adjusts the server total by local changes. A total of 100 with 40 rows received and 41 held
    // (one added locally) gives 101; with 38 held (two deleted) it gives 98. The result never
    // falls below 0.
    return std::max(0, TotalRecords + cdsMain.RecordCount() - cdsMain.ReceivedRows());
}

// ---- opening and fetching ----

void TdmBase::ReopenWithCondition(ClientDataSet& dataSet, std::string_view condition,
                                  std::string_view order) {
    dataSet.Close();
    // A condition of "All" (any case, surrounding spaces ignored) means no condition at all.
    const std::string where = SameText(Trim(condition), "All") ? std::string() : std::string(condition);
    try {
        ui::WaitCursor wait;
        dataSet.DataRequest(
            VarArrayOf({AnsiVariantToWide(Variant(where), "936"), Variant(std::string(order))}));
        dataSet.Open();
    } catch (const std::exception& error) {
        // The list stays empty rather than showing the rows of the previous condition as if they were the
        // answer to this one; the caller tells the user why (a refused condition, a lost connection).
        WriteAlertLog("knlBase-103", error.what(), "D");
        try {
            dataSet.Close();
        } catch (const std::exception&) {
            // Closed as far as it can be.
        }
        // Only the master resets TotalRecords, because the count belongs to it alone.
        if (&dataSet == &cdsMain) {
            TotalRecords = 0;
        }
        // The original exception reaches the caller after logging and closing.
        throw;
    }
}

void TdmBase::FetchMore(ClientDataSet& dataSet) {
    // At the last row or past it, one more packet is requested. Otherwise the cursor only moves to
    // the last row.
    if (dataSet.Eof() || dataSet.RecNo() == dataSet.RecordCount()) {
        dataSet.GetNextPacket();
    } else {
        dataSet.Last();
    }
}

void TdmBase::FetchNextPacketQuietly(ClientDataSet& dataSet, data::DataSource& dataSource) {
    // Nothing happens for a closed data set, one being edited or inserted, or one whose rows have
    // all arrived.
    if (!dataSet.Active() || dataSet.State() != data::DataSetState::Browse || dataSet.AllFetched()) {
        return;
    }
    // At the end: past the last row, or on it (the cursor cannot pass it before the rows are there).
    if (!dataSet.Eof() && dataSet.RecNo() != dataSet.RecordCount()) {
        return;
    }
    // The data source's OnDataChange handler and the bound controls are both switched off for the
    // fetch, so the new packet does not trigger display updates.
    auto change = std::exchange(dataSource.OnDataChange, nullptr);
    dataSet.DisableControls();
    // The handler is restored only after EnableControls, and ScopeExit restores both even when
    // GetNextPacket throws.
    ScopeExit restore([&] {
        dataSet.EnableControls();
        dataSource.OnDataChange = std::move(change);
    });
    dataSet.GetNextPacket();
}

// ---- deleting ----

void TdmBase::DeleteNested(DataSet& dataSet) {
    for (DataSet* nested : NestedDataSets(dataSet)) {
        DeleteRecordCascade(*nested, true, false);
    }
}

bool TdmBase::DeleteRecordCascade(DataSet& dataSet, bool walkAll, bool quiet) {
    data::DataSetNotify afterDelete, afterScroll, beforeDelete, beforeScroll;
    if (quiet) {
        // In quiet mode the four delete and scroll handlers are detached for the whole cascade and
        // put back on every exit path.
        afterDelete = std::exchange(dataSet.AfterDelete, nullptr);
        afterScroll = std::exchange(dataSet.AfterScroll, nullptr);
        beforeDelete = std::exchange(dataSet.BeforeDelete, nullptr);
        beforeScroll = std::exchange(dataSet.BeforeScroll, nullptr);
    }
    ScopeExit restore([&] {
        if (quiet) {
            dataSet.AfterDelete = afterDelete;
            dataSet.AfterScroll = afterScroll;
            dataSet.BeforeDelete = beforeDelete;
            dataSet.BeforeScroll = beforeScroll;
        }
    });
    // For a nested data set with walkAll, every row is removed, starting from the last one. Each
    // row's own nested rows go first, with controls disabled throughout.
    if (dataSet.DataSetField() && walkAll) {
        const data::ControlsDisabled quiet(dataSet);
        dataSet.Last();
        while (!dataSet.IsEmpty()) {
            DeleteNested(dataSet);
            dataSet.Delete();
            dataSet.Last();
        }
    } else {
        // Otherwise only the current record is deleted, after its nested rows.
        DeleteNested(dataSet);
        dataSet.Delete();
    }
    // The result is always true; a failed delete surfaces as an exception instead.
    return true;
}

// ---- required fields ----

bool TdmBase::FindEmptyRequiredField(DataSet& dataSet, std::string_view requiredList, Field*& field) {
    field = nullptr;
    // Expects a list such as "cdsMain:CODE,NAME;cdsBody1:QTY", where tokens are numbered from 1.
    for (int s = 1; s <= CountTokens(requiredList, ";"); ++s) {
        const std::string section = NthToken(requiredList, ";", s);
        const size_t colon = section.find(':');
        // Sections without a colon, or that name another data set (case-insensitive), are skipped.
        if (colon == std::string::npos || !SameText(Trim(section.substr(0, colon)), dataSet.Name())) {
            continue;
        }
        const std::string fields = section.substr(colon + 1);
        for (int i = 1; i <= CountTokens(fields, ","); ++i) {
            Field* candidate = dataSet.FindField(Trim(NthToken(fields, ",", i)));
            // Only fields that exist, are writable, visible, hold data and show blank text
            // qualify. With NAME blank in the example above, NAME is returned.
            if (!candidate || candidate->ReadOnly() || !candidate->Visible() || !candidate->IsDataField() ||
                !Trim(candidate->Text()).empty()) {
                continue;
            }
            field = candidate;
            return true;
        }
        // Only the first section naming this data set is examined; a later section for it is never
        // reached.
        return false;
    }
    return false;
}

// ---- basic-data rights ----

bool TdmBase::CheckDataRights(ClientDataSet& dataSet, std::string_view prefixText, std::string& denied) {
    denied.clear();
    bool result = true;
    // An empty data set has nothing to restrict, so it passes with `denied` empty.
    if (dataSet.IsEmpty()) {
        return result;
    }
    std::string prefix(prefixText);
    // A prefix without an underscore gets one appended, so "F" becomes "F_" and the key is read
    // from "F_KEY".
    if (prefix.find('_') == std::string::npos) {
        prefix += "_";
    }
    const NameValueList empty;
    const NameValueList& info = Broker ? Broker->ServerInfo : empty;
    const std::string programID = Broker ? Broker->ProgramID : std::string();
    const std::string columns = info.Value(prefix + "KEY");
    std::string condition;
    // For a prefix starting with F, the condition is built from the detail set cdsBody1 and the
    // D11 key and table. Other prefixes use the master with MasterKey and the table stored under
    // the prefix.
    if (!prefix.empty() && (prefix[0] == 'F' || prefix[0] == 'f')) {
        DataSet* body = nullptr;
        for (ClientDataSet* known : ClientDataSets()) {
            // Keeps the first known data set named cdsBody1 (any case); later ones do not replace
            // it.
            body = !body && SameText(known->Name(), "cdsBody1") ? known : body;
        }
        if (!body && SameText(dataSet.Name(), "cdsBody1")) {
            body = &dataSet;
        }
        if (body) {
            BuildKeyCondition(*body, info.Value("D11_KEY"), condition, info.Value("D11_TABLE"), columns);
        }
    } else {
        BuildKeyCondition(cdsMain, MasterKey, condition, info.Value(prefix + "TABLE"), columns);
    }
    Variant answer;
    try {
        std::vector<Arg> args{Arg(Variant(prefix)), Arg(Variant(condition)),
                              Arg(Variant(dataSet.RecordCount()))};
        answer = AppServer.Call(server::GetBaseLimitedRecs, std::move(args));
    } catch (const std::exception& error) {
        WriteAlertLog(programID, Gbk("BaseCD-876(对单身或子单身加基础数据权限时出错):") + error.what(), "D");
        // When the server call fails, the failure is logged and the rows are let through.
        return true;
    }
    try {
        if (IsEmptyOrNull(answer) || !answer.IsArray() || answer.Length() == 0) {
            return true;
        }
        const int low = answer.LowBound();
        const int permittedCount = answer.At(low).ToInt();
        // A permitted count of 0 means no row may be shown, which is reported as "ALL".
        if (permittedCount == 0) {
            denied = "ALL";
            return false;
        }
        // A negative count, or one equal to the local record count, means every row is permitted.
        if (permittedCount < 0 || permittedCount == dataSet.RecordCount()) {
            return true;
        }
        // From here on the answer is false, even if the walk below finds no row outside the list.
        result = false;
        std::vector<std::string> permitted;
        const Variant list = answer.Length() > 1 ? answer.At(low + 1) : Variant();
        // The permitted keys arrive either as an array or as one text separated by line breaks,
        // which are turned into ";".
        if (list.IsArray()) {
            for (int i = 0; i < list.Length(); ++i) {
                permitted.push_back(TrimRight(VarToStr(list.At(list.LowBound() + i))));
            }
        } else {
            const std::string text = ReplaceAll(ReplaceAll(VarToStr(list), "\r\n", ";"), "\n", ";");
            for (int i = 1; i <= CountTokens(text, ";"); ++i) {
                permitted.push_back(TrimRight(NthToken(text, ";", i)));
            }
        }
        std::vector<Field*> keyFields;
        for (int i = 1; i <= CountTokens(columns, ","); ++i) {
            std::string name = Trim(NthToken(columns, ",", i));
            // A table-qualified column such as "D.CODE" is looked up as "CODE". Columns the data
            // set lacks are left out of the key.
            if (const size_t dot = name.find('.'); dot != std::string::npos) {
                name = name.substr(dot + 1);
            }
            if (Field* field = dataSet.FindField(name)) {
                keyFields.push_back(field);
            }
        }
        const data::Bookmark start = dataSet.GetBookmark();
        data::Bookmark firstDenied;
        int deniedCount = 0;
        const data::ControlsDisabled quiet(dataSet);
        dataSet.First();
        while (!dataSet.Eof()) {
            std::string key;
            for (size_t i = 0; i < keyFields.size(); ++i) {
                const std::string text = keyFields[i]->IsNull() ? std::string() : keyFields[i]->AsString();
                // Each key part is padded to its field size and the parts are joined by "-".
                // Fields "A01" (size 5) and "X" give "A01  -X", which is compared after trailing
                // spaces are trimmed.
                key += (i ? "-" : "") + PadRight(text, keyFields[i]->Size());
            }
            if (std::find(permitted.begin(), permitted.end(), TrimRight(key)) == permitted.end()) {
                if (!firstDenied.IsValid()) {
                    firstDenied = dataSet.GetBookmark();
                }
                denied += (denied.empty() ? "" : ";") + key;
                // At most four denied keys are listed; the fourth is followed by ";..." and the
                // walk stops.
                if (++deniedCount >= 4) {
                    denied += ";...";
                    break;
                }
            }
            dataSet.Next();
        }
        // Leaves the cursor on the first denied row. When none was found, it returns to the
        // starting row if that row is still valid.
        if (firstDenied.IsValid()) {
            dataSet.GotoBookmark(firstDenied);
        } else if (start.IsValid() && dataSet.BookmarkValid(start)) {
            dataSet.GotoBookmark(start);
        }
    } catch (const std::exception& error) {
        WriteAlertLog(programID,
                      Gbk("BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):") + error.what(), "D");
    }
    return result;
}

// ---- grid views ----

std::string TdmBase::GridViewFolder() {
    const TCorvaneIniC client;
    std::string folder = client.GridViewDataPath;
    // Without a configured grid view path, the layouts live in "c_Data/" under the client path.
    if (Trim(folder).empty()) {
        folder = client.ClientPath + "c_Data/";
    }
    return IncludeTrailingPathDelimiter(NativePath(folder));
}

void TdmBase::SaveGridView(std::string_view subFolder, std::string_view name, DataSet& dataSet, int index) {
    std::string folder = GridViewFolder();
    if (!Trim(subFolder).empty()) {
        folder = IncludeTrailingPathDelimiter(folder + NativePath(Trim(subFolder)));
    }
    ForceDirectories(folder);
    const std::string path = folder + std::string(name) + ".ugs";
    // The section name keeps the data set's own spelling; matching below ignores case.
    const std::string section = GridSection(dataSet, index);

    // Keep every other section as it stands.
    std::vector<std::string> kept;
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        bool inSection = false;
        // Copies every line outside the target section, dropping that section's header and its
        // lines. A missing file leaves nothing to keep.
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::string trimmed = Trim(line);
            if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
                inSection = SameText(trimmed.substr(1, trimmed.size() - 2), section);
            }
            if (!inSection) {
                kept.push_back(line);
            }
        }
    }
    std::ostringstream out;
    for (const std::string& line : kept) {
        out << line << "\r\n";
    }
    // The rewritten section is always appended at the end, after the kept lines.
    out << "[" << section << "]\r\n";
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const Field& field = dataSet.Fields(i);
        // Each line reads name=position;width, plus ;format for numeric fields, as in
        // "QTY=3;10;#,##0.00".
        out << field.FieldName() << "=" << field.Index() << ";" << field.DisplayWidth();
        if (data::IsNumericType(field.DataType())) {
            out << ";" << field.DisplayFormat();
        }
        out << "\r\n";
    }
    // The whole file is rewritten from the buffer, with the kept lines and the new section.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out.str();
}

void TdmBase::LoadGridView(std::string_view subFolder, std::string_view name, DataSet& dataSet, int index) {
    const std::string folder = GridViewFolder();
    const std::string fileName = std::string(name) + ".ugs";
    std::string path = folder + fileName;
    // A layout in the subfolder takes precedence; otherwise the shared one in the main folder is
    // used.
    if (!Trim(subFolder).empty()) {
        const std::string own = IncludeTrailingPathDelimiter(folder + NativePath(Trim(subFolder))) + fileName;
        if (FileExists(own)) {
            path = own;
        }
    }
    if (!FileExists(path)) {
        return;
    }
    const IniFile ini(path);
    struct Entry {
        Field* Target;
        int Index;
    };
    std::vector<Entry> order;
    dataSet.DisableControls();
    for (const auto& [key, value] : ini.ReadSectionValues(GridSection(dataSet, index))) {
        Field* field = dataSet.FindField(Trim(key));
        long long position = 0;
        long long width = 0;
        // Entries for unknown fields, or with an unreadable position or width, are skipped. A
        // missing or empty format leaves the field's format unchanged.
        if (!field || !TryParseInt(NthToken(value, ";", 1), position) ||
            !TryParseInt(NthToken(value, ";", 2), width)) {
            continue;
        }
        field->SetDisplayWidth(static_cast<int>(width));
        const std::string format = CountTokens(value, ";") >= 3 ? NthToken(value, ";", 3) : std::string();
        if (data::IsNumericType(field->DataType()) && !format.empty()) {
            field->SetDisplayFormat(format);
        }
        order.push_back({field, static_cast<int>(position)});
    }
    // Entries are applied in ascending saved position, with the stable sort keeping file order
    // among equal positions. When the section lists every field, moving one to position p only
    // shifts fields at p or after, so those already placed stay.
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.Index < b.Index; });
    for (const Entry& entry : order) {
        // A stored position outside the current field count is clamped to the first or last index.
        entry.Target->SetIndex(std::clamp(entry.Index, 0, dataSet.FieldCount() - 1));
    }
    dataSet.EnableControls();
}

} // namespace corvane
