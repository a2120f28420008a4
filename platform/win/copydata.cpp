// Windows reachable from other processes of the same user: a listener thread per published
// window, a Unix-domain stream socket, one record per connection (platform/win/copydata_wire.h).
//
// A connection carries one request: the sender writes it, shuts its writing side down and
// reads the answer, so "what arrived" is exactly the bytes up to the end of the stream and a
// record whose length fields disagree with them is refused. The answer comes after the
// handler returned (send) or after the message was queued (post), so posts from one sender
// keep their order.
#include "platform/win/window_internal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win/copydata_wire.h"
#include "platform/win/diag.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"

namespace win::detail {
namespace {

// How long a listener gives one connection to deliver its whole record.
constexpr auto kRecordArrival = std::chrono::seconds(5);
// How long a sender waits to connect and for a liveness probe.
constexpr int kConnectTimeoutMs = 2000;
// Connections a listener holds at once. The listener always accepts: when all are taken, the
// oldest one gives way to the newcomer, so peers that connect and say nothing cannot keep a
// sender waiting (a sender writes its whole record at once, in well under a second).
constexpr std::size_t kMaxConnections = 64;
constexpr int kListenBacklog = 64;
// Refusals a listener logs in one period; beyond that they are counted and the count is logged
// once the period is over, so a flood of junk records cannot flood the log.
constexpr int kLoggedRefusalsPerPeriod = 20;
constexpr auto kRefusalPeriod = std::chrono::seconds(10);

// Per window (by handle value): the messages whose lParam its handler reads as a pointer into
// this process. Another process cannot name such a pointer, so these never cross.
std::mutex g_pointerLock;
std::map<std::uintptr_t, std::set<UINT>>& pointerMessages()
{
    static std::map<std::uintptr_t, std::set<UINT>> m;
    return m;
}

bool isPointerMessage(HWND hwnd, UINT message)
{
    std::scoped_lock lock(g_pointerLock);
    const auto it = pointerMessages().find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it != pointerMessages().end() && it->second.count(message) != 0;
}

// Per window (by handle value): the only messages another process may send or post to it, when
// the window declared them (DeclareRemoteMessages).
std::map<std::uintptr_t, std::set<UINT>>& remoteMessages()
{
    static std::map<std::uintptr_t, std::set<UINT>> m;
    return m;
}

// False when the window declared what may come from outside and `message` is not among it.
bool isRemoteMessageAllowed(HWND hwnd, UINT message)
{
    std::scoped_lock lock(g_pointerLock);
    const auto it = remoteMessages().find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == remoteMessages().end() || it->second.count(message) != 0;
}

std::string errnoText(int e) { return std::to_string(e) + " (" + std::strerror(e) + ")"; }

bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return !(name == "." || name == "..");
}

bool fillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected socket to `path`, or -1 with errno. Connecting waits at most kConnectTimeoutMs
// (a listener's backlog can be full while its window handles a long call). The socket is left
// non-blocking.
int connectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval tv{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The socket file is one of ours: a socket owned by this user.
bool isOurSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

bool probe(const std::string& path)
{
    if (!isOurSocket(path))
        return false;
    const int fd = connectTo(path);
    if (fd < 0)
        return false;
    ::close(fd); // the listener sees an empty connection and drops it silently
    return true;
}

int remainingMs(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// ----------------------------------------------------------------------------------------
// Registry entries.

std::string readPublishedPath(const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPublishedWindowsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char buf[1024];
    DWORD size = sizeof buf;
    DWORD type = 0;
    const LSTATUS st = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (st != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return {};
    return std::string(buf, strnlen(buf, size));
}

bool writePublishedPath(const std::string& name, const std::string& path)
{
    HKEY key = nullptr;
    LSTATUS st = RegCreateKeyExA(HKEY_CURRENT_USER, kPublishedWindowsKey, 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                                 nullptr);
    if (st != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(st));
        return false;
    }
    st = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                        static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    if (st != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(st));
        return false;
    }
    return true;
}

// Removes the entry only while it still names our socket: another process may have published
// the name since.
void erasePublishedPath(const std::string& name, const std::string& path)
{
    if (readPublishedPath(name) != path)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPublishedWindowsKey, 0, KEY_READ | KEY_WRITE, &key) !=
        ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
}

// ----------------------------------------------------------------------------------------
// The listener.

struct Publication {
    std::uintptr_t value = 0;
    std::string name;
    std::string path;
    int listenFd = -1;
    std::thread thread;
    std::shared_ptr<ThreadQueue> listenerQueue;
};

std::mutex g_pubLock;
std::map<std::uintptr_t, std::unique_ptr<Publication>>& publications()
{
    static auto* m = new std::map<std::uintptr_t, std::unique_ptr<Publication>>;
    return *m;
}

std::mutex g_proxyLock;
std::map<std::string, std::uintptr_t>& proxies()
{
    static auto* m = new std::map<std::string, std::uintptr_t>;
    return *m;
}

// Writes all of `bytes` before the deadline; false when the peer is gone or too slow.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes, std::optional<Clock::time_point> deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int ms = remainingMs(deadline);
            if (ms == 0 || ::poll(&p, 1, ms) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

struct Connection {
    int fd = -1;
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(wire::kRequestHeaderSize);
    std::size_t have = 0;
    bool headerRead = false;
    wire::Request req;
    Clock::time_point started = Clock::now();
};

class Listener {
public:
    Listener(Publication& pub, HWND hwnd) : pub_(pub), hwnd_(hwnd) {}

    void run()
    {
        while (!stopping()) {
            std::vector<pollfd> fds;
            fds.push_back({wakeFd_, POLLIN, 0});
            fds.push_back({pub_.listenFd, POLLIN, 0});
            const std::size_t firstConn = fds.size();
            int timeout = reportSuppressedMs();
            const auto now = Clock::now();
            for (const Connection& c : conns_) {
                fds.push_back({c.fd, POLLIN, 0});
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      c.started + kRecordArrival - now).count();
                const int ms = left <= 0 ? 0 : static_cast<int>(left) + 1;
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            flushSuppressed(false);
            const int n = ::poll(fds.data(), fds.size(), timeout);
            if (n < 0 && errno != EINTR) {
                ReportDiagnostic("window listener: poll failed: errno " + errnoText(errno));
                break;
            }
            if (fds[0].revents) {
                std::uint64_t v;
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
                if (stopping())
                    break;
            }
            // Serve connections that have something (or whose time ran out), then take the new
            // ones: indices into conns_ match the poll set until the closed ones go.
            std::vector<std::size_t> closing;
            const std::size_t polled = fds.size() - firstConn;
            for (std::size_t i = 0; i < polled && i < conns_.size(); ++i) {
                bool keep = true;
                if (fds[firstConn + i].revents)
                    keep = readFrom(conns_[i]);
                else if (Clock::now() - conns_[i].started >= kRecordArrival)
                    keep = stalled(conns_[i]);
                if (!keep)
                    closing.push_back(i);
                if (stopping())
                    break;
            }
            for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
                ::close(conns_[*it].fd);
                conns_.erase(conns_.begin() + static_cast<std::ptrdiff_t>(*it));
            }
            if (!stopping() && (fds[1].revents & POLLIN))
                acceptAll();
        }
        for (Connection& c : conns_)
            ::close(c.fd);
        conns_.clear();
        flushSuppressed(true);
    }

    void setWakeFd(int fd) { wakeFd_ = fd; }
    void setQueue(std::shared_ptr<ThreadQueue> q) { q_ = std::move(q); }

private:
    bool stopping()
    {
        std::scoped_lock lock(q_->m);
        return q_->abortWaits;
    }

    // Takes pending connections without reading from them: what a connection sends is read
    // only once the poll shows it, within that connection's own time limit. At most a few per
    // round, so a connection is read at least a few rounds before newcomers can displace it.
    void acceptAll()
    {
        for (std::size_t taken = 0; taken < kMaxConnections / 8; ++taken) {
            const int fd = ::accept4(pub_.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ucred cred{};
            socklen_t len = sizeof cred;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
                ReportDiagnostic("window \"" + pub_.name +
                                 "\": connection refused, its peer is unknown: errno " +
                                 errnoText(errno));
                ::close(fd);
                continue;
            }
            if (cred.uid != ::geteuid()) {
                ReportDiagnostic("window \"" + pub_.name + "\": connection of user " +
                                 std::to_string(cred.uid) + " (process " +
                                 std::to_string(cred.pid) + ") refused; this window serves user " +
                                 std::to_string(::geteuid()) + " only");
                ::close(fd);
                continue;
            }
            if (conns_.size() >= kMaxConnections) {
                // The oldest connection has had the longest to say what it wants.
                Connection& oldest = conns_.front();
                refuse(oldest, "connection dropped for a newer one: " + std::to_string(kMaxConnections) +
                                   " connections were open and this one had sent " +
                                   std::to_string(oldest.have) + " bytes",
                       ERROR_TIMEOUT);
                ::close(oldest.fd);
                conns_.erase(conns_.begin());
            }
            Connection c;
            c.fd = fd;
            conns_.push_back(std::move(c));
        }
    }

    // Logs one refusal, or counts it when this period's share of lines is spent.
    void logRefusal(const std::string& line)
    {
        const auto now = Clock::now();
        if (now - periodStart_ >= kRefusalPeriod) {
            flushSuppressed(true);
            periodStart_ = now;
            loggedInPeriod_ = 0;
        }
        if (loggedInPeriod_ < kLoggedRefusalsPerPeriod) {
            ++loggedInPeriod_;
            ReportDiagnostic(line);
        } else {
            ++suppressed_;
        }
    }

    // Milliseconds until the count of unlogged refusals is due (-1: none to report).
    int reportSuppressedMs() const
    {
        if (suppressed_ == 0)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(periodStart_ + kRefusalPeriod -
                                                                                Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(left) + 1;
    }

    void flushSuppressed(bool now)
    {
        if (suppressed_ == 0 || (!now && Clock::now() - periodStart_ < kRefusalPeriod))
            return;
        ReportDiagnostic("window \"" + pub_.name + "\": " + std::to_string(suppressed_) +
                         " more records refused and not logged one by one");
        suppressed_ = 0;
        periodStart_ = Clock::now();
        loggedInPeriod_ = 0;
    }

    void refuse(Connection& c, const std::string& why, DWORD error)
    {
        logRefusal("window \"" + pub_.name + "\": " + why + "; nothing delivered");
        wire::Answer a;
        a.error = error;
        writeAll(c.fd, wire::EncodeAnswer(a), Clock::now() + std::chrono::seconds(1));
    }

    bool stalled(Connection& c)
    {
        if (c.have > 0 || c.headerRead)
            refuse(c, "message record truncated: " + std::to_string(c.have) + " of " +
                          std::to_string(c.buf.size()) + " bytes arrived before the sender stalled",
                   ERROR_INVALID_DATA);
        return false;
    }

    // Reads what arrived; false when the connection is done.
    bool readFrom(Connection& c)
    {
        for (;;) {
            if (c.have == c.buf.size()) {
                if (!c.headerRead) {
                    std::string why;
                    if (!wire::DecodeRequestHeader(c.buf.data(), c.req, why)) {
                        refuse(c, why, ERROR_INVALID_DATA);
                        return false;
                    }
                    c.headerRead = true;
                    // One byte beyond the record shows a sender that wrote more than it said.
                    c.buf.resize(c.req.recordLength + 1);
                    continue;
                }
                refuse(c, "message record refused: more bytes arrived than its record length " +
                              std::to_string(c.req.recordLength),
                       ERROR_INVALID_DATA);
                return false;
            }
            const ssize_t n = ::recv(c.fd, c.buf.data() + c.have, c.buf.size() - c.have, 0);
            if (n > 0) {
                c.have += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n < 0)
                return false;
            // End of the record.
            if (c.have == 0 && !c.headerRead)
                return false; // a liveness probe
            if (!c.headerRead || c.have != c.req.recordLength) {
                const std::size_t expected = c.headerRead ? c.req.recordLength : wire::kRequestHeaderSize;
                refuse(c, "message record truncated: " + std::to_string(c.have) + " of " +
                              std::to_string(expected) + " bytes arrived",
                       ERROR_INVALID_DATA);
                return false;
            }
            deliver(c);
            return false;
        }
    }

    void deliver(Connection& c)
    {
        wire::Request& r = c.req;
        const bool userMessage = r.message >= WM_USER && r.message < 0xC000;
        if (!isRemoteMessageAllowed(hwnd_, r.message)) {
            refuse(c, "message record refused: message " + std::to_string(r.message) +
                          " is not one another process may send to this window",
                   ERROR_ACCESS_DENIED);
            return;
        }
        if (isPointerMessage(hwnd_, r.message)) {
            // Its handler would read the sender's lParam as an address in this process, or only
            // this process's own threads post it.
            refuse(c, "message record refused: message " + std::to_string(r.message) +
                          " is declared for this process only and cannot come from another process",
                   ERROR_ACCESS_DENIED);
            return;
        }
        if (r.kind == wire::kKindPost) {
            if (!userMessage || r.cbData != 0) {
                refuse(c, "message record refused: message " + std::to_string(r.message) +
                              " cannot be posted from another process",
                       ERROR_ACCESS_DENIED);
                return;
            }
        } else if (!(r.message == WM_COPYDATA || (userMessage && r.cbData == 0))) {
            refuse(c, "message record refused: message " + std::to_string(r.message) +
                          " cannot be sent from another process",
                   ERROR_ACCESS_DENIED);
            return;
        }

        wire::Answer a;
        auto e = FindWindowEntry(hwnd_);
        if (!e || e->remote) {
            a.error = ERROR_INVALID_WINDOW_HANDLE;
        } else if (r.kind == wire::kKindPost) {
            if (PostMessageA(hwnd_, r.message, static_cast<WPARAM>(r.wParam),
                             static_cast<LPARAM>(r.lParam)))
                a.result = 1;
            else
                a.error = GetLastError();
        } else {
            auto req = std::make_shared<SendRequest>();
            req->hwnd = hwnd_;
            req->msg = r.message;
            if (r.message == WM_COPYDATA) {
                // The sender's window handle means nothing in this process.
                req->wParam = 0;
                req->hasCopy = true;
                req->bytes.assign(c.buf.begin() + wire::kRequestHeaderSize,
                                  c.buf.begin() + static_cast<std::ptrdiff_t>(r.recordLength));
                req->cds.dwData = static_cast<ULONG_PTR>(r.dwData);
                req->cds.cbData = r.cbData;
                req->cds.lpData = req->bytes.empty() ? nullptr : req->bytes.data();
            } else {
                req->wParam = static_cast<WPARAM>(r.wParam);
                req->lParam = static_cast<LPARAM>(r.lParam);
            }
            LRESULT result = 0;
            if (QueueAndWait(e, req, SMTO_BLOCK, std::nullopt, &result))
                a.result = result;
            else
                a.error = GetLastError();
        }
        writeAll(c.fd, wire::EncodeAnswer(a), Clock::now() + std::chrono::seconds(5));
    }

    Publication& pub_;
    HWND hwnd_;
    int wakeFd_ = -1;
    std::shared_ptr<ThreadQueue> q_;
    std::vector<Connection> conns_;
    Clock::time_point periodStart_ = Clock::now();
    int loggedInPeriod_ = 0;
    long long suppressed_ = 0;
};

// Sends one request over a fresh connection and reads its answer. While it waits, the calling
// thread serves calls sent to its own windows (unless SMTO_BLOCK), so a window of this thread
// stays reachable, also by the listener of a window it publishes itself.
bool call(const std::string& path, const wire::Request& req, UINT flags,
          std::optional<Clock::time_point> deadline, LRESULT* result)
{
    if (!isOurSocket(path)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const int fd = connectTo(path);
    if (fd < 0) {
        // Nobody listens (the window or its process ended), or its backlog stayed full.
        SetLastError(errno == ENOENT || errno == ECONNREFUSED ? ERROR_INVALID_WINDOW_HANDLE
                                                              : ERROR_TIMEOUT);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    auto q = CurrentQueue();
    EnsureWakeFd(*q);
    int wakeFd = -1;
    {
        std::scoped_lock lock(q->m);
        wakeFd = q->wakeFd;
    }
    if (!writeAll(fd, wire::EncodeRequest(req), deadline)) {
        SetLastError(deadline && Clock::now() >= *deadline ? ERROR_TIMEOUT : ERROR_BROKEN_PIPE);
        return false;
    }
    ::shutdown(fd, SHUT_WR);

    std::uint8_t buf[wire::kAnswerSize + 1];
    std::size_t have = 0;
    const bool serveOwn = !(flags & SMTO_BLOCK);
    if (serveOwn) // calls queued before the descriptor existed did not signal it
        ServeSentMessages(*q);
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ms = remainingMs(deadline);
        if (ms == 0) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        const int n = ::poll(p, wakeFd >= 0 && serveOwn ? 2 : 1, ms);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ERROR_BROKEN_PIPE);
            return false;
        }
        if (n == 0) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (serveOwn && wakeFd >= 0 && p[1].revents) {
            std::uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(wakeFd, &v, sizeof v);
            ServeSentMessages(*q);
        }
        if (!p[0].revents)
            continue;
        const ssize_t got = ::recv(fd, buf + have, sizeof buf - have, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got > 0) {
            have += static_cast<std::size_t>(got);
            if (have < sizeof buf)
                continue;
        }
        if (got < 0 && have == 0) {
            SetLastError(ERROR_BROKEN_PIPE);
            return false;
        }
        break;
    }
    if (have == 0) { // the listener went away before answering
        SetLastError(ERROR_BROKEN_PIPE);
        return false;
    }
    wire::Answer a;
    std::string why;
    if (!wire::DecodeAnswer(buf, have, a, why)) {
        ReportDiagnostic("window socket \"" + path + "\": " + why);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (a.error != ERROR_SUCCESS) {
        SetLastError(a.error);
        return false;
    }
    if (result)
        *result = static_cast<LRESULT>(a.result);
    return true;
}

} // namespace

bool RemoteSend(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                std::optional<Clock::time_point> deadline, LRESULT* result)
{
    wire::Request req;
    req.kind = wire::kKindSend;
    req.message = msg;
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || cds->cbData > wire::kMaxCopyDataBytes || (cds->cbData > 0 && !cds->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        req.wParam = wParam;
        req.dwData = cds->dwData;
        const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
        req.data.assign(p, p + cds->cbData);
    } else if (msg >= WM_USER) {
        req.wParam = wParam;
        req.lParam = lParam;
    } else {
        // Other system messages carry pointers or mean something only inside a process.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return call(e.socketPath, req, flags, deadline, result);
}

bool RemotePost(const WindowEntry& e, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg < WM_USER) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    wire::Request req;
    req.kind = wire::kKindPost;
    req.message = msg;
    req.wParam = wParam;
    req.lParam = lParam;
    // A post is answered once it is queued; bound the wait so a hung listener cannot hold
    // the poster.
    return call(e.socketPath, req, SMTO_BLOCK, Clock::now() + std::chrono::seconds(10), nullptr);
}

bool RemoteAlive(const WindowEntry& e) { return probe(e.socketPath); }

void ForgetProxy(const WindowEntry& e)
{
    std::scoped_lock lock(g_proxyLock);
    auto it = proxies().find(e.socketPath);
    if (it != proxies().end() && it->second == e.value)
        proxies().erase(it);
}

void EndPublication(std::uintptr_t value)
{
    std::unique_ptr<Publication> pub;
    {
        std::scoped_lock lock(g_pubLock);
        auto it = publications().find(value);
        if (it == publications().end())
            return;
        pub = std::move(it->second);
        publications().erase(it);
    }
    {
        std::scoped_lock lock(pub->listenerQueue->m);
        pub->listenerQueue->abortWaits = true;
        pub->listenerQueue->cv.notify_all();
        SignalWakeFd(*pub->listenerQueue);
    }
    if (pub->thread.joinable())
        pub->thread.join();
    ::close(pub->listenFd);
    ::unlink(pub->path.c_str());
    erasePublishedPath(pub->name, pub->path);
}

} // namespace win::detail

namespace win {

using namespace win::detail;

BOOL DeclarePointerMessages(HWND hWnd, std::initializer_list<UINT> messages)
{
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::scoped_lock lock(g_pointerLock);
    pointerMessages()[e->value].insert(messages.begin(), messages.end());
    return TRUE;
}

BOOL DeclareRemoteMessages(HWND hWnd, std::initializer_list<UINT> messages)
{
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::scoped_lock lock(g_pointerLock);
    remoteMessages()[e->value].insert(messages.begin(), messages.end());
    return TRUE;
}

BOOL PublishWindow(HWND hWnd, const std::string& name)
{
    if (!validName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (e->owner != CurrentQueue()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::scoped_lock lock(g_pubLock);
        if (publications().count(e->value)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    const std::string dir = UserRuntimeFolder();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto pub = std::make_unique<Publication>();
    pub->value = e->value;
    pub->name = name;
    pub->path = dir + "/norv-win-" + name + ".sock";
    sockaddr_un addr;
    if (!fillAddress(pub->path, addr)) {
        ReportDiagnostic("window \"" + name + "\" not published: the socket path \"" + pub->path +
                         "\" is too long");
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    struct stat st {};
    if (::lstat(pub->path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            ReportDiagnostic("window \"" + name + "\" not published: \"" + pub->path +
                             "\" exists and is not a socket of this user");
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (probe(pub->path)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        ::unlink(pub->path.c_str()); // left by a process that ended
    }
    pub->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (pub->listenFd < 0 ||
        ::bind(pub->listenFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ReportDiagnostic("window \"" + name + "\" not published: cannot bind \"" + pub->path +
                         "\": errno " + errnoText(errno));
        if (pub->listenFd >= 0)
            ::close(pub->listenFd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The folder is private already; the socket itself is for this user only as well.
    if (::chmod(pub->path.c_str(), 0600) != 0 || ::listen(pub->listenFd, kListenBacklog) != 0) {
        ReportDiagnostic("window \"" + name + "\" not published: cannot prepare \"" + pub->path +
                         "\": errno " + errnoText(errno));
        ::close(pub->listenFd);
        ::unlink(pub->path.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!writePublishedPath(name, pub->path)) {
        const DWORD err = GetLastError();
        ReportDiagnostic("window \"" + name + "\" not published: the registry refused its entry");
        ::close(pub->listenFd);
        ::unlink(pub->path.c_str());
        SetLastError(err);
        return FALSE;
    }

    std::promise<std::shared_ptr<ThreadQueue>> ready;
    auto readyFuture = ready.get_future();
    Publication* raw = pub.get();
    pub->thread = std::thread([raw, hWnd, ready = std::move(ready)]() mutable {
        pthread_setname_np(pthread_self(), "win-listener");
        auto q = CurrentQueue();
        EnsureWakeFd(*q);
        int fd = -1;
        {
            std::scoped_lock lock(q->m);
            fd = q->wakeFd;
        }
        Listener listener(*raw, hWnd);
        listener.setQueue(q);
        listener.setWakeFd(fd);
        ready.set_value(q);
        listener.run();
    });
    pub->listenerQueue = readyFuture.get();
    {
        std::scoped_lock lock(g_pubLock);
        publications()[e->value] = std::move(pub);
    }
    return TRUE;
}

BOOL UnpublishWindow(HWND hWnd)
{
    auto e = FindWindowEntry(hWnd);
    if (!e || e->remote) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::scoped_lock lock(g_pubLock);
        if (!publications().count(e->value)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    }
    EndPublication(e->value);
    return TRUE;
}

HWND FindPublishedWindow(const std::string& name)
{
    if (!validName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = readPublishedPath(name);
    if (path.empty() || !probe(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::scoped_lock lock(g_proxyLock);
    auto it = proxies().find(path);
    if (it != proxies().end()) {
        if (auto e = FindWindowEntry(ToHwnd(it->second)); e && e->remote)
            return ToHwnd(it->second);
    }
    const HWND h = AddProxy(path);
    proxies()[path] = ToValue(h);
    return h;
}

std::string PublishedWindowPath(HWND hWnd)
{
    std::scoped_lock lock(g_pubLock);
    auto it = publications().find(ToValue(hWnd));
    return it == publications().end() ? std::string() : it->second->path;
}

} // namespace win
