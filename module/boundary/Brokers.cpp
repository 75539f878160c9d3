/*
 * Connects a work program to the host's services and wraps their late-bound calls: message texts
 * and dialogs, program parameters, the validator, the counter, the lookup window and program
 * launching. ConnectServices fetches the validator, lookup-window and counter objects from Host as
 * the FetchServices bits ask, then loads the program's catalogue row. The other members return
 * empty, false or a fallback value when the object they need is not a dispatch object. The owner
 * may be null: without one, texts are not converted and the UI code page defaults to 936.
 */
#include "module/boundary/Brokers.h"

#include "contracts/HostContract.h"
#include "module/util/FormatText.h"
#include "platform/dataset/DataSet.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

#include <QApplication>
#include <QWidget>

#include <cctype>

namespace corvane {

namespace host = contract::host;

namespace {

// Dialog kind and buttons by message type.
struct TypeLayout {
    ui::MsgDlgType Kind;
    std::vector<ui::MsgDlgBtn> Buttons;
};

// Maps a one-letter message type to a dialog kind and its buttons. "T" is an error that asks
// whether to go on, hence Yes, No, Cancel and Yes to all. Any type not listed gets a custom dialog
// with OK only.
TypeLayout LayoutOf(std::string_view type) {
    using namespace ui;
    if (type == "T") {
        return {MsgDlgType::Error, {mbYes, mbNo, mbCancel, mbYesToAll}};
    }
    if (type == "C") {
        return {MsgDlgType::Warning, {mbOK, mbCancel}};
    }
    if (type == "D") {
        return {MsgDlgType::Warning, {mbYes, mbNo, mbCancel}};
    }
    if (type == "E") {
        return {MsgDlgType::Error, {mbOK}};
    }
    if (type == "I") {
        return {MsgDlgType::Information, {mbOK}};
    }
    if (type == "Q") {
        return {MsgDlgType::Confirmation, {mbOK, mbCancel}};
    }
    if (type == "W") {
        return {MsgDlgType::Warning, {mbOK, mbCancel}};
    }
    return {MsgDlgType::Custom, {mbOK}};
}

// Error templates of RunProgram by result code.
std::string RunProgramTemplate(int rc) {
    // Only the ExecWork codes -1 to -7 have a template, each with one %s for the program title.
    // Any other code gives an empty template.
    switch (rc) {
    case -1:
        return BrokerText("[%s]作业程序文档不存在!");
    case -2:
        return BrokerText("[%s]作业程序文档装入失败!");
    case -3:
        return BrokerText("[%s]作业程序启动时无法录入公用元件!");
    case -4:
        return BrokerText("[%s]作业程序启动时取作业权限错误!");
    case -5:
        return BrokerText("[%s]作业程序无运行作业权限!");
    case -6:
        return BrokerText("[%s]作业程序起始化错误!");
    case -7:
        return BrokerText("[%s]作业程序发生不可预知的错误!");
    default:
        return {};
    }
}

// Element i of a variant array counted from its low bound, or Empty.
Variant Element(const Variant& array, int i) {
    // Counts from the array's low bound, so Element(a, 0) of an array bounded 1..3 reads a.At(1).
    // Anything but a one-dimensional array, or an index at or past the length, gives Empty instead
    // of failing.
    if (!array.IsArray() || array.DimCount() != 1 || i >= array.Length()) {
        return Variant();
    }
    return array.At(array.LowBound() + i);
}

} // namespace

// The broker's built-in texts are written here in UTF-8 and converted to code page 936, the same
// page ToQString falls back to.
std::string BrokerText(std::string_view utf8) { return codepage::FromUtf8(utf8, "936"); }

// Takes the file name, cuts it at its first dot, drops trailing non-digits and upper-cases the
// rest. "Admi01x.dll" becomes "Admi01x", then "Admi01", then "ADMI01". A name with no digit ends
// up empty.
std::string ProgramIDFromFileName(std::string_view path) {
    std::string name = ExtractFileName(path);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    while (!name.empty() && !std::isdigit(static_cast<unsigned char>(name.back()))) {
        name.pop_back();
    }
    return UpperCase(name);
}

TBrokers::TBrokers(QObject* parent, IBrokerOwner* owner) : QObject(parent), m_owner(owner) {
    setObjectName("Brokers");
}

TBrokers::~TBrokers() = default;

// Only convert modes 1 and 2 pass the text through the owner's ConvertText. Mode 0, any other
// mode, or a missing owner returns the text unchanged. The owner is dereferenced only when the
// mode came from it.
std::string TBrokers::Converted(std::string_view text) const {
    const int mode = m_owner ? m_owner->ConvertMode() : 0;
    return mode == 1 || mode == 2 ? m_owner->ConvertText(text) : std::string(text);
}

// An unknown or missing UI code page falls back to 936, so the bytes are still decoded into a
// QString.
QString TBrokers::ToQString(std::string_view text) const {
    std::string page = m_owner ? m_owner->UICodePage() : "936";
    if (!codepage::IsKnownCodePage(page)) {
        page = "936";
    }
    return QString::fromStdString(codepage::ToUtf8(text, page));
}

// Without a host dispatch the message text is empty, and ShowMsg then formats and shows only its
// arguments and additions.
std::string TBrokers::GetMsgText(std::string_view type, std::string_view code) {
    if (!Host.IsDispatch()) {
        return {};
    }
    return VarToStr(Host.Call(host::GetMessage, {std::string(type), std::string(code)}));
}

// Builds the dialog text from the message of the type and code. A "T" message reads its "E" text
// and appends the go-on question. The arguments are formatted in, and any detail goes on a new
// line. Returns the dialog's modal result. For a "W" message answered with anything but OK, Abort
// is called when abortIfNotOK is set, before the owner's AfterMessage.
int16_t TBrokers::ShowMsg(std::string_view type, std::string_view code, const std::vector<Variant>& args,
                          bool abortIfNotOK, ui::MsgDlgBtn defaultButton, std::string_view detail) {
    std::string text = Converted(GetMsgText(type == "T" ? "E" : type, code));
    const std::string uiPage = m_owner ? m_owner->UICodePage() : "936";
    if (uiPage == "950" || (m_owner && m_owner->SystemCodePage() == "950")) {
        text += "    ";
    }
    text = FormatText(text + " ", args);
    if (!detail.empty()) {
        text += "\r\n" + std::string(detail);
    }
    if (type == "T") {
        text += "\r\n" + Converted(BrokerText("是否继续?"));
    }

    const TypeLayout layout = LayoutOf(type);
    const int mode = m_owner ? m_owner->ConvertMode() : 0;
    if (mode != 0 || codepage::SystemAnsiCodePage() != 936) {
        text += "      ";
    }
    ui::MessageDialogRequest request;
    request.Text = ToQString(text);
    request.Type = layout.Kind;
    request.Buttons = layout.Buttons;
    request.DefaultButton = defaultButton;
    // Without an owner the dialog has no parent and an empty caption; with one, it takes the owner
    // widget's window title.
    QWidget* parent = m_owner ? m_owner->OwnerWidget() : nullptr;
    request.Parent = parent;
    request.Caption = parent ? parent->windowTitle() : QString();
    // Under UI code page 437 the dialog keeps its default button captions. Otherwise each caption
    // is localized, and under mode 2 also converted.
    if (uiPage != "437") {
        for (ui::MsgDlgBtn button : layout.Buttons) {
            std::string caption = LocalizedButtonCaption(ui::kButtonNames[button]);
            if (mode == 2) {
                caption = m_owner->ConvertText(caption);
            }
            request.ButtonCaptions[button] = ToQString(caption);
        }
    }
    request.Font = QFont("SimSun");
    // Modes 2 and 3 choose the BIG5 charset and any other mode GB2312, although Converted changes
    // the text only for modes 1 and 2.
    request.FontCharset = mode == 2 || mode == 3 ? "BIG5" : "GB2312";
    const int result = ui::ShowMessageDialog(request);
    if (type == "W" && result != ui::mrOk && abortIfNotOK) {
        Abort();
    }
    if (m_owner) {
        m_owner->AfterMessage();
    }
    return static_cast<int16_t>(result);
}

// An empty name leaves value untouched, whereas the one-argument form below looks up even an empty
// name.
void TBrokers::GetParam(std::string_view name, std::string& value) const {
    if (!name.empty()) {
        value = ProgramParams.Value(name);
    }
}

std::string TBrokers::GetParam(std::string_view name) const { return ProgramParams.Value(name); }

// Empty names are ignored, so LoadProgramParams skips rows whose name cell is empty.
void TBrokers::SetParam(std::string_view name, std::string_view value) {
    if (!name.empty()) {
        ProgramParams.SetValue(name, value);
    }
}

// Fetches each service whose bit is set in FetchServices and which is not already a dispatch
// object, so a repeated call keeps the objects already held. Bit 0x02 is the validator, 0x04 the
// lookup window and 0x08 the counter. If any exception is thrown while fetching or loading, the
// code beeps three times and returns false, and the services fetched so far stay in place.
bool TBrokers::ConnectServices() {
    if (!Host.IsDispatch()) {
        return false;
    }
    try {
        const std::pair<unsigned, std::pair<std::string_view, Variant*>> services[] = {
            {0x02, {host::Com_Validator, &Com_Validator}},
            {0x04, {host::Com_F2Window, &Com_F2Window}},
            {0x08, {host::Com_Counter, &Com_Counter}},
        };
        for (const auto& [bit, service] : services) {
            if ((FetchServices & bit) && !service.second->IsDispatch()) {
                *service.second = Host.Get(service.first);
            }
        }
        LoadProgramInfo();
        return true;
    } catch (const std::exception&) {
        for (int i = 0; i < 3; ++i) {
            QApplication::beep();
        }
        return false;
    }
}

// Reads the program's ADMMB row through the validator's CheckValue with kind "06" and keys
// [ProgramID, DBName]. A refused check or an empty answer leaves ProgramName empty and every other
// field as it was. Element 4 is not read. Kinds "W", "E" and "Z" give ProgramKind 1, 2 and 3;
// anything else gives 0.
void TBrokers::LoadProgramInfo() {
    ProgramName.clear();
    Variant data;
    if (!CheckValue("ADMMB", "06", VarArrayOf({ProgramID, DBName}), data) || !data.IsArray() || data.Length() == 0) {
        return;
    }
    // Elements are read by position from data's low bound, so a short answer gives empty texts and
    // a false flag instead of failing.
    ProgramName = VarToStr(Element(data, 0));
    PrintProgram = VarToStr(Element(data, 1));
    TxnParams[0] = VarToStr(Element(data, 2));
    TxnParams[1] = VarToStr(Element(data, 3));
    FlowSettingA = VarToStr(Element(data, 5));
    FlowSettingB = VarToStr(Element(data, 6));
    ProgramFlag = VarToStr(Element(data, 7)) == "Y";
    const std::string kind = VarToStr(Element(data, 8));
    ProgramKind = kind == "W" ? 1 : kind == "E" ? 2 : kind == "Z" ? 3 : 0;
    // With ten or more elements and UI code page 437, element 9 replaces the program name.
    if (data.Length() > 9 && m_owner && m_owner->UICodePage() == "437") {
        ProgramName = VarToStr(Element(data, 9));
    }
}

// The counter answers a two-dimensional array whose first dimension holds the name, then the
// value, and whose second dimension runs over the parameters. Column i sets parameter At(low1, i)
// to At(low1 + 1, i). Any other shape returns false and sets nothing.
bool TBrokers::LoadProgramParams() {
    if (!Com_Counter.IsDispatch()) {
        return false;
    }
    Variant company = CompanyID;
    const Variant result = Com_Counter.Call(host::GetSysInfo, {VarRef(company)});
    if (!result.IsArray() || result.DimCount() != 2) {
        return false;
    }
    for (int i = result.LowBound(2); i <= result.HighBound(2); ++i) {
        SetParam(VarToStr(result.At(result.LowBound(1), i)), VarToStr(result.At(result.LowBound(1) + 1, i)));
    }
    return true;
}

// Every counter function goes through GETCOUNTER, with the function name and parameters by
// reference and [CompanyID, DBName]. Without a counter the answer is Empty, which ProgramTitle
// reads as no rows and SendWorkflowJob reads as code -1.
Variant TBrokers::CallCounter(std::string_view function, const Variant& params) {
    if (!Com_Counter.IsDispatch()) {
        return Variant();
    }
    Variant name = std::string(function);
    Variant arguments = params;
    return Com_Counter.Call(host::GETCOUNTER, {VarRef(name), VarRef(arguments), VarArrayOf({CompanyID, DBName})});
}

// Called before each validator query, so the validator works with the server's current BaseLimited
// value.
void TBrokers::WriteBaseLimited() {
    try {
        Com_Validator.Put(host::BaseLimited, ServerInfo.Value("BaseLimited"));
    } catch (const std::exception&) {
        // A validator that does not take the limits still answers the check.
    }
}

// Shared by CheckValue and QueryData. The named member gets the table, the kind, and the database,
// keys and an output row by reference. data takes the row even when the answer is false. It is
// left unchanged when the validator is missing or the call throws, and both cases return false.
bool TBrokers::CallValidator(std::string_view member, std::string_view table, std::string_view kind,
                             const Variant& keys, Variant& data) {
    if (!Com_Validator.IsDispatch()) {
        return false;
    }
    WriteBaseLimited();
    try {
        Variant db = DBName;
        Variant keyArray = keys;
        Variant row;
        const bool found =
            Com_Validator.Call(member, {std::string(table), std::string(kind), VarRef(db), VarRef(keyArray), VarRef(row)})
                .ToBool();
        data = row;
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrokers::CheckValue(std::string_view table, std::string_view kind, const Variant& keys, Variant& data) {
    return CallValidator(host::CheckValue, table, kind, keys, data);
}

bool TBrokers::QueryData(std::string_view table, std::string_view kind, const Variant& keys, Variant& data) {
    return CallValidator(host::QueryData, table, kind, keys, data);
}

// Sends count - 1 field values, one per NthToken index from 1 to count - 1, read from dataSet,
// then one empty value. The value array therefore has as many elements as keyFields has tokens,
// and at least one. The answer is the validator's output, or "unKnow" when there is no validator,
// the answer is false, or any exception is thrown, including one for a missing field.
std::string TBrokers::QueryMaxSeq(data::DataSet& dataSet, std::string_view table, std::string_view dateText,
                                  std::string_view keyFields) {
    const std::string unknown = "unKnow";
    if (!Com_Validator.IsDispatch()) {
        return unknown;
    }
    try {
        std::vector<Variant> values;
        const int count = CountTokens(keyFields, ",");
        for (int i = 1; i < count; ++i) {
            values.push_back(dataSet.FieldByName(Trim(NthToken(keyFields, ",", i))).AsString());
        }
        values.push_back(std::string());
        WriteBaseLimited();
        Variant tableArg = std::string(table);
        Variant fieldsArg = std::string(keyFields);
        Variant valuesArg = VarArrayOf(values);
        Variant dateArg = std::string(dateText);
        Variant programArg = ProgramID;
        Variant dbArg = DBName;
        Variant next;
        const bool found = Com_Validator
                               .Call(host::QueryMaxSeq, {VarRef(tableArg), VarRef(fieldsArg), VarRef(valuesArg),
                                                         VarRef(dateArg), VarRef(programArg), VarRef(dbArg), VarRef(next)})
                               .ToBool();
        return found ? VarToStr(next) : unknown;
    } catch (const std::exception&) {
        return unknown;
    }
}

// MAX_RECORD from the server info, capped at 40. A missing or non-numeric value gives 0; a
// negative value passes through unchanged.
int TBrokers::MaxRecords() const {
    long long value = 0;
    if (!TryParseInt(ServerInfo.Value("MAX_RECORD"), value)) {
        return 0;
    }
    return static_cast<int>(std::min<long long>(value, 40));
}

// Lookup mode 1 only hands the open parameters to the owner and returns Empty. Mode 2 returns the
// value the owner holds from a lookup already done. Any other mode calls the lookup window
// directly. In mode 1 the three texts are sent only when text1 is not empty.
Variant TBrokers::F2Lookup(std::string_view table, std::string_view kind, const Variant& extra,
                           std::string_view currentText, bool flagA, bool flagB, uintptr_t parentHandle,
                           std::string_view text1, std::string_view text2, std::string_view text3) {
    const int mode = m_owner ? m_owner->LookupMode() : 0;
    const std::string baseLimited = ServerInfo.Value("BaseLimited");
    if (mode == 1) {
        const bool withTexts = !text1.empty();
        m_owner->SetLookupOpenParams(VarArrayOf({std::string(table), std::string(kind), extra, 1,
                                                 std::string(currentText), DBName, 0,
                                                 withTexts ? std::string(text1) : std::string(),
                                                 withTexts ? std::string(text2) : std::string(),
                                                 withTexts ? std::string(text3) : std::string(), baseLimited, "", "",
                                                 "9"}));
        return Variant();
    }
    if (mode == 2) {
        return m_owner->LookupReturnValue();
    }
    if (!Com_F2Window.IsDispatch()) {
        return Variant();
    }
    // A zero parentHandle falls back to the owner's window handle, and to 0 without an owner.
    const uintptr_t handle = parentHandle ? parentHandle : (m_owner ? m_owner->OwnerHandle() : 0);
    // Ends with BaseLimited, two flags from the owner's power rights (both false without an
    // owner), the host object and the user.
    Variant request = VarArrayOf({
        std::string(table),
        std::string(kind),
        extra,
        flagA,
        std::string(currentText),
        CompanyID,
        DBName,
        static_cast<long long>(handle),
        1,
        flagB,
        0,
        std::string(text1),
        std::string(text2),
        std::string(text3),
        baseLimited,
        m_owner && (m_owner->HasPowerRight(33) || m_owner->HasPowerRight(35)),
        m_owner && (m_owner->HasPowerRight(32) || m_owner->HasPowerRight(34)),
        Host,
        UserID,
    });
    return Com_F2Window.Call(host::F2GetData, {VarRef(request)});
}

std::string TBrokers::ShowInputDay(bool calendarFlag, std::string_view dateText) {
    if (!Com_F2Window.IsDispatch()) {
        return {};
    }
    return VarToStr(Com_F2Window.Call(host::ShowInputDay, {VarArrayOf({calendarFlag, std::string(dateText), DBName})}));
}

// phrase goes by reference: it carries the starting text in and the phrase out. A negative result
// gives an empty text.
std::string TBrokers::GetPhrase(std::string_view start) {
    if (!Com_F2Window.IsDispatch()) {
        return {};
    }
    Variant phrase = std::string(start);
    const uintptr_t handle = m_owner ? m_owner->OwnerHandle() : 0;
    const int result = Com_F2Window
                           .Call(host::GetPhrase2, {UserID, CompanyID, static_cast<long long>(handle), VarRef(phrase)})
                           .ToInt();
    return result < 0 ? std::string() : VarToStr(phrase);
}

// Empty user or company arguments fall back to the session's UserID and CompanyID. The window
// handle is sent as decimal text, unlike the numeric handles of the other calls.
Variant TBrokers::ShowCharacters(int kind, bool flag, uintptr_t handle, std::string_view user,
                                 std::string_view company) {
    if (!Com_F2Window.IsDispatch()) {
        return Variant();
    }
    Variant userArg = user.empty() ? UserID : std::string(user);
    Variant companyArg = company.empty() ? CompanyID : std::string(company);
    Variant kindArg = kind;
    Variant handleArg = std::to_string(handle ? handle : (m_owner ? m_owner->OwnerHandle() : 0));
    return Com_F2Window.Call(host::ShowCharaters, {VarRef(userArg), VarRef(companyArg), VarRef(kindArg), flag,
                                                   VarRef(handleArg)});
}

// Any exception from the call shows message 000032 with a fixed text, passed through the owner's
// ToDisplay when there is one, and returns empty.
std::string TBrokers::GetCalcValue(std::string_view expression) {
    if (!Com_F2Window.IsDispatch()) {
        return {};
    }
    try {
        Variant expr = std::string(expression);
        const uintptr_t handle = m_owner ? m_owner->OwnerHandle() : 0;
        return VarToStr(Com_F2Window.Call(host::GetCalcValue, {VarRef(expr), static_cast<long long>(handle)}));
    } catch (const std::exception&) {
        const std::string text = BrokerText("请更新V2ArozazA.dll");
        ShowMsg("E", "000032", {m_owner ? m_owner->ToDisplay(text) : text});
        return {};
    }
}

// Launches a program through ExecWork with [user, company, code, window handle]; Empty or Null
// options default to [0, 4, Empty]. result is reset to Empty before the call. Without a host it
// returns -1, the same code as a missing program document, and shows nothing. A negative host code
// with showErrors set shows message 000032 with the program's title placed in that code's
// template.
int TBrokers::RunProgram(std::string_view code, const Variant& params, bool showErrors, const Variant& options,
                         Variant& result) {
    if (!Host.IsDispatch()) {
        return -1;
    }
    const uintptr_t handle = m_owner ? m_owner->OwnerHandle() : 0;
    Variant program = VarArrayOf({UserID, CompanyID, std::string(code), static_cast<long long>(handle)});
    Variant opts = options.IsEmptyOrNull() ? VarArrayOf({0, 4, Variant()}) : options;
    result = Variant();
    const int rc =
        Host.Call(host::ExecWork, {VarRef(program), params, VarRef(opts), 2, VarRef(result)}).ToInt();
    if (!showErrors || rc >= 0) {
        return rc;
    }
    const std::string title = Converted(ProgramTitle(code));
    const std::string text = FormatText(Converted(RunProgramTemplate(rc)), {title});
    ShowMsg("E", "000032", {text});
    return rc;
}

// Falls back to the code itself when the counter gives no row. Otherwise it uses the first row's
// MB002, or MB011 under UI code page 437. The code is quoted with QuotedSql before it enters the
// SQL.
std::string TBrokers::ProgramTitle(std::string_view code) {
    std::string title(code);
    const std::string sql = "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=" + QuotedSql(code);
    const Variant rows = CallCounter(host::SimpleSQL, VarArrayOf({sql, "MB002,MB011,MB012,MB013", DBName, "N"}));
    if (rows.IsArray() && rows.Length() > 0) {
        const Variant first = Element(rows, 0);
        const bool english = m_owner && m_owner->UICodePage() == "437";
        title = VarToStr(Element(first, english ? 1 : 0));
    }
    return title;
}

// Kind 1 queues a sign-off job through INSERTWDJOB. Kind 2 hands data's first element to a
// separately created object. Kind 3 sends a message holding a link to the program's query. Any
// other kind returns false.
bool TBrokers::SendWorkflowJob(int kind, const Variant& data) {
    if (kind == 1) {
        try {
            // 14 elements, 16 with the pages; one more carries the confirmation date the sender chose.
            if (!data.IsArray() || data.Length() < 14 || data.Length() > 17) {
                return false;
            }
            // Lengths 16 and 17 carry the pages as elements 12 and 13. These move the document's
            // last two elements to 14 and 15 and are appended to the job. An odd length's last
            // element is the confirmation date; for 15 elements the date is element 14 and the
            // document ends with elements 12 and 13.
            const bool wide = data.Length() >= 16;
            const Variant confirmDate = data.Length() % 2 == 1 ? Element(data, data.Length() - 1) : Variant(std::string());
            const std::string marker = FlowSettingA.find(BrokerText("§")) != std::string::npos ? "SP8" : "SP7";
            std::vector<Variant> document = {UserID, CompanyID, ProgramID, Element(data, 1), Element(data, 2),
                                             Element(data, 0)};
            for (int i = 3; i <= 11; ++i) {
                document.push_back(Element(data, i));
            }
            document.push_back(Element(data, wide ? 14 : 12));
            document.push_back(Element(data, wide ? 15 : 13));
            // Element 6 of data is also the job's third element. The job ends with the pages when
            // wide, and always ends with the SP7 or SP8 marker.
            std::vector<Variant> job = {CompanyID, ProgramID,   Element(data, 6), UserID,         VarArrayOf(document),
                                        "N",       confirmDate, Variant::Null(),  Variant::Null(), std::string(),
                                        "936"};
            if (wide) {
                job.push_back(Element(data, 12));
                job.push_back(Element(data, 13));
            }
            job.push_back(marker);
            const Variant answer = CallCounter(host::INSERTWDJOB, VarArrayOf({VarArrayOf(job)}));
            // An Empty or Null answer counts as -1 and, like any code other than 1 and 2, fails
            // without a message. Codes 0, 1 and 2 match kQueued, kNoFlow and kAlreadyQueued of the
            // workflow contract's InsertResult.
            const int rc = answer.IsEmptyOrNull() ? -1 : answer.ToInt();
            if (rc == 0) {
                ShowMsg("I", "200007");
                return true;
            }
            if (rc == 1) {
                ShowMsg("E", "200128");
            } else if (rc == 2) {
                ShowMsg("E", "200129");
            }
            return false;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            return false;
        }
    }
    if (kind == 2) {
        // Kind 2 returns true whether or not the object could be created.
        Variant pager(CreateOleObject("KTCPagerC.Class1"));
        if (pager.IsDispatch()) {
            pager.Call("ShowSendHelmar", {UserID, VarArrayOf({CompanyID, ProgramID}), Element(data, 0), Variant()});
        }
        return true;
    }
    if (kind == 3) {
        if (!Host.IsDispatch()) {
            return false;
        }
        // Kind 3 needs the host. The link's query part is data as text and its label is the
        // program's title. The message goes through ExecWork, and true is returned whatever the
        // host answers.
        const std::string link = "<A href=\"pendex://Zenfor/" + CompanyID + "/" + ProgramID + "/query/" +
                                 VarToStr(data) + "\">" + ProgramTitle(ProgramID) + "</A>";
        Variant program = VarArrayOf({UserID, CompanyID, std::string(host::MessageProgram)});
        Variant options = VarArrayOf({0, 4, Variant()});
        Variant result;
        Host.Call(host::ExecWork, {VarRef(program), VarArrayOf({"0", VarArrayOf({"", "", link})}), VarRef(options), 2,
                                   VarRef(result)});
        return true;
    }
    return false;
}

// Runs target through ExecWork with options [6, 0, data]. It is true only when the host sets
// result to a true value, so an untouched Empty result gives false.
bool TBrokers::ExecHostCommand(const Variant& target, const Variant& data) {
    if (!Host.IsDispatch()) {
        return false;
    }
    Variant program = target;
    Variant options = VarArrayOf({6, 0, data});
    Variant result;
    Host.Call(host::ExecWork, {VarRef(program), Variant(), VarRef(options), 0, VarRef(result)});
    return !result.IsEmptyOrNull() && result.ToBool();
}

} // namespace corvane
