/*
 * Serves remote server objects over gRPC and calls them from client programs. On the server,
 * Service keeps sessions (server objects under random names) and login tokens with expiry times
 * under one lock. A client logs in, creates an object, and then sends the session and login names
 * in the metadata of every call; OnObject checks them before the object runs the call under its
 * own lock. Values cross the wire as variant trees through Encode and Decode. On the client,
 * GrpcRemote::Channel holds the server list, the session, the login and the calls that opened the
 * object's state, and Call retries, reopens, redials or fails over to the next server, replaying
 * that state. GrpcServer wraps Service with start, health status and stop.
 */
#include "platform/transport/GrpcTransport.h"

#include "platform/dataset/VariantTree.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/DatabaseUnavailable.h"

#include "platform/transport/proto/appserver.grpc.pb.h"
#include "platform/transport/proto/health.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/resource_quota.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace corvane::data {
namespace {

namespace pb = corvane::transport;
using Clock = std::chrono::steady_clock;

// Metadata keys of each call: the session name, the login token, the server's error class in the
// trailers of a failed call, and the key that makes an apply happen once. gRPC metadata keys must
// be lowercase, as these are.
constexpr char kSessionKey[] = "corvane-session";
constexpr char kLoginKey[] = "corvane-login";
constexpr char kErrorClassKey[] = "corvane-error-class";
constexpr char kApplyKey[] = "corvane-apply-key";

// Writes the value as one variant tree into a fresh byte string; Decode is its inverse.
std::string Encode(const Variant& value) {
    std::string bytes;
    PutVariantTree(bytes, value);
    return bytes;
}

// Decodes a whole value; trailing bytes are refused as garbage.
Variant Decode(const std::string& bytes) {
    // ReadVariantTree advances pos past the bytes it used, so any bytes left mean the message
    // holds more than one value. For example, 10 bytes whose value takes 8 give "2 bytes of
    // garbage".
    size_t pos = 0;
    Variant value = ReadVariantTree(bytes, pos);
    if (pos != bytes.size()) {
        throw EOleError("A value carries " + std::to_string(bytes.size() - pos) + " bytes of garbage after it");
    }
    return value;
}

// A random session or login name: 128 bits, as hexadecimal text.
std::string NewToken() {
    // The random_device is shared by every thread that makes a token, so the static mutex
    // serializes its use. Four 32-bit words, each written low nibble first as 8 hex digits, give
    // 32 characters.
    static std::mutex lock;
    static std::random_device device;
    std::lock_guard guard(lock);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = device();
        for (int j = 0; j < 8; ++j, word >>= 4) {
            token.push_back(kHex[word & 15]);
        }
    }
    return token;
}

// A name sent by a client as it may be written to the log: control
// characters become "?", and it is cut at 64 bytes, so that no client can
// forge or flood log lines.
std::string Printable(const std::string& text) {
    // substr(0, 64) is harmless for shorter text. Bytes of 0x80 and above are kept, so UTF-8 names
    // stay readable. A 70-byte name gives its first 64 bytes followed by "...".
    std::string shown = text.substr(0, 64);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown + (text.size() > 64 ? "..." : "");
}

// An absent key gives an empty string, so absent and empty metadata look the same. Create and
// HoldsLogin rely on that: an empty token counts as no login.
std::string Metadata(const grpc::ServerContextBase& context, const char* key) {
    const auto& sent = context.client_metadata();
    const auto found = sent.find(key);
    return found == sent.end() ? std::string() : std::string(found->second.data(), found->second.size());
}

// ---- server ----

struct Session {
    // The server object. Release and SweepSessions drop it, and OnObject then finds it null.
    DispatchPtr Object;
    // The same object seen as a provider connection; null when it is not one, and the provider
    // calls then fail with "has no providers".
    IProviderConnection* Providers = nullptr;
    std::mutex Lock; // a server object answers one call at a time
    // Set at the start of each call under Lock; SweepSessions compares it with SessionIdle.
    Clock::time_point LastUse;
    std::string LoginToken; // the login it was made under (with logins)
    std::string User;       // and its user
};

// The part of a peer name ("ipv4:127.0.0.1:5000", "ipv6:[::1]:5000") that names the machine.
std::string PeerMachine(const std::string& peer) {
    std::string address = peer;
    for (const char* scheme : {"ipv4:", "ipv6:"}) {
        if (address.rfind(scheme, 0) == 0) {
            address = address.substr(5);
            const size_t colon = address.rfind(':');
            if (colon != std::string::npos && colon > 0) {
                address.resize(colon);
            }
            if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
                address = address.substr(1, address.size() - 2);
            }
            return address;
        }
    }
    return address;
}

// The message of a call refused because the server is busy; the client sends
// such a call again after a short pause.
constexpr char kBusy[] = "The application server is busy";
// How often a call refused as busy is sent again (after 20, 40, ... 5120 ms).
constexpr int kBusyRetries = 9;

// A refusal counts as busy only with RESOURCE_EXHAUSTED and a message that names gRPC's thread
// pool, or one that begins with kBusy, as OnObject's limit on calls per user does. Must and Call
// send only such refusals again.
bool IsBusy(const grpc::Status& status) {
    return status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED &&
           (status.error_message().find("Threadpool") != std::string::npos ||
            status.error_message().rfind(kBusy, 0) == 0);
}

// What a login token stands for: the user and company it logged in with, and when it stops being
// valid (login time plus LoginLifetime).
struct Login {
    std::string User;
    std::string Company;
    Clock::time_point Expires;
};

// Logins are answered by the callback interface: a login waits for its
// password check (and, after failures, its delay) in the login gate, not on
// one of the threads that answer calls.
class Service final : public pb::AppServer::WithCallbackMethod_Login<pb::AppServer::Service> {
public:
    // m_options is kept as a reference, so the options must outlive the Service; GrpcServer::State
    // declares Options before Calls for that reason. The gate's lines go through Log.
    explicit Service(const GrpcServerOptions& options)
        : m_options(options), m_gate(options.Logins, [this](const std::string& line) { Log(line); }) {}

    grpc::ServerUnaryReactor* Login(grpc::CallbackServerContext* context, const pb::LoginRequest* request,
                                    pb::LoginReply* reply) override {
        // Without CheckLogin, every login succeeds with an empty token, and Create then asks for
        // none.
        grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
        if (!m_options.CheckLogin) {
            reactor->Finish(grpc::Status::OK);
            return reactor;
        }
        // The request fields are copied into strings, and the lambdas capture those copies,
        // because the gate may run the lambdas after this method has returned; request is not
        // touched there. The reactor and reply stay valid until Finish is called, as the callback
        // API requires.
        const std::string peer = PeerAddress(*context);
        const std::string user = request->user();
        const std::string company = request->company();
        const std::string password = request->password();
        // The first lambda runs the password check inside the gate; the second gets the gate's
        // verdict and finishes the call exactly once on each of its three paths.
        m_gate.Submit(
            Printable(user), peer, [this, user, password, company] { m_options.CheckLogin(user, password, company); },
            [this, reactor, reply, user, company, peer](LoginGate::Answer answer, const std::string& reason) {
                if (answer == LoginGate::Answer::Busy) {
                    reactor->Finish(grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, reason));
                    return;
                }
                if (answer == LoginGate::Answer::Refused) {
                    Log("login of " + Printable(user) + " from " + peer + " refused: " + reason);
                    reactor->Finish(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, reason));
                    return;
                }
                // A token is made only for an accepted login. Expired logins are swept under the
                // same lock before the new one is stored, so m_logins does not keep stale entries
                // between Create calls.
                const std::string token = NewToken();
                {
                    std::lock_guard guard(m_lock);
                    SweepLogins();
                    m_logins[token] = {user, company, Clock::now() + m_options.LoginLifetime};
                }
                reply->set_token(token);
                reactor->Finish(grpc::Status::OK);
            });
        return reactor;
    }

    // Refuses the logins still waiting (the server stops).
    void StopLogins() { m_gate.Stop(); }

    // Login is checked first and the limits second, and the object is made last. An expired login
    // is erased on the first Create that meets it, so a second attempt with that token reports "no
    // login".
    grpc::Status Create(grpc::ServerContext* context, const pb::CreateRequest* request, pb::CreateReply* reply) override {
        std::string user;
        std::string company;
        const std::string token = Metadata(*context, kLoginKey);
        if (m_options.CheckLogin) {
            std::lock_guard guard(m_lock);
            const auto found = m_logins.find(token);
            if (token.empty() || found == m_logins.end()) {
                Log("server object refused to " + PeerAddress(*context) + ": no login");
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "Log in to the application server first");
            }
            if (found->second.Expires <= Clock::now()) {
                Log("server object refused to " + Printable(found->second.User) + " at " + PeerAddress(*context) +
                    ": the login expired");
                m_logins.erase(found);
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                                    "The login to the application server has expired: log in again");
            }
            user = found->second.User;
            company = found->second.Company;
        }
        // Exceptions thrown inside, including the limit refusals and any failure of
        // CreateOleObject or OnCreate, become an UNKNOWN status with the error class in the
        // trailers. The limits are checked under m_lock, and the lock is released before the
        // object is made.
        return Answer(context, [&] {
            {
                std::lock_guard guard(m_lock);
                SweepSessions();
                // Idle sessions are swept first, so the count covers only sessions still in use or
                // recently used. With MaxSessions 100 and 100 open, the next Create is refused.
                if (m_sessions.size() >= static_cast<size_t>(m_options.MaxSessions)) {
                    Log("server object refused to " + PeerAddress(*context) + ": " + std::to_string(m_sessions.size()) +
                        " sessions are open");
                    throw EOleError("The application server is serving as many sessions as it may; try again later");
                }
                if (m_options.CheckLogin) {
                    // Counts the open sessions of this user. With MaxSessionsPerUser 4 and 4 open,
                    // the fifth Create is refused.
                    const auto held = std::count_if(m_sessions.begin(), m_sessions.end(),
                                                    [&user](const auto& session) { return session.second->User == user; });
                    if (held >= m_options.MaxSessionsPerUser) {
                        Log("server object refused to " + Printable(user) + " at " + PeerAddress(*context) + ": " +
                            std::to_string(held) + " objects of that user are open");
                        throw EOleError("The user " + user + " holds " + std::to_string(held) +
                                        " server objects, as many as one user may: close some programs, or wait "
                                        "until unused ones end");
                    }
                }
            }
            auto session = std::make_shared<Session>();
            session->Object = CreateOleObject(request->class_name());
            session->Providers = dynamic_cast<IProviderConnection*>(session->Object.get());
            session->LastUse = Clock::now();
            // Later calls must carry this same token (HoldsLogin), so an object cannot be used
            // under another login, even one of the same user.
            session->LoginToken = m_options.CheckLogin ? token : std::string();
            session->User = user;
            if (m_options.OnCreate) {
                m_options.OnCreate(*session->Object, user, company);
            }
            // The session is stored under a fresh random name only after the object exists, so a
            // failed creation leaves nothing behind.
            const std::string name = NewToken();
            std::lock_guard guard(m_lock);
            m_sessions[name] = std::move(session);
            reply->set_session(name);
        });
    }

    // An unknown session name still answers OK, so releasing twice, or after the sweep ended the
    // object, is not an error.
    grpc::Status Release(grpc::ServerContext* context, const pb::Empty*, pb::Empty*) override {
        std::shared_ptr<Session> ended;
        {
            std::lock_guard guard(m_lock);
            const auto found = m_sessions.find(Metadata(*context, kSessionKey));
            if (found != m_sessions.end()) {
                if (!HoldsLogin(*context, *found->second)) {
                    Log("release refused to " + PeerAddress(*context) + ": its login has expired or is not the object's");
                    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                                        "The login to the application server has expired: log in again");
                }
                // The session leaves the map under m_lock, but the wait for its own lock happens
                // outside m_lock, so a long call on this object does not hold up calls on other
                // objects.
                ended = std::move(found->second);
                m_sessions.erase(found);
            }
        }
        if (ended) {
            // The object ends after any call still running on it.
            std::lock_guard guard(ended->Lock);
            // Another call that looked the session up before it was removed then finds Object null
            // and answers FAILED_PRECONDITION.
            ended->Object.reset();
        }
        return grpc::Status::OK;
    }

    // Arguments are decoded in order, the member runs, and the result is encoded.
    grpc::Status Invoke(grpc::ServerContext* context, const pb::InvokeRequest* request, pb::InvokeReply* reply) override {
        return OnObject(*context, [&](Session& session) {
            std::vector<Variant> args;
            args.reserve(static_cast<size_t>(request->args_size()));
            for (const std::string& arg : request->args()) {
                args.push_back(Decode(arg));
            }
            reply->set_result(Encode(session.Object->Invoke(request->member(), args)));
            // Arguments go back so that by-reference ones arrive changed; the
            // ones after the last changed argument are left out, and the caller
            // keeps its own (a chunk of a file sent to the server does not come
            // back to the client).
            size_t changed = 0;
            // Scans backwards for the last argument whose new encoding differs from what was sent;
            // changed becomes its 1-based position. With 4 arguments where only the second
            // changed, i=4 and i=3 match, i=2 differs, so changed=2 and arguments 1 and 2 go back.
            // With none changed, no arguments are returned.
            for (size_t i = args.size(); i > 0 && changed == 0; --i) {
                changed = Encode(args[i - 1]) != request->args(static_cast<int>(i - 1)) ? i : 0;
            }
            for (size_t i = 0; i < changed; ++i) {
                reply->add_args(Encode(args[i]));
            }
        });
    }

    grpc::Status GetProperty(grpc::ServerContext* context, const pb::PropertyRequest* request, pb::ValueReply* reply) override {
        return OnObject(*context,
                        [&](Session& session) { reply->set_value(Encode(session.Object->GetProperty(request->member()))); });
    }

    grpc::Status PutProperty(grpc::ServerContext* context, const pb::PropertyRequest* request, pb::Empty*) override {
        return OnObject(*context,
                        [&](Session& session) { session.Object->PutProperty(request->member(), Decode(request->value())); });
    }

    grpc::Status HasMember(grpc::ServerContext* context, const pb::PropertyRequest* request, pb::HasMemberReply* reply) override {
        return OnObject(*context,
                        [&](Session& session) { reply->set_present(session.Object->HasMember(request->member())); });
    }

    grpc::Status DataRequest(grpc::ServerContext* context, const pb::ProviderRequest* request, pb::ValueReply* reply) override {
        return OnProviders(*context, [&](IProviderConnection& providers) {
            reply->set_value(Encode(providers.DataRequest(request->provider(), Decode(request->data()))));
        });
    }

    grpc::Status GetRecords(grpc::ServerContext* context, const pb::ProviderRequest* request, pb::ProviderReply* reply) override {
        return OnProviders(*context, [&](IProviderConnection& providers) {
            reply->set_data(providers.GetRecords(request->provider(), request->count(), request->reset()));
        });
    }

    grpc::Status GetRecordCount(grpc::ServerContext* context, const pb::ProviderRequest* request,
                                pb::ProviderReply* reply) override {
        return OnProviders(*context, [&](IProviderConnection& providers) {
            reply->set_count(providers.GetRecordCount(request->provider()));
        });
    }

    // The key is read before OnObject. With a key and an object that implements IOnceApply, the
    // apply runs through ApplyUpdatesOnce with that key, and the client sends the same key when it
    // resends the apply. Otherwise it is an ordinary apply through the providers.
    grpc::Status ApplyUpdates(grpc::ServerContext* context, const pb::ProviderRequest* request,
                              pb::ProviderReply* reply) override {
        const std::string key = Metadata(*context, kApplyKey);
        return OnObject(*context, [&](Session& session) {
            if (auto* once = dynamic_cast<IOnceApply*>(session.Object.get()); once && !key.empty()) {
                reply->set_data(once->ApplyUpdatesOnce(request->provider(), request->data(), request->max_errors(), key));
                return;
            }
            if (!session.Providers) {
                throw EOleError("The server object has no providers");
            }
            reply->set_data(session.Providers->ApplyUpdates(request->provider(), request->data(), request->max_errors()));
        });
    }

    // Sessions are swept only in Create, so this count can include idle sessions not yet dropped.
    size_t SessionCount() {
        std::lock_guard guard(m_lock);
        return m_sessions.size();
    }

    // The sessions are kept, but with CheckLogin each later call on them fails HoldsLogin with
    // UNAUTHENTICATED.
    void EndLogins() {
        std::lock_guard guard(m_lock);
        m_logins.clear();
    }

    // The address of a call's peer: from the front proxy's header when the server is behind it.
    std::string PeerAddress(const grpc::ServerContextBase& context) const {
        // The forwarded header is used only when PeerFromProxy is set. It is passed through
        // Printable because the caller writes it.
        if (m_options.PeerFromProxy) {
            if (std::string named = Metadata(context, "x-forwarded-for"); !named.empty()) {
                return Printable(named);
            }
        }
        return PeerMachine(context.peer());
    }

    // Ends every session (the server stops).
    void Clear() {
        // The sessions are swapped out under the lock and destroyed when ended goes out of scope,
        // after the lock is released, so no object's destructor runs while m_lock is held.
        std::map<std::string, std::shared_ptr<Session>> ended;
        {
            std::lock_guard guard(m_lock);
            ended.swap(m_sessions);
            m_logins.clear();
        }
    }

private:
    // Every std::exception from the work becomes an UNKNOWN status carrying its message, plus the
    // exception's class name in the trailers. The client's Throw turns that class name back into a
    // matching exception, such as the database-unavailable one.
    template <typename Work>
    grpc::Status Answer(grpc::ServerContext* context, Work&& work) {
        try {
            work();
            return grpc::Status::OK;
        } catch (const std::exception& error) {
            context->AddTrailingMetadata(kErrorClassKey, ExceptionClassName(error));
            if (m_options.OnCallFailure) {
                try {
                    m_options.OnCallFailure(error);
                } catch (const std::exception&) {
                    // Telling of a failure must not change its answer.
                }
            }
            return grpc::Status(grpc::StatusCode::UNKNOWN, error.what());
        }
    }
    // Every call carries the login its object was made under, and holds only while it does (m_lock held).
    bool HoldsLogin(const grpc::ServerContext& context, const Session& session) const {
        // All three must hold: the call's token is the one the session was made under, that token
        // is still known, and it has not expired. EndLogins, Clear and the sweep of expired logins
        // therefore cut off every session made under the logins they remove.
        if (!m_options.CheckLogin) {
            return true;
        }
        const std::string token = Metadata(context, kLoginKey);
        const auto login = m_logins.find(token);
        return token == session.LoginToken && login != m_logins.end() && login->second.Expires > Clock::now();
    }

    // Counts a call of a user while it runs or waits for its object.
    class UserCall {
    public:
        // The constructor does not count; OnObject increments m_userCalls before emplacing this.
        // The destructor decrements under m_lock and erases the entry at zero, so the map holds
        // only users with calls in flight.
        UserCall(Service& service, std::string user) : m_service(service), m_user(std::move(user)) {}
        ~UserCall() {
            std::lock_guard guard(m_service.m_lock);
            if (--m_service.m_userCalls[m_user] <= 0) {
                m_service.m_userCalls.erase(m_user);
            }
        }
        UserCall(const UserCall&) = delete;
        UserCall& operator=(const UserCall&) = delete;

    private:
        Service& m_service;
        std::string m_user;
    };

    template <typename Work>
    grpc::Status OnObject(grpc::ServerContext& context, Work&& work) {
        // session is declared before counted, and counted before the session guard, so the session
        // lock is released before the count drops, and m_lock is not taken here while a session
        // lock is held.
        std::shared_ptr<Session> session;
        std::optional<UserCall> counted;
        {
            std::lock_guard guard(m_lock);
            // A missing or unknown session name leaves session null and is answered below with
            // FAILED_PRECONDITION. The client takes that as the cue to open the object again.
            const auto found = m_sessions.find(Metadata(context, kSessionKey));
            if (found != m_sessions.end()) {
                session = found->second;
            }
            if (session && !HoldsLogin(context, *session)) {
                Log("call refused to " + PeerAddress(context) + ": its login has expired or is not the object's");
                return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                                    "The login to the application server has expired: log in again");
            }
            // With MaxCallsPerUser 8 and 8 calls of the user running or waiting, the ninth is
            // refused with a message that begins with kBusy, which IsBusy recognizes, so the
            // client sends it again after a pause.
            if (session && m_options.CheckLogin) {
                int& running = m_userCalls[session->User];
                if (running >= m_options.MaxCallsPerUser) {
                    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                        std::string(kBusy) + " with " + std::to_string(running) + " calls of user " +
                                            session->User + ": try again in a moment");
                }
                ++running;
                // From here until OnObject returns, this call counts against the user, both while
                // it waits for the session lock and while it runs.
                counted.emplace(*this, session->User);
            }
        }
        if (!session) {
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                                "The server object of this connection has ended (idle too long, or the server was "
                                "restarted); connect again");
        }
        // One call at a time per object; later calls on the same object queue here.
        std::lock_guard guard(session->Lock);
        session->LastUse = Clock::now();
        // Release or the sweep ended the object between the lookup and taking this lock.
        if (!session->Object) {
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "The server object of this connection has ended");
        }
        return Answer(&context, [&] { work(*session); });
    }

    template <typename Work>
    grpc::Status OnProviders(grpc::ServerContext& context, Work&& work) {
        return OnObject(context, [&](Session& session) {
            if (!session.Providers) {
                throw EOleError("The server object has no providers");
            }
            work(*session.Providers);
        });
    }

    // Drops sessions idle too long (m_lock held). A session busy in a call is kept.
    void SweepSessions() {
        // try_to_lock keeps any session whose lock is held, however long it has been idle, and
        // does not block m_lock on a running call. The lock is released before erase, because it
        // lives in the Session that erase may destroy. An object that is still shared ends when
        // its last holder lets go.
        const Clock::time_point now = Clock::now();
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            std::unique_lock busy(it->second->Lock, std::try_to_lock);
            if (busy.owns_lock() && now - it->second->LastUse > m_options.SessionIdle) {
                busy.unlock();
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }

    void SweepLogins() {
        const Clock::time_point now = Clock::now();
        // std::erase_if on a map (C++20) removes every login at or past its expiry.
        std::erase_if(m_logins, [now](const auto& login) { return login.second.Expires <= now; });
    }

    void Log(const std::string& line) const {
        if (m_options.Log) {
            m_options.Log(line);
        }
    }

    const GrpcServerOptions& m_options;
    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<Session>> m_sessions;
    // "struct Login" is needed because, inside Service, the name Login means the member function.
    std::map<std::string, struct Login> m_logins;
    // Calls of each user running or waiting now.
    std::map<std::string, int> m_userCalls;
    // m_gate is declared last, so it is destroyed first, before the maps and the lock its answer
    // callbacks use.
    LoginGate m_gate;
};

} // namespace

// Options must come before Calls, because Calls keeps a reference to Options and members are built
// in declaration order.
struct GrpcServer::State {
    explicit State(GrpcServerOptions settings) : Options(std::move(settings)), Calls(Options) {}
    GrpcServerOptions Options;
    Service Calls;
    std::unique_ptr<grpc::Server> Server;
    bool Stopped = false;
};

// Construction only stores the options; nothing listens until Start.
GrpcServer::GrpcServer(GrpcServerOptions options) : m_state(std::make_unique<State>(std::move(options))) {}

GrpcServer::~GrpcServer() { Stop(); }

// TLS is used only when both the certificate and the private key PEM are given; otherwise the
// server speaks plain text.
void GrpcServer::Start() {
    const GrpcServerOptions& options = m_state->Options;
    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (!options.CertificatePem.empty() && !options.PrivateKeyPem.empty()) {
        grpc::SslServerCredentialsOptions tls;
        tls.pem_key_cert_pairs.push_back({options.PrivateKeyPem, options.CertificatePem});
        credentials = grpc::SslServerCredentials(tls);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }
    // The default health service must be enabled before the server is built for
    // GetHealthCheckService to return it.
    grpc::EnableDefaultHealthCheckService(true);
    grpc::ServerBuilder builder;
    const std::string where =
        !options.UnixSocket.empty()
            ? "unix:" + options.UnixSocket
            : (options.Address.find(':') != std::string::npos ? "[" + options.Address + "]" : options.Address) + ":" +
                  std::to_string(options.Port);
    // m_port receives the port actually bound; it stays 0 when binding failed, which the check
    // after BuildAndStart uses.
    builder.AddListeningPort(where, credentials, &m_port);
    // A port that another server listens on is refused, not shared.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.RegisterService(&m_state->Calls);
    builder.SetMaxReceiveMessageSize(static_cast<int>(options.MaxMessageBytes));
    builder.SetMaxSendMessageSize(static_cast<int>(options.MaxMessageBytes));
    grpc::ResourceQuota quota("corvane-appserver");
    // At least two threads, whatever MaxThreads says.
    quota.SetMaxThreads(std::max(2, options.MaxThreads));
    quota.Resize(options.MaxTransportMemory);
    builder.SetResourceQuota(quota);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, static_cast<int>(options.ConnectionIdle.count()));
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(options.KeepaliveTime.count()));
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(options.KeepaliveTimeout.count()));
    // Clients may send keepalive pings with no call running. Pings arriving more often than every
    // 10 s without data count against the client. OpenChannel pings every 60 s, well inside this.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10 * 1000);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, 16);
    builder.AddChannelArgument(GRPC_ARG_MAX_METADATA_SIZE, 16 * 1024);
    // BuildAndStart returns null on failure. Either way, a failed start leaves Server null, so
    // SetServing and Stop do nothing afterwards.
    m_state->Server = builder.BuildAndStart();
    if (!m_state->Server || m_port == 0) {
        m_state->Server.reset();
        throw EOSError("Cannot serve on " + where +
                           " (the address is not this machine's, or another server serves that port already)",
                       0);
    }
    // The health service reports SERVING only once the server has started.
    if (auto* health = m_state->Server->GetHealthCheckService()) {
        health->SetServingStatus(true);
    }
}

// Only the health status changes; calls keep being answered. The call does nothing before Start or
// after Stop.
void GrpcServer::SetServing(bool serving) {
    if (!m_state->Server || m_state->Stopped) {
        return;
    }
    if (auto* health = m_state->Server->GetHealthCheckService()) {
        health->SetServingStatus(serving);
    }
}

// The order matters. First the health status turns NOT_SERVING so that checks steer clients away.
// Then logins still waiting in the gate are refused so their reactors finish. Then calls get up to
// 5 s before Shutdown cancels them, and only after Wait, with no call running, are the sessions
// ended. Stopped makes the destructor's second Stop a no-op.
void GrpcServer::Stop() {
    if (!m_state->Server || m_state->Stopped) {
        return;
    }
    m_state->Stopped = true;
    if (auto* health = m_state->Server->GetHealthCheckService()) {
        health->SetServingStatus(false);
    }
    m_state->Calls.StopLogins();
    m_state->Server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
    m_state->Server->Wait();
    m_state->Calls.Clear();
}

size_t GrpcServer::SessionCount() const { return m_state->Calls.SessionCount(); }

void GrpcServer::EndLogins() { m_state->Calls.EndLogins(); }

// ---- client ----

namespace {

// TLS is used when a trusted certificate is given; otherwise the channel is plain text. Keepalive
// pings every 60 s, and a missing answer within 20 s drops the connection.
std::shared_ptr<grpc::Channel> OpenChannel(const std::string& where, const GrpcClientOptions& options) {
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (!options.TrustedCertificatePem.empty()) {
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = options.TrustedCertificatePem;
        credentials = grpc::SslCredentials(tls);
    } else {
        credentials = grpc::InsecureChannelCredentials();
    }
    grpc::ChannelArguments arguments;
    arguments.SetMaxReceiveMessageSize(static_cast<int>(options.MaxMessageBytes));
    arguments.SetMaxSendMessageSize(static_cast<int>(options.MaxMessageBytes));
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60 * 1000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20 * 1000);
    // The certificate is checked against this name instead of the host of the target.
    if (!options.ServerNameOverride.empty()) {
        arguments.SetSslTargetNameOverride(options.ServerNameOverride);
    }
    // Every connection gets a channel of its own, so that each server object
    // has its own transport and one connection lost does not take the others.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel(where, credentials, arguments);
}

// A target ("host:port") on a loopback address: a password sent to it stays on this machine.
bool IsLoopback(const std::string& target) {
    // Only the text of the target is checked: a target that begins "127.", "[::1]:" or
    // "localhost:" counts as loopback, and any other name counts as remote even if it resolves to
    // this machine.
    return target.rfind("127.", 0) == 0 || target.rfind("[::1]:", 0) == 0 ||
           SameText(target.substr(0, 10), "localhost:");
}

// An address with a colon is bracketed as IPv6: "::1" with port 5000 gives "[::1]:5000", and
// "host" gives "host:5000".
std::string Target(const std::string& address, int port) {
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// A call that failed: its status and the server's error class.
struct Failure {
    // Kind is empty when the server sent no error class, as when the call never reached Answer.
    grpc::Status Status;
    std::string Kind;
};

} // namespace

// Every member is guarded by Lock. Call holds Lock across all its retries and failover, so calls
// on one remote run one after another.
struct GrpcRemote::Channel {
    // The servers to try, in order; Current is the one in use.
    std::vector<std::string> Targets;
    size_t Current = 0;
    std::string ClassName;
    GrpcClientOptions Options;
    // Replaced on each Open, together with Stub, so a new server gets a new channel.
    std::shared_ptr<grpc::Channel> Link;
    std::unique_ptr<pb::AppServer::Stub> Stub;
    // Empty means there is no server object. Open clears it before it dials, and Call then opens
    // the object again before any call.
    std::string Session;
    std::string Login;
    mutable std::mutex Lock;

    // What opened the server object's state, sent again to the next server
    // when this one stops answering: the login call (Connect) and, per
    // provider, the last data request and the rows asked for since the last
    // reset (-1: all).
    std::optional<pb::InvokeRequest> ConnectCall;
    // The last call of each member that sets the object's state for later
    // calls (numbering of the next save, rows of the next query), by member.
    std::map<std::string, pb::InvokeRequest> StateCalls;
    // Encoded data of the last successful DataRequest, by provider.
    std::map<std::string, std::string> Requests;
    // Rows fetched per provider since its last reset; -1 once all rows were asked for.
    std::map<std::string, long long> Fetched;

    const std::string& Where() const { return Targets[Current]; }

    // One attempt on the current server; the failure, if any, in `failure`.
    template <typename Request, typename Reply, typename Method>
    bool Try(Method method, const Request& request, Reply& reply, Failure& failure,
             const std::string& applyKey = std::string()) const {
        // A ClientContext serves one call only, so each attempt gets a fresh one with its own
        // deadline. Empty session, login or key are not sent, matching the server's reading of
        // empty as absent.
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + Options.Deadline);
        if (!Session.empty()) {
            context.AddMetadata(kSessionKey, Session);
        }
        if (!Login.empty()) {
            context.AddMetadata(kLoginKey, Login);
        }
        if (!applyKey.empty()) {
            context.AddMetadata(kApplyKey, applyKey);
        }
        // Calls the chosen stub method through the pointer to member.
        failure.Status = ((*Stub).*method)(&context, request, &reply);
        if (failure.Status.ok()) {
            return true;
        }
        // Trailing metadata is read only after a failure, to learn the server's error class.
        const auto& trailing = context.GetServerTrailingMetadata();
        const auto kind = trailing.find(kErrorClassKey);
        failure.Kind = kind == trailing.end() ? std::string() : std::string(kind->second.data(), kind->second.size());
        return false;
    }

    // UNAVAILABLE and DEADLINE_EXCEEDED both become EServerUnreachable, with a last argument of
    // false and true respectively. UNAUTHENTICATED becomes ELoginRefused, which Connect, Failover
    // and Reopen rethrow at once. Any other code keeps the server's message and adds its error
    // class: UNKNOWN with "bad row" and class "EFoo" gives "bad row (EFoo on the server)".
    [[noreturn]] void Throw(const Failure& failure) const {
        const grpc::Status& status = failure.Status;
        switch (status.error_code()) {
        case grpc::StatusCode::UNAVAILABLE:
            throw EServerUnreachable("Cannot reach the application server at " + Where() + ": " +
                                         status.error_message() + TlsHint(status.error_message()),
                                     Where(), false);
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            throw EServerUnreachable("The application server at " + Where() + " did not answer within " +
                                         std::to_string(Options.Deadline.count()) + " ms",
                                     Where(), true);
        case grpc::StatusCode::UNAUTHENTICATED:
            throw ELoginRefused(status.error_message());
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            throw EOleError("The application server at " + Where() + " refused the call: " + status.error_message());
        default:
            break;
        }
        const std::string message = status.error_message().empty()
                                        ? "The application server at " + Where() + " failed the call (gRPC status " +
                                              std::to_string(static_cast<int>(status.error_code())) + ")"
                                        : status.error_message();
        if (failure.Kind == kDatabaseUnavailableClass) {
            throw EDatabaseUnavailable(message + " (the application server at " + Where() + ")");
        }
        throw EOleError(message + (failure.Kind.empty() ? "" : " (" + failure.Kind + " on the server)"));
    }

    // A refused connection leaves the channel waiting out a growing pause
    // before it dials again, so that a server started again (or one that
    // refused a burst of clients for a moment) would be refused in the
    // meantime: it is dialled again at once, and this returns when that
    // dialling ends, connected or refused once more.
    void Redial() const {
        // Resets the reconnect backoff, then waits at most the shorter of Deadline and 2000 ms.
        // GetState(true) asks the channel to connect. A TRANSIENT_FAILURE that comes before any
        // CONNECTING is the old failure, so the wait goes on; one that comes after CONNECTING
        // means the new dial was refused, which ends the wait.
        grpc::experimental::ChannelResetConnectionBackoff(Link.get());
        const auto until =
            std::chrono::system_clock::now() + std::min(Options.Deadline, std::chrono::milliseconds(2000));
        grpc_connectivity_state state = Link->GetState(true);
        bool dialled = false;
        while (state != GRPC_CHANNEL_READY && Link->WaitForStateChange(state, until)) {
            state = Link->GetState(true);
            if (state == GRPC_CHANNEL_CONNECTING) {
                dialled = true;
            } else if (state == GRPC_CHANNEL_TRANSIENT_FAILURE && dialled) {
                break;
            }
        }
    }

    // A call that must succeed on the current server; one refused as the
    // server is busy is sent again after a growing pause.
    template <typename Request, typename Reply, typename Method>
    Reply Must(Method method, const Request& request) const {
        // Open uses Must so that a failure does not fail over inside Open. The first UNAVAILABLE
        // gets one redial and one resend; a busy refusal left after that resend still goes through
        // the busy retries.
        for (int attempt = 0;; ++attempt) {
            Reply reply;
            Failure failure;
            if (Try(method, request, reply, failure)) {
                return reply;
            }
            if (failure.Status.error_code() == grpc::StatusCode::UNAVAILABLE && Link && attempt == 0) {
                // A connection refused for a moment (many clients dialling at once) is dialled again
                // and the call sent once more; a server that is not there is refused again at once.
                Redial();
                reply = Reply();
                if (Try(method, request, reply, failure)) {
                    return reply;
                }
            }
            if (!IsBusy(failure.Status) || attempt == kBusyRetries) {
                Throw(failure);
            }
            // The pauses are 20, 40, ... 5120 ms for attempts 0 to 8, 10220 ms in all; a tenth
            // busy refusal (attempt 9) throws.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
        }
    }

    // What a failed connection may owe to TLS: a server that speaks it to a
    // client that has no certificate to trust, or not the one the server shows.
    std::string TlsHint(const std::string& message) const {
        // Without a trusted certificate, a closed socket hints that the server speaks TLS. With
        // one, a message about SSL, a handshake or a certificate hints at a wrong certificate. Any
        // other message gets no hint.
        if (Options.TrustedCertificatePem.empty()) {
            if (message.find("Socket closed") != std::string::npos) {
                return " (when that server speaks TLS, name its certificate in ServerCertificate of section [Server "
                       "Information] in CorvaneC.ini, or in $CORVANE_APPSERVER_CA)";
            }
            return {};
        }
        if (message.find("ssl") != std::string::npos || message.find("SSL") != std::string::npos ||
            message.find("handshake") != std::string::npos || message.find("certificate") != std::string::npos) {
            const std::string named = Options.TrustedCertificateFile.empty()
                                          ? std::string("the certificate named by ServerCertificate in CorvaneC.ini, "
                                                        "or by $CORVANE_APPSERVER_CA,")
                                          : "the certificate " + Options.TrustedCertificateFile;
            return " (" + named + " is not the one that server shows, or the server does not speak TLS)";
        }
        return {};
    }

    // Opens the server object on the current server: login, Create and the
    // calls that opened its state.
    void Open() {
        // The plain-text check comes before any channel is made, so no password leaves over plain
        // text to a target that is not loopback.
        if (!Options.User.empty() && Options.TrustedCertificatePem.empty() && !IsLoopback(Where())) {
            throw EOleError("The password of " + Options.User + " is not sent to the application server at " +
                            Where() +
                            " over a connection without TLS: name the server's certificate in ServerCertificate of "
                            "section [Server Information] in CorvaneC.ini, or in $CORVANE_APPSERVER_CA");
        }
        Link = OpenChannel(Where(), Options);
        Stub = pb::AppServer::NewStub(Link);
        // Session and Login are cleared first, so an Open that fails partway leaves Session empty
        // and the next Call opens the object again.
        Session.clear();
        Login.clear();
        if (!Options.User.empty()) {
            pb::LoginRequest login;
            login.set_user(Options.User);
            login.set_password(Options.Password);
            login.set_company(Options.Company);
            // Must turns a refused login (UNAUTHENTICATED) into ELoginRefused, and Create needs
            // the token obtained here.
            Login = Must<pb::LoginRequest, pb::LoginReply>(&pb::AppServer::Stub::Login, login).token();
        }
        pb::CreateRequest create;
        create.set_class_name(ClassName);
        Session = Must<pb::CreateRequest, pb::CreateReply>(&pb::AppServer::Stub::Create, create).session();
        // Connect is replayed before the state calls, as Invoke clears those when Connect is
        // called, so only state set after the last Connect is sent.
        if (ConnectCall) {
            Must<pb::InvokeRequest, pb::InvokeReply>(&pb::AppServer::Stub::Invoke, *ConnectCall);
        }
        for (const auto& [member, call] : StateCalls) {
            Must<pb::InvokeRequest, pb::InvokeReply>(&pb::AppServer::Stub::Invoke, call);
        }
        // The map is walked in provider-name order, not in the order the requests were first made.
        for (const auto& [provider, data] : Requests) {
            pb::ProviderRequest again;
            again.set_provider(provider);
            again.set_data(data);
            Must<pb::ProviderRequest, pb::ValueReply>(&pb::AppServer::Stub::DataRequest, again);
        }
        for (const auto& [provider, rows] : Fetched) {
            if (rows != 0) {
                // The rows already delivered are fetched again and dropped, so the next packet follows them.
                pb::ProviderRequest skip;
                skip.set_provider(provider);
                // 150 rows already fetched ask for 150 from a reset, and those rows are dropped.
                // -1 asks for all rows. Counts above INT32_MAX are clamped to fit the int field.
                skip.set_count(static_cast<int>(std::clamp<long long>(rows, -1, INT32_MAX)));
                skip.set_reset(true);
                Must<pb::ProviderRequest, pb::ProviderReply>(&pb::AppServer::Stub::GetRecords, skip);
            }
        }
    }

    // Moves to the next server that answers, from the one after the current;
    // false when none does.
    bool Failover() {
        // Tries each other target once, wrapping around: with 3 targets and Current 1, it tries 2
        // and then 0. A refused login stops at once, with Current left at the server that refused.
        // When none answers, Current returns to the one that failed.
        const size_t failed = Current;
        for (size_t step = 1; step < Targets.size(); ++step) {
            Current = (failed + step) % Targets.size();
            try {
                Open();
                return true;
            } catch (const ELoginRefused&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        Current = failed;
        return false;
    }

    // A call on the server object; a server that does not answer is left for
    // the next one of the list, where the object is opened again and the call
    // is sent once more (an apply with the same key, so it is saved once).
    // Makes the server object again when an earlier attempt to do so failed
    // (every server had stopped): on the current server, else the next that answers.
    void Reopen() {
        // Tries the current server first, then the others when there are at least two. When none
        // answers, the current server's error is thrown.
        try {
            Open();
        } catch (const ELoginRefused&) {
            throw;
        } catch (const std::exception&) {
            if (Targets.size() < 2 || !Failover()) {
                throw;
            }
        }
    }

    template <typename Request, typename Reply, typename Method>
    Reply Call(Method method, const Request& request, const std::string& applyKey = std::string()) {
        // The order of recoveries: busy refusals are retried with pauses. FAILED_PRECONDITION
        // opens the object again on the same server and resends once. UNAVAILABLE redials and
        // resends, and if the server then lacks the object it is reopened. A remaining UNAVAILABLE
        // fails over. Failures of Open itself throw from here directly.
        std::lock_guard guard(Lock);
        if (Session.empty()) {
            Reopen();
        }
        Reply reply;
        Failure failure;
        // A server whose workers are all busy refuses the call before it runs
        // it; the call is sent again after a growing pause.
        for (int attempt = 0;; ++attempt) {
            if (Try(method, request, reply, failure, applyKey)) {
                return reply;
            }
            if (!IsBusy(failure.Status) || attempt == kBusyRetries) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
            reply = Reply();
        }
        // FAILED_PRECONDITION is handled only when an object was open; Open replays the login,
        // Create and the recorded state before the single resend.
        if (failure.Status.error_code() == grpc::StatusCode::FAILED_PRECONDITION && !Session.empty()) {
            // The server ended the object (idle too long, or restarted): it is
            // opened again there, its login and requests sent again.
            Open();
            reply = Reply();
            if (Try(method, request, reply, failure, applyKey)) {
                return reply;
            }
        }
        if (failure.Status.error_code() == grpc::StatusCode::UNAVAILABLE && Link) {
            Redial();
            reply = Reply();
            if (Try(method, request, reply, failure, applyKey)) {
                return reply;
            }
            if (failure.Status.error_code() == grpc::StatusCode::FAILED_PRECONDITION && !Session.empty()) {
                // The server came back without the object: opened again there.
                Open();
                reply = Reply();
                if (Try(method, request, reply, failure, applyKey)) {
                    return reply;
                }
            }
        }
        // Failover reopens the object and replays its state on the next server before the call is
        // sent once more there; the apply key is unchanged.
        if (failure.Status.error_code() == grpc::StatusCode::UNAVAILABLE && Targets.size() > 1 && Failover()) {
            reply = Reply();
            if (Try(method, request, reply, failure, applyKey)) {
                return reply;
            }
        }
        Throw(failure);
    }
};

// Used only by Connect, after the object is open on some server.
GrpcRemote::GrpcRemote(std::unique_ptr<Channel> channel) : m_channel(std::move(channel)) {}

std::shared_ptr<GrpcRemote> GrpcRemote::Connect(const std::string& address, int port, const std::string& className,
                                                const GrpcClientOptions& options) {
    return Connect(std::vector<std::string>{address}, port, className, options);
}

std::shared_ptr<GrpcRemote> GrpcRemote::Connect(const std::vector<std::string>& addresses, int port,
                                                const std::string& className, const GrpcClientOptions& options) {
    // An empty list is refused before any channel is made.
    if (addresses.empty()) {
        throw EOleError("No application server is named");
    }
    auto channel = std::make_unique<Channel>();
    for (const std::string& address : addresses) {
        channel->Targets.push_back(Target(address, port));
    }
    channel->ClassName = className;
    channel->Options = options;
    // The servers are tried in order; the first that answers serves.
    std::exception_ptr first;
    // The targets are tried in list order, and the first whose Open succeeds serves. A refused
    // login stops at once. When all fail, the first server's error is rethrown, not the last.
    for (size_t i = 0; i < channel->Targets.size(); ++i) {
        channel->Current = i;
        try {
            // Open expects Lock to be held, as it is in Call.
            std::lock_guard guard(channel->Lock);
            channel->Open();
            return std::shared_ptr<GrpcRemote>(new GrpcRemote(std::move(channel)));
        } catch (const ELoginRefused&) {
            throw;
        } catch (const std::exception&) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    std::rethrow_exception(first);
}

// The target in use, as "host:port", which changes after a failover.
std::string GrpcRemote::ServerInUse() const {
    std::lock_guard guard(m_channel->Lock);
    return m_channel->Where();
}

GrpcRemote::~GrpcRemote() {
    // Tells the server at once that the object may end; a server that does not
    // answer ends it when it has been idle long enough.
    std::lock_guard guard(m_channel->Lock);
    // The deadline is capped at 2 s so that destruction does not wait long on a server that does
    // not answer. The result of Release is ignored.
    m_channel->Options.Deadline = std::min(m_channel->Options.Deadline, std::chrono::milliseconds(2000));
    pb::Empty reply;
    Failure failure;
    m_channel->Try(&pb::AppServer::Stub::Release, pb::Empty(), reply, failure);
}

Variant GrpcRemote::GetProperty(std::string_view name) {
    pb::PropertyRequest request;
    request.set_member(std::string(name));
    // Goes through Call, so it is retried and failed over like any call.
    return Decode(m_channel->Call<pb::PropertyRequest, pb::ValueReply>(&pb::AppServer::Stub::GetProperty, request).value());
}

void GrpcRemote::PutProperty(std::string_view name, const Variant& value) {
    pb::PropertyRequest request;
    request.set_member(std::string(name));
    request.set_value(Encode(value));
    m_channel->Call<pb::PropertyRequest, pb::Empty>(&pb::AppServer::Stub::PutProperty, request);
}

// Each argument is encoded in order. After the call, only as many arguments as the server returned
// are replaced; the others keep the caller's values.
Variant GrpcRemote::Invoke(std::string_view name, std::vector<Variant>& args) {
    pb::InvokeRequest request;
    request.set_member(std::string(name));
    for (const Variant& arg : args) {
        request.add_args(Encode(arg));
    }
    const pb::InvokeReply reply = m_channel->Call<pb::InvokeRequest, pb::InvokeReply>(&pb::AppServer::Stub::Invoke, request);
    // Recorded only after a successful call, with Lock taken again because Call has released it.
    // Clearing StateCalls means a replay sends Connect and then only the state calls made after
    // it.
    if (SameText(name, "Connect")) {
        // The login of the server object, sent again after a move to another server.
        std::lock_guard guard(m_channel->Lock);
        m_channel->ConnectCall = request;
        m_channel->StateCalls.clear();
    } else if (SameText(name, "SetIsSeq") || SameText(name, "SetTopRow")) {
        // So are the members that shape the next save or query.
        std::lock_guard guard(m_channel->Lock);
        // The key is upper-cased, so "settoprow" and "SetTopRow" share one entry, and only the
        // last call of each member is replayed.
        m_channel->StateCalls[UpperCase(std::string(name))] = request;
    }
    Variant result = Decode(reply.result());
    const size_t count = std::min(args.size(), static_cast<size_t>(reply.args_size()));
    for (size_t i = 0; i < count; ++i) {
        args[i] = Decode(reply.args(static_cast<int>(i)));
    }
    return result;
}

bool GrpcRemote::HasMember(std::string_view name) const {
    pb::PropertyRequest request;
    request.set_member(std::string(name));
    return m_channel->Call<pb::PropertyRequest, pb::HasMemberReply>(&pb::AppServer::Stub::HasMember, request).present();
}

Variant GrpcRemote::DataRequest(std::string_view provider, const Variant& data) {
    pb::ProviderRequest request;
    request.set_provider(std::string(provider));
    request.set_data(Encode(data));
    Variant answer =
        Decode(m_channel->Call<pb::ProviderRequest, pb::ValueReply>(&pb::AppServer::Stub::DataRequest, request).value());
    std::lock_guard guard(m_channel->Lock);
    // Recorded only after success; a later request to the same provider replaces it.
    m_channel->Requests[std::string(provider)] = request.data();
    return answer;
}

std::string GrpcRemote::GetRecords(std::string_view provider, int count, bool reset) {
    pb::ProviderRequest request;
    request.set_provider(std::string(provider));
    request.set_count(count);
    request.set_reset(reset);
    std::string packet = m_channel->Call<pb::ProviderRequest, pb::ProviderReply>(&pb::AppServer::Stub::GetRecords, request).data();
    std::lock_guard guard(m_channel->Lock);
    // Reset sets the count to 0. A negative count, or an earlier "all", gives -1. Otherwise the
    // rows are added. For example, a reset with 50 and then 50 more gives 100; a call with -1 then
    // gives -1; a reset with 20 gives 20.
    long long& fetched = m_channel->Fetched[std::string(provider)];
    if (reset) {
        fetched = 0;
    }
    if (count < 0 || fetched < 0) {
        fetched = -1;
    } else {
        fetched += count;
    }
    return packet;
}

int GrpcRemote::GetRecordCount(std::string_view provider) {
    pb::ProviderRequest request;
    request.set_provider(std::string(provider));
    // Leaves no state to replay.
    return m_channel->Call<pb::ProviderRequest, pb::ProviderReply>(&pb::AppServer::Stub::GetRecordCount, request).count();
}

std::string GrpcRemote::ApplyUpdates(std::string_view provider, std::string_view delta, int maxErrors) {
    pb::ProviderRequest request;
    request.set_provider(std::string(provider));
    request.set_data(std::string(delta));
    request.set_max_errors(maxErrors);
    // One key per apply, kept when the call is sent again.
    return m_channel->Call<pb::ProviderRequest, pb::ProviderReply>(&pb::AppServer::Stub::ApplyUpdates, request, NewToken())
        .data();
}

namespace {

// One login for the whole process, written by SetProcessLogin and copied into each
// DefaultClientOptions; Lock guards the three strings.
struct ProcessLogin {
    std::mutex Lock;
    std::string User;
    std::string Password;
    std::string Company;
};

// A function-local static is built on first use, and its initialization is thread-safe.
ProcessLogin& TheProcessLogin() {
    static ProcessLogin login;
    return login;
}

// A file that cannot be opened, or is empty, is refused, and so is one without a PEM certificate
// header. The text is returned whole.
std::string ReadPem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        throw EOleError("The certificate of the application server cannot be read from " + path);
    }
    if (text.str().find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        throw EOleError("The file " + path + " named as the certificate of the application server holds no "
                        "certificate (PEM, \"-----BEGIN CERTIFICATE-----\")");
    }
    return text.str();
}

} // namespace

// Affects only options made by DefaultClientOptions afterwards; remotes already connected keep
// their copies.
void SetProcessLogin(const std::string& user, const std::string& password, const std::string& company) {
    ProcessLogin& login = TheProcessLogin();
    std::lock_guard guard(login.Lock);
    login.User = user;
    login.Password = password;
    login.Company = company;
}

// The environment variable is used first, and its path is used as given. Otherwise the ini file in
// the folder named by the registry key is read, and a relative certificate path (not starting with
// "/") is resolved against that folder. The certificate is read at once, so a bad path throws
// here, not at connect time.
GrpcClientOptions DefaultClientOptions() {
    GrpcClientOptions options;
    std::string certificate;
    if (const char* named = std::getenv("CORVANE_APPSERVER_CA"); named && *named) {
        certificate = named;
    } else if (auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane")) {
        const std::string clientPath = Trim(key->ReadString("ClientPath"));
        if (!clientPath.empty()) {
            const std::string folder = IncludeTrailingPathDelimiter(NativePath(clientPath));
            const IniFile ini(folder + "CorvaneC.ini");
            certificate = NativePath(Trim(ini.ReadString("Server Information", "ServerCertificate", "")));
            if (!certificate.empty() && certificate[0] != '/') {
                certificate = folder + certificate;
            }
        }
    }
    if (!certificate.empty()) {
        options.TrustedCertificatePem = ReadPem(certificate);
        options.TrustedCertificateFile = certificate;
    }
    ProcessLogin& login = TheProcessLogin();
    std::lock_guard guard(login.Lock);
    options.User = login.User;
    options.Password = login.Password;
    options.Company = login.Company;
    return options;
}

// Each check opens a new channel of its own. The empty service name asks about the server as a
// whole. Any failure, whether unreachable, a timeout or NOT_SERVING after SetServing(false) or
// Stop, gives false.
bool GrpcServerHealthy(const std::string& address, int port, const GrpcClientOptions& options) {
    auto link = OpenChannel(Target(address, port), options);
    auto health = grpc::health::v1::Health::NewStub(link);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + options.Deadline);
    grpc::health::v1::HealthCheckRequest request;
    grpc::health::v1::HealthCheckResponse reply;
    const grpc::Status status = health->Check(&context, request, &reply);
    return status.ok() && reply.status() == grpc::health::v1::HealthCheckResponse::SERVING;
}

} // namespace corvane::data
