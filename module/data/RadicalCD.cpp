#include "module/data/RadicalCD.h"

#include "module/boundary/AppServerContract.h"
#include "module/boundary/Brokers.h"
#include "module/settings/CorvaneINI.h"
#include "module/util/DateUtils.h"
#include "module/util/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

#include <cmath>
#include <cstdio>

namespace corvane {

namespace server = corvane::contract::appserver;
using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldType;

namespace {

const char* const kStampNames[] = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"};

// Label keys and default labels of the stamp fields (the labels in UTF-8).
struct StampLabel {
    const char* Field;
    const char* Key;
    const char* Default;
};
const StampLabel kStampLabels[] = {
    {"COMPANY", "sCompany", "公司编号"},   {"CREATOR", "sCreator", "录入者"},  {"USR_GROUP", "sGroup", "组编号"},
    {"CREATE_DATE", "sCreateDate", "录入日期"}, {"MODIFIER", "sModifier", "更改者"}, {"MODI_DATE", "sModiDate", "更改日期"},
    {"FLAG", "sFlag", "标识"},
};

// An integer of a trimmed text; non-numeric text counts 0.
long long IntOrZero(std::string_view text) {
    long long value = 0;
    return TryParseInt(Trim(text), value) ? value : 0;
}

// An integer of a trimmed text; non-numeric text is the platform's conversion error.
long long StrictInt(std::string_view text) {
    long long value = 0;
    const std::string trimmed = Trim(text);
    if (!TryParseInt(trimmed, value)) {
        throw EConvertError("'" + trimmed + "' is not a valid integer value");
    }
    return value;
}

// The two parts of a text around the first occurrence of `sep` (the second empty when it is missing).
std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view sep) {
    const size_t at = sep.empty() ? std::string_view::npos : text.find(sep);
    if (at == std::string_view::npos) {
        return {std::string(text), std::string()};
    }
    return {std::string(text.substr(0, at)), std::string(text.substr(at + sep.size()))};
}

// True when the text holds nothing but blanks and the separator (an empty entry under a mask).
bool IsBlankEntry(std::string_view text, std::string_view sep) {
    std::string rest(text);
    if (!sep.empty()) {
        rest = ReplaceAll(rest, sep, "");
    }
    return Trim(rest).empty();
}

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool IsDoubleByteCodePage(std::string_view codePage) { return codePage == "936" || codePage == "950"; }

// The number of bytes of `text` that fit in `size` bytes without splitting a double-byte character.
size_t FitBytes(std::string_view text, size_t size, bool doubleByte) {
    if (text.size() <= size) {
        return text.size();
    }
    if (!doubleByte) {
        return size;
    }
    size_t pos = 0;
    while (pos < size) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        const size_t width = byte >= 0x81 && byte <= 0xFE && pos + 1 < text.size() ? 2 : 1;
        if (pos + width > size) {
            break;
        }
        pos += width;
    }
    return pos;
}

bool IsEditing(DataSetState state) { return state == DataSetState::Edit || state == DataSetState::Insert; }

// Reads a variant array's element whatever its low bound; Empty past the end.
Variant ElementAt(const Variant& array, int index) {
    if (!array.IsArray() || index >= array.Length()) {
        return Variant();
    }
    if (array.DimCount() == 2) {
        return array.At(array.LowBound(1) + index, array.LowBound(2));
    }
    return array.At(array.LowBound() + index);
}

// The first column of the first row of a lookup answer (an array of row arrays, or a grid).
bool FirstCell(const Variant& rows, Variant& cell) {
    if (!rows.IsArray() || rows.Length() == 0) {
        return false;
    }
    if (rows.DimCount() == 2) {
        cell = rows.At(rows.LowBound(1), rows.LowBound(2));
        return true;
    }
    const Variant& row = rows.At(rows.LowBound());
    cell = row.IsArray() ? (row.Length() > 0 ? row.At(row.LowBound()) : Variant()) : row;
    return true;
}

std::string NextNumber(const std::string& number) {
    return ZeroPad(static_cast<int>(number.size()), IntOrZero(number) + 1);
}

using EventMember = data::DataSetNotify DataSet::*;
struct NamedEvent {
    const char* Name;
    EventMember Member;
};
const NamedEvent kDataSetEvents[] = {
    {"BeforeOpen", &DataSet::BeforeOpen},     {"AfterOpen", &DataSet::AfterOpen},
    {"BeforeClose", &DataSet::BeforeClose},   {"AfterClose", &DataSet::AfterClose},
    {"BeforeInsert", &DataSet::BeforeInsert}, {"AfterInsert", &DataSet::AfterInsert},
    {"BeforeEdit", &DataSet::BeforeEdit},     {"AfterEdit", &DataSet::AfterEdit},
    {"BeforePost", &DataSet::BeforePost},     {"AfterPost", &DataSet::AfterPost},
    {"BeforeCancel", &DataSet::BeforeCancel}, {"AfterCancel", &DataSet::AfterCancel},
    {"BeforeDelete", &DataSet::BeforeDelete}, {"AfterDelete", &DataSet::AfterDelete},
    {"BeforeScroll", &DataSet::BeforeScroll}, {"AfterScroll", &DataSet::AfterScroll},
    {"OnNewRecord", &DataSet::OnNewRecord},   {"OnCalcFields", &DataSet::OnCalcFields},
};

} // namespace

bool IsValidTimeText(std::string_view text) {
    if (text.size() != 4 || !AllDigits(text)) {
        return false;
    }
    const long long hours = IntOrZero(text.substr(0, 2));
    const long long minutes = IntOrZero(text.substr(2, 2));
    return hours <= 23 && minutes <= 59;
}

bool IsValidDurationText(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    if (text.size() != 10 || text[4] != ':' || text[7] != ':' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) {
        return false;
    }
    return IntOrZero(text.substr(5, 2)) <= 59 && IntOrZero(text.substr(8, 2)) <= 59;
}

std::string YearMaskPart(int dateFormatType) {
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        return "9999";
    case 4:
        return "99";
    case 5:
        return "999";
    default:
        return {};
    }
}

TdmRadical::TdmRadical(QObject* parent, IDataModuleOwner* owner) : QObject(parent), m_owner(owner) {
    setObjectName("dmRadical");
    MIDAS.ServerName = std::string(server::SocketServerClass);
    MIDAS.ServerGUID = std::string(server::ServerGuid);
    MIDAS.Address = std::string(server::LocalAddress);
    MIDAS.Port = server::kDefaultPort;
    scLookUpData.ServerName = std::string(server::LookupServerClass);
    scLookUpData.ServerGUID = std::string(server::LookupServerGuid);
    scLookUpData.Address = std::string(server::LocalAddress);
    scLookUpData.Port = server::kDefaultPort;
    cdsSaveCondition.SetProviderName(std::string(server::pvdConSave));
    cdsSaveCondition.AddIndex({"Index1", "NCONDITION;CREATOR;PROGRAMME"});
    RegisterDataSet(cdsSaveCondition);
    PublishFieldServices();
}

TdmRadical::~TdmRadical() { CloseAll(); }

void TdmRadical::CloseAll() {
    for (auto it = m_dataSets.rbegin(); it != m_dataSets.rend(); ++it) {
        try {
            (*it)->Close();
        } catch (const std::exception&) {
            // A dataset that cannot close cleanly is dropped with the module all the same.
        }
    }
    m_dataSets.clear();
    MIDAS.Close();
    scLookUpData.Close();
    AppServer = Variant();
}

void TdmRadical::RegisterDataSet(data::ClientDataSet& dataSet) { m_dataSets.push_back(&dataSet); }

// ---- publishing ----

void TdmRadical::Publish(std::string name, data::FieldGetText handler) { m_published[UpperCase(name)].GetText = std::move(handler); }
void TdmRadical::Publish(std::string name, data::FieldSetText handler) { m_published[UpperCase(name)].SetText = std::move(handler); }
void TdmRadical::Publish(std::string name, data::FieldNotify handler) { m_published[UpperCase(name)].Validate = std::move(handler); }
void TdmRadical::Publish(std::string name, MaskProvider handler) { m_published[UpperCase(name)].Mask = std::move(handler); }
void TdmRadical::Publish(std::string name, data::DataSetNotify handler) {
    m_published[UpperCase(name)].DataSetEvent = std::move(handler);
}

TdmRadical::Published* TdmRadical::FindPublished(std::string_view name) {
    auto it = m_published.find(UpperCase(Trim(name)));
    return it == m_published.end() ? nullptr : &it->second;
}

const TdmRadical::Published* TdmRadical::FindPublished(std::string_view name) const {
    auto it = m_published.find(UpperCase(Trim(name)));
    return it == m_published.end() ? nullptr : &it->second;
}

bool TdmRadical::HasMethod(std::string_view name) const { return FindPublished(name) != nullptr; }

bool TdmRadical::BindFieldEvent(Field& field, std::string_view event, std::string_view handler) {
    Published* published = FindPublished(handler);
    if (!published) {
        return false;
    }
    if (SameText(event, "OnGetText") && published->GetText) {
        field.OnGetText = published->GetText;
    } else if (SameText(event, "OnSetText") && published->SetText) {
        field.OnSetText = published->SetText;
    } else if (SameText(event, "OnValidate") && published->Validate) {
        field.OnValidate = published->Validate;
    } else {
        return false;
    }
    return true;
}

bool TdmRadical::BindDataSetEvent(DataSet& dataSet, std::string_view event, std::string_view handler) {
    Published* published = FindPublished(handler);
    if (!published || !published->DataSetEvent) {
        return false;
    }
    for (const NamedEvent& named : kDataSetEvents) {
        if (SameText(event, named.Name)) {
            dataSet.*(named.Member) = published->DataSetEvent;
            return true;
        }
    }
    return false;
}

std::string TdmRadical::MaskByName(std::string_view provider) {
    Published* published = FindPublished(provider);
    std::string mask;
    if (published && published->Mask) {
        published->Mask(mask);
    }
    return mask;
}

void TdmRadical::PublishFieldServices() {
    using namespace std::placeholders;
    auto getText = [this](void (TdmRadical::*member)(Field&, std::string&, bool)) {
        return data::FieldGetText([this, member](Field& f, std::string& t, bool d) { (this->*member)(f, t, d); });
    };
    auto setText = [this](void (TdmRadical::*member)(Field&, const std::string&)) {
        return data::FieldSetText([this, member](Field& f, const std::string& t) { (this->*member)(f, t); });
    };
    auto validate = [this](void (TdmRadical::*member)(Field&)) {
        return data::FieldNotify([this, member](Field& f) { (this->*member)(f); });
    };
    auto mask = [this](void (TdmRadical::*member)(std::string&)) {
        return MaskProvider([this, member](std::string& m) { (this->*member)(m); });
    };
    Publish("TimeFieldGetText", getText(&TdmRadical::TimeFieldGetText));
    Publish("TimeFieldSetText", setText(&TdmRadical::TimeFieldSetText));
    Publish("TimeFieldValidate", validate(&TdmRadical::TimeFieldValidate));
    Publish("TimeFieldEditMask", mask(&TdmRadical::TimeFieldEditMask));
    Publish("DayFieldSetText", setText(&TdmRadical::DayFieldSetText));
    Publish("DayFieldValidate", validate(&TdmRadical::DayFieldValidate));
    Publish("DayFieldEditMask", mask(&TdmRadical::DayFieldEditMask));
    Publish("MonthFieldSetText", setText(&TdmRadical::MonthFieldSetText));
    Publish("MonthFieldValidate", validate(&TdmRadical::MonthFieldValidate));
    Publish("MonthFieldEditMask", mask(&TdmRadical::MonthFieldEditMask));
    Publish("DateFieldGetText", getText(&TdmRadical::DateFieldGetText));
    Publish("DateFieldSetText", setText(&TdmRadical::DateFieldSetText));
    Publish("DateFieldValidate", validate(&TdmRadical::DateFieldValidate));
    Publish("DateFieldEditMask", mask(&TdmRadical::DateFieldEditMask));
    Publish("MDFieldGetText", getText(&TdmRadical::MDFieldGetText));
    Publish("MDFieldSetText", setText(&TdmRadical::MDFieldSetText));
    Publish("MDFieldValidate", validate(&TdmRadical::MDFieldValidate));
    Publish("MDFieldEditMask", mask(&TdmRadical::MDFieldEditMask));
    Publish("YMFieldGetText", getText(&TdmRadical::YMFieldGetText));
    Publish("YMFieldSetText", setText(&TdmRadical::YMFieldSetText));
    Publish("YMFieldValidate", validate(&TdmRadical::YMFieldValidate));
    Publish("YMFieldEditMask", mask(&TdmRadical::YMFieldEditMask));
    Publish("YearFieldGetText", getText(&TdmRadical::YearFieldGetText));
    Publish("YearFieldSetText", setText(&TdmRadical::YearFieldSetText));
    Publish("YearFieldEditMask", mask(&TdmRadical::YearFieldEditMask));
    Publish("PercentFieldGetText", getText(&TdmRadical::PercentFieldGetText));
    Publish("PercentFieldSetText", setText(&TdmRadical::PercentFieldSetText));
    Publish("PercentFieldEditMask", mask(&TdmRadical::PercentFieldEditMask));
    Publish("SecondFldGetText", getText(&TdmRadical::SecondFldGetText));
    Publish("SecondFldSetText", setText(&TdmRadical::SecondFldSetText));
    Publish("SecondFieldEditMask", mask(&TdmRadical::SecondFieldEditMask));
    Publish("NumberFieldEditFormat", mask(&TdmRadical::NumberFieldEditFormat));
    Publish("DateTimeFieldGetText", getText(&TdmRadical::DateTimeFieldGetText));
    Publish("DOGetText", getText(&TdmRadical::DOGetText));
    Publish("DOSetText", setText(&TdmRadical::DOSetText));
    Publish("CustomerFieldSetText", setText(&TdmRadical::CustomerFieldSetText));
    Publish("BarCodeFieldSetText",
            data::FieldSetText([this](Field& f, const std::string& t) { BarCodeFieldSetText(f, t); }));
    Publish("CostFieldSetText", data::FieldSetText([this](Field& f, const std::string& t) { CostFieldSetText(f, t); }));
}

// ---- helpers ----

int TdmRadical::ShowMsg(std::string_view type, std::string_view code, const std::vector<Variant>& args) {
    if (!Broker) {
        return ui::mrOk;
    }
    return Broker->ShowMsg(type, code, args);
}

std::string TdmRadical::ToStorage(std::string_view text) const {
    return m_owner ? m_owner->ToStorage(text) : std::string(text);
}

std::string TdmRadical::ToDisplay(std::string_view text) const {
    return m_owner ? m_owner->ToDisplay(text) : std::string(text);
}

bool TdmRadical::InEditState(const Field& field) const { return IsEditing(field.DataSet().State()); }

std::vector<DataSet*> TdmRadical::NestedDataSets(const DataSet& dataSet) {
    std::vector<DataSet*> nested;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const Field& field = dataSet.Fields(i);
        if (field.DataType() == FieldType::DataSet && field.NestedDataSet()) {
            nested.push_back(field.NestedDataSet());
        }
    }
    return nested;
}

std::string TdmRadical::ShownYear(std::string_view year) const {
    const long long value = IntOrZero(year);
    switch (DateFormatType) {
    case 1:
    case 2:
    case 3:
        return std::string(year);
    case 4:
        return std::to_string(value - 1911);
    case 5:
        return ZeroPad(3, value - 1911);
    default:
        return {};
    }
}

// ---- time ----

void TdmRadical::TimeFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    const std::string stored = field.AsString();
    if (stored.empty()) {
        return;
    }
    text = stored.size() >= 2 ? stored.substr(0, 2) + ":" + stored.substr(2) : stored + ":";
}

void TdmRadical::TimeFieldSetText(Field& field, const std::string& text) {
    if (IsBlankEntry(text, ":")) {
        field.SetAsString("");
        return;
    }
    const auto [hours, minutes] = SplitAt(text, ":");
    field.SetAsString(ZeroPad(2, IntOrZero(hours)) + ZeroPad(2, IntOrZero(minutes)));
}

void TdmRadical::TimeFieldValidate(Field& field) {
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    if (!stored.empty() && !IsValidTimeText(stored)) {
        ShowMsg("E", "100187");
        Abort();
    }
}

void TdmRadical::TimeFieldEditMask(std::string& mask) { mask = "99:99;1; "; }

// ---- day and month ----

void TdmRadical::DayFieldSetText(Field& field, const std::string& text) {
    if (Trim(text).empty()) {
        field.SetAsString("");
        return;
    }
    field.SetAsString(ZeroPad(2, StrictInt(text)));
}

void TdmRadical::DayFieldValidate(Field& field) {
    if (!InEditState(field) || Trim(field.AsString()).empty()) {
        return;
    }
    const long long day = IntOrZero(field.AsString());
    if (day >= 32 || day <= 0) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::DayFieldEditMask(std::string& mask) { mask = "99;1; "; }

void TdmRadical::MonthFieldSetText(Field& field, const std::string& text) { DayFieldSetText(field, text); }

void TdmRadical::MonthFieldValidate(Field& field) {
    if (!InEditState(field) || Trim(field.AsString()).empty()) {
        return;
    }
    const long long month = IntOrZero(field.AsString());
    if (month > 12 || month <= 0) {
        ShowMsg("E", "100002");
        Abort();
    }
}

void TdmRadical::MonthFieldEditMask(std::string& mask) { mask = "99;1; "; }

// ---- date ----

void TdmRadical::DateFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    const TDateTime date =
        data::IsDateTimeType(field.DataType()) ? field.AsDateTime() : YYYYMMDDToDate(field.AsString());
    if (date > 0) {
        text = FormatDateByType(DateFormatType, DateSeparator, date);
    }
}

void TdmRadical::DateFieldSetText(Field& field, const std::string& text) {
    if (data::IsDateTimeType(field.DataType())) {
        const TDateTime date = ParseDateByType(text, DateFormatType, DateSeparator);
        if (date > 0) {
            field.SetAsDateTime(date);
        } else {
            field.Clear();
        }
        return;
    }
    const std::string stored = DateTextToYYYYMMDD(text, DateFormatType, DateSeparator);
    field.SetAsString(stored == "0" ? std::string() : stored);
}

void TdmRadical::DateFieldValidate(Field& field) {
    if (!InEditState(field) || data::IsDateTimeType(field.DataType())) {
        return;
    }
    if (!IsValidYYYYMMDD(field.AsString())) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::DateFieldEditMask(std::string& mask) {
    const std::string year = YearMaskPart(DateFormatType);
    if (DateFormatType == 2 || DateFormatType == 3) {
        mask = "99" + DateSeparator + "99" + DateSeparator + year;
    } else {
        mask = year + DateSeparator + "99" + DateSeparator + "99";
    }
    mask += ";1; ";
}

// ---- month-day ----

void TdmRadical::MDFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    if (stored.empty()) {
        return;
    }
    const std::string month = stored.substr(0, 2);
    const std::string day = stored.size() > 2 ? stored.substr(2, 2) : std::string();
    text = DateFormatType == 3 ? day + DateSeparator + month : month + DateSeparator + day;
}

void TdmRadical::MDFieldSetText(Field& field, const std::string& text) {
    if (IsBlankEntry(text, DateSeparator)) {
        field.SetAsString("");
        return;
    }
    auto [first, second] = SplitAt(text, DateSeparator);
    if (DateFormatType == 3) {
        std::swap(first, second);
    }
    field.SetAsString(ZeroPad(2, StrictInt(first)) + ZeroPad(2, StrictInt(second)));
}

void TdmRadical::MDFieldValidate(Field& field) {
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    if (stored.empty()) {
        return;
    }
    // The year the server reports as today, else this machine's.
    const std::string year = Today.size() >= 4 && AllDigits(Today.substr(0, 4)) ? Today.substr(0, 4)
                                                                                 : FormatDateTime("yyyy", Now());
    if (stored.size() != 4 || !IsValidYYYYMMDD(year + stored)) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::MDFieldEditMask(std::string& mask) { mask = "99" + DateSeparator + "99;1; "; }

// ---- year-month ----

void TdmRadical::YMFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    const std::string year = stored.substr(0, std::min<size_t>(4, stored.size()));
    const std::string month = stored.size() > 4 ? stored.substr(4, 2) : std::string();
    if (Trim(year).empty() || Trim(month).empty() || IntOrZero(year) == 0 || IntOrZero(month) == 0) {
        return;
    }
    switch (DateFormatType) {
    case 1:
    case 4:
    case 5:
        text = ShownYear(year) + DateSeparator + month;
        break;
    case 2:
    case 3:
        text = month + DateSeparator + year;
        break;
    default:
        break;
    }
}

void TdmRadical::YMFieldSetText(Field& field, const std::string& text) {
    std::string stored;
    if (!IsBlankEntry(text, DateSeparator) && DateFormatType >= 1 && DateFormatType <= 5) {
        const auto [firstRaw, secondRaw] = SplitAt(text, DateSeparator);
        const std::string first = Trim(firstRaw);
        const std::string second = Trim(secondRaw);
        const bool yearFirst = DateFormatType != 2 && DateFormatType != 3;
        long long year = 0;
        long long month = 0;
        if (first > "0" && second > "0" && TryParseInt(yearFirst ? first : second, year) &&
            TryParseInt(yearFirst ? second : first, month)) {
            if (DateFormatType == 4 || DateFormatType == 5) {
                year += 1911;
            }
            stored = ZeroPad(4, year) + ZeroPad(2, month);
        }
    }
    field.SetAsString(stored);
}

void TdmRadical::YMFieldValidate(Field& field) {
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    const long long year = stored.size() >= 6 && AllDigits(stored.substr(0, 4)) ? IntOrZero(stored.substr(0, 4)) : 0;
    if (stored.size() < 6 || year < 1753 || year > 9999) {
        ShowMsg("E", "200820");
        Abort();
    }
    long long month = 0;
    if (!TryParseInt(stored.substr(4), month) || month < 1 || month > 12) {
        ShowMsg("E", "100002");
        Abort();
    }
}

void TdmRadical::YMFieldEditMask(std::string& mask) {
    const std::string year = YearMaskPart(DateFormatType);
    mask = (DateFormatType == 2 || DateFormatType == 3 ? "99" + DateSeparator + year : year + DateSeparator + "99") +
           ";1; ";
}

// ---- year ----

void TdmRadical::YearFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    if (Trim(stored).empty() || IntOrZero(stored) == 0) {
        return;
    }
    text = ShownYear(stored);
}

void TdmRadical::YearFieldSetText(Field& field, const std::string& text) {
    switch (DateFormatType) {
    case 1:
    case 2:
    case 3:
        field.SetAsString(ZeroPad(4, IntOrZero(text)));
        break;
    case 4:
    case 5:
        field.SetAsString(ZeroPad(4, IntOrZero(text) + 1911));
        break;
    default:
        field.SetAsString("");
        break;
    }
}

void TdmRadical::YearFieldEditMask(std::string& mask) { mask = YearMaskPart(DateFormatType) + ";1; "; }

// ---- percent ----

void TdmRadical::PercentFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.2f%%", field.AsFloat() * 100);
    text = buffer;
}

void TdmRadical::PercentFieldSetText(Field& field, const std::string& text) {
    auto [whole, fraction] = SplitAt(text, ".");
    whole = SplitAt(whole, "%").first;
    fraction = SplitAt(fraction, "%").first;
    double value = 0;
    if (!TryStrToFloat(Trim(whole) + "." + Trim(fraction), value)) {
        value = 0;
    }
    field.SetAsFloat(value / 100);
}

void TdmRadical::PercentFieldEditMask(std::string& mask) { mask = "###.##%;1; "; }

// ---- duration ----

void TdmRadical::SecondFldGetText(Field& field, std::string& text, bool) {
    text = field.IsNull() ? std::string() : FormatSeconds(field.AsLargeInt());
}

void TdmRadical::SecondFldSetText(Field& field, const std::string& text) {
    if (Trim(text) == "0") {
        field.SetAsInteger(0);
        return;
    }
    const std::string rebuilt = ZeroPad(4, IntOrZero(NthToken(text, ":", 1))) + ":" +
                                ZeroPad(2, IntOrZero(NthToken(text, ":", 2))) + ":" +
                                ZeroPad(2, IntOrZero(NthToken(text, ":", 3)));
    if (!IsValidDurationText(rebuilt)) {
        ShowMsg("E", "100187");
        Abort();
    }
    field.SetValue(Variant::FromInt64(AddDuration(rebuilt, "0000:00:00", 1).first));
}

void TdmRadical::SecondFieldEditMask(std::string& mask) { mask = "9999:99:99;1; "; }

// ---- numbers ----

void TdmRadical::NumberFieldDisplayFormat(int decimals, std::string& format) {
    if (decimals == 0) {
        format = "#,##0.#######";
    } else if (decimals > 0) {
        format = "#,##0." + std::string(static_cast<size_t>(std::min(decimals, 11)), '0');
    }
}

void TdmRadical::NumberFieldEditFormat(std::string& format) { format = "##0.#######"; }

// ---- stamps shown as dates ----

void TdmRadical::DateTimeFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    if (data::IsDateTimeType(field.DataType())) {
        text = FormatDateTimeByType(DateFormatType, DateSeparator, field.AsDateTime());
        return;
    }
    const std::string stamp = field.AsString();
    if (Trim(stamp).empty()) {
        return;
    }
    text = FormatDateTimeByType(DateFormatType, DateSeparator, StampToDateTime(stamp));
}

// ---- code-page texts ----

void TdmRadical::DOGetText(Field& field, std::string& text, bool) {
    text = field.IsNull() ? std::string() : ToDisplay(field.AsString());
}

void TdmRadical::DOSetText(Field& field, const std::string& text) { field.SetAsString(ToStorage(text)); }

// ---- code input ----

void TdmRadical::LookupCode(Field& field, const std::string& text, const Variant& keyValues, bool byArray,
                            const std::string& table, const std::string& lookupNumber) {
    const std::string converted = ToStorage(text);
    Variant keys;
    if (byArray && keyValues.IsArray() && keyValues.Length() > 0) {
        std::vector<Variant> elements;
        for (int i = 0; i < keyValues.Length(); ++i) {
            const Variant element = ElementAt(keyValues, i);
            elements.push_back(element.IsString() ? Variant(ToStorage(VarToStr(element))) : element);
        }
        keys = VarArrayOf(elements);
    } else if (byArray && !IsEmptyOrNull(keyValues) && !Trim(VarToStr(keyValues)).empty()) {
        keys = VarArrayOf({Variant(ToStorage(VarToStr(keyValues)))});
    } else {
        keys = VarArrayOf({Variant(converted)});
    }
    Variant cell;
    const Variant rows = Broker ? Broker->F2Lookup(table, lookupNumber, keys, "", false, true, 0) : Variant();
    SetFieldValue(&field, FirstCell(rows, cell) ? VarToStr(cell) : converted);
    if (m_owner) {
        m_owner->FocusField(field);
    }
}

void TdmRadical::BarCodeFieldSetText(Field& field, const std::string& text, const Variant& keyValues,
                                     const std::string& lookupNumber, const std::string& table) {
    const std::string param = Broker ? Broker->GetParam("SYS053") : std::string();
    if (text.empty() || param == "1" || !Broker) {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    if (BarCodeKindField && BarCodeKindField->AsString() == "2") {
        Variant data;
        const std::string converted = ToStorage(text);
        const Variant rows = Broker->F2Lookup("INVMH", "01", VarArrayOf({Variant(converted)}), "", false, true, 0);
        Variant cell;
        if (FirstCell(rows, cell)) {
            SetFieldValue(&field, VarToStr(cell));
            if (m_owner) {
                m_owner->FocusField(field);
            }
            return;
        }
    }
    if (param == "2" || param == "3") {
        LookupCode(field, text, keyValues, true, table.empty() ? "INVMB" : table,
                   param == "2" ? NextNumber(lookupNumber) : lookupNumber);
        return;
    }
    // Any other setting takes the code as typed.
    SetFieldValue(&field, ToStorage(text));
}

void TdmRadical::CustomerFieldSetText(Field& field, const std::string& text) {
    const std::string param = Broker ? Broker->GetParam("SYS054") : std::string();
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    LookupCode(field, text, Variant(), false, "COPMA", param == "2" ? "62" : "61");
}

void TdmRadical::ProviderFieldSetText(Field& field, const std::string& text, const std::string& lookupNumber) {
    const std::string param = Broker ? Broker->GetParam("SYS055") : std::string();
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    LookupCode(field, text, Variant(), false, "PURMA", param == "2" ? NextNumber(lookupNumber) : lookupNumber);
}

void TdmRadical::CostFieldSetText(Field& field, const std::string& text, const Variant& keyValues,
                                  const std::string& lookupNumber, const std::string& table) {
    const std::string param = Broker ? Broker->GetParam("SYS056") : std::string();
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    LookupCode(field, text, keyValues, true, table.empty() ? "ACTMA" : table,
               param == "2" ? NextNumber(lookupNumber) : lookupNumber);
}

// ---- key checks ----

bool TdmRadical::CheckExists(Field& field, std::string_view table, std::string_view severity, Variant& data,
                             const Variant& keyValues, std::string_view checkNumber) {
    const std::string text = field.IsNull() ? std::string() : field.AsString();
    if (text.empty()) {
        return true;
    }
    Variant keys = keyValues;
    if (IsEmptyOrNull(keys) || (keys.IsString() && Trim(VarToStr(keys)).empty())) {
        keys = VarArrayOf({Variant(text)});
    } else if (!keys.IsArray()) {
        keys = VarArrayOf({keys});
    }
    if (Broker && Broker->CheckValue(table, checkNumber, keys, data)) {
        return true;
    }
    if (severity == "E") {
        ShowMsg("E", "000001", {Variant(field.DisplayLabel())});
        Abort();
    }
    if (severity == "W") {
        // Not answered OK, the broker raises the silent abort.
        ShowMsg("W", "000004", {Variant(field.DisplayLabel())});
    }
    return false;
}

bool TdmRadical::CheckExistsAndFill(Field& field, std::string_view table, std::string_view severity,
                                    const Variant& keyValues, std::string_view fillFields,
                                    std::string_view checkNumber) {
    DataSet& dataSet = field.DataSet();
    const int count = CountTokens(fillFields, ",");
    if (field.IsNull() || field.AsString().empty()) {
        if (IsEditing(dataSet.State())) {
            for (int i = 1; i <= count; ++i) {
                Field* target = dataSet.FindField(Trim(NthToken(fillFields, ",", i)));
                if (target && target != &field) {
                    const bool readOnly = target->ReadOnly();
                    target->SetReadOnly(false);
                    try {
                        target->Clear();
                    } catch (...) {
                        target->SetReadOnly(readOnly);
                        throw;
                    }
                    target->SetReadOnly(readOnly);
                }
            }
        }
        return true;
    }
    Variant row;
    const bool found = CheckExists(field, table, severity, row, keyValues, checkNumber);
    if (found && IsEditing(dataSet.State())) {
        for (int i = 1; i <= count; ++i) {
            const std::string name = Trim(NthToken(fillFields, ",", i));
            if (name.empty()) {
                continue;
            }
            if (Field* target = dataSet.FindField(name)) {
                SetFieldValue(target, VarToStr(ElementAt(row, i - 1)));
            }
        }
    }
    return found;
}

bool TdmRadical::CheckCodeAndFill(Field& field, std::string_view table, std::string_view severity,
                                  std::string_view fillFields, std::string_view checkNumber) {
    return CheckExistsAndFill(field, table, severity, Variant(), fillFields, checkNumber);
}

bool TdmRadical::CheckNotExists(Field& field, std::string_view table, std::string_view severity,
                                std::string_view keyFields, std::string_view checkNumber) {
    DataSet& dataSet = field.DataSet();
    if (!IsEditing(dataSet.State()) || field.IsNull() || field.AsString().empty()) {
        return true;
    }
    const std::string list = Trim(keyFields).empty() ? field.FieldName() : std::string(keyFields);
    std::vector<Variant> keys;
    for (int i = 1; i <= CountTokens(list, ","); ++i) {
        const std::string name = Trim(NthToken(list, ",", i));
        if (name.empty()) {
            continue;
        }
        const Field& key = SameText(name, field.FieldName()) ? field : dataSet.FieldByName(name);
        keys.push_back(Variant(key.AsString()));
    }
    Variant row;
    if (!Broker || !Broker->CheckValue(table, checkNumber, VarArrayOf(keys), row)) {
        return true;
    }
    if (severity == "E") {
        ShowMsg("E", "000002", {Variant(field.DisplayLabel())});
        Abort();
    }
    if (severity == "W") {
        ShowMsg("W", "000005", {Variant(field.DisplayLabel())});
    }
    return false;
}

// ---- stamps ----

void TdmRadical::SetNewRecordDefaults(DataSet&) {}

void TdmRadical::StampRecord(DataSet& dataSet) {
    Field* flag = dataSet.FindField("FLAG");
    const long long old = flag && !flag->IsNull() ? static_cast<long long>(std::trunc(flag->AsFloat())) : 0;
    if (old < 0) {
        // Unsaved changes: stamped already.
        return;
    }
    if (dataSet.State() == DataSetState::Insert) {
        SetFieldValue(dataSet.FindField("COMPANY"), Broker ? Broker->CompanyID : std::string());
        SetFieldValue(dataSet.FindField("CREATOR"), Broker ? Broker->UserID : std::string());
        SetFieldValue(dataSet.FindField("CREATE_DATE"), Today);
        SetFieldValue(dataSet.FindField("USR_GROUP"), Broker ? Broker->UserGroup : std::string());
        SetFieldValue(flag, "-1", true);
    } else if (dataSet.State() == DataSetState::Edit) {
        SetFieldValue(dataSet.FindField("MODIFIER"), Broker ? Broker->UserID : std::string());
        SetFieldValue(dataSet.FindField("MODI_DATE"), Today);
        SetFieldValue(flag, std::to_string(-((old + 1) % 1000)), true);
    }
}

void TdmRadical::RefreshToday() {
    if (AppServer.IsDispatch()) {
        try {
            Today = VarToStr(AppServer.Call("Whatis", {Variant(std::string(server::TODAY))}));
            return;
        } catch (const std::exception&) {
            // The server's date is not to be had: this machine's date serves.
        }
    }
    Today = FormatDateTime("yyyymmdd", Now());
}

bool TdmRadical::IsStampField(std::string_view name) {
    for (const char* stamp : kStampNames) {
        if (SameText(name, stamp)) {
            return true;
        }
    }
    return false;
}

void TdmRadical::ShowStampFields(DataSet& dataSet, bool show) {
    dataSet.DisableControls();
    for (const char* name : kStampNames) {
        if (Field* field = dataSet.FindField(name)) {
            field->SetVisible(show);
            field->SetReadOnly(show);
        }
    }
    dataSet.EnableControls();
}

void TdmRadical::LabelStampFields(DataSet& dataSet) {
    for (const StampLabel& label : kStampLabels) {
        Field* field = dataSet.FindField(label.Field);
        if (!field) {
            continue;
        }
        const std::string fallback = codepage::FromUtf8(label.Default, "936");
        field->SetDisplayLabel(m_owner ? m_owner->LangText("TdmRadical", label.Key, fallback) : fallback);
        if (SameText(label.Field, "CREATE_DATE") || SameText(label.Field, "MODI_DATE")) {
            field->OnGetText = [this](Field& f, std::string& t, bool d) { DateTimeFieldGetText(f, t, d); };
        }
    }
}

void TdmRadical::NormaliseFlags(DataSet& dataSet, bool walkAll) {
    if (!dataSet.Active()) {
        return;
    }
    auto normaliseCurrent = [this](DataSet& ds) {
        for (DataSet* nested : NestedDataSets(ds)) {
            NormaliseFlags(*nested, true);
        }
        Field* flag = ds.FindField("FLAG");
        if (!flag || (ds.RecordCount() == 0 && ds.State() != DataSetState::Insert) || flag->IsNull()) {
            return;
        }
        const double value = flag->AsFloat();
        if (value < 0) {
            ds.Edit();
            SetFieldValue(flag, FloatToStr(std::fabs(value)), true);
            ds.Post();
        }
    };
    TDataSetEvents saved;
    dataSet.DisableControls();
    SuspendDataSetEvents(dataSet, saved);
    try {
        if (dataSet.DataSetField() && walkAll) {
            if (!dataSet.IsEmpty()) {
                dataSet.Last();
                while (true) {
                    normaliseCurrent(dataSet);
                    dataSet.Prior();
                    if (dataSet.Bof()) {
                        break;
                    }
                }
            }
        } else {
            normaliseCurrent(dataSet);
        }
    } catch (...) {
        RestoreDataSetEvents(dataSet, saved);
        dataSet.EnableControls();
        throw;
    }
    RestoreDataSetEvents(dataSet, saved);
    dataSet.EnableControls();
}

// ---- field routines ----

bool TdmRadical::SetFieldValue(Field* field, std::string_view text, bool asEditText) {
    if (!field) {
        return false;
    }
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    try {
        const FieldType type = field->DataType();
        if (asEditText && (type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float)) {
            field->SetText(text);
        } else if ((type == FieldType::String || type == FieldType::FixedChar) && field->Size() > 0) {
            const std::string codePage = m_owner ? m_owner->CodePage() : std::string("936");
            const size_t fit = FitBytes(text, static_cast<size_t>(field->Size()), IsDoubleByteCodePage(codePage));
            field->SetAsString(text.substr(0, fit));
        } else {
            field->SetAsString(text);
        }
    } catch (...) {
        field->SetReadOnly(readOnly);
        throw;
    }
    field->SetReadOnly(readOnly);
    return true;
}

void TdmRadical::FillNullDefaults(DataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        Field& field = dataSet.Fields(i);
        if (!field.IsDataField() || field.DataType() == FieldType::DataSet || !field.IsNull()) {
            continue;
        }
        const FieldType type = field.DataType();
        const bool text = type == FieldType::String || type == FieldType::FixedChar || type == FieldType::WideString;
        const bool number = type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float;
        if (!text && !number) {
            continue;
        }
        data::FieldNotify validate = std::move(field.OnValidate);
        field.OnValidate = nullptr;
        try {
            SetFieldValue(&field, text ? "" : "0", number);
        } catch (...) {
            field.OnValidate = std::move(validate);
            throw;
        }
        field.OnValidate = std::move(validate);
    }
}

void TdmRadical::DezovaRodePageHandlers() {
    auto convert = [this](DataSet& dataSet, auto& self) -> void {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            Field& field = dataSet.Fields(i);
            field.SetDisplayLabel(ToDisplay(field.DisplayLabel()));
            const FieldType type = field.DataType();
            if (type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo) {
                if (!field.OnGetText) {
                    field.OnGetText = [this](Field& f, std::string& t, bool d) { DOGetText(f, t, d); };
                }
                if (!field.OnSetText) {
                    field.OnSetText = [this](Field& f, const std::string& t) { DOSetText(f, t); };
                }
            }
            if (type == FieldType::DataSet && field.NestedDataSet()) {
                bool registered = false;
                for (data::ClientDataSet* known : m_dataSets) {
                    registered = registered || known == field.NestedDataSet();
                }
                if (!registered) {
                    self(*field.NestedDataSet(), self);
                }
            }
        }
    };
    for (data::ClientDataSet* dataSet : m_dataSets) {
        convert(*dataSet, convert);
    }
}

void TdmRadical::BuildKeyCondition(DataSet& dataSet, std::string_view fieldList, std::string& condition,
                                   std::string_view defaultAlias, std::string_view columnList) {
    condition.clear();
    const std::string columns(Trim(columnList).empty() ? fieldList : columnList);
    int column = 0;
    for (int i = 1; i <= CountTokens(fieldList, ","); ++i) {
        std::string entry = Trim(NthToken(fieldList, ",", i));
        if (const size_t dot = entry.find('.'); dot != std::string::npos) {
            entry = entry.substr(dot + 1);
        }
        Field* field = dataSet.FindField(entry);
        if (!field) {
            continue;
        }
        ++column;
        std::string columnEntry = Trim(NthToken(columns, ",", column));
        std::string alias(defaultAlias);
        if (columnEntry.empty()) {
            columnEntry = field->FieldName();
        } else if (const size_t dot = columnEntry.find('.'); dot != std::string::npos) {
            alias = columnEntry.substr(0, dot);
            columnEntry = columnEntry.substr(dot + 1);
        }
        const std::string qualified = alias.empty() ? columnEntry : alias + "." + columnEntry;
        std::string value = field->IsNull() ? std::string() : field->AsString();
        switch (field->DataType()) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
        case FieldType::Bytes:
        case FieldType::AutoInc:
        case FieldType::LargeInt:
            break;
        default:
            value = "'" + ReplaceAll(value, "'", "''") + "'";
            break;
        }
        condition += (condition.empty() ? "" : " and ") + qualified + "=" + value;
    }
}

void TdmRadical::SuspendDataSetEvents(DataSet& dataSet, TDataSetEvents& saved) {
    saved.AfterEdit = std::exchange(dataSet.AfterEdit, nullptr);
    saved.AfterInsert = std::exchange(dataSet.AfterInsert, nullptr);
    saved.AfterOpen = std::exchange(dataSet.AfterOpen, nullptr);
    saved.AfterPost = std::exchange(dataSet.AfterPost, nullptr);
    saved.BeforeEdit = std::exchange(dataSet.BeforeEdit, nullptr);
    saved.BeforeInsert = std::exchange(dataSet.BeforeInsert, nullptr);
    saved.BeforeOpen = std::exchange(dataSet.BeforeOpen, nullptr);
    saved.BeforePost = std::exchange(dataSet.BeforePost, nullptr);
    saved.BeforeScroll = std::exchange(dataSet.BeforeScroll, nullptr);
    saved.AfterScroll = std::exchange(dataSet.AfterScroll, nullptr);
}

void TdmRadical::RestoreDataSetEvents(DataSet& dataSet, const TDataSetEvents& saved) {
    dataSet.AfterEdit = saved.AfterEdit;
    dataSet.AfterInsert = saved.AfterInsert;
    dataSet.AfterOpen = saved.AfterOpen;
    dataSet.AfterPost = saved.AfterPost;
    dataSet.BeforeEdit = saved.BeforeEdit;
    dataSet.BeforeInsert = saved.BeforeInsert;
    dataSet.BeforeOpen = saved.BeforeOpen;
    dataSet.BeforePost = saved.BeforePost;
    dataSet.BeforeScroll = saved.BeforeScroll;
    dataSet.AfterScroll = saved.AfterScroll;
}

// ---- connection ----

bool TdmRadical::ConnectServer() {
    if (!Broker) {
        throw Exception("The data module has no broker to connect with");
    }
    std::string address;
    int port = server::kDefaultPort;
    {
        const TCorvaneIniC client;
        if (client.ErrorCode.empty() && client.Servers.IsArray() && client.Servers.Length(2) > 0) {
            const int low2 = client.Servers.LowBound(2);
            address = Trim(VarToStr(client.Servers.At(client.Servers.LowBound(1), low2)));
            const int configured = client.Servers.At(client.Servers.LowBound(1) + 1, low2).ToInt();
            port = configured > 0 ? configured : server::kDefaultPort;
        }
    }
    MIDAS.Close();
    AppServer = Variant();
    MIDAS.Address = address;
    MIDAS.Port = port;
    if (!MIDAS.Connected()) {
        if (IsLocalAddress(MIDAS.Address)) {
            MIDAS.SetServer(CreateOleObject(server::ServerClass));
        } else {
            MIDAS.Open();
        }
    }
    AppServer = MIDAS.AppServer();
    if (!AppServer.IsDispatch()) {
        return false;
    }
    const int answer =
        AppServer
            .Call(server::Connect, {VarArrayOf({Variant(Broker->ProgramID), Variant(Broker->UserID),
                                                 Variant(Broker->CompanyID), Variant(Broker->DBName), Variant(true),
                                                 Variant(Broker->ProgramFlag)})})
            .ToInt();
    if (answer != 0) {
        // The server refused the login: there is nothing to open.
        return false;
    }
    Broker->ServerInfo.SetText(VarToStr(AppServer.Call(server::SvrData)));
    for (data::ClientDataSet* dataSet : m_dataSets) {
        if (!dataSet->ProviderName().empty() && dataSet->ProviderName() != std::string(server::pvdF2Win)) {
            dataSet->SetRemoteServer(MIDAS.Providers());
        }
    }
    ConnectLookupServer();
    SetupDataSets();
    OpenProviderDataSets();
    return true;
}

bool TdmRadical::ConnectLookupServer() {
    scLookUpData.Close();
    scLookUpData.Address = MIDAS.Address;
    scLookUpData.Port = MIDAS.Port;
    if (!scLookUpData.Connected()) {
        if (IsLocalAddress(scLookUpData.Address)) {
            scLookUpData.SetServer(CreateOleObject(server::LookupServerClass));
        } else {
            scLookUpData.Open();
        }
    }
    return true;
}

bool TdmRadical::SetupDataSets() { return false; }

void TdmRadical::OpenProviderDataSets() {
    for (data::ClientDataSet* dataSet : m_dataSets) {
        if (!dataSet->ProviderName().empty() && !dataSet->Active() && dataSet->RemoteServer()) {
            dataSet->Open();
        }
    }
}

bool TdmRadical::ApplyChanges(data::ClientDataSet& dataSet) { return ApplyDataSet(dataSet); }

bool TdmRadical::ApplyDataSet(data::ClientDataSet& dataSet) {
    try {
        NormaliseFlags(dataSet, true);
        if (IsEditing(dataSet.State())) {
            dataSet.Post();
        }
        return dataSet.ApplyUpdates(0) == 0;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& error) {
        WriteAlertLog("Class knlRadical-311", error.what(), "D");
        throw;
    }
}

} // namespace corvane
