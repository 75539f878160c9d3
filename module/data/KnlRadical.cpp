// TdmRadical: the connection to the application server and the lookup
// server, the opening of provider datasets and the sending of changes.
#include "module/data/RadicalCD.h"

#include "contracts/AppServerContract.h"
#include "module/boundary/Brokers.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

namespace corvane {

namespace server = corvane::contract::appserver;

// Prefers the server's date; a missing server or a failing call falls back to this machine's
// clock. Either way Today ends as an eight-digit year-month-day text.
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

// ---- connection ----

bool TdmRadical::ConnectServer() {
    // Without a broker there are no login values to send, so this throws rather than answering
    // false.
    if (!Broker) {
        throw Exception("The data module has no broker to connect with");
    }
    std::string address;
    std::vector<std::string> alternates;
    int port = server::kDefaultPort;
    {
        const TCorvaneIniC client;
        // Servers is read as a 2-D array. The first row, first column is the address, and the
        // second row in that column is the port. The first row's further columns are alternates.
        // With a first row of "a", "b", "c" and a port of 0, the result is address "a", alternates
        // "b" and "c", and the default port.
        if (client.ErrorCode.empty() && client.Servers.IsArray() && client.Servers.Length(2) > 0) {
            const int low2 = client.Servers.LowBound(2);
            address = Trim(VarToStr(client.Servers.At(client.Servers.LowBound(1), low2)));
            const int configured = client.Servers.At(client.Servers.LowBound(1) + 1, low2).ToInt();
            port = configured > 0 ? configured : server::kDefaultPort;
            for (int i = low2 + 1; i <= client.Servers.HighBound(2); ++i) {
                alternates.push_back(Trim(VarToStr(client.Servers.At(client.Servers.LowBound(1), i))));
            }
        }
    }
    // Rows of an earlier connection do not go on with the new one.
    if (const auto previous = MIDAS.Providers()) {
        for (data::ClientDataSet* dataSet : m_dataSets) {
            if (dataSet->RemoteServer() == previous) {
                dataSet->Close();
                dataSet->SetRemoteServer(nullptr);
            }
        }
    }
    // The old connection is closed and AppServer dropped before the new address is set, so a
    // failure below leaves no stale server.
    MIDAS.Close();
    AppServer = Variant();
    MIDAS.Address = address;
    MIDAS.Alternates = alternates;
    MIDAS.Port = port;
    if (!MIDAS.Connected()) {
        // A local address gets the server created in process from its OLE class instead of through
        // a network open.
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
    // Login values go as one array of six values; any answer but 0 counts as a refusal.
    const int answer =
        AppServer
            .Call(server::Connect, {VarArrayOf({Variant(Broker->ProgramID), Variant(Broker->UserID),
                                                Variant(Broker->CompanyID), Variant(Broker->DBName),
                                                Variant(true), Variant(Broker->ProgramFlag)})})
            .ToInt();
    if (answer != 0) {
        // The server refused the login: there is nothing to open.
        return false;
    }
    // The server's info text is kept on the broker; TNumberDisplay later reads table names from
    // it.
    Broker->ServerInfo.SetText(VarToStr(AppServer.Call(server::SvrData)));
    for (data::ClientDataSet* dataSet : m_dataSets) {
        // Datasets using the pvdF2Win provider are never bound to the server's providers.
        if (!dataSet->ProviderName().empty() && dataSet->ProviderName() != std::string(server::pvdF2Win)) {
            dataSet->SetRemoteServer(MIDAS.Providers());
        }
    }
    // The order matters: the lookup server follows MIDAS's address, then datasets are set up, then
    // opened.
    ConnectLookupServer();
    SetupDataSets();
    OpenProviderDataSets();
    return true;
}

// Copies MIDAS's address, alternates and port, so it must run after MIDAS is configured. It
// answers true whatever happens.
bool TdmRadical::ConnectLookupServer() {
    scLookUpData.Close();
    scLookUpData.Address = MIDAS.Address;
    scLookUpData.Alternates = MIDAS.Alternates;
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

bool TdmRadical::SetupDataSets() {
    return false;
}

void TdmRadical::OpenProviderDataSets() {
    for (data::ClientDataSet* dataSet : m_dataSets) {
        // Opens only datasets that have a provider, are still closed and got a remote server
        // above.
        if (!dataSet->ProviderName().empty() && !dataSet->Active() && dataSet->RemoteServer()) {
            dataSet->Open();
        }
    }
}

bool TdmRadical::ApplyChanges(data::ClientDataSet& dataSet) {
    return ApplyDataSet(dataSet);
}

// A pending edit is posted first so that ApplyUpdates sends it too. The result is true only when
// no update failed, since the maximum error count is 0.
bool TdmRadical::ApplyDataSet(data::ClientDataSet& dataSet) {
    try {
        NormaliseFlags(dataSet, true);
        if (dataSet.IsEditing()) {
            dataSet.Post();
        }
        return dataSet.ApplyUpdates(0) == 0;
    } catch (const EAbort&) {
        // An abort passes on without a log entry; any other error is logged and then rethrown.
        throw;
    } catch (const std::exception& error) {
        WriteAlertLog("Class knlRadical-311", error.what(), "D");
        throw;
    }
}

} // namespace corvane
