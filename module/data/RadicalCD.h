// TdmRadical, the root of the data-module chain: the field services every
// work program attaches to its fields (field kinds stored as fixed-width digit
// texts, percentages, durations, code-page texts and code input through the
// lookup service), key checks through the broker, the record stamps with the
// FLAG counter, the small field routines of the framework, and the
// connection to the application server with the sending of changes.
//
// Handlers are published: a program module attaches them to a field's
// get-text, set-text or validate event by name (BindFieldEvent), as the
// module definitions of the suite name them. A validate handler that refuses
// a value shows a coded message through the broker and raises the silent
// abort, so the field keeps its old value and the record stays in edit.
#pragma once

#include "module/boundary/Brokers.h"
#include "module/data/DataModuleOwner.h"
#include "module/data/SocketConnection.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/variant/Variant.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The events of a dataset, kept while they are suspended.
struct TDataSetEvents {
    data::DataSetNotify AfterEdit, AfterInsert, AfterOpen, AfterPost, BeforeEdit, BeforeInsert, BeforeOpen,
        BeforePost, BeforeScroll, AfterScroll;
};

// Whether a time typed as "hhnn" (4 characters) names a time of day.
bool IsValidTimeText(std::string_view text);
// "" is valid; otherwise "hhhh:nn:ss" with hours not negative and minutes and seconds 0-59.
bool IsValidDurationText(std::string_view text);
// The year part of the edit masks of a date format type: "9999", "99", "999", or "" for an unknown type.
std::string YearMaskPart(int dateFormatType);

class TdmRadical : public QObject {
    // The class chain names the language packages that apply to the module.
    Q_OBJECT

    // The module's client datasets, owned here so that they outlive every layer's use of them.
    std::vector<std::unique_ptr<data::ClientDataSet>> m_ownedDataSets;
    std::vector<data::ClientDataSet*> m_dataSets;

  public:
    using MaskProvider = std::function<void(std::string& mask)>;

    TdmRadical(QObject* parent, IDataModuleOwner* owner);
    ~TdmRadical() override;

    // ---- properties ----
    int DateFormatType = 1;
    std::string DateSeparator = "/";
    std::string Today;
    Variant AppServer;
    // The window's broker; cleared by itself when the broker goes first.
    QPointer<TBrokers> Broker;
    data::Field* BarCodeKindField = nullptr;
    IDataModuleOwner* Owner() const { return m_owner; }

    // ---- components ----
    TSocketConnection MIDAS;
    TSocketConnection scLookUpData;
    data::ClientDataSet& cdsSaveCondition = AddClientDataSet("cdsSaveCondition");

    // ---- virtual operations ----
    virtual void SetNewRecordDefaults(data::DataSet& dataSet);
    virtual void StampRecord(data::DataSet& dataSet);
    virtual bool IsLocalServer() const = 0;

    // ---- connection and changes ----
    virtual bool SetupDataSets();
    virtual bool ConnectServer();
    virtual bool ConnectLookupServer();
    virtual bool ApplyChanges(data::ClientDataSet& dataSet);
    virtual bool ApplyDataSet(data::ClientDataSet& dataSet);
    virtual void OpenProviderDataSets();
    // Every client dataset of the module, in the order they were made.
    const std::vector<data::ClientDataSet*>& ClientDataSets() const { return m_dataSets; }

    // ---- handlers by name ----
    // Attaches a published handler to "OnGetText", "OnSetText" or "OnValidate"
    // of a field; false when no handler of that name fits the event.
    bool BindFieldEvent(data::Field& field, std::string_view event, std::string_view handler);
    // Attaches a published dataset handler ("cdsMainBeforePost") to a dataset event ("BeforePost").
    bool BindDataSetEvent(data::DataSet& dataSet, std::string_view event, std::string_view handler);
    // The mask or format of a published provider ("TimeFieldEditMask"); empty when there is none.
    std::string MaskByName(std::string_view provider);
    bool HasMethod(std::string_view name) const;

    // ---- field kinds ----
    void TimeFieldGetText(data::Field& field, std::string& text, bool displayText);
    void TimeFieldSetText(data::Field& field, const std::string& text);
    void TimeFieldValidate(data::Field& field);
    void TimeFieldEditMask(std::string& mask);
    void DayFieldSetText(data::Field& field, const std::string& text);
    void DayFieldValidate(data::Field& field);
    void DayFieldEditMask(std::string& mask);
    void MonthFieldSetText(data::Field& field, const std::string& text);
    void MonthFieldValidate(data::Field& field);
    void MonthFieldEditMask(std::string& mask);
    void DateFieldGetText(data::Field& field, std::string& text, bool displayText);
    void DateFieldSetText(data::Field& field, const std::string& text);
    void DateFieldValidate(data::Field& field);
    void DateFieldEditMask(std::string& mask);
    void MDFieldGetText(data::Field& field, std::string& text, bool displayText);
    void MDFieldSetText(data::Field& field, const std::string& text);
    void MDFieldValidate(data::Field& field);
    void MDFieldEditMask(std::string& mask);
    void YMFieldGetText(data::Field& field, std::string& text, bool displayText);
    void YMFieldSetText(data::Field& field, const std::string& text);
    void YMFieldValidate(data::Field& field);
    void YMFieldEditMask(std::string& mask);
    void YearFieldGetText(data::Field& field, std::string& text, bool displayText);
    void YearFieldSetText(data::Field& field, const std::string& text);
    void YearFieldEditMask(std::string& mask);
    void PercentFieldGetText(data::Field& field, std::string& text, bool displayText);
    void PercentFieldSetText(data::Field& field, const std::string& text);
    void PercentFieldEditMask(std::string& mask);
    void SecondFldGetText(data::Field& field, std::string& text, bool displayText);
    void SecondFldSetText(data::Field& field, const std::string& text);
    void SecondFieldEditMask(std::string& mask);
    void NumberFieldDisplayFormat(int decimals, std::string& format);
    void NumberFieldEditFormat(std::string& format);
    void DateTimeFieldGetText(data::Field& field, std::string& text, bool displayText);
    void DOGetText(data::Field& field, std::string& text, bool displayText);
    void DOSetText(data::Field& field, const std::string& text);

    // ---- code input through the lookup service ----
    void BarCodeFieldSetText(data::Field& field, const std::string& text,
                             const Variant& keyValues = Variant(), const std::string& lookupNumber = "63",
                             const std::string& table = "INVMB");
    void CustomerFieldSetText(data::Field& field, const std::string& text);
    void ProviderFieldSetText(data::Field& field, const std::string& text, const std::string& lookupNumber);
    void CostFieldSetText(data::Field& field, const std::string& text, const Variant& keyValues = Variant(),
                          const std::string& lookupNumber = "66", const std::string& table = "ACTMA");

    // ---- key checks ----
    bool CheckExists(data::Field& field, std::string_view table, std::string_view severity, Variant& data,
                     const Variant& keyValues, std::string_view checkNumber);
    bool CheckExistsAndFill(data::Field& field, std::string_view table, std::string_view severity,
                            const Variant& keyValues, std::string_view fillFields,
                            std::string_view checkNumber);
    bool CheckCodeAndFill(data::Field& field, std::string_view table, std::string_view severity,
                          std::string_view fillFields, std::string_view checkNumber);
    bool CheckNotExists(data::Field& field, std::string_view table, std::string_view severity,
                        std::string_view keyFields, std::string_view checkNumber);

    // ---- record stamps ----
    void RefreshToday();
    static bool IsStampField(std::string_view name);
    void ShowStampFields(data::DataSet& dataSet, bool show);
    void LabelStampFields(data::DataSet& dataSet);
    void NormaliseFlags(data::DataSet& dataSet, bool walkAll);

    // ---- field routines ----
    bool SetFieldValue(data::Field* field, std::string_view text, bool asEditText = false);
    void FillNullDefaults(data::DataSet& dataSet);
    void DezovaRodePageHandlers();
    // Whether the window's conversion pass has turned the labels into the interface's code page; until
    // then a label is written as the database writes it, like the ones the server gives.
    bool LabelsForDisplay() const { return m_labelsForDisplay; }
    void BuildKeyCondition(data::DataSet& dataSet, std::string_view fieldList, std::string& condition,
                           std::string_view defaultAlias, std::string_view columnList = {});
    static void SuspendDataSetEvents(data::DataSet& dataSet, TDataSetEvents& saved);
    static void RestoreDataSetEvents(data::DataSet& dataSet, const TDataSetEvents& saved);

  protected:
    // A client dataset of the module, owned by it and known to its walks (opening by
    // provider, closing, code pages); a layer keeps it as a reference member.
    data::ClientDataSet& AddClientDataSet(std::string name);
    // Publishes a handler under its name.
    void Publish(std::string name, data::FieldGetText handler);
    void Publish(std::string name, data::FieldSetText handler);
    void Publish(std::string name, data::FieldNotify handler);
    void Publish(std::string name, MaskProvider handler);
    void Publish(std::string name, data::DataSetNotify handler);

    // Shows a coded message ("E" ... ) through the broker; 1 (OK) without a broker.
    int ShowMsg(std::string_view type, std::string_view code, const std::vector<Variant>& args = {});
    std::string ToStorage(std::string_view text) const;
    std::string ToDisplay(std::string_view text) const;
    bool InEditState(const data::Field& field) const;
    // The nested datasets bound to the fields of a dataset.
    static std::vector<data::DataSet*> NestedDataSets(const data::DataSet& dataSet);
    // Closes every dataset and the connections (each layer's destructor calls it while its handlers still
    // exist).
    void CloseAll();

  private:
    bool m_labelsForDisplay = false;
    struct Published {
        data::FieldGetText GetText;
        data::FieldSetText SetText;
        data::FieldNotify Validate;
        MaskProvider Mask;
        data::DataSetNotify DataSetEvent;
    };
    Published* FindPublished(std::string_view name);
    const Published* FindPublished(std::string_view name) const;
    void PublishFieldServices();
    // Steps 1-4 of the code input handlers.
    void LookupCode(data::Field& field, const std::string& text, const Variant& keyValues, bool byArray,
                    const std::string& table, const std::string& lookupNumber);
    // The year text of a date format type ("" for an unknown type or an empty year).
    std::string ShownYear(std::string_view year) const;

    IDataModuleOwner* m_owner;
    std::map<std::string, Published> m_published;
};

} // namespace corvane
