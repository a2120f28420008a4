// A trigger box on a simulated board for the driver tests: the simulated backend with the
// boards a test adds, the library loaded from the build's program folder, and a logger
// subscriber that keeps the codes of the coded log lines.
#pragma once

#include "platform/frontpanel/simboard.h"
#include "vantor3/core/norvlog.h"
#include "vantor3/devices/trigbox.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace norv::test {

class CodeCatcher : public NorvLogSubscriber {
public:
    CodeCatcher() { TheNorvLog().AddSubscriber(this); }
    ~CodeCatcher() override { TheNorvLog().RemoveSubscriber(this); }
    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(m);
        messages.emplace_back(message);
    }
    bool Saw(const std::string& text) const
    {
        std::scoped_lock lock(m);
        for (const auto& line : messages)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    mutable std::mutex m;
    std::vector<std::string> messages;
};

// Timing for tests: no real waits; the worker's idle wait is long, so every wake-up comes from
// a posted request.
inline TrigBoxTiming FastTiming(int* sleeps = nullptr)
{
    TrigBoxTiming t;
    t.workerIdleTimeoutMs = 600000;
    t.firmwarePolls = 20;
    t.sleep = [sleeps](DWORD) {
        if (sleeps)
            ++*sleeps;
    };
    return t;
}

struct SimRig {
    std::shared_ptr<frontpanel::sim::SimulatedBackend> backend = std::make_shared<frontpanel::sim::SimulatedBackend>();

    SimRig() { frontpanel::SetBackend(backend); }
    ~SimRig()
    {
        ReleaseFrontPanelDeviceList();
        frontpanel::SetBackend(nullptr);
    }
    // Takes the start-up device list and loads the library as the program does.
    bool Load()
    {
        ReleaseFrontPanelDeviceList();
        BuildFrontPanelDeviceList();
        return LoadFrontPanelLibrary(NORV_FRONTPANEL_DIR);
    }
};

// One open box of the given system type, with its LED table built and its box information read.
struct OpenBox : SimRig {
    std::shared_ptr<frontpanel::sim::SimXem7001> board;
    std::unique_ptr<QVX_TrigBox> box;
    int sleeps = 0;

    explicit OpenBox(frontpanel::sim::BoardConfig config, int systemType)
    {
        board = backend->AddBoard(std::move(config));
        Load();
        box = std::make_unique<QVX_TrigBox>(FastTiming(&sleeps));
        box->IdentifyBox();
        box->m_systemType = systemType;
        if (systemType == 7 || systemType == 8) {
            box->CreateLedTable(systemType == 7 ? 3 : 2);
            box->ReadBoxInfo();
        }
        board->ClearTrace();
    }
    ~OpenBox() { box.reset(); }

    // Reads the modules and calibration as the photometry configuration does (under the lock).
    void ReadLeds()
    {
        EnterCriticalSection(&box->m_lock);
        box->ReadLedModules();
        box->ReadLedCalibration();
        LeaveCriticalSection(&box->m_lock);
        board->ClearTrace();
    }
};

} // namespace norv::test
