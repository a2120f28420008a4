// Sends the records of peer_script.h to the window published under argv[1] and checks each
// answer. Exit status 0 when every answer was right; a message on stderr otherwise.
#include <cstdio>

#include "platform/win/copydata_peer/peer_script.h"
#include "platform/win/window.h"

using namespace norv::test::peer;

// Stops at the first failure, and each kind has its own exit status: 2 usage, 3 window not found,
// 4 record not delivered, 5 wrong answer, 6 user message, 7 post. Each send waits for its answer
// before the next one starts, so the handler sees the script in order.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: win_copydata_peer <published name>\n");
        return 2;
    }
    HWND target = win::FindPublishedWindow(argv[1]);
    if (!target) {
        std::fprintf(stderr, "peer: window \"%s\" not found (error %u)\n", argv[1], GetLastError());
        return 3;
    }
    int index = 0;
    for (Record& r : Records()) {
        COPYDATASTRUCT cds{static_cast<ULONG_PTR>(r.dwData), static_cast<DWORD>(r.bytes.size()),
                           r.bytes.data()};
        DWORD_PTR answer = 0;
        // The return value tells whether the record was delivered and answer holds what the
        // handler returned, so an answer of 0 is not mistaken for a failure. cds borrows r.bytes,
        // which must stay unchanged until the call returns.
        if (!SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                 SMTO_ABORTIFHUNG, 10000, &answer)) {
            std::fprintf(stderr, "peer: record %d not delivered (error %u)\n", index, GetLastError());
            return 4;
        }
        const LRESULT expected = Answer(r.dwData, r.bytes.data(), r.bytes.size());
        if (static_cast<LRESULT>(answer) != expected) {
            std::fprintf(stderr, "peer: record %d answered %lld, expected %lld\n", index,
                         static_cast<long long>(answer), static_cast<long long>(expected));
            return 5;
        }
        ++index;
    }
    // The handler must return 5 * 1000 - 7 = 4993. The sum is done in LRESULT because WPARAM is
    // unsigned and the lParam is negative.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(target, kUserSend, kUserSendW, kUserSendL, SMTO_NORMAL, 10000,
                             &answer) ||
        static_cast<LRESULT>(answer) != static_cast<LRESULT>(kUserSendW) * 1000 + kUserSendL) {
        std::fprintf(stderr, "peer: user message failed (error %u, answer %lld)\n", GetLastError(),
                     static_cast<long long>(answer));
        return 6;
    }
    // A post brings back no handler result, so the arrival of these two is checked on the test's
    // side.
    if (!PostMessageA(target, kFileNamePost, 0, 0) || !PostMessageA(target, kTimeZeroPost, 0, 0)) {
        std::fprintf(stderr, "peer: post failed (error %u)\n", GetLastError());
        return 7;
    }
    return 0;
}
