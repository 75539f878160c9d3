// TdmBase: the first data module that owns a master dataset. cdsMain comes
// from the application server's provider in packets of the server's
// "MAX_RECORD" (at most 40), opens empty at log-in, is reopened by a
// condition and an order, fetches its next packet as the cursor reaches the
// end, stamps and checks its records through its events, and is deleted
// together with its nested lines. The module also finds empty required
// fields, asks the server which records the user's basic-data rights allow,
// keeps the pieces of the server's select texts that the windows reuse, and
// keeps each user's grid layout in a view file per program.
#pragma once

#include "module/data/NumberDisplay.h"
#include "module/data/RadicalCD.h"
#include "platform/dataset/DataSource.h"

#include <array>
#include <string>
#include <string_view>

namespace corvane {

class TdmBase : public TdmRadical {
    // The class chain names the language packages that apply to the module.
    Q_OBJECT

  public:
    TdmBase(QObject* parent, IDataModuleOwner* owner);
    ~TdmBase() override;

    // ---- components ----
    data::ClientDataSet& cdsMain = AddClientDataSet("cdsMain");
    data::DataSource dsMain{&cdsMain};
    data::ClientDataSet cdsMainColor{"cdsMainColor"};
    data::DataSource dsMainColor;

    // ---- state ----
    std::string MasterKey;
    std::string MasterTable;
    std::string MasterSelectColumns;
    std::string DetailSelectColumns;
    std::string DetailJoins;
    // The provider's count of the list's records when it was opened.
    int TotalRecords = 0;
    // The list's records as the clerk sees them: TotalRecords with the records saved or deleted here
    // since the list was opened (a deleted document no longer counts).
    int ListedRecords() const;
    bool FetchOnScroll = true;
    std::array<Variant, 11> KeyValues; // positions 1-10
    // How the numeric fields show and which typed numbers their columns refuse.
    TNumberDisplay NumberDisplay{*this};

    // ---- virtual operations ----
    bool IsLocalServer() const override;
    virtual void SetMasterKey(std::string_view list);
    virtual void ParseMasterSelect(std::string_view text);
    virtual void ParseDetailSelect(std::string_view text);
    virtual void RightsApplied();
    virtual bool CheckDataRights(data::ClientDataSet& dataSet, std::string_view prefix, std::string& denied);
    virtual bool CheckBeforeSave();
    bool SetupDataSets() override;
    virtual void ShowMasterStampFields(bool show);

    // The condition that opens the master with its fields and no rows.
    static constexpr std::string_view kNoRows = "1=2";

    // ---- operations ----
    // Reopens the dataset with the rows of a condition ("All" for every row) in an order. A condition the
    // server refuses, or any other failure, is written to the alert log and raised again; the dataset is
    // then closed.
    void ReopenWithCondition(data::ClientDataSet& dataSet, std::string_view condition,
                             std::string_view order);
    void FetchMore(data::ClientDataSet& dataSet);
    void FetchNextPacketQuietly(data::ClientDataSet& dataSet, data::DataSource& dataSource);
    bool DeleteRecordCascade(data::DataSet& dataSet, bool walkAll, bool quiet);
    bool FindEmptyRequiredField(data::DataSet& dataSet, std::string_view requiredList, data::Field*& field);
    void LoadGridView(std::string_view subFolder, std::string_view name, data::DataSet& dataSet, int index);
    void SaveGridView(std::string_view subFolder, std::string_view name, data::DataSet& dataSet, int index);
    // The folder of the grid view files: "GridViewDataPath" of the client configuration, else
    // <client>c_Data/.
    static std::string GridViewFolder();

    // ---- record events of cdsMain, bound once when the module is made; a program overrides and calls these
    // ----
    virtual void cdsMainNewRecord(data::DataSet& dataSet);
    virtual void cdsMainAfterEdit(data::DataSet& dataSet);
    virtual void cdsMainBeforePost(data::DataSet& dataSet);
    virtual void cdsMainBeforeScroll(data::DataSet& dataSet);
    virtual void cdsMainAfterScroll(data::DataSet& dataSet);
    virtual void cdsMainAfterOpen(data::DataSet& dataSet);
    virtual void cdsMainBeforeOpen(data::DataSet& dataSet);

  private:
    void DeleteNested(data::DataSet& dataSet);
};

} // namespace corvane
