// The HTTP/2 front of `appserver serve`: HAProxy (Debian's security-maintained
// package) takes the site's connections and passes the calls to the gRPC
// server, which listens only on a Unix socket in a private folder.
//
// The gRPC library of the system (1.51) cannot bound what a hostile peer
// makes it hold: a rapid reset of streams, floods of PING, SETTINGS or
// WINDOW_UPDATE frames and thousands of silent connections grow it without
// limit or leave it unable to accept. HAProxy bounds them: streams per
// connection, connections in all and per address, requests per address in
// ten seconds, time to send the first request; it closes connections that
// break the protocol and speaks TLS for the server. It tells the server each
// call's peer address in the header "x-forwarded-for", set by itself only.
//
// The public socket is bound here, not by HAProxy, so that a port another
// server already serves is refused with a clear message (neither sets
// SO_REUSEPORT) and port 0 picks a free one; HAProxy inherits it.
//
// Silent peers cost the proxy nothing: the socket hands a connection over only
// once its peer has sent something (TCP_DEFER_ACCEPT), so connections that
// never speak wait in the system's queue of the socket, not among the proxy's
// connections, which its descriptors bound; a client that speaks at once is
// taken at once however many silent ones wait.
//
// HAProxy ends with its server however the server ends: it is killed by the
// system when the server's process is gone (PR_SET_PDEATHSIG), a crash
// included, so that the port is free for the next start.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace corvane::server {

struct FrontProxyOptions {
    std::string Address = "127.0.0.1";
    int Port = 0;
    // PEM texts of the certificate chain and private key; TLS when given.
    std::string CertificatePem;
    std::string PrivateKeyPem;
    // The Unix socket the gRPC server listens on.
    std::string Backend;
    // Connections held at once in all (0: as the descriptor limit allows) and
    // from one address (0: a quarter of them, between 16 and 256).
    int MaxConnections = 0;
    int MaxConnectionsPerPeer = 0;
    // How long a connection may stay silent before the proxy takes it; then
    // it has TimeToFirstRequest for its first request.
    int SilentSeconds = 10;
    int TimeToFirstRequestSeconds = 10;
    // Streams open at once on one connection.
    int MaxStreamsPerConnection = 16;
    // Calls one address may start in ten seconds; beyond them its calls are
    // refused and its new connections closed until the rate falls.
    int MaxCallsPerPeerIn10s = 5000;
    // Calls with a message of more than 1 MB that the server receives at once.
    int MaxLargeCalls = 1;
    // The proxy's buffer of a stream in each direction, and what a peer may
    // send on a stream before the proxy asks for more. The proxy's defaults
    // (16 kB and 64 kB) pass a file's chunks of several megabytes in thousands
    // of small steps; larger ones pass them in fewer, while a peer that sends
    // no more than the window still holds at most two buffers per stream.
    int BufferBytes = 64 * 1024;
    int StreamWindowBytes = 1024 * 1024;
    // The longest a call may take on the server (its deadline, with room to spare).
    int ServerTimeoutSeconds = 70;
    // Where the proxy's own warnings go (its standard error is the server's).
    std::function<void(const std::string&)> Log;
};

class FrontProxy {
public:
    // Binds the public address; throws EOSError when it is taken or not this machine's.
    explicit FrontProxy(FrontProxyOptions options, const std::string& folder);
    ~FrontProxy();
    FrontProxy(const FrontProxy&) = delete;
    FrontProxy& operator=(const FrontProxy&) = delete;

    // Starts HAProxy on the bound socket and waits until it takes connections
    // (then its configuration and the TLS pair are removed from the folder);
    // throws EOSError when it does not start.
    void Start();
    // Ends HAProxy (its connections close).
    void Stop();
    int Port() const { return m_port; }
    pid_t Pid() const { return m_child; }
    int MaxConnections() const { return m_options.MaxConnections; }
    int MaxConnectionsPerPeer() const { return m_options.MaxConnectionsPerPeer; }

    // The HAProxy program ($CORVANE_HAPROXY, else haproxy on the PATH or in
    // /usr/sbin); empty when there is none.
    static std::string Program();

private:
    std::string Configuration() const;
    void WaitUntilAccepting();

    FrontProxyOptions m_options;
    std::string m_folder;
    int m_socket = -1;
    int m_port = 0;
    pid_t m_child = -1;
};

// Raises this process's soft limit of open files to its hard limit; answers the limit now in force.
long RaiseDescriptorLimit();

} // namespace corvane::server
