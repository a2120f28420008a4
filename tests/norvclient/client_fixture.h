// The fixture of the end-to-end tests: per-test user folders (registry, runtime folder, the
// shared-memory files), a stage waiter, the client's waits shortened to "until the simulator
// says it is up", and the client's debug banners counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "norvclient/client.h"
#include "norvclient/norvclient.h"
#include "server_fixture.h"

namespace norv::test {

class NorvClientConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("NORV_RECORDING_SERVER_OPTIONS");
        norvclient::SetDebugOutputForTest([this](const char* line) {
            if (std::string(line) == "**** NorvClient error ****\n")
                ++banners;
        });
        norvclient::ClientTiming t;
        t.serverStartWait = [this] { waiter.Wait(startStage); };
        t.commandTimeoutMs = 5000;
        norvclient::SetClientTimingForTest(t);
    }
    void TearDown() override
    {
        QK_CloseClient();
        norvclient::SetDebugOutputForTest(nullptr);
        norvclient::SetClientTimingForTest({});
    }

    // Options of a simulator that the client starts from the registered path.
    void AutoStartWith(const std::string& extra = "")
    {
        const std::string options = std::string("--exit-with-parent --notify-window ") + kWaiterName + " " + extra;
        setenv("NORV_RECORDING_SERVER_OPTIONS", options.c_str(), 1);
        waiter.Forget(); // stages of servers the test started itself are not the client's
        WriteServerValue(norvclient::kHandleValue, "0");
        WriteServerValue(norvclient::kPathValue, NORV_RECORDING_SERVER_PATH);
    }

    ScopedUserFolders folders;
    StageWaiter waiter;
    WPARAM startStage = kStagePublished;
    int banners = 0;
};

} // namespace norv::test
