// The recording-server simulator: a window published for other processes that takes command
// records (WM_COPYDATA, data kind 1) and logs them, the data ring and the parameter block in
// shared memory, the registry values "Handle" and "Path", and the notices the server sends a
// running main application ("NorvPhoto").
//
// All of it runs on the program's main thread, which owns the window and pumps its messages;
// the platform layer's listener thread hands messages from other processes to that thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace recsim {

// The data kind of a control record: a text command for the simulator itself (see Usage()).
inline constexpr ULONG_PTR kControlDataKind = 0x4E435452; // "RTCN"
// Stages posted (WM_USER+1, wParam) to the window named by --notify-window.
inline constexpr UINT kStageMessage = WM_USER + 1;
inline constexpr WPARAM kStageUp = 1;        // blocks made, window made, not yet published
inline constexpr WPARAM kStagePublished = 2; // window published and registry written (as asked)

struct Options {
    bool automation = false;
    std::string logPath;            // default: <runtime folder>/recording-server.log
    std::string publishName = "NorvekServer";
    bool writeRegistry = true;
    bool handleTextGiven = false;
    std::string handleText;
    int publishDelayMs = 0;
    bool makeRing = true;
    bool makePars = true;
    int version = 120;
    int recordSize = 128;
    int ringLength = 64;
    long stallAfter = 0;  // handle this many command records, then hang in the next (0: never)
    long vanishAfter = 0; // end abruptly after this many command records (0: never)
    std::string notifyWindow;
    bool exitWithParent = false;
    bool onlyNotify = false;
    std::vector<std::string> startCommands; // control commands run once the server is up
};

const char* Usage();
// Parses the switches; false with a message in `why` on a bad one.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& why);

// The bytes the simulator writes into record n of the ring (type given by the caller): the
// time stamp is n, the channel n % 128 + 1, the unit n % 5, and byte k of the samples
// (n * 7 + k) & 0xFF. Tests compute the same to check what they read.
void FillRecord(std::uint8_t* record, int recordSize, std::int64_t n, int type);

class Simulator {
public:
    explicit Simulator(Options o);
    ~Simulator();
    // Runs until "quit" (exit status 0) or a failure to set up (nonzero).
    int Run();
    // Executes one control command; 1 when done, 0 when refused or failed.
    LRESULT Control(const std::string& command);

private:
    LRESULT OnMessage(HWND h, UINT msg, WPARAM w, LPARAM l);
    bool MakeBlocks();
    bool WriteRegistry();
    void Log(const std::string& line);
    void NotifyStage(WPARAM stage);
    bool SendToApplication(UINT msg, ULONG_PTR kind, const std::vector<std::uint8_t>& data);
    void WriteRecords(const std::vector<int>& types);

    Options o_;
    std::FILE* log_ = nullptr;
    HWND window_ = nullptr;
    std::uint8_t* ring_ = nullptr;
    std::size_t ringSize_ = 0;
    std::uint8_t* pars_ = nullptr;
    std::size_t parsSize_ = 0;
    long records_ = 0;
};

} // namespace recsim
