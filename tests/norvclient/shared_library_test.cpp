// The shared library as the application loads it: exactly the QK_ functions are exported, and
// without a client every one returns its default and touches nothing.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "norvclient/norvclient.h"

namespace {

// Checks the client library from two sides: by symbol name in the loaded file, and by calling its
// functions directly while no client exists. The first test looks up each name of this list with
// dlsym and expects a few internal symbols not to be found. The second never calls an init
// function; it fills the output arguments with marker values and checks afterwards that they are
// unchanged, apart from the record counts, which must become 0. The list and the number 128 in the
// first test have to change together.
const char* const kExports[] = {
    "QK_InitClient", "QK_InitClientEx2", "QK_InitClientEx3", "QK_CloseClient", "QK_InitDataTransfer",
    "QK_SendCommand", "QK_SendCommandBuffer",
    "QK_SetThreshold", "QK_SetThresholdAbsolute", "QK_SetNPointsWave", "QK_SetNPrePointsWave",
    "QK_SetSortMethod", "QK_SetNumUnits", "QK_SetBox", "QK_LoadTemplate", "QK_LoadTemplFit", "QK_SetUnit",
    "QK_SelectDSPOUT", "QK_DeselectDSPOUT", "QK_SaveConfiguration", "QK_SetPCA", "QK_SetValidPCA",
    "QK_StartDataPump", "QK_SetMinMax", "QK_SetGain", "QK_SetFilter", "QK_SetName", "QK_WFRateOn",
    "QK_WFRateOff", "QK_SetWFRateGlobal", "QK_SetWFRate", "QK_SetGainGlobal", "QK_SetFilterGlobal",
    "QK_SetEventName", "QK_SetNPointsSort", "QK_XON", "QK_XOF", "QK_X64", "QK_OON", "QK_OOF",
    "QK_SendSerialCommand", "QK_SetMode", "QK_StartRecording", "QK_SetSlowFreq", "QK_SetSlowChannels",
    "QK_SetSlowChanGains", "QK_RestartDataAcq", "QK_StopDataPump", "QK_StopRecording", "QK_SendUserEvent",
    "QK_SetActiveChannel", "QK_OOF_Ex", "QK_SetSlowChannels64", "QK_SetSlowChanGains64",
    "QK_SetSlowChanName", "QK_EnableExtLevelStartStop", "QK_SetThresholdEnabled", "QK_SetSlowChannels256",
    "QK_SetSlowChanGains256", "QK_SetNIDAQCardSlow4", "QK_SetSlowChanPreampGains256", "QK_OON_Ex",
    "QK_SetMEAPreampMonitorChan", "QK_SetMEAPreampNumDIChans", "QK_SendUserEventWord",
    "QK_SetRecordingFileName", "QK_SetTime0", "QK_EmitTIMWord", "QK_StartRecordingEx",
    "QK_SendTimestampedUserEventWord",
    "QK_GetActiveChannel", "QK_GetChannelInfo", "QK_GetGlobalPars", "QK_GetGlobalParsEx",
    "QK_GetTimeStampTick", "QK_GetTIMClockFreq", "QK_GetPollingInterval", "QK_GetOUTInfo",
    "QK_GetOUTInfoEx", "QK_SWHStatus", "QK_IsPelmarRunning", "QK_IsElClientRunning",
    "QK_IsDSPProgramLoaded", "QK_IsLongWaveMode", "QK_IsNidaqServer", "QK_IsNIDAQEnabled", "QK_IsNIDAQmx",
    "QK_GetNIDAQBitsPerSample", "QK_GetNIDAQNumChannels", "QK_GetNIDAQBandwidth", "QK_GetNumNIDAQCards",
    "QK_GetNIDAQCardSlow4", "QK_GetNIDAQChannelBlocks", "QK_GetSIG", "QK_GetGain", "QK_GetFilter",
    "QK_GetThreshold", "QK_GetMethod", "QK_GetNumUnits", "QK_GetNPointsSort", "QK_GetName",
    "QK_GetEventName", "QK_GetNumContinuousChans", "QK_GetContinuousChanName", "QK_GetContinuousChanRate",
    "QK_GetContinuousChanVoltageScaler", "QK_GetSlowChanName", "QK_GetSlowInfo", "QK_GetSlowInfo64",
    "QK_GetSlowInfo256",
    "QK_GetTimeStampStructures", "QK_GetTimeStampStructuresEx", "QK_GetTimeStampStructuresEx2",
    "QK_GetTimeStampArrays", "QK_GetWaveFormStructures", "QK_GetWaveFormStructuresEx",
    "QK_GetWaveFormStructuresEx2", "QK_GetLongWaveFormStructures", "QK_GetLongWaveFormStructuresEx2",
    "QK_GetBoxes", "QK_GetMinMax", "QK_GetTemplateFit", "QK_GetPC", "QK_GetTemplate", "QK_GetGlobalWFRate",
    "QK_GetValidPCA", "QK_GetWFRate", "QK_LoadConfiguration",
};

} // namespace

// The hidden names are mangled, so they include the parameter types. When one of those signatures
// changes, update its string here as well: a name that no longer exists is also not found, and the
// check would pass without testing anything.
TEST(NorvClientLibrary, ExportsExactlyTheQkFunctions)
{
    // Guards the list itself: a dropped entry, or a missing comma that joins two neighbouring
    // literals into one, changes the count.
    ASSERT_EQ(std::size(kExports), 128u);
    // RTLD_NOW resolves the library's function references at load time, so an unresolved one fails
    // here and not at a first call. The handle must be checked before any dlsym, because a null
    // handle can mean a search of the symbols already loaded in the process.
    void* lib = dlopen(NORV_CLIENT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The platform layer and the client's own classes stay inside.
    for (const char* hidden : {"_Z8IsWindowP13NorvWindowTag", "_Z19SendMessageTimeoutAP13NorvWindowTagjmljjPm",
                               "_Z13RegOpenKeyExAP15NorvRegistryKeyPKcjjPS0_",
                               "_ZN10norvclient7CClient4InitERb", "_ZN10norvclient8ReadWordEPKh"})
        EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;
    // Only after the last lookup, since the handle may not be used once it is closed.
    dlclose(lib);
}

TEST(NorvClientLibrary, WithoutClientEveryExportReturnsItsDefaultAndTouchesNothing)
{
    // The defaults are not uniformly 0: some calls answer -1 and two report a fixed rate, so a new
    // row needs its own expected value. Functions that take arguments are wrapped in lambdas
    // without captures, which convert to the plain int (*)() of the table.
    const struct { const char* name; int (*get)(); int expected; } getters[] = {
        {"GetActiveChannel", QK_GetActiveChannel, 0}, {"GetTimeStampTick", QK_GetTimeStampTick, 0},
        {"GetTIMClockFreq", QK_GetTIMClockFreq, 40000}, {"GetPollingInterval", QK_GetPollingInterval, -1},
        {"SWHStatus", QK_SWHStatus, -1}, {"IsPelmarRunning", QK_IsPelmarRunning, 0},
        {"IsElClientRunning", QK_IsElClientRunning, 0}, {"IsDSPProgramLoaded", QK_IsDSPProgramLoaded, 0},
        {"IsLongWaveMode", QK_IsLongWaveMode, -1}, {"IsNidaqServer", QK_IsNidaqServer, 0},
        {"IsNIDAQEnabled", QK_IsNIDAQEnabled, 0}, {"IsNIDAQmx", QK_IsNIDAQmx, 0},
        {"GetNIDAQBitsPerSample", QK_GetNIDAQBitsPerSample, 0},
        {"GetNIDAQNumChannels", QK_GetNIDAQNumChannels, 0},
        {"GetNIDAQBandwidth", QK_GetNIDAQBandwidth, 1250000},
        {"GetNumContinuousChans", QK_GetNumContinuousChans, 0},
        {"SendCommand", [] { return QK_SendCommand(1); }, 0},
        {"SendCommandBuffer", [] { static char r[260]; return QK_SendCommandBuffer(r); }, 0},
        {"GetContinuousChanRate", [] { return QK_GetContinuousChanRate(0); }, 0},
    };
    for (const auto& g : getters)
        EXPECT_EQ(g.get(), g.expected) << g.name;
    // Kept out of the table because it returns a float.
    EXPECT_EQ(QK_GetContinuousChanVoltageScaler(0), 0.0f);

    // The application's two calls: nothing happens, twice.
    QK_SendTimestampedUserEventWord(1, 2, 3);
    // Closing without a client must be harmless, and so must closing again.
    QK_CloseClient();
    QK_CloseClient();

    // Several calls share these 300 marked elements, so a single count at the end shows whether
    // any of them wrote a different value.
    std::vector<int> ints(300, 0x5A5A5A5A);
    char text[64];
    // The text has no terminating zero, so it may only be compared by length. A call that stored
    // just an empty string would already replace one '#'.
    std::memset(text, '#', sizeof text);
    int a = 7, b = 7, c = 7, d = 7, e = 7;
    QK_GetChannelInfo(&a, &b, &c);
    QK_GetGlobalParsEx(&a, &b, &c, &d, &e);
    QK_GetOUTInfoEx(&a, &b, &c, &d);
    QK_GetNIDAQChannelBlocks(&a, &b, &c, &d);
    QK_GetNumNIDAQCards(&a);
    QK_GetNIDAQCardSlow4(ints.data());
    QK_GetSIG(ints.data());
    QK_GetSlowInfo256(ints.data(), ints.data(), ints.data());
    QK_GetName(1, text);
    QK_GetEventName(1, text);
    QK_GetSlowChanName(1, text);
    QK_GetContinuousChanName(0, text);
    // These three have no output to compare; the test only requires that they return.
    QK_GetBoxes(1, 2);
    QK_GetTemplate(1, 2, 3);
    QK_LoadConfiguration(1);
    // Checked once after all the calls, so a failure tells that some call wrote to a variable, not
    // which one.
    for (int v : {a, b, c, d, e})
        EXPECT_EQ(v, 7);
    EXPECT_EQ(std::count(ints.begin(), ints.end(), 0x5A5A5A5A), 300);
    EXPECT_EQ(std::count(text, text + sizeof text, '#'), 64);

    // Four records are requested with marked storage behind them. Without a client the count must
    // come back as 0, so that a caller looping over it reads no records, while the lost counter
    // keeps its 9.
    std::vector<std::uint8_t> buffer(256 * 4, 0xAB);
    int count = 4, lost = 9, w36 = 9;
    QK_GetLongWaveFormStructures(&count, buffer.data(), &w36, &lost);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lost, 9);
    // Set again because the previous call left 0; otherwise the next check would pass even if the
    // function never touched the count.
    count = 4;
    // The null arrays show that the count is cleared without any array being written.
    QK_GetTimeStampArrays(&count, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), 256 * 4);
}
