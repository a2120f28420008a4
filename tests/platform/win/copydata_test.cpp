/*
 * Tests how window messages cross from one process to another over a published window's Unix
 * socket, once with a real peer process and otherwise mostly with hand-made records written raw to
 * the socket. Recorder is the receiving window and keeps what its handler saw, while Diagnostics
 * collects the lines logged meanwhile. The raw tests share one path: Header or EncodeRequest
 * builds the bytes, Exchange writes them and reads the answer, DecodeAnswer unpacks it. Posted
 * messages reach the handler when the test's own thread pumps, so a test reads the answer first,
 * then pumps, then looks at what the Recorder got.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/copydata_peer/peer_script.h"
#include "platform/win/copydata_wire.h"
#include "platform/win/diag.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// peer runs with this process's environment.
extern char** environ;

namespace {

using namespace norv::test;

// One message as the handler saw it. For WM_COPYDATA, l is the address of a structure that is
// valid during the handler call and must not be followed later; dwData and bytes hold the copied
// content. For other messages these two stay 0 and empty.
struct Arrived {
    UINT msg;
    WPARAM w;
    LPARAM l;
    ULONG_PTR dwData = 0;
    std::vector<std::uint8_t> bytes;
};

// A window that records what reaches it and answers as the peer expects.
struct Recorder {
    std::vector<Arrived> got;
    // The handler captures this, so a Recorder must stay at its address while the window is
    // registered. got is declared above hwnd and is therefore constructed before the handler can
    // run.
    HWND hwnd = win::RegisterWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        Arrived a{msg, w, l, 0, {}};
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
            a.dwData = cds->dwData;
            a.bytes.assign(p, p + cds->cbData);
            got.push_back(a);
            // The hash runs over the bytes as they arrived, and the peer computes it over the
            // bytes it sent, so a byte changed on the way shows up as a wrong answer there too.
            return peer::Answer(cds->dwData, p, cds->cbData);
        }
        got.push_back(a);
        if (msg == peer::kUserSend)
            return static_cast<LRESULT>(w) * 1000 + l;
        return 0;
    });
    // Runs before got is destroyed, so the window goes while the memory its handler writes to
    // still exists.
    ~Recorder() { win::UnregisterWindow(hwnd); }
};

// Captures diagnostic lines for the length of a test. The sink can be called from a thread other
// than the test's, so lines is touched only with m held.
struct Diagnostics {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> lines;
    Diagnostics()
    {
        win::SetDiagnosticSink([this](const std::string& l) {
            {
                std::scoped_lock lock(m);
                lines.push_back(l);
            }
            // Notified after the lock is released, so that a woken waiter can take m at once.
            cv.notify_all();
        });
    }
    // Returns true at once when a line is already there, and false after 30 seconds without one.
    // It leaves the line in place for take().
    bool waitForLine()
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return !lines.empty(); });
    }
    // The sink holds this, so it is removed before m, cv and lines go. The tests declare the
    // Recorder after this object, so its window is unregistered while the sink is still set.
    ~Diagnostics() { win::SetDiagnosticSink(nullptr); }
    // Hands over the lines and leaves the list empty, so that the next check sees just the lines
    // logged after this call. It does not wait for a line to come.
    std::vector<std::string> take()
    {
        std::scoped_lock lock(m);
        return std::exchange(lines, {});
    }
};

// Returns a connected descriptor that the caller must close, or -1. addr starts zeroed and at most
// one byte less than sun_path is copied, so the path stays null-terminated.
int ConnectRaw(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes `bytes` raw, ends the record and returns what came back (up to the listener's close).
std::vector<std::uint8_t> Exchange(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ConnectRaw(path);
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return {};
    // The listener may refuse a record and close before it has read everything. MSG_NOSIGNAL turns
    // that into an error return; a SIGPIPE would end the whole test program. The shutdown that
    // follows marks the end of the record, which is how a truncated one can be told from one still
    // on its way.
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    std::vector<std::uint8_t> answer;
    std::uint8_t buf[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 30 seconds bound each wait for more bytes, not the exchange as a whole.
        if (::poll(&p, 1, 30000) <= 0)
            break; // bounded: the listener always answers and closes
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        answer.insert(answer.end(), buf, buf + n);
    }
    ::close(fd);
    return answer;
}

// Builds a 48-byte header whose fields may contradict each other, which EncodeRequest alone would
// not produce. It encodes a request without data and then overwrites the version at offset 4, the
// record length at 8 and cbData at 40, all little-endian. Data bytes are left to the caller: a
// length of 52 with cbData 4 is sound only once four bytes are appended.
std::vector<std::uint8_t> Header(std::uint16_t version, std::uint16_t kind, std::uint32_t length,
                                 std::uint32_t msg, std::uint32_t cbData)
{
    win::wire::Request r;
    r.kind = kind;
    r.message = msg;
    auto b = win::wire::EncodeRequest(r);
    peer::put32(b, 8, length);
    peer::put32(b, 40, cbData);
    b[4] = static_cast<std::uint8_t>(version);
    b[5] = static_cast<std::uint8_t>(version >> 8);
    return b;
}

} // namespace

TEST(CopyData, WireRecordMatchesItsLayoutAndRoundTrips)
{
    // Needs no window and no socket. The bytes are written out by hand because a round trip alone
    // would still pass if encoder and decoder changed in the same way, and the two ends of a
    // connection could then disagree.
    win::wire::Request r;
    r.kind = win::wire::kKindSend;
    r.message = WM_COPYDATA;
    r.wParam = 0x0102030405060708ull;
    r.lParam = -2;
    r.dwData = 0x3C;
    r.data = {0xAA, 0xBB, 0xCC};
    // Numbers are little-endian. The record length counts the header too: 48 + 3 data bytes = 51 =
    // 0x33. The negative lParam fills all eight bytes, so its sign survives.
    const std::vector<std::uint8_t> golden = {
        0x4E, 0x56, 0x52, 0x57,                         // "NVRW"
        0x01, 0x00, 0x01, 0x00,                         // version 1, kind send
        0x33, 0x00, 0x00, 0x00,                         // record length 51
        0x4A, 0x00, 0x00, 0x00,                         // WM_COPYDATA
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // wParam
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // lParam -2
        0x3C, 0, 0, 0, 0, 0, 0, 0,                      // dwData
        0x03, 0x00, 0x00, 0x00, 0, 0, 0, 0,             // cbData 3, reserved
        0xAA, 0xBB, 0xCC};
    EXPECT_EQ(win::wire::EncodeRequest(r), golden);
    win::wire::Request back;
    std::string why;
    // The decoder is given no size, so the caller must have the full 48-byte header in memory. The
    // data stays behind: cbData and recordLength tell how much of it follows.
    ASSERT_TRUE(win::wire::DecodeRequestHeader(golden.data(), back, why)) << why;
    EXPECT_EQ(back.message, r.message);
    EXPECT_EQ(back.wParam, r.wParam);
    EXPECT_EQ(back.lParam, r.lParam);
    EXPECT_EQ(back.dwData, r.dwData);
    EXPECT_EQ(back.cbData, 3u);
    EXPECT_EQ(back.recordLength, 51u);

    win::wire::Answer a;
    a.error = ERROR_TIMEOUT;
    a.result = -5;
    // An answer is 24 bytes. ERROR_TIMEOUT is 1460 = 0x5B4, hence B4 05, and the result -5 is
    // sign-extended to eight bytes.
    const std::vector<std::uint8_t> goldenAnswer = {
        0x4E, 0x56, 0x52, 0x57, 0x01, 0x00, 0x03, 0x00, 0xB4, 0x05, 0x00, 0x00, 0, 0, 0, 0,
        0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(win::wire::EncodeAnswer(a), goldenAnswer);
    win::wire::Answer aBack;
    ASSERT_TRUE(win::wire::DecodeAnswer(goldenAnswer.data(), goldenAnswer.size(), aBack, why));
    EXPECT_EQ(aBack.error, ERROR_TIMEOUT);
    EXPECT_EQ(aBack.result, -5);

    // Offset 4 is the low byte of the version. The reason must name both the version received and
    // the one understood, so that a mismatch between two builds can be read from the message.
    auto v2 = goldenAnswer;
    v2[4] = 2;
    EXPECT_FALSE(win::wire::DecodeAnswer(v2.data(), v2.size(), aBack, why));
    EXPECT_NE(why.find("version 2"), std::string::npos) << why;
    EXPECT_NE(why.find("version 1"), std::string::npos) << why;
}

TEST(CopyData, PeerProcessRecordsArriveOnceInOrderWithExactBytesAndAnswers)
{
    ScopedUserFolders folders;
    // The window belongs to this thread, so the thread has to pump messages while the peer runs:
    // each of the peer's sends blocks until the handler has answered or 10 seconds have passed.
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "copydata-peer-target"));

    struct stat st {};
    const std::string path = win::PublishedWindowPath(rec.hwnd);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Owner-only access on the socket file. The rfind with position 0 below is a starts-with test:
    // the socket must lie in the test's own runtime folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(path.rfind((folders.path() / "runtime").string(), 0), 0u) << path;

    // The registry names the socket.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, win::kPublishedWindowsKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char value[512] = {};
    DWORD size = sizeof value, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "copydata-peer-target", nullptr, &type,
                               reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(value), path);

    HWND self = rec.hwnd;
    DWORD me = GetWindowThreadProcessId(self, nullptr);
    pid_t pid = 0;
    char arg0[] = "win_copydata_peer";
    char arg1[] = "copydata-peer-target";
    char* argv[] = {arg0, arg1, nullptr};
    // posix_spawn returns the error number itself, so 0 is success. It takes pointers to non-const
    // char, which is why the arguments are arrays and not literals.
    ASSERT_EQ(posix_spawn(&pid, NORV_COPYDATA_PEER_PATH, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    // The wait for the peer's exit runs on its own thread because this one must keep pumping.
    // Waiting here would leave the peer's first record unanswered until it timed out and the peer
    // exited with 4.
    std::thread waiter([&] {
        ::waitpid(pid, &status, 0);
        PostThreadMessageA(me, WM_APP + 1, 0, 0);
    });
    MSG m;
    // The loop ends on the waiter's thread message, known by its null hwnd. That message is posted
    // after the peer has exited, hence behind the peer's two posts in the queue, so both are
    // dispatched before the loop stops.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.hwnd == nullptr && m.message == WM_APP + 1)
            break;
        DispatchMessageA(&m);
    }
    // The join must come before status is read, because the waiter thread writes it.
    waiter.join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the peer reports its failure on stderr";

    const auto records = peer::Records();
    // Four records, then the sent user message at index 4 and the two posts at 5 and 6: seven in
    // all. An exact count also catches a message delivered twice.
    ASSERT_EQ(rec.got.size(), records.size() + 3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(rec.got[i].msg, WM_COPYDATA) << i;
        EXPECT_EQ(rec.got[i].w, 0u) << i;
        EXPECT_EQ(rec.got[i].dwData, records[i].dwData) << i;
        EXPECT_EQ(rec.got[i].bytes, records[i].bytes) << i;
    }
    EXPECT_EQ(rec.got[4].msg, peer::kUserSend);
    EXPECT_EQ(rec.got[4].w, peer::kUserSendW);
    EXPECT_EQ(rec.got[4].l, peer::kUserSendL);
    EXPECT_EQ(rec.got[5].msg, peer::kFileNamePost);
    EXPECT_EQ(rec.got[6].msg, peer::kTimeZeroPost);
    EXPECT_EQ(rec.got[2].bytes.size(), 256u);
    // The string ends at the first zero byte, while the size check above shows that the zero
    // padding up to 256 bytes came across as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.got[2].bytes.data())),
              "D:\\Recordings\\Session 12\\rat07.avi");
}

TEST(CopyData, MalformedRecordsAreRefusedWithADiagnosticAndNothingIsDispatched)
{
    ScopedUserFolders folders;
    Diagnostics diag;
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "malformed-target"));
    const std::string path = win::PublishedWindowPath(rec.hwnd);

    // Appends n filler bytes and leaves the header as it is, so the stated and the real length can
    // be made to differ.
    auto withData = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(b.size() + n, 0x11);
        return b;
    };
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* diagnostic;
    };
    // The third argument of Header is the stated record length. In "truncated" it is 48 + 260 =
    // 308, but 48 + 100 = 148 bytes are sent, hence "148 of 308". In "length fields disagree" the
    // length implies 260 data bytes and cbData says 100. "more bytes than stated" promises 52 and
    // sends 58. The 2 MiB case sends the header alone, so it must be refused from the stated size
    // without waiting for data. Kind 1 is a send, kind 2 a post.
    const Case cases[] = {
        {"unknown version", withData(Header(7, 1, 48 + 4, WM_COPYDATA, 4), 4), "version 7"},
        {"length fields disagree", withData(Header(1, 1, 48 + 260, WM_COPYDATA, 100), 100),
         "disagrees"},
        {"truncated", withData(Header(1, 1, 48 + 260, WM_COPYDATA, 260), 100), "148 of 308"},
        {"more bytes than stated", withData(Header(1, 1, 48 + 4, WM_COPYDATA, 4), 10), "more bytes"},
        {"beyond the size bound", Header(1, 1, 48 + (2u << 20), WM_COPYDATA, 2u << 20), "limit"},
        {"header cut short", cut(Header(1, 1, 48, WM_USER, 0), 20), "20 of 48"},
        {"not a record", std::vector<std::uint8_t>(48, 0x20), "magic"},
        {"system message posted", Header(1, 2, 48, WM_CLOSE, 0), "cannot be posted"},
        {"copied data posted", withData(Header(1, 2, 52, WM_COPYDATA, 4), 4), "cannot be posted"},
        {"system message sent", Header(1, 1, 48, WM_DESTROY, 0), "cannot be sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = Exchange(path, c.bytes);
        win::wire::Answer a;
        std::string why;
        // A refusal is itself a well-formed answer that carries an error code, so the sender
        // learns of it and is not just cut off.
        ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
        EXPECT_NE(a.error, ERROR_SUCCESS);
        // take() does not wait, so this relies on the line being logged before the answer is
        // complete.
        const auto lines = diag.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.diagnostic), std::string::npos) << lines[0];
        if (std::string(c.name) == "unknown version") {
            EXPECT_NE(lines[0].find("version 1"), std::string::npos) << lines[0];
        }
    }
    // Pumped after all ten cases: a refused record must not have been queued for the window
    // either.
    EXPECT_EQ(win::PumpMessages().dispatched, 0);
    EXPECT_TRUE(rec.got.empty());

    // The listener still serves a sound record after all that.
    const auto answer = Exchange(path, Header(1, 2, 48, WM_USER + 14, 0));
    win::wire::Answer a;
    std::string why;
    ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
    EXPECT_EQ(a.error, ERROR_SUCCESS);
    EXPECT_EQ(win::PumpMessages().dispatched, 1);
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].msg, WM_USER + 14);
    EXPECT_TRUE(diag.take().empty());
}

TEST(CopyData, DeclaredMessagesAreRefusedFromAnotherProcessAndStillTakenFromThisOne)
{
    ScopedUserFolders folders;
    Diagnostics diag;
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "declared-target"));
    // Declares messages whose values mean something in this process alone. They are refused when
    // they come over the socket, while this process may still post them to its own window.
    ASSERT_TRUE(win::DeclarePointerMessages(rec.hwnd, {WM_USER + 1, WM_USER + 0x13}));
    const std::string path = win::PublishedWindowPath(rec.hwnd);

    for (const std::uint32_t msg : {WM_USER + 1, WM_USER + 0x13}) {
        // Sends can be tried from this thread as well, since a refusal comes back without the
        // handler running.
        for (const std::uint16_t kind : {win::wire::kKindPost, win::wire::kKindSend}) {
            SCOPED_TRACE(std::to_string(msg) + (kind == win::wire::kKindPost ? " posted" : " sent"));
            // An lParam that is an address in the sender's process, never in this one.
            win::wire::Request r;
            r.kind = kind;
            r.message = msg;
            r.lParam = 0x7ffdeadbeef0;
            const auto answer = Exchange(path, win::wire::EncodeRequest(r));
            win::wire::Answer a;
            std::string why;
            ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
            EXPECT_EQ(a.error, ERROR_ACCESS_DENIED);
            const auto lines = diag.take();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("message " + std::to_string(msg) + " is declared for this process only"),
                      std::string::npos)
                << lines[0];
        }
    }
    EXPECT_EQ(win::PumpMessages().dispatched, 0);
    EXPECT_TRUE(rec.got.empty());

    // A message not declared still crosses, and this process's own post is delivered.
    const auto answer = Exchange(path, Header(1, 2, 48, WM_USER + 14, 0));
    win::wire::Answer a;
    std::string why;
    ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
    EXPECT_EQ(a.error, ERROR_SUCCESS);
    ASSERT_TRUE(PostMessageA(rec.hwnd, WM_USER + 1, 3, 4));
    // Two messages: the one that crossed the socket, queued first, and the local post of a
    // declared message. got keeps them in that order.
    EXPECT_EQ(win::PumpMessages().dispatched, 2);
    ASSERT_EQ(rec.got.size(), 2u);
    EXPECT_EQ(rec.got[0].msg, WM_USER + 14);
    EXPECT_EQ(rec.got[1].msg, WM_USER + 1);
    EXPECT_EQ(rec.got[1].l, 4);
    EXPECT_TRUE(diag.take().empty());

    // A window that is gone cannot declare.
    HWND gone = win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    win::UnregisterWindow(gone);
    // Cleared first, so that the error read below comes from the call under test and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_FALSE(win::DeclarePointerMessages(gone, {WM_USER + 1}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(CopyData, OnlyTheDeclaredTableCrossesAndAFloodOfRefusalsLogsBoundedLines)
{
    ScopedUserFolders folders;
    Diagnostics diag;
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "table-target"));
    // The opposite of DeclarePointerMessages: this names the messages other processes may send,
    // and the rest are refused.
    ASSERT_TRUE(win::DeclareRemoteMessages(rec.hwnd, {WM_COPYDATA, WM_USER + 14}));
    const std::string path = win::PublishedWindowPath(rec.hwnd);

    // Every user message but the declared one, posted and sent with junk values: all refused.
    int refused = 0;
    for (std::uint32_t msg = WM_USER; msg < WM_USER + 0x100; ++msg) {
        for (const std::uint16_t kind : {win::wire::kKindPost, win::wire::kKindSend}) {
            // The post comes first in the list of kinds, so the declared message has already been
            // posted once when this leaves the inner loop. It stays queued until the pump near the
            // end of the test.
            if (msg == WM_USER + 14 && kind == win::wire::kKindSend)
                break; // a send would wait for this thread to pump
            win::wire::Request r;
            r.kind = kind;
            r.message = msg;
            r.wParam = 0xFFFFFFFFFFFF0000ull | msg;
            r.lParam = 0x7ffdeadbeef0 + msg;
            const auto answer = Exchange(path, win::wire::EncodeRequest(r));
            win::wire::Answer a;
            std::string why;
            ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
            if (msg == WM_USER + 14 && kind == win::wire::kKindPost) {
                EXPECT_EQ(a.error, ERROR_SUCCESS);
            } else if (msg != WM_USER + 14) {
                EXPECT_EQ(a.error, ERROR_ACCESS_DENIED) << msg;
                ++refused;
            }
        }
    }
    // 256 message numbers, less the declared one, each refused as a post and as a send: 510. The
    // count shows that the loop really covered them.
    EXPECT_EQ(refused, 2 * 255);
    // The log names the refusals it shows, and shows only a bounded share of a flood.
    const auto lines = diag.take();
    ASSERT_FALSE(lines.empty());
    // 510 refusals may leave at most 21 lines, so a peer that keeps sending cannot fill the log at
    // its own pace. The first line belongs to the first refusal, the post of WM_USER.
    EXPECT_LE(lines.size(), 21u);
    EXPECT_NE(lines[0].find("message " + std::to_string(WM_USER) + " is not one another process may send"),
              std::string::npos)
        << lines[0];

    // This process's own post of a message off the table is delivered; the declared one crossed.
    ASSERT_TRUE(PostMessageA(rec.hwnd, WM_USER + 9, 1, 2));
    // The declared post from the loop and the local one. The table limits what other processes
    // send, not what this process posts to its own window.
    EXPECT_EQ(win::PumpMessages().dispatched, 2);
    ASSERT_EQ(rec.got.size(), 2u);
    EXPECT_EQ(rec.got[0].msg, WM_USER + 14);
    EXPECT_EQ(rec.got[1].msg, WM_USER + 9);

    HWND gone = win::RegisterWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    win::UnregisterWindow(gone);
    EXPECT_FALSE(win::DeclareRemoteMessages(gone, {WM_USER + 14}));
}

// Peers that connect and say nothing hold connections until their time limit; a sender that
// comes meanwhile is served at once, also when the idle ones outnumber what the listener holds.
TEST(CopyData, IdleConnectionsDoNotHoldUpASender)
{
    ScopedUserFolders folders;
    Diagnostics diag;
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "idle-target"));
    const std::string path = win::PublishedWindowPath(rec.hwnd);

    // With 40 the test also checks that the idle connections are still open afterwards. With 100
    // it makes no such check, since the listener may drop some to make room.
    for (const int idleCount : {40, 100}) {
        SCOPED_TRACE(std::to_string(idleCount) + " idle connections");
        std::vector<int> idle;
        for (int i = 0; i < idleCount; ++i) {
            const int fd = ConnectRaw(path);
            ASSERT_GE(fd, 0) << i;
            idle.push_back(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        // Again a post, so that the time measured does not depend on this thread pumping.
        const auto answer = Exchange(path, Header(1, 2, 48, WM_USER + 14, 0));
        const auto took = std::chrono::steady_clock::now() - start;
        win::wire::Answer a;
        std::string why;
        ASSERT_TRUE(win::wire::DecodeAnswer(answer.data(), answer.size(), a, why)) << why;
        EXPECT_EQ(a.error, ERROR_SUCCESS);
        // The fault held a sender until idle connections ran out of time (5 s each, 10 s for
        // 40). The bound here is well below that but generous for a loaded machine; the
        // check that does not depend on the clock is the next one.
        EXPECT_LT(took, std::chrono::seconds(2));
        if (idleCount == 40) {
            // All forty are still held: the sender did not wait for any of them to go.
            int open = 0;
            for (const int fd : idle) {
                pollfd p{fd, POLLIN, 0};
                // With a zero timeout poll returns 0 when there is nothing to report. A connection
                // closed by the listener would report end of file and return 1, so the sum counts
                // those still open.
                open += ::poll(&p, 1, 0) == 0;
            }
            EXPECT_EQ(open, 40);
        }
        for (const int fd : idle)
            ::close(fd);
        EXPECT_EQ(win::PumpMessages().dispatched, 1);
        // Idle connections may leave lines of their own. They are dropped here, unchecked, so that
        // they do not carry over into the next round.
        diag.take();
    }
    ASSERT_EQ(rec.got.size(), 2u);
}

TEST(CopyData, StaleOrUnpublishedWindowsFailCleanly)
{
    ScopedUserFolders folders;
    Diagnostics diag;
    SetLastError(0);
    EXPECT_EQ(win::FindPublishedWindow("never-published"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // An entry left by a process that ended: the socket file is there, nobody listens.
    const std::string stale = (folders.path() / "runtime" / "norv-win-gone.sock").string();
    {
        // bind creates the socket file and close leaves it behind. Without a listen, a connection
        // to it is refused, just as after the death of its owner.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, win::kPublishedWindowsKey, 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating null, hence the + 1.
        RegSetValueExA(key, "gone", 0, REG_SZ, reinterpret_cast<const BYTE*>(stale.c_str()),
                       static_cast<DWORD>(stale.size() + 1));
        RegCloseKey(key);
    }
    // Both the registry entry and the file exist, so the lookup has to find out that nobody
    // answers there.
    EXPECT_EQ(win::FindPublishedWindow("gone"), nullptr);

    // A name held by a process that ended can be published again.
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "gone"));
    Recorder other;
    SetLastError(0);
    // The name now has a live owner, so a second window is turned away. The stale entry just
    // before was replaced instead.
    EXPECT_FALSE(win::PublishWindow(other.hwnd, "gone"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // A proxy reaches the window over the socket, even from the window's own thread, which
    // serves the listener's call while it waits for the answer.
    HWND proxy = win::FindPublishedWindow("gone");
    ASSERT_NE(proxy, nullptr);
    // The proxy is a handle of its own, even in the process that owns the window, and a repeated
    // lookup gives the same one back.
    EXPECT_NE(proxy, rec.hwnd);
    EXPECT_EQ(win::FindPublishedWindow("gone"), proxy);
    EXPECT_TRUE(IsWindow(proxy));
    std::uint8_t bytes[3] = {1, 2, 3};
    COPYDATASTRUCT cds{0x3D, 3, bytes};
    EXPECT_EQ(SendMessageA(proxy, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
              peer::Answer(0x3D, bytes, 3));
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].bytes, std::vector<std::uint8_t>(bytes, bytes + 3));
    SetLastError(0);
    // A system message is refused through a proxy with the same error a declared message gets over
    // the raw socket.
    EXPECT_FALSE(PostMessageA(proxy, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Unpublished: the proxy is no window any more, and calls fail without waiting.
    ASSERT_TRUE(win::UnpublishWindow(rec.hwnd));
    EXPECT_FALSE(IsWindow(proxy));
    // 0 is also a valid handler result, so the last error is what tells this failure from an
    // answer.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(proxy, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(proxy, WM_USER, 0, 0));
    EXPECT_EQ(win::FindPublishedWindow("gone"), nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, win::kPublishedWindowsKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD size = 0;
    // Without a data buffer the query asks only about the value. The key itself stays, as the open
    // above requires; the entry for this name must be gone.
    EXPECT_EQ(RegQueryValueExA(key, "gone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // The proxy handle has to be released on its own: unpublishing made it invalid as a window but
    // did not unregister it.
    EXPECT_TRUE(win::UnregisterWindow(proxy));
    // Nothing in this test may log, not even the refused WM_CLOSE, although the same post written
    // raw to the socket in the malformed-record test leaves a line.
    EXPECT_TRUE(diag.take().empty());
}

// Only root can make a connection of another user here; elsewhere the private runtime folder
// already keeps other users out, and this check cannot be staged.
TEST(CopyData, ConnectionOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    ScopedUserFolders folders;
    Diagnostics diag;
    Recorder rec;
    ASSERT_TRUE(win::PublishWindow(rec.hwnd, "other-user-target"));
    const std::string path = win::PublishedWindowPath(rec.hwnd);
    // Open the way for the other user, so that only the peer check stands in it.
    ASSERT_EQ(::chmod(folders.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod((folders.path() / "runtime").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Built before the fork so that the child need not allocate: fork copies the calling thread
    // alone, and a heap lock held by another thread at that moment would stay locked in the child.
    const auto record = Header(1, 2, 48, WM_USER + 14, 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path. A normal return would run the destructors and
    // the test framework a second time, on state shared with the parent such as the socket file.
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ConnectRaw(path);
        if (fd < 0)
            ::_exit(3);
        // The result is ignored because the listener may already have closed the connection.
        // MSG_NOSIGNAL keeps that from killing the child, which would make WIFEXITED false in the
        // parent.
        [[maybe_unused]] ssize_t n = ::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        std::uint8_t buf[64];
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        ::_exit(got > 0 ? 4 : 0); // refused: closed without an answer
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // No answer is sent to this peer, so nothing orders the log line before the child's exit. The
    // test therefore waits for the line before it takes it.
    ASSERT_TRUE(diag.waitForLine());
    const auto lines = diag.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("user 65534"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
    EXPECT_EQ(win::PumpMessages().dispatched, 0);
    EXPECT_TRUE(rec.got.empty());
}
