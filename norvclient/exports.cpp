// The exported QK_ functions: thin wrappers over the process's one client. Without a client
// each returns its default at once and touches none of its arguments.
//
// One lock serialises every use of the client, so a host that calls from several threads
// (the application gives time-stamped event words from its frame threads) cannot tear the
// client's one record buffer or its last-read index, and closing cannot race a command.
#include "norvclient/norvclient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <variant>

#include "norvclient/client.h"

using norvclient::CClient;

namespace {

std::mutex g_lock;
std::unique_ptr<CClient> g_client;

int Initialise(int clientType, int clientValue)
{
    std::scoped_lock lock(g_lock);
    g_client.reset(); // the old client's closing record goes to the old server window
    g_client = std::make_unique<CClient>(clientType, clientValue);
    bool keep = true;
    const int result = g_client->Init(keep);
    if (!keep)
        g_client.reset();
    return result;
}

struct ClientValue {};
using Word = std::variant<int, ClientValue>;

// Builds a record of `code` with `words` at offsets 4, 8, 12, ... and sends it.
void SendWords(std::int32_t code, std::initializer_list<Word> words)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return;
    CClient& c = *g_client;
    c.Begin(code);
    std::size_t offset = 4;
    for (const Word& w : words) {
        c.PutWord(offset, std::holds_alternative<int>(w) ? std::get<int>(w) : c.clientValue());
        offset += 4;
    }
    c.Send(-1);
}

// Builds a record with `build` and sends `length` bytes of it.
template <class Build>
void SendBuilt(std::int32_t code, std::uint32_t length, Build build)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return;
    g_client->Begin(code);
    build(*g_client);
    if (length == norvclient::kRecordBytes)
        g_client->Send(-1);
    else
        g_client->SendLong(length);
}

constexpr std::uint32_t kShort = norvclient::kRecordBytes;
constexpr std::uint32_t kLong = norvclient::kLongRecordBytesSent;

void SendArray(std::int32_t code, const int* values, std::size_t count, std::uint32_t length)
{
    SendBuilt(code, length, [&](CClient& c) { c.PutWords(4, values, count); });
}

void SendName(std::int32_t code, int index, const char* name)
{
    SendBuilt(code, kShort, [&](CClient& c) {
        c.PutWord(4, index);
        c.PutText(8, name, 31, kShort);
    });
}

void SendText(std::int32_t code, std::size_t offset, const char* text, bool withClientValue)
{
    SendBuilt(code, kShort, [&](CClient& c) {
        if (withClientValue)
            c.PutWord(4, c.clientValue());
        c.PutText(offset, text, kShort, kShort);
    });
}

int Low16(int v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFFFFu); }
int Low8(int v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFFu); }

// ---- getters ----

constexpr const char* kNoParameters = "Parameter buffer is not opened";
constexpr const char* kShrunkDuringRead = "A shared block was shrunk by the server during a read; the values read are not used";

template <class Read>
int Get(int noClient, int noBlock, bool silent, Read read)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return noClient;
    if (!g_client->hasPars()) {
        if (!silent)
            g_client->ReportError(kNoParameters);
        return noBlock;
    }
    const int value = read(*g_client, g_client->pars());
    if (g_client->readFaulted()) {
        if (!silent)
            g_client->ReportError(kShrunkDuringRead);
        return noBlock;
    }
    return value;
}

template <class Write>
void GetOut(Write write)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return;
    if (!g_client->hasPars()) {
        g_client->ReportError(kNoParameters);
        return;
    }
    write(*g_client, g_client->pars());
    if (g_client->readFaulted())
        g_client->ReportError(kShrunkDuringRead);
}

void Set(int* out, std::int32_t v)
{
    if (out)
        *out = v;
}

void GetWords(std::initializer_list<std::pair<int*, std::size_t>> outs)
{
    GetOut([&](CClient&, const norvclient::ParameterView& p) {
        for (auto [out, offset] : outs)
            Set(out, p.Word(offset));
    });
}

void GetDspArray(int* values, std::size_t field)
{
    GetOut([&](CClient&, const norvclient::ParameterView& p) {
        if (!values)
            return;
        for (int ch = 1; ch <= norvclient::kDspChannels; ++ch)
            values[ch - 1] = p.DspWord(ch, field);
    });
}

void GetName31(char* out, bool valid, std::size_t offset)
{
    GetOut([&](CClient&, const norvclient::ParameterView& p) {
        if (out)
            p.Name31(valid ? offset : 0, out);
    });
}

// The slow-information arrays: `read` channels from the block, the rest of `total` set to
// 0 and total gain 1.
void SlowArrays(const norvclient::ParameterView& p, int read, int total, int* values, int* gains)
{
    for (int c = 0; c < total; ++c) {
        const bool fromBlock = c < read;
        if (values)
            values[c] = fromBlock ? p.ContinuousWord(c, 44) : 0;
        if (gains)
            gains[c] = fromBlock ? norvclient::TotalGain(p.ContinuousWord(c, 40), p.ContinuousWord(c, 48)) : 1;
    }
}

bool ContinuousIndexValid(const norvclient::ParameterView& p, int index)
{
    const int count = std::min(p.Word(16), norvclient::kContinuousChannels);
    return index >= 0 && index < count;
}

// ---- ring readers ----

struct ReadOut {
    int* word36 = nullptr;
    int* lost = nullptr;
    int* word56 = nullptr;
    int* word60 = nullptr;
    bool reportsLost = false;
    bool blockWords = false;
};

// Takes the new records; `copy(i, record)` copies one into the caller's slot i and returns
// whether it was delivered (counted).
template <class Copy>
void ReadRing(int* count, const ReadOut& out, Copy copy)
{
    if (!count)
        return;
    std::scoped_lock lock(g_lock);
    if (!g_client || !g_client->hasRing()) {
        *count = 0;
        return;
    }
    norvclient::RingState& ring = g_client->ring();
    const std::int32_t word36 = out.reportsLost ? ring.LiveWord36() : 0;
    const norvclient::RingState::Take take = ring.Next(*count);
    int delivered = 0;
    for (std::int64_t n = take.begin; n < take.end; ++n)
        if (copy(delivered, ring.Record(n)))
            ++delivered;
    *count = delivered;
    if (out.reportsLost) {
        Set(out.word36, word36);
        Set(out.lost, static_cast<std::int32_t>(std::min<std::int64_t>(take.lost, 0x7FFFFFFF)));
    }
    if (out.blockWords && g_client->hasPars()) {
        Set(out.word56, g_client->pars().Word(56));
        Set(out.word60, g_client->pars().Word(60));
    }
    if (g_client->readFaulted()) {
        // What was copied may hold the zeros of a lost page: none of it is delivered.
        *count = 0;
        g_client->ReportError(kShrunkDuringRead);
    }
}

void CopySlots(int* count, void* buffer, std::size_t slot, const ReadOut& out)
{
    if (!buffer && count && *count > 0)
        *count = 0; // no room to copy into
    auto* dst = static_cast<std::uint8_t*>(buffer);
    ReadRing(count, out, [&](int i, const std::uint8_t* rec) {
        // Runs under the lock: the ring's record size (at least 16 bytes) is the client's.
        const auto size = static_cast<std::size_t>(g_client->ring().recordSize());
        std::memcpy(dst + slot * static_cast<std::size_t>(i), rec, std::min(size, slot));
        return true;
    });
}

} // namespace

extern "C" {

// ---- connection ----

int QK_InitClient(int clientType, QK_HWND) { return Initialise(clientType, 0); }
int QK_InitClientEx2(int clientType, int clientValue) { return Initialise(clientType, clientValue); }
int QK_InitClientEx3(int clientType, QK_HWND, int clientValue) { return Initialise(clientType, clientValue); }

void QK_CloseClient(void)
{
    std::scoped_lock lock(g_lock);
    g_client.reset();
}

void QK_InitDataTransfer(void)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return;
    if (g_client->hasRing())
        g_client->ring().SyncToWriteIndex();
    g_client->Begin(17);
    g_client->PutWord(4, g_client->clientValue());
    g_client->Send(-1);
}

// ---- raw commands ----

int QK_SendCommand(int mode)
{
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return 0;
    g_client->Send(mode);
    return 1;
}

int QK_SendCommandBuffer(const void* record260)
{
    std::scoped_lock lock(g_lock);
    if (!g_client || !record260)
        return 0;
    std::string why;
    g_client->Post(record260, norvclient::kRecordBytes, why); // not reported
    return 1;
}

// ---- commands ----

void QK_SetThreshold(int channel, double percent)
{
    // Percent of 2048, truncated toward zero; values outside the int range are held at its ends.
    const double scaled = percent * 2048.0 / 100.0;
    const double v = std::isnan(scaled) ? 0.0 : std::clamp(scaled, -2147483648.0, 2147483647.0);
    SendWords(2, {channel, static_cast<int>(v)});
}
void QK_SetThresholdAbsolute(int channel, int value) { SendWords(2, {channel, value}); }
void QK_SetNPointsWave(int points) { SendWords(3, {points}); }
void QK_SetNPrePointsWave(int points) { SendWords(4, {points}); }
void QK_SetSortMethod(int channel, int method) { SendWords(5, {channel, method}); }
void QK_SetNumUnits(int channel, int units) { SendWords(6, {channel, units, ClientValue{}}); }
void QK_SetBox(int channel, int unit, int box, const int values4[4])
{
    SendBuilt(7, kShort, [&](CClient& c) {
        c.PutWord(4, channel);
        c.PutWord(8, unit);
        c.PutWord(12, box);
        c.PutWords(16, values4, 4);
    });
}
void QK_LoadTemplate(int channel, int unit, int count, const short* values)
{
    SendBuilt(8, kShort, [&](CClient& c) {
        c.PutWord(4, channel);
        c.PutWord(8, unit);
        c.PutWord(12, count);
        c.PutShorts(16, values, static_cast<std::size_t>(std::clamp(count, 0, 122)));
    });
}
void QK_LoadTemplFit(int channel, int unit, int fit) { SendWords(9, {channel, unit, fit}); }
void QK_SetUnit(int channel, int unit) { SendWords(10, {channel, unit}); }
void QK_SelectDSPOUT(int output) { SendWords(11, {output}); }
void QK_DeselectDSPOUT(int output) { SendWords(12, {output}); }
void QK_SaveConfiguration(const char* fileName) { SendText(14, 4, fileName, false); }
void QK_SetPCA(int channel, int unit, int count, const int* values)
{
    SendBuilt(15, kShort, [&](CClient& c) {
        c.PutWord(4, channel);
        c.PutWord(8, unit);
        c.PutWords(12, values, static_cast<std::size_t>(std::clamp(count, 0, 62)));
    });
}
void QK_SetValidPCA(int channel, int valid) { SendWords(16, {channel, valid}); }
void QK_StartDataPump(void) { SendWords(17, {ClientValue{}}); }
void QK_SetMinMax(int channel, const int values20[20])
{
    SendBuilt(18, kShort, [&](CClient& c) {
        c.PutWord(4, channel);
        c.PutWords(8, values20, 20);
    });
}
void QK_SetGain(int channel, int gain) { SendWords(19, {channel, gain, ClientValue{}}); }
void QK_SetFilter(int channel, int filter) { SendWords(20, {channel, filter, ClientValue{}}); }
void QK_SetName(int channel, const char* name) { SendName(21, channel, name); }
void QK_WFRateOn(void) { SendWords(22, {}); }
void QK_WFRateOff(void) { SendWords(23, {}); }
void QK_SetWFRateGlobal(int rate) { SendWords(24, {rate}); }
void QK_SetWFRate(int channel, int rate) { SendWords(25, {channel, rate}); }
void QK_SetGainGlobal(int gain) { SendWords(26, {gain, ClientValue{}}); }
void QK_SetFilterGlobal(int filter) { SendWords(27, {filter, ClientValue{}}); }
void QK_SetEventName(int event, const char* name) { SendName(28, event, name); }
void QK_SetNPointsSort(int channel, int points) { SendWords(29, {channel, points}); }
void QK_XON(int a, int b) { SendWords(30, {a, b, ClientValue{}}); }
void QK_XOF(int a) { SendWords(31, {a, ClientValue{}}); }
void QK_X64(void) { SendWords(32, {}); }
void QK_OON(int a, int b) { SendWords(33, {a, b}); }
void QK_OOF(int a) { SendWords(34, {a}); }
void QK_SendSerialCommand(const char* text) { SendText(35, 4, text, false); }
void QK_SetMode(int mode) { SendWords(36, {mode}); }
void QK_StartRecording(void) { SendWords(37, {ClientValue{}}); }
void QK_SetSlowFreq(int frequency) { SendWords(38, {frequency}); }
void QK_SetSlowChannels(const int values16[16]) { SendArray(39, values16, 16, kShort); }
void QK_SetSlowChanGains(const int values16[16]) { SendArray(40, values16, 16, kShort); }
void QK_RestartDataAcq(void) { SendWords(41, {ClientValue{}}); }
void QK_StopDataPump(void) { SendWords(42, {}); }
void QK_StopRecording(void) { SendWords(44, {ClientValue{}}); }
void QK_SendUserEvent(int event) { SendWords(45, {event}); }
void QK_SetActiveChannel(int channel) { SendWords(46, {ClientValue{}, channel}); }
void QK_OOF_Ex(int a, int b) { SendWords(47, {a, b}); }
void QK_SetSlowChannels64(const int values64[64]) { SendArray(48, values64, 64, kShort); }
void QK_SetSlowChanGains64(const int values64[64]) { SendArray(49, values64, 64, kShort); }
void QK_SetSlowChanName(int channel, const char* name) { SendName(50, channel, name); }
void QK_EnableExtLevelStartStop(int enable) { SendWords(51, {enable}); }
void QK_SetThresholdEnabled(int channel, int enabled) { SendWords(52, {channel, enabled}); }
void QK_SetSlowChannels256(const int values256[256]) { SendArray(53, values256, 256, kLong); }
void QK_SetSlowChanGains256(const int values256[256]) { SendArray(54, values256, 256, kLong); }
void QK_SetNIDAQCardSlow4(const int values4[4]) { SendArray(55, values4, 4, kShort); }
void QK_SetSlowChanPreampGains256(const int values256[256]) { SendArray(56, values256, 256, kLong); }
void QK_OON_Ex(int a, int b, int c) { SendWords(57, {a, b, c}); }
void QK_SetMEAPreampMonitorChan(int channel) { SendWords(57, {channel, ClientValue{}}); }
void QK_SetMEAPreampNumDIChans(int count) { SendWords(58, {count, ClientValue{}}); }
void QK_SendUserEventWord(int word) { SendWords(59, {Low16(word)}); }
void QK_SetRecordingFileName(const char* fileName) { SendText(60, 8, fileName, true); }
void QK_SetTime0(int timeLow, int timeHigh) { SendWords(61, {ClientValue{}, timeLow, Low8(timeHigh)}); }
void QK_EmitTIMWord(int word) { SendWords(62, {Low16(word)}); }
void QK_StartRecordingEx(int mode) { SendWords(63, {ClientValue{}, mode}); }
void QK_SendTimestampedUserEventWord(int word, int timeLow, int timeHigh)
{
    SendWords(64, {Low16(word), timeLow, Low8(timeHigh)});
}

// ---- parameter getters ----

using P = norvclient::ParameterView;

int QK_GetActiveChannel(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(68); }); }
void QK_GetChannelInfo(int* a, int* b, int* c) { GetWords({{a, 4}, {b, 0}, {c, 8}}); }
void QK_GetGlobalPars(int* a, int* b, int* c, int* d) { GetWords({{a, 0}, {b, 24}, {c, 28}, {d, 32}}); }
void QK_GetGlobalParsEx(int* a, int* b, int* c, int* d, int* e)
{
    GetWords({{a, 0}, {b, 24}, {c, 28}, {d, 32}, {e, 64}});
}
int QK_GetTimeStampTick(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(20); }); }
int QK_GetTIMClockFreq(void) { return Get(40000, 40000, false, [](CClient&, const P& p) { return p.Word(112); }); }
int QK_GetPollingInterval(void) { return Get(-1, -1, false, [](CClient&, const P& p) { return p.Word(84); }); }
void QK_GetOUTInfo(int* a, int* b) { GetWords({{a, 72}, {b, 76}}); }
void QK_GetOUTInfoEx(int* a, int* b, int* c, int* d) { GetWords({{a, 72}, {b, 76}, {c, 132}, {d, 136}}); }
int QK_SWHStatus(void) { return Get(-1, -1, false, [](CClient&, const P& p) { return p.Word(80); }); }
int QK_IsPelmarRunning(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(36); }); }
int QK_IsElClientRunning(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(40); }); }
int QK_IsDSPProgramLoaded(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(52); }); }
int QK_IsLongWaveMode(void)
{
    return Get(-1, -1, false, [](CClient& c, const P&) {
        return c.ring().recordSize() == norvclient::kLongRecordBytes ? 1 : 0;
    });
}
int QK_IsNidaqServer(void) { return Get(0, -1, false, [](CClient&, const P& p) { return p.Word(120); }); }
int QK_IsNIDAQEnabled(void) { return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(44); }); }
int QK_IsNIDAQmx(void)
{
    return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(44) ? p.Word(144) : 0; });
}
int QK_GetNIDAQBitsPerSample(void)
{
    return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(44) ? p.Word(140) : 0; });
}
int QK_GetNIDAQNumChannels(void)
{
    return Get(0, 0, false, [](CClient&, const P& p) { return p.Word(44) ? p.Word(92) : 0; });
}
int QK_GetNIDAQBandwidth(void)
{
    return Get(1250000, 1250000, false, [](CClient&, const P& p) { return p.Word(116); });
}
void QK_GetNumNIDAQCards(int* cards) { GetWords({{cards, 88}}); }
void QK_GetNIDAQCardSlow4(int values4[4])
{
    GetOut([&](CClient&, const P& p) {
        if (!values4 || !p.Word(44))
            return;
        for (int k = 0; k < 4; ++k)
            values4[k] = p.Word(96 + 4 * static_cast<std::size_t>(k));
    });
}
void QK_GetNIDAQChannelBlocks(int* a, int* b, int* c, int* d)
{
    GetWords({{a, 128}, {b, 0}, {c, 124}, {d, 12}});
}
void QK_GetSIG(int values128[128]) { GetDspArray(values128, 72); }
void QK_GetGain(int values128[128]) { GetDspArray(values128, 80); }
void QK_GetFilter(int values128[128]) { GetDspArray(values128, 84); }
void QK_GetThreshold(int values128[128]) { GetDspArray(values128, 88); }
void QK_GetMethod(int values128[128]) { GetDspArray(values128, 92); }
void QK_GetNumUnits(int values128[128]) { GetDspArray(values128, 96); }
void QK_GetNPointsSort(int values128[128]) { GetDspArray(values128, 760); }
void QK_GetName(int channel, char* name32)
{
    const bool valid = channel >= 1 && channel <= norvclient::kDspChannels;
    GetName31(name32, valid,
              valid ? norvclient::kDspChannelBase + norvclient::kDspChannelBytes * std::size_t(channel - 1) : 0);
}
void QK_GetEventName(int event, char* name32)
{
    const bool valid = event >= 0 && event < norvclient::kEvents;
    GetName31(name32, valid, valid ? norvclient::kEventBase + norvclient::kEventBytes * std::size_t(event) : 0);
}
int QK_GetNumContinuousChans(void) { return Get(0, 0, true, [](CClient&, const P& p) { return p.Word(16); }); }
void QK_GetContinuousChanName(int index, char* name36)
{
    if (!name36)
        return;
    std::scoped_lock lock(g_lock);
    if (!g_client)
        return;
    name36[0] = 0;
    if (!g_client->hasPars() || !ContinuousIndexValid(g_client->pars(), index))
        return;
    // The name field ends where the rate begins (record offset 36).
    const auto* text = reinterpret_cast<const char*>(
        g_client->pars().At(norvclient::kContinuousBase + norvclient::kContinuousBytes * std::size_t(index)));
    const std::size_t n = strnlen(text, 35);
    std::memcpy(name36, text, n);
    name36[n] = 0;
    if (g_client->readFaulted())
        name36[0] = 0;
}
int QK_GetContinuousChanRate(int index)
{
    return Get(0, 0, true, [index](CClient&, const P& p) {
        return ContinuousIndexValid(p, index) ? p.ContinuousWord(index, 36) : 0;
    });
}
float QK_GetContinuousChanVoltageScaler(int index)
{
    std::scoped_lock lock(g_lock);
    if (!g_client || !g_client->hasPars() || !ContinuousIndexValid(g_client->pars(), index))
        return 0.0f;
    const P& p = g_client->pars();
    const float scaler = norvclient::VoltageScaler(p.ContinuousWord(index, 40), p.ContinuousWord(index, 48));
    return g_client->readFaulted() ? 0.0f : scaler;
}
void QK_GetSlowChanName(int channel, char* name32)
{
    const bool valid = channel >= 0 && channel < norvclient::kContinuousChannels;
    GetName31(name32, valid,
              valid ? norvclient::kContinuousBase + norvclient::kContinuousBytes * std::size_t(channel) : 0);
}
void QK_GetSlowInfo(int* frequency, int values16[16], int gains16[16])
{
    GetOut([&](CClient&, const P& p) {
        Set(frequency, p.Word(48));
        SlowArrays(p, 16, 16, values16, gains16);
    });
}
void QK_GetSlowInfo64(int* frequency, int values64[64], int gains64[64])
{
    GetOut([&](CClient& c, const P& p) {
        Set(frequency, p.Word(48));
        SlowArrays(p, c.ring().version() >= 110 ? 64 : 32, 64, values64, gains64);
    });
}
void QK_GetSlowInfo256(int rates4[4], int values256[256], int gains256[256])
{
    GetOut([&](CClient& c, const P& p) {
        if (rates4) {
            const std::int32_t tick = p.Word(20);
            for (int k = 0; k < 4; ++k)
                rates4[k] = p.Word(96 + 4 * std::size_t(k)) ? p.Word(48) : (tick != 0 ? 1000000 / tick : 0);
        }
        const int version = c.ring().version();
        SlowArrays(p, version >= 120 ? 256 : version >= 110 ? 64 : 32, 256, values256, gains256);
    });
}

// ---- data-ring readers ----

void QK_GetTimeStampStructures(int* count, void* buffer)
{
    CopySlots(count, buffer, 16, {});
}
void QK_GetTimeStampStructuresEx(int* count, void* buffer, int* word56, int* word60)
{
    ReadOut out;
    out.word56 = word56;
    out.word60 = word60;
    out.blockWords = true;
    CopySlots(count, buffer, 16, out);
}
void QK_GetTimeStampStructuresEx2(int* count, void* buffer, int includeType5)
{
    if (!buffer && count && *count > 0)
        *count = 0;
    auto* dst = static_cast<std::uint8_t*>(buffer);
    ReadRing(count, {}, [&](int i, const std::uint8_t* rec) {
        if (!includeType5 && static_cast<std::int8_t>(rec[0]) == 5)
            return false;
        std::memcpy(dst + 16 * static_cast<std::size_t>(i), rec, 16);
        return true;
    });
}
void QK_GetTimeStampArrays(int* count, short* types, short* channels, short* units, int* timeStamps)
{
    ReadRing(count, {}, [&](int i, const std::uint8_t* rec) {
        if (types)
            types[i] = static_cast<short>(static_cast<std::int8_t>(rec[0]));
        if (channels)
            channels[i] = static_cast<short>(rec[8] | (rec[9] << 8));
        if (units)
            units[i] = static_cast<short>(rec[10] | (rec[11] << 8));
        if (timeStamps)
            timeStamps[i] = norvclient::ReadWord(rec + 4);
        return true;
    });
}
void QK_GetWaveFormStructures(int* count, void* buffer) { CopySlots(count, buffer, 128, {}); }
void QK_GetWaveFormStructuresEx(int* count, void* buffer, int* word36, int* lost)
{
    ReadOut out;
    out.word36 = word36;
    out.lost = lost;
    out.reportsLost = true;
    CopySlots(count, buffer, 128, out);
}
void QK_GetWaveFormStructuresEx2(int* count, void* buffer, int* word36, int* lost, int* word56,
                                 int* word60)
{
    ReadOut out{word36, lost, word56, word60, true, true};
    CopySlots(count, buffer, 128, out);
}
void QK_GetLongWaveFormStructures(int* count, void* buffer, int* word36, int* lost)
{
    ReadOut out;
    out.word36 = word36;
    out.lost = lost;
    out.reportsLost = true;
    CopySlots(count, buffer, 256, out);
}
void QK_GetLongWaveFormStructuresEx2(int* count, void* buffer, int* word36, int* lost,
                                     int* word56, int* word60)
{
    ReadOut out{word36, lost, word56, word60, true, true};
    CopySlots(count, buffer, 256, out);
}

// ---- empty exports ----

void QK_GetBoxes(int, int) {}
void QK_GetMinMax(int, int) {}
void QK_GetTemplateFit(int, int) {}
void QK_GetPC(int, int, int) {}
void QK_GetTemplate(int, int, int) {}
void QK_GetGlobalWFRate(int) {}
void QK_GetValidPCA(int) {}
void QK_GetWFRate(int) {}
void QK_LoadConfiguration(int) {}

} // extern "C"
