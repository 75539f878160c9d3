/*
 * Hosts the shared services of a data module: it sets up the two server connections, owns the
 * client datasets, and keeps a table of published field and dataset handlers that definitions bind
 * to by name. It also checks typed codes against the server, stamps and renumbers the audit
 * fields, and writes values into fields with read-only lifted and text cut to size. Published
 * handlers are stored once in the constructor and looked up case-insensitively afterwards. The
 * stamp routines and NormaliseFlags share the FLAG convention: a negative value marks a record
 * changed since it was last normalised.
 */
#include "module/data/RadicalCD.h"

#include "module/data/FieldText.h"
#include "platform/sys/ScopeGuard.h"

#include "contracts/AppServerContract.h"
#include "module/boundary/Brokers.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

#include <cmath>

namespace corvane {

namespace server = corvane::contract::appserver;
using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldType;

using namespace fieldtext;

namespace {

// The audit columns handled as a group by IsStampField and ShowStampFields; a dataset may carry
// any subset, since each is looked up with FindField.
const char* const kStampNames[] = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                   "MODIFIER", "MODI_DATE", "FLAG"};

// Label keys and default labels of the stamp fields (the labels in UTF-8).
struct StampLabel {
    const char* Field;
    const char* Key;
    const char* Default;
};
// Default is passed through the code-page conversion before use, so it must stay valid UTF-8.
const StampLabel kStampLabels[] = {
    {"COMPANY", "sCompany", "公司编号"}, {"CREATOR", "sCreator", "录入者"},
    {"USR_GROUP", "sGroup", "组编号"},   {"CREATE_DATE", "sCreateDate", "录入日期"},
    {"MODIFIER", "sModifier", "更改者"}, {"MODI_DATE", "sModiDate", "更改日期"},
    {"FLAG", "sFlag", "标识"},
};

// The code pages treated as double-byte when string values are cut to a field's size; any other
// code page cuts at the byte limit.
bool IsDoubleByteCodePage(std::string_view codePage) {
    return codePage == "936" || codePage == "950";
}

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
        // A lead byte in 0x81..0xFE counts as two bytes only when another byte follows it; a lead
        // byte at the very end of the text counts as one.
        const size_t width = byte >= 0x81 && byte <= 0xFE && pos + 1 < text.size() ? 2 : 1;
        if (pos + width > size) {
            break;
        }
        pos += width;
    }
    return pos;
}

using EventMember = data::DataSetNotify DataSet::*;
struct NamedEvent {
    const char* Name;
    EventMember Member;
};
// The dataset events BindDataSetEvent can set by name; the same published DataSetNotify handler
// may be attached to any of these 18 members.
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

// Publishes the field services last so every name is resolvable as soon as the module exists.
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
    PublishFieldServices();
}

TdmRadical::~TdmRadical() {
    CloseAll();
}

void TdmRadical::CloseAll() {
    // Closes in the reverse order of AddClientDataSet before the connections go, and swallows
    // std::exception per dataset so one failure does not leave the rest or the connections open.
    for (auto it = m_dataSets.rbegin(); it != m_dataSets.rend(); ++it) {
        try {
            (*it)->Close();
        } catch (const std::exception&) {
            // A dataset that cannot close cleanly is dropped with the module all the same.
        }
    }
    MIDAS.Close();
    scLookUpData.Close();
    AppServer = Variant();
}

// The module keeps ownership in m_ownedDataSets; m_dataSets holds the same objects as plain
// pointers, and the returned reference stays valid while the module lives because growing the
// vector moves the unique_ptrs, not the datasets.
data::ClientDataSet& TdmRadical::AddClientDataSet(std::string name) {
    m_ownedDataSets.push_back(std::make_unique<data::ClientDataSet>(std::move(name)));
    m_dataSets.push_back(m_ownedDataSets.back().get());
    return *m_ownedDataSets.back();
}

// ---- publishing ----

void TdmRadical::Publish(std::string name, data::FieldGetText handler) {
    // Each overload fills one slot of the same upper-cased entry, so one name can carry a getter,
    // a setter, a validator, a mask and a dataset event; publishing the same kind again replaces
    // it.
    m_published[UpperCase(name)].GetText = std::move(handler);
}
void TdmRadical::Publish(std::string name, data::FieldSetText handler) {
    m_published[UpperCase(name)].SetText = std::move(handler);
}
void TdmRadical::Publish(std::string name, data::FieldNotify handler) {
    m_published[UpperCase(name)].Validate = std::move(handler);
}
void TdmRadical::Publish(std::string name, MaskProvider handler) {
    m_published[UpperCase(name)].Mask = std::move(handler);
}
void TdmRadical::Publish(std::string name, data::DataSetNotify handler) {
    m_published[UpperCase(name)].DataSetEvent = std::move(handler);
}

TdmRadical::Published* TdmRadical::FindPublished(std::string_view name) {
    // Lookup trims and upper-cases the requested name, so bindings match regardless of case and
    // surrounding spaces; Publish upper-cases but does not trim.
    auto it = m_published.find(UpperCase(Trim(name)));
    return it == m_published.end() ? nullptr : &it->second;
}

const TdmRadical::Published* TdmRadical::FindPublished(std::string_view name) const {
    auto it = m_published.find(UpperCase(Trim(name)));
    return it == m_published.end() ? nullptr : &it->second;
}

bool TdmRadical::HasMethod(std::string_view name) const {
    return FindPublished(name) != nullptr;
}

// Returns false when the name is unknown, the event is not OnGetText, OnSetText or OnValidate, or
// the entry has no handler of that kind; the field is left untouched in those cases.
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

// Fails when the entry has no dataset handler or the event name is not in kDataSetEvents; the
// match on the event name ignores case.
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

// An unknown provider, or one without a mask handler, yields an empty mask.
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
    // These helpers turn a member pointer into a std::function capturing this, so each published
    // handler calls back into this module instance.
    auto getText = [this](void (TdmRadical::*member)(Field&, std::string&, bool)) {
        return data::FieldGetText(
            [this, member](Field& f, std::string& t, bool d) { (this->*member)(f, t, d); });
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
    // The published strings are what field and dataset definitions name in their bindings, so
    // renaming one here silently breaks those bindings (BindFieldEvent just returns false); note
    // the spellings such as SecondFldGetText beside SecondFieldEditMask.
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
    Publish("CostFieldSetText",
            data::FieldSetText([this](Field& f, const std::string& t) { CostFieldSetText(f, t); }));
}

// ---- helpers ----

int TdmRadical::ShowMsg(std::string_view type, std::string_view code, const std::vector<Variant>& args) {
    // Without a broker no message is shown and the caller sees mrOk, as if the user had confirmed.
    if (!Broker) {
        return ui::mrOk;
    }
    return Broker->ShowMsg(type, code, args);
}

// Without an owner both conversions return the text unchanged.
std::string TdmRadical::ToStorage(std::string_view text) const {
    return m_owner ? m_owner->ToStorage(text) : std::string(text);
}

std::string TdmRadical::ToDisplay(std::string_view text) const {
    return m_owner ? m_owner->ToDisplay(text) : std::string(text);
}

bool TdmRadical::InEditState(const Field& field) const {
    return field.DataSet().IsEditing();
}

// Only fields of type DataSet that actually have a nested dataset are collected, in field order.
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

// Formats 1 to 3 show the year as given; 4 subtracts 1911 and 5 also pads to three digits, so
// "2024" gives "113" and "1990" under format 5 gives "079"; any other format gives an empty
// string.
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

// ---- key checks ----

bool TdmRadical::CheckExists(Field& field, std::string_view table, std::string_view severity, Variant& data,
                             const Variant& keyValues, std::string_view checkNumber) {
    // An empty value passes without asking the broker, so a blank code is never reported as
    // missing.
    const std::string text = field.IsNull() ? std::string() : field.AsString();
    if (text.empty()) {
        return true;
    }
    Variant keys = keyValues;
    // Keys are normalised to an array: no keys or a blank string means the field's own text is the
    // single key, a scalar is wrapped, an array is passed through.
    if (IsEmptyOrNull(keys) || (keys.IsString() && Trim(VarToStr(keys)).empty())) {
        keys = VarArrayOf({Variant(text)});
    } else if (!keys.IsArray()) {
        keys = VarArrayOf({keys});
    }
    // Without a broker the value counts as not found and falls through to the severity handling.
    if (Broker && Broker->CheckValue(table, checkNumber, keys, data)) {
        return true;
    }
    // With "E" Abort raises, so the caller's operation (such as a post) stops here and nothing
    // after this runs; any severity other than "E" or "W" just returns false without a message.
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
    // Blanking the code clears every fill field except the code itself, but only while the dataset
    // is editing; read-only is lifted for the clear and restored even if Clear throws.
    if (field.IsNull() || field.AsString().empty()) {
        if (dataSet.IsEditing()) {
            for (int i = 1; i <= count; ++i) {
                Field* target = dataSet.FindField(Trim(NthToken(fillFields, ",", i)));
                if (target && target != &field) {
                    const bool readOnly = target->ReadOnly();
                    target->SetReadOnly(false);
                    ScopeExit restore([&] { target->SetReadOnly(readOnly); });
                    target->Clear();
                }
            }
        }
        return true;
    }
    Variant row;
    const bool found = CheckExists(field, table, severity, row, keyValues, checkNumber);
    // Fill fields map by position to the returned row: for "NAME,,ADDR", NAME takes element 0 and
    // ADDR element 2, because a blank entry is skipped but still uses up its index.
    if (found && dataSet.IsEditing()) {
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
    // An empty Variant makes CheckExists use the field's own text as the single key.
    return CheckExistsAndFill(field, table, severity, Variant(), fillFields, checkNumber);
}

bool TdmRadical::CheckNotExists(Field& field, std::string_view table, std::string_view severity,
                                std::string_view keyFields, std::string_view checkNumber) {
    DataSet& dataSet = field.DataSet();
    // Runs only while editing and for a non-empty value; browsing or a blank value always passes.
    if (!dataSet.IsEditing() || field.IsNull() || field.AsString().empty()) {
        return true;
    }
    // Without keyFields the field itself is the key; with a list, each named field's current
    // string is sent in order, using the edited field directly when its name appears.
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
    // A missing broker or no matching row means the value is new and passes; a found row is a
    // duplicate.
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

// FLAG carries the change counter: a negative value means the record is already stamped and not
// yet normalised, so a second post before NormaliseFlags does not restamp it.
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
        // The flag goes in as edit text so a numeric FLAG column parses it like typed input.
        SetFieldValue(flag, "-1", true);
    } else if (dataSet.State() == DataSetState::Edit) {
        SetFieldValue(dataSet.FindField("MODIFIER"), Broker ? Broker->UserID : std::string());
        SetFieldValue(dataSet.FindField("MODI_DATE"), Today);
        // The counter is incremented modulo 1000 and stored negated, so an old FLAG of 5 becomes
        // "-6" until NormaliseFlags turns it positive.
        SetFieldValue(flag, std::to_string(-((old + 1) % 1000)), true);
    }
}

bool TdmRadical::IsStampField(std::string_view name) {
    for (const char* stamp : kStampNames) {
        if (SameText(name, stamp)) {
            return true;
        }
    }
    return false;
}

// Shown stamp fields are made read-only and hidden ones writable, because both properties take the
// same flag; controls are disabled so bound views redraw once.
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
        // The built-in label is converted from UTF-8 to code page 936 and used when the owner has
        // no text for the key or there is no owner.
        const std::string fallback = codepage::FromUtf8(label.Default, "936");
        field->SetDisplayLabel(m_owner ? m_owner->LangText("TdmRadical", label.Key, fallback) : fallback);
        if (SameText(label.Field, "CREATE_DATE") || SameText(label.Field, "MODI_DATE")) {
            // The date stamp fields get the date-time getter, replacing any OnGetText they already
            // had.
            field->OnGetText = [this](Field& f, std::string& t, bool d) { DateTimeFieldGetText(f, t, d); };
        }
    }
}

// Turns negative FLAG values positive after a save, first in every nested dataset of the current
// record, then in the record itself.
void TdmRadical::NormaliseFlags(DataSet& dataSet, bool walkAll) {
    if (!dataSet.Active()) {
        return;
    }
    auto normaliseCurrent = [this](DataSet& ds) {
        for (DataSet* nested : NestedDataSets(ds)) {
            NormaliseFlags(*nested, true);
        }
        Field* flag = ds.FindField("FLAG");
        // An empty dataset has no current row to change unless a record is being inserted; a null
        // or non-negative flag needs nothing.
        if (!flag || (ds.RecordCount() == 0 && ds.State() != DataSetState::Insert) || flag->IsNull()) {
            return;
        }
        const double value = flag->AsFloat();
        if (value >= 0) {
            return;
        }
        if (ds.State() == DataSetState::Browse) {
            // A posted record takes its counter straight into its row: the events are off for the
            // walk anyway, and an edit and a post of each of a thousand lines would cost more than
            // sending them.
            ds.SetStoredValue(*flag, Variant(std::fabs(value)));
            return;
        }
        // Outside browse state the record is already being edited or inserted, so the value goes
        // through the normal edit path with its edit-text parsing.
        ds.Edit();
        SetFieldValue(flag, FloatToStr(std::fabs(value)), true);
        ds.Post();
    };
    // Controls are held still only while the cursor walks the lines: the current record alone is
    // shown changed in place, where enabling the controls again would draw every row anew.
    const bool walk = dataSet.DataSetField() && walkAll;
    TDataSetEvents saved;
    if (walk) {
        dataSet.DisableControls();
    }
    // Ten events are held off for the whole run so the edits and scrolls here do not restamp
    // records or fire the module's own handlers; the ScopeExit restores them and the controls even
    // if a post throws.
    SuspendDataSetEvents(dataSet, saved);
    ScopeExit restore([&] {
        RestoreDataSetEvents(dataSet, saved);
        if (walk) {
            dataSet.EnableControls();
        }
    });
    if (walk) {
        if (!dataSet.IsEmpty()) {
            // Walks from the last line back to the first; Prior on the first line sets Bof and
            // ends the loop, so a one-line dataset is handled once.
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
}

// ---- field routines ----

bool TdmRadical::SetFieldValue(Field* field, std::string_view text, bool asEditText) {
    if (!field) {
        return false;
    }
    // Read-only is lifted only for the write and restored by the ScopeExit, including when the
    // assignment throws.
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    ScopeExit restore([&] { field->SetReadOnly(readOnly); });
    const FieldType type = field->DataType();
    // Numbers written with asEditText go through SetText, so the field's own text handling parses
    // them; other numbers and non-numeric types are assigned as strings.
    if (asEditText &&
        (type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float)) {
        field->SetText(text);
    } else if ((type == FieldType::String || type == FieldType::FixedChar) && field->Size() > 0) {
        // Sized strings are cut to Size bytes without splitting a double-byte character, using the
        // owner's code page or 936 without an owner.
        const std::string codePage = m_owner ? m_owner->CodePage() : std::string("936");
        const size_t fit = FitBytes(text, static_cast<size_t>(field->Size()), IsDoubleByteCodePage(codePage));
        field->SetAsString(text.substr(0, fit));
    } else {
        field->SetAsString(text);
    }
    return true;
}

void TdmRadical::FillNullDefaults(DataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        Field& field = dataSet.Fields(i);
        // Only null data fields of text or numeric types are filled; calculated, nested and other
        // types stay null.
        if (!field.IsDataField() || field.DataType() == FieldType::DataSet || !field.IsNull()) {
            continue;
        }
        const FieldType type = field.DataType();
        const bool text =
            type == FieldType::String || type == FieldType::FixedChar || type == FieldType::WideString;
        const bool number =
            type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float;
        if (!text && !number) {
            continue;
        }
        // OnValidate is detached so a default does not trigger validation messages or key checks,
        // and reattached by the ScopeExit even if the write fails.
        data::FieldNotify validate = std::exchange(field.OnValidate, nullptr);
        ScopeExit restore([&] { field.OnValidate = std::move(validate); });
        // Text fields get an empty string; numbers get "0" through SetText.
        SetFieldValue(&field, text ? "" : "0", number);
    }
}

void TdmRadical::DezovaRodePageHandlers() {
    m_labelsForDisplay = true;
    // The lambda takes itself as a parameter so it can recurse into nested datasets.
    auto convert = [this](DataSet& dataSet, auto& self) -> void {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            Field& field = dataSet.Fields(i);
            // Every label is converted to display form, so each dataset must be visited only once
            // or its labels would be converted twice.
            field.SetDisplayLabel(ToDisplay(field.DisplayLabel()));
            const FieldType type = field.DataType();
            if (type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo) {
                // Text fields get the conversion handlers only when none is set, so field-specific
                // handlers are kept.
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
                // A nested dataset that is also registered in m_dataSets is left to the outer
                // loop, so it is converted once.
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

// Example: fieldList "a.CODE,NAME", columnList "h.NCODE", defaultAlias "t", with CODE "X1" and
// NAME "Bob" gives h.NCODE= the quoted X1, then " and t.NAME=" the quoted Bob.
void TdmRadical::BuildKeyCondition(DataSet& dataSet, std::string_view fieldList, std::string& condition,
                                   std::string_view defaultAlias, std::string_view columnList) {
    condition.clear();
    const std::string columns(Trim(columnList).empty() ? fieldList : columnList);
    int column = 0;
    for (int i = 1; i <= CountTokens(fieldList, ","); ++i) {
        std::string entry = Trim(NthToken(fieldList, ",", i));
        // A prefix before a dot in fieldList is dropped; only the part after it is the dataset
        // field name.
        if (const size_t dot = entry.find('.'); dot != std::string::npos) {
            entry = entry.substr(dot + 1);
        }
        Field* field = dataSet.FindField(entry);
        if (!field) {
            continue;
        }
        // The column position advances only for fields that exist, so columnList entries line up
        // with the found fields, not with every fieldList entry.
        ++column;
        std::string columnEntry = Trim(NthToken(columns, ",", column));
        std::string alias(defaultAlias);
        // A missing column entry falls back to the field name under the default alias; an entry
        // with a dot supplies its own alias.
        if (columnEntry.empty()) {
            columnEntry = field->FieldName();
        } else if (const size_t dot = columnEntry.find('.'); dot != std::string::npos) {
            alias = columnEntry.substr(0, dot);
            columnEntry = columnEntry.substr(dot + 1);
        }
        const std::string qualified = alias.empty() ? columnEntry : alias + "." + columnEntry;
        const std::string text = field->IsNull() ? std::string() : field->AsString();
        // Types accepted by IsSqlValueType go in unquoted; all others are quoted by QuotedSql,
        // with a null value read as empty text.
        const std::string value = data::IsSqlValueType(field->DataType()) ? text : QuotedSql(text);
        condition += (condition.empty() ? "" : " and ") + qualified + "=" + value;
    }
}

// Moves the ten handlers out and leaves them null; cancel, delete, close, new-record and calc
// handlers stay active. Each call must be matched by RestoreDataSetEvents with the same saved set.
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

// Puts back exactly the handlers taken by SuspendDataSetEvents, overwriting any handler assigned
// to those events in between.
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

} // namespace corvane
