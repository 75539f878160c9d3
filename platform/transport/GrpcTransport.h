// The network transport of the server objects on gRPC: calls of a dispatch
// object's members and of its providers are the methods of one service
// (platform/transport/proto/appserver.proto).
//
// GrpcServer answers them. Create makes a server object of the class the
// client names, by the object registry, and answers a session; every later
// call names that session and is answered by that object, one call at a time.
// The server is bounded: messages have a size limit, calls run on a worker
// pool of a fixed number of threads, the number of sessions is limited and an
// idle session ends; idle connections are closed and dead peers found by
// keepalive pings. With a certificate and key it speaks TLS only. With a login
// check, a client must log in (user and password) before it may create
// objects; the login's session ends after its lifetime.
//
// GrpcRemote is the client side: a dispatch object and a provider connection
// whose every call goes to one server object, with a deadline per call. A
// failure on the server comes back as an EOleError carrying the server's
// message; a server that cannot be reached, or does not answer in time, as an
// EOleError that says so.
#pragma once

#include "platform/dataset/Provider.h"
#include "platform/transport/LoginGate.h"
#include "platform/variant/Dispatch.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::data {

// A login that the server refuses: wrong password, disabled user and the like.
class ELoginRefused : public EOleError {
public:
    using EOleError::EOleError;
    const char* ClassName() const override { return "ELoginRefused"; }
};

struct GrpcServerOptions {
    // Loopback unless a site names another address ("0.0.0.0" every address).
    std::string Address = "127.0.0.1";
    int Port = 0; // 0 picks a free port
    // A Unix socket (a path) to listen on instead of the address and port:
    // behind the front proxy of `appserver serve`.
    std::string UnixSocket;
    // The peer of a call is the address the front proxy names in the header
    // "x-forwarded-for"; only for a server that the proxy alone reaches.
    bool PeerFromProxy = false;
    // PEM texts of the server's certificate chain and private key; TLS when both are given.
    std::string CertificatePem;
    std::string PrivateKeyPem;
    // The largest message received or sent; larger ones are refused before they are read.
    size_t MaxMessageBytes = size_t(64) << 20;
    // The memory the transport's buffers may hold at once.
    size_t MaxTransportMemory = size_t(256) << 20;
    // Threads that answer calls; a call beyond them is refused as the server
    // is busy, and the client sends it again after a short pause.
    int MaxThreads = 64;
    // Server objects held at once; Create beyond them is refused.
    int MaxSessions = 512;
    // Server objects one user may hold (each holds up to two database
    // connections); Create beyond them is refused.
    int MaxSessionsPerUser = 40;
    // Calls of one user running or waiting at once; a call beyond them is
    // refused as the server is busy (and sent again by the client after a
    // short pause), so that one user cannot take every thread.
    int MaxCallsPerUser = 16;
    // A server object unused this long ends.
    std::chrono::seconds SessionIdle{30 * 60};
    // A connection without calls this long is closed.
    std::chrono::milliseconds ConnectionIdle{10 * 60 * 1000};
    // How often an idle connection is pinged and how long the answer may take.
    std::chrono::milliseconds KeepaliveTime{60 * 1000};
    std::chrono::milliseconds KeepaliveTimeout{20 * 1000};

    // Checks a user's password (the company names the user's company); throws
    // ELoginRefused with the reason when it is refused. When unset, no login is asked.
    std::function<void(const std::string& user, const std::string& password, const std::string& company)> CheckLogin;
    // How long a login holds.
    std::chrono::seconds LoginLifetime{12 * 60 * 60};
    // How logins are checked, slowed and locked out (platform/transport/LoginGate.h).
    LoginGateOptions Logins;
    // Told of every server object made, with the user of its login (empty without logins).
    std::function<void(Dispatch& object, const std::string& user, const std::string& company)> OnCreate;
    // Where refusals and failures of the transport are written.
    std::function<void(const std::string& line)> Log;
    // Told of every call that failed on the server, with its exception (the server watches its
    // database by them); it runs on the thread of the call.
    std::function<void(const std::exception& error)> OnCallFailure;
};

class GrpcServer {
public:
    explicit GrpcServer(GrpcServerOptions options);
    ~GrpcServer();
    GrpcServer(const GrpcServer&) = delete;
    GrpcServer& operator=(const GrpcServer&) = delete;

    // Starts listening; throws EOSError when the address cannot be served.
    void Start();
    // Ends the calls in progress and stops serving; the health check answers "not serving" first.
    void Stop();
    // What the health check answers while the server runs: "not serving" while what it serves
    // cannot work (its company database cannot be reached), "serving" again after.
    void SetServing(bool serving);
    int Port() const { return m_port; }
    // The server objects held now.
    size_t SessionCount() const;
    // Ends every login at once, as if its lifetime were over: the objects
    // made under them refuse further calls until their clients log in again.
    void EndLogins();

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_port = 0;
};

struct GrpcClientOptions {
    // PEM text of the certificate (or its authority) the server must show; TLS when given.
    std::string TrustedCertificatePem;
    // The file it was read from, named in messages.
    std::string TrustedCertificateFile;
    // The name the server's certificate must carry when it is not the address dialled.
    std::string ServerNameOverride;
    // The longest a call may take; its deadline.
    std::chrono::milliseconds Deadline{60 * 1000};
    size_t MaxMessageBytes = size_t(64) << 20;
    // The login sent before the server object is made (when the server asks for one).
    std::string User;
    std::string Password;
    std::string Company;
};

class GrpcRemote : public Dispatch, public IProviderConnection {
public:
    // Connects (logging in when the options name a user) and asks the server
    // for an object of `className`; throws EOleError when it cannot.
    static std::shared_ptr<GrpcRemote> Connect(const std::string& address, int port, const std::string& className,
                                               const GrpcClientOptions& options = {});
    // The same with several servers of one database, tried in order: the
    // first that answers serves; when it stops answering, the next one that
    // answers takes over (logged in again, the object's login and open
    // requests sent again) and the call is sent to it. Every apply carries a
    // key of its own, so one sent again is saved once.
    static std::shared_ptr<GrpcRemote> Connect(const std::vector<std::string>& addresses, int port,
                                               const std::string& className, const GrpcClientOptions& options = {});
    ~GrpcRemote() override;

    Variant GetProperty(std::string_view name) override;
    void PutProperty(std::string_view name, const Variant& value) override;
    Variant Invoke(std::string_view name, std::vector<Variant>& args) override;
    bool HasMember(std::string_view name) const override;

    Variant DataRequest(std::string_view provider, const Variant& data) override;
    std::string GetRecords(std::string_view provider, int count, bool reset) override;
    int GetRecordCount(std::string_view provider) override;
    std::string ApplyUpdates(std::string_view provider, std::string_view delta, int maxErrors) override;

    // The server in use ("host:port"): the first of the list that answered, or after a failover the
    // one that took over.
    std::string ServerInUse() const;

    struct Channel;

private:
    explicit GrpcRemote(std::unique_ptr<Channel> channel);
    std::unique_ptr<Channel> m_channel;
};

// The options of this process's connections: the certificate to trust from
// $CORVANE_APPSERVER_CA (a PEM file), else from the key "ServerCertificate" of
// section "Server Information" in the client configuration (CorvaneC.ini under
// the registry's ClientPath, a path relative to ClientPath); and the login set
// by SetProcessLogin. Throws EOleError when a named certificate cannot be read.
GrpcClientOptions DefaultClientOptions();

// The login this process's connections send (the work center sets it once the
// user has logged in, so the programs it starts connect as that user).
void SetProcessLogin(const std::string& user, const std::string& password, const std::string& company);

// True when a server answers "serving" to the health check within the deadline.
bool GrpcServerHealthy(const std::string& address, int port, const GrpcClientOptions& options = {});

} // namespace corvane::data
