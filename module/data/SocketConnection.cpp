/*
 * Opens the module's link to a server object: Open resolves the address and its alternates to IPv4
 * and connects over gRPC, while SetServer takes an object made in process. Either way the same
 * object is kept as the late-bound server and as its provider interface, and Close drops both.
 */
#include "module/data/SocketConnection.h"

#include "platform/transport/GrpcTransport.h"
#include "platform/variant/Dispatch.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace corvane {

namespace {

// The IPv4 address of a server named by address or by host name; the name as it is when it cannot be
// resolved.
std::string ResolveAddress(const std::string& name) {
    // An empty name or one that is already a dotted IPv4 address passes through; a host name is
    // resolved to the first IPv4 result getaddrinfo returns.
    in_addr numeric{};
    if (name.empty() || inet_pton(AF_INET, name.c_str(), &numeric) == 1) {
        return name;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return name;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? std::string(text) : name;
}

} // namespace

void TSocketConnection::Open() {
    if (Connected()) {
        return;
    }
    if (Address.empty()) {
        throw EOleError("No server address is configured for " + ServerName +
                        ": the client configuration names no application server");
    }
    // Address comes first, then the non-empty alternates in order; a name that does not resolve is
    // handed on as it is.
    std::vector<std::string> servers = {ResolveAddress(Address)};
    for (const std::string& alternate : Alternates) {
        if (!alternate.empty()) {
            servers.push_back(ResolveAddress(alternate));
        }
    }
    auto remote = data::GrpcRemote::Connect(servers, Port, ServerName, data::DefaultClientOptions());
    // One remote serves both roles, so AppServer and Providers refer to the same connection until
    // Close.
    m_providers = remote;
    m_server = std::move(remote);
}

void TSocketConnection::Close() {
    m_server.reset();
    m_providers.reset();
}

void TSocketConnection::SetServer(DispatchPtr server) {
    // A null server clears both members; a non-null one must also be a provider connection or
    // nothing is changed.
    auto providers = std::dynamic_pointer_cast<data::IProviderConnection>(server);
    if (server && !providers) {
        throw EOleError("The server object " + ServerName + " serves no providers");
    }
    m_server = std::move(server);
    m_providers = std::move(providers);
}

Variant TSocketConnection::AppServer() const {
    return m_server ? Variant(m_server) : Variant();
}

} // namespace corvane
