// Connecting to the recording server: found through the registry, started from its registered
// path, and every way that can fail, against the simulator in a second process.
#include <gtest/gtest.h>

#include <filesystem>

#include "client_fixture.h"

using namespace norv::test;

namespace {

// Opens, replaces and loses connections to the simulator and checks what remains of the client
// afterwards. A test usually prepares the registry values for the handle and the path, initialises
// the client, and then looks at three separate results: the return value, whether a client still
// exists, and how many error banners appeared. They must be checked separately, since an
// initialisation can return 0 and still leave a client behind. Order matters in the set-up,
// because AutoStartWith writes both registry values and a test that needs other ones has to write
// them after it. The key check opens the key without creating it, so asking does not change the
// answer.
bool ServerKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvek\\Server\\General", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Asks by sending, so with a client present the question itself adds a command 1 record to the
// server's log and can cost a banner when the server is out of reach. Without a client it answers
// false and raises no banner.
bool ClientExists() { return QK_SendCommand(1) == 1; }

} // namespace

TEST_F(NorvClientConnect, ConnectsToRunningServerAndAnnouncesItself)
{
    ServerProcess server(waiter, {});
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(QK_InitClientEx3(7, nullptr, 42), 1);
    EXPECT_EQ(QK_GetTIMClockFreq(), 40000);
    EXPECT_EQ(QK_GetPollingInterval(), 10);
    // Closing before the log is read makes the closing record the second one. It repeats the
    // client value 42 but carries 0 where the opening record has the type 7.
    QK_CloseClient();
    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].size(), 260u);
    EXPECT_EQ(WordAt(records[0], 0), 1) << "opening record";
    EXPECT_EQ(WordAt(records[0], 4), 7);
    EXPECT_EQ(WordAt(records[0], 8), 42);
    EXPECT_EQ(WordAt(records[0], 12), 0);
    EXPECT_EQ(WordAt(records[1], 0), 43) << "closing record";
    EXPECT_EQ(WordAt(records[1], 4), 0);
    EXPECT_EQ(WordAt(records[1], 8), 42);
    EXPECT_EQ(banners, 0);
    EXPECT_FALSE(ClientExists());
}

TEST_F(NorvClientConnect, StartsServerFromRegisteredPathWithAutomationSwitch)
{
    // A path with spaces is started as it stands, never split into a program and arguments.
    std::filesystem::create_directories(folders.path() / "My Server");
    // A directory with the name that a path cut at its first space would have, next to the real
    // one, so that splitting the path would meet something that exists.
    std::filesystem::create_directories(folders.path() / "My");
    const std::string path = (folders.path() / "My Server" / "recording server").string();
    std::filesystem::copy_file(NORV_RECORDING_SERVER_PATH, path);
    AutoStartWith();
    // Written after AutoStartWith, which has just registered the ordinary path of the simulator.
    WriteServerValue(norvclient::kPathValue, path);
    EXPECT_EQ(QK_InitClient(3, nullptr), 1);
    EXPECT_TRUE(waiter.Seen(kStagePublished));
    EXPECT_EQ(QK_GetPollingInterval(), 10) << "both blocks mapped";
    std::ifstream log(win::UserRuntimeFolder() + "/recording-server.log");
    std::string first;
    std::getline(log, first);
    EXPECT_NE(first.find("/Automation"), std::string::npos) << first;
    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(WordAt(records[0], 4), 3);
    EXPECT_EQ(WordAt(records[0], 8), 0) << "QK_InitClient carries the client value 0";
    // The client started this server, so no ServerProcess object in the test stands for it and it
    // is told to end here.
    ControlServer("quit");
}

// The key is checked before and after one failing initialisation. Looking for the handle creates
// the keys, and this happens even though there is no path to start a server from.
TEST_F(NorvClientConnect, ReadingHandleCreatesKeyChainWhenServerNeverRan)
{
    EXPECT_FALSE(ServerKeyExists());
    EXPECT_EQ(QK_InitClientEx2(1, 1), 0) << "no path: could not find the server";
    EXPECT_TRUE(ServerKeyExists());
    EXPECT_FALSE(ClientExists());
    EXPECT_EQ(banners, 1) << "the discarded client's closing record cannot be posted";
}

TEST_F(NorvClientConnect, FailedInitialisationsDropTheClientWithOneBanner)
{
    const std::string missing = (folders.path() / "no such server").string();
    const std::string vastrel = (folders.path() / "Vastrel" / "server").string();
    std::filesystem::create_directories(folders.path() / "Vastrel");
    // A copy of a program that does start, so the name in the path is what keeps this case from
    // starting it, unlike the missing program of the last case.
    std::filesystem::copy_file(NORV_RECORDING_SERVER_PATH, vastrel);
    struct Case { const char* what; std::string handle; std::string path; };
    const Case cases[] = {
        {"empty path", "0", ""},
        {"stale handle and no path", "77", ""},
        {"\"00\" is no window and there is no path", "00", ""},
        {"path naming Vastrel is never started", "0", vastrel},
        {"program that cannot be started", "0", missing},
    };
    for (const Case& c : cases) {
        // Set back for each case, because the banner expected below is the one of this case's
        // discarded client.
        banners = 0;
        WriteServerValue(norvclient::kHandleValue, c.handle);
        WriteServerValue(norvclient::kPathValue, c.path);
        EXPECT_EQ(QK_InitClientEx2(1, 1), 0) << c.what;
        EXPECT_FALSE(ClientExists()) << c.what;
        EXPECT_EQ(banners, 1) << c.what;
    }
    // The runtime folder belongs to this test alone, so a log left by any of the cases would be
    // found here.
    EXPECT_FALSE(std::filesystem::exists(win::UserRuntimeFolder() + "/recording-server.log"))
        << "no server was started";
}

TEST_F(NorvClientConnect, HandleTextDoubleZeroIsNotZeroSoTheClientStartsTheServer)
{
    ServerProcess running(waiter, {"--no-registry"});
    ASSERT_TRUE(running.ready());
    // "00" is not "0", but its value 0 names no window: the running window is not used, the
    // client starts a server from the path, which the option below keeps from publishing.
    AutoStartWith("--publish-name Second --no-registry");
    // This must follow AutoStartWith, which writes "0". The text decides the path taken: "0" means
    // that no server has announced itself, while "00" is looked up as a window and finds none.
    WriteServerValue(norvclient::kHandleValue, "00");
    EXPECT_EQ(QK_InitClientEx2(1, 1), 0) << "started, but its window was not found";
    EXPECT_FALSE(ClientExists());
    EXPECT_EQ(ControlServer("quit", "Second"), 1) << "a second server was started";
    EXPECT_TRUE(LoggedRecords().empty()) << "nothing reached the running server";
}

// The return value and the client's existence differ here: the started server made its shared
// blocks but never wrote its handle, so the answer is 0 while the getters work and commands fail.
TEST_F(NorvClientConnect, Server_started_but_never_publishing_is_not_reported_as_connected)
{
    AutoStartWith("--no-registry --publish-name Hidden");
    EXPECT_EQ(QK_InitClientEx2(5, 6), 0);
    ASSERT_TRUE(ClientExists()) << "the client stays: the blocks are there";
    EXPECT_EQ(QK_GetPollingInterval(), 10) << "the parameter block is mapped";
    banners = 0;
    QK_SetMode(3);
    EXPECT_EQ(banners, 1) << "Cannot send command to server";
    EXPECT_EQ(ControlServer("quit", "Hidden"), 1);
}

TEST_F(NorvClientConnect, ServerPublishingTooLateIsFoundByTheNextInitialisation)
{
    // Ends the client's wait when the simulator is up instead of when it has published, which is
    // 500 ms later. It must be set before the initialisation, since the wait reads it when it
    // runs.
    startStage = kStageUp;
    AutoStartWith("--publish-delay-ms 500");
    EXPECT_EQ(QK_InitClientEx2(1, 2), 0) << "\"Handle\" still \"0\" after the wait";
    ASSERT_TRUE(waiter.Wait(kStagePublished));
    // The handle is in the registry by now, so the same call connects to the server that the first
    // one started.
    EXPECT_EQ(QK_InitClientEx2(1, 2), 1);
    ControlServer("quit");
}

// The started server writes a handle that names no window. Unlike a server that leaves the handle
// at "0", this drops the client.
TEST_F(NorvClientConnect, StaleHandleAfterStartFailsAndDropsTheClient)
{
    AutoStartWith("--handle-text 77 --publish-name Other");
    EXPECT_EQ(QK_InitClientEx2(1, 2), 0) << "could not find the server window";
    EXPECT_FALSE(ClientExists());
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(ControlServer("quit", "Other"), 1);
}

TEST_F(NorvClientConnect, MissingBlockKeepsClientThatReachesServerButReportsGetters)
{
    for (const char* missing : {"--no-pars", "--no-ring"}) {
        // Blocks left by the previous round would be mapped in place of the missing one, and an
        // old log would spoil the record count below.
        std::filesystem::remove(norvclient::SharedBlockPath(norvclient::kDataRingName));
        std::filesystem::remove(norvclient::SharedBlockPath(norvclient::kParameterBlockName));
        std::filesystem::remove(win::UserRuntimeFolder() + "/recording-server.log");
        ServerProcess server(waiter, {missing});
        ASSERT_TRUE(server.ready());
        banners = 0;
        EXPECT_EQ(QK_InitClientEx2(1, 9), 0) << missing;
        ASSERT_TRUE(ClientExists()) << missing;
        EXPECT_EQ(banners, 1) << missing << ": Cannot open (pars) MMF";
        QK_SetGain(4, 5);
        EXPECT_EQ(LoggedRecords().size(), 3u) << missing << ": opening, command 1, gain";
        EXPECT_EQ(QK_IsNidaqServer(), -1) << missing;
        EXPECT_EQ(QK_IsLongWaveMode(), -1) << missing;
        // This getter answers 40000 even without the block, where the two above answer -1.
        EXPECT_EQ(QK_GetTIMClockFreq(), 40000) << missing;
        EXPECT_EQ(banners, 2) << missing << ": at most two banners in a client's life";
        // In: the room in the buffer, in records of 16 bytes. Out: the number delivered, which
        // must be set to 0 and not left at 10.
        int count = 10;
        std::uint8_t buffer[16 * 10];
        QK_GetTimeStampStructures(&count, buffer);
        EXPECT_EQ(count, 0) << missing;
        // Closed inside the loop so that the client goes before its server, which ends with this
        // scope.
        QK_CloseClient();
    }
}

TEST_F(NorvClientConnect, SecondInitialisationSendsClosingRecordToOldServer)
{
    ServerProcess server(waiter, {});
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(QK_InitClientEx2(1, 11), 1);
    ASSERT_EQ(QK_InitClientEx2(1, 22), 1);
    // Three records: opening with 11, closing with 11, opening with 22. The closing record carries
    // the old value, so it was sent before the new client took over.
    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(WordAt(records[1], 0), 43);
    EXPECT_EQ(WordAt(records[1], 8), 11);
    EXPECT_EQ(WordAt(records[2], 0), 1);
    EXPECT_EQ(WordAt(records[2], 8), 22);
}

TEST_F(NorvClientConnect, Command_to_server_that_stops_answering_times_out)
{
    // Starts from the current timing so that the fixture's start wait is kept and only the command
    // timeout changes, from 5000 to 300 ms.
    norvclient::ClientTiming t = norvclient::CurrentClientTiming();
    t.commandTimeoutMs = 300;
    norvclient::SetClientTimingForTest(t);
    ServerProcess server(waiter, {"--stall-after", "2"});
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(QK_InitClientEx2(1, 1), 1);
    QK_SetMode(1); // the second record: answered; the server hangs in the third
    EXPECT_EQ(banners, 0);
    QK_SetMode(2);
    EXPECT_EQ(banners, 1) << "Cannot send command to server";
    EXPECT_EQ(QK_SendCommand(0), 1) << "still 1, as the raw sender always answers";
    // A server hanging in a record cannot answer a request to quit, so it is ended from outside.
    server.Kill();
}

TEST_F(NorvClientConnect, ServerThatVanishedFailsEveryCommandWithoutHanging)
{
    ServerProcess server(waiter, {"--vanish-after", "1"});
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(QK_InitClientEx2(1, 1), 1);
    // The process must be gone before the next command; otherwise that command might still be
    // answered.
    ASSERT_EQ(server.WaitForEnd(), WAIT_OBJECT_0);
    EXPECT_EQ(QK_SendCommand(7), 1);
    EXPECT_EQ(banners, 1);
    QK_StartRecording();
    QK_CloseClient();
    // Three sends fail, the repeated record, the recording command and the closing record, but the
    // client shows no more than two banners.
    EXPECT_EQ(banners, 2) << "at most twice";
    EXPECT_EQ(LoggedRecords().size(), 1u);
}
