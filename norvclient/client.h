// The one client object of a process that uses the recording server: it finds or starts the
// server, announces itself, holds the server window that receives command records and the
// views of the two shared-memory blocks, and reports status and errors.
//
// Threads: the exported functions serialise every use of the client (one lock in exports.cpp),
// so the members here are touched by one thread at a time. Commands block that thread until
// the server window has handled the record or the command time-out ran out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "norvclient/shared_blocks.h"
#include "platform/win/window.h"

namespace norvclient {

inline constexpr std::size_t kCommandRecordBytes = 1536;
inline constexpr std::uint32_t kRecordBytes = 260;
inline constexpr std::uint32_t kLongRecordBytesSent = 1028;
// The data kind of a command record's WM_COPYDATA.
inline constexpr ULONG_PTR kCommandDataKind = 1;

// The waits of the connection. The defaults are those of the server protocol; tests shorten
// them. serverStartWait is called once after the server was started and stands for the time
// the server is given to publish its window.
struct ClientTiming {
    std::function<void()> serverStartWait; // empty: 3000 ms
    UINT commandTimeoutMs = 5000;
};
void SetClientTimingForTest(ClientTiming timing);
const ClientTiming& CurrentClientTiming();

// Where the client's debug banner goes (standard error by default). Tests capture it here.
void SetDebugOutputForTest(std::function<void(const char*)> sink);

class CClient {
public:
    CClient(int clientType, int clientValue);
    // Sends the closing record and releases the shared memory.
    virtual ~CClient();
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    // Finds or starts the server and connects. Returns 1 or 0; `keep` tells whether the client
    // is to stay (see the outcome table in the header of norvclient.h's initialisers).
    int Init(bool& keep);
    int Connect();
    int OpenSharedMemory();
    // 1 when the server window took the record, else 0 with the reason in `why`.
    int Post(const void* buffer, std::uint32_t length, std::string& why);
    // Mode 0: time record; 1: bare command 1; -1 or other: the record as built. 260 bytes.
    void Send(int mode);
    // Posts the first `length` bytes of the record as built (the 256-channel commands).
    void SendLong(std::uint32_t length);

    void ReportStatus(const std::string& text);
    void ReportError(const std::string& text);

    // The record under construction: Begin clears its first 260 bytes and writes the code.
    void Begin(std::int32_t code);
    void PutWord(std::size_t offset, std::int32_t value);
    void PutWords(std::size_t offset, const int* values, std::size_t count);
    void PutShorts(std::size_t offset, const short* values, std::size_t count);
    // Copies at most `maxChars` characters of `text` (stopping at its zero) and no byte past
    // `limit`; the bytes after it stay as Begin left them.
    void PutText(std::size_t offset, const char* text, std::size_t maxChars, std::size_t limit);
    const std::uint8_t* record() const { return record_.data(); }

    int clientValue() const { return clientValue_; }
    int clientType() const { return clientType_; }
    int errorReports() const { return errorReportCount_; }
    HWND serverWindow() const { return serverWindow_; }

    RingState& ring() { return ring_; }
    const ParameterView& pars() const { return pars_; }
    // Whether the ring (the parameter block) may be read now: it is attached and its file still
    // covers the mapping. A block that shrank since it was mapped is reported once, detached
    // and unmapped, and stays unreadable until the next connection maps it again. Every call
    // that reads a block asks this first, under the library's lock.
    bool hasRing();
    bool hasPars();
    // A read since the blocks were mapped ran into pages the server's shrink took (they read
    // as zeros): the call that read them answers with its error instead, and the next hasRing
    // or hasPars drops the view. Asked after the reads, under the same lock.
    bool readFaulted() const { return dataRingMapping_.Faulted() || parameterMapping_.Faulted(); }

private:
    int errorReportCount_ = 0;
    MappedBlock dataRingMapping_;
    MappedBlock parameterMapping_;
    HWND serverWindow_ = nullptr;
    HWND statusWindow_ = nullptr; // no initialiser sets one: status texts are not shown
    int clientValue_ = 0;
    std::array<std::uint8_t, kCommandRecordBytes> record_{};
    std::string dataRingName_;
    std::string parameterBlockName_;
    RingState ring_;
    ParameterView pars_;
    int clientType_ = 0;
};

// Registry helpers of the server key (HKEY_CURRENT_USER\Software\Norvek\Server\<section>).
// Reading creates the key chain when it is missing. A value that is not text or is longer than
// 1023 bytes counts as missing.
std::string ReadServerSetting(const char* section, const char* valueName, const char* defaultText);

// The server window named by a "Handle" text: none for text that is not a decimal number or
// whose value is 0, else the published server window (none when it no longer exists).
HWND ServerWindowFromHandleText(const std::string& text);

} // namespace norvclient
