// The connection of a data module to a server object of the application
// server (MIDAS) or of the lookup server (scLookUpData).
//
// A local address ("127.0.0.1") gets the server object made in this process
// by its programmatic name and handed over with SetServer; any other address
// (an IPv4 address or a host name) is reached over gRPC, asking the server
// there for an object of ServerName (with TLS and the process's login as the
// client configuration and the work center set them).
// Either way the connection answers the server object (late-bound members)
// and its providers.
#pragma once

#include "platform/dataset/Provider.h"
#include "platform/variant/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane {

class TSocketConnection {
  public:
    std::string ServerName;
    std::string ServerGUID;
    std::string Address;
    // Further servers of the same database ("ComputerName" entries after the
    // first), tried in order when Address does not answer.
    std::vector<std::string> Alternates;
    int Port = 211;

    bool Connected() const { return m_server != nullptr; }
    // Connects over gRPC to Address:Port; throws EOleError when the server cannot be reached.
    void Open();
    void Close();
    // Hands over a server object made in process; it must also answer providers.
    void SetServer(DispatchPtr server);

    // The server object, Empty while not connected.
    Variant AppServer() const;
    // The providers of the server object; the same object for as long as it stays connected.
    std::shared_ptr<data::IProviderConnection> Providers() const { return m_providers; }

  private:
    DispatchPtr m_server;
    std::shared_ptr<data::IProviderConnection> m_providers;
};

} // namespace corvane
