// Records from another process into the running frame's window socket: every user message
// number, sent and posted with junk parameters (addresses, all bits set), reaches the frame only
// when it is on the frame's table of what may come from outside; the frame stays alive, keeps
// processing frames and answers a sound notice afterwards.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/copydata_wire.h"
#include "rig_frame_fixture.h"

namespace {

using norv::test::WaitUntil;

// Writes one record raw, ends it and decodes the answer; false when none came or it is damaged.
bool Exchange(const std::string& path, const win::wire::Request& r, win::wire::Answer& a)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const auto bytes = win::wire::EncodeRequest(r);
    const bool sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    ::shutdown(fd, SHUT_WR);
    std::vector<std::uint8_t> answer;
    std::uint8_t buf[64];
    while (sent) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        answer.insert(answer.end(), buf, buf + n);
    }
    ::close(fd);
    std::string why;
    return win::wire::DecodeAnswer(answer.data(), answer.size(), a, why);
}

class OutsideMessagesTest : public norv::test::RigFrameTest {};

TEST_F(OutsideMessagesTest, every_user_message_from_outside_is_refused_unless_on_the_table_and_the_frame_answers)
{
    UseEdition("BCL");
    ASSERT_NO_FATAL_FAILURE(InstallThreeWavelengthRig());
    ASSERT_NO_FATAL_FAILURE(MakeFrame());
    ASSERT_TRUE(WaitUntil([&] { return !win::PublishedWindowPath(frame_->GetSafeHwnd()).empty(); }))
        << "the frame is published at its first activation";
    const std::string path = win::PublishedWindowPath(frame_->GetSafeHwnd());
    ASSERT_TRUE(SourcesProcessed(1, 3));

    std::atomic<bool> done{false};
    std::vector<std::string> wrong;
    int accepted = 0;
    std::thread sender([&] {
        const std::int64_t junkL[] = {0x7ffdeadbeef0, -1, 1, static_cast<std::int64_t>(0x8000000000000000ull)};
        for (std::uint32_t msg = WM_USER; msg < 0xC000; ++msg) {
            for (const std::uint16_t kind : {win::wire::kKindPost, win::wire::kKindSend}) {
                win::wire::Request r;
                r.kind = kind;
                r.message = msg;
                r.wParam = ~std::uint64_t(0) - msg;
                r.lParam = junkL[msg % 4];
                win::wire::Answer a;
                const bool onTable = msg == WM_USER + 14 || msg == WM_USER + 15;
                if (!Exchange(path, r, a)) {
                    wrong.push_back("no answer to " + std::to_string(msg));
                    done = true;
                    return;
                }
                if (onTable ? a.error != ERROR_SUCCESS : a.error != ERROR_ACCESS_DENIED)
                    wrong.push_back("message " + std::to_string(msg) + " kind " + std::to_string(kind) + " error " +
                                    std::to_string(a.error));
                accepted += a.error == ERROR_SUCCESS;
            }
        }
        done = true;
    });
    // The frame's thread serves the sends on the table meanwhile.
    const bool finished = WaitUntil([&] { return done.load(); }, 600);
    sender.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, first: " << wrong.front();
    EXPECT_EQ(accepted, 4) << "WM_USER+14 and +15, each sent and posted";

    // Alive and answering: a sound notice is answered, and the sources go on.
    const long long before = GetSourceProcessor(0)->GetFramesProcessed();
    win::wire::Answer a;
    bool answered = false;
    done = false;
    std::thread last([&] {
        win::wire::Request r;
        r.message = WM_USER + 15;
        answered = Exchange(path, r, a);
        done = true;
    });
    const bool lastFinished = WaitUntil([&] { return done.load(); }, 60);
    last.join();
    ASSERT_TRUE(lastFinished);
    EXPECT_TRUE(answered);
    EXPECT_EQ(a.error, ERROR_SUCCESS);
    EXPECT_TRUE(WaitUntil([&] { return GetSourceProcessor(0)->GetFramesProcessed() > before + 2; }));
}

} // namespace
