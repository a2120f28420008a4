// The simulated trigger-box board and its backend.
#include "platform/frontpanel/simboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontpanel::sim {

namespace {

constexpr int kWireAddress = 0x02;
constexpr int kWireFlashAddress = 0x0B;
constexpr int kWireFlashLength = 0x0C;
constexpr std::uint32_t kOutputLevels = 0x4C;

std::string Hex(std::uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, v);
    return text;
}

void PutDouble(unsigned char* at, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

void PutText(unsigned char* at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        at[i] = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
}

std::uint64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

class SimPort : public BoardPort {
public:
    explicit SimPort(std::shared_ptr<SimXem7001> board) : board_(std::move(board)) {}

    std::string GetDeviceID() override
    {
        if (board_->PortCall() != NoError)
            return {};
        return board_->Config().deviceID;
    }
    DeviceInfo GetDeviceInfo() override
    {
        if (board_->PortCall() != NoError)
            return {};
        const BoardConfig& c = board_->Config();
        return DeviceInfo{c.deviceID, c.serial, c.productName, c.productID};
    }
    bool IsFrontPanelEnabled() override
    {
        return board_->PortCall() == NoError && board_->FrontPanelEnabled();
    }
    ErrorCode WriteWireIns(const std::array<std::uint32_t, kWireInCount>& values, std::uint32_t setMask) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? e : board_->WriteWireIns(values, setMask);
    }
    ErrorCode ReadWireOuts(std::array<std::uint32_t, kWireOutCount>& values) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? e : board_->ReadWireOuts(values);
    }
    ErrorCode ActivateTriggerIn(int endpoint, int bit) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? e : board_->ActivateTriggerIn(endpoint, bit);
    }
    ErrorCode ReadTriggerOuts(std::array<std::uint32_t, kTriggerOutCount>& fired) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? e : board_->ReadTriggerOuts(fired);
    }
    long WriteToPipeIn(int endpoint, long length, const unsigned char* data) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? static_cast<long>(e) : board_->WriteToPipeIn(endpoint, length, data);
    }
    long ReadFromPipeOut(int endpoint, long length, unsigned char* data) override
    {
        const ErrorCode e = board_->PortCall();
        return e != NoError ? static_cast<long>(e) : board_->ReadFromPipeOut(endpoint, length, data);
    }

private:
    std::shared_ptr<SimXem7001> board_;
};

} // namespace

// ---- configurations ------------------------------------------------------------------------------

BoardConfig ThreeWavelengthBox(const std::string& serial)
{
    BoardConfig c;
    c.serial = serial;
    c.partNumber = "63-25-P-07";
    c.ledScale = 1.0;
    c.modules[0] = {"Blue LED 465nm", 100.0};
    c.modules[1] = {"UV LED 410nm", 80.0};
    c.modules[2] = {"Lime LED 560nm", 120.0};
    // A falling drive code with the power: full scale at 0, about 40000 at the maximum.
    for (int h = 0; h < 3; ++h) {
        c.calibration[h][0] = 65535.0;
        c.calibration[h][1] = -25000.0 / c.modules[h].maximum;
        c.calibration[h][2] = 0.0;
        c.calibration[h][3] = 0.0;
    }
    return c;
}

BoardConfig TwoWavelengthBox(const std::string& serial)
{
    BoardConfig c = ThreeWavelengthBox(serial);
    c.partNumber = "63-58-P-16";
    c.modules[2] = {};
    return c;
}

BoardConfig PlainTriggerBox(const std::string& serial)
{
    BoardConfig c;
    c.serial = serial;
    c.partNumber = "";
    c.ledScale = -1.0;
    return c;
}

// ---- board ---------------------------------------------------------------------------------------

SimXem7001::SimXem7001(BoardConfig config) : config_(std::move(config)), flash_(kFlashBytes, 0xFF)
{
    clockStart_ = SteadyMicroseconds();
    unsigned char* cal = flash_.data() + kCalibrationAddress * 256u;
    for (int h = 0; h < 4; ++h)
        for (int i = 0; i < 4; ++i) // stored highest power first: c3, c2, c1, c0
            PutDouble(cal + 8 * (4 * h + i), config_.calibration[h][3 - i]);
    SetFirmwareText(config_.firmware);
}

void SimXem7001::SetFirmwareText(const std::string& text)
{
    std::scoped_lock lock(m_);
    std::string padded = text.substr(0, 16);
    padded.resize(16, ' ');
    for (int r = 0; r < 4; ++r) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(padded[static_cast<std::size_t>(4 * r + i)]);
        registers_[0x7F - r] = v;
    }
}

std::string SimXem7001::FirmwareText() const
{
    std::scoped_lock lock(m_);
    std::string text;
    for (int r = 0x7F; r >= 0x7C; --r) {
        auto it = registers_.find(r);
        const std::uint32_t v = it == registers_.end() ? 0 : it->second;
        for (int i = 3; i >= 0; --i)
            text.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return text;
}

void SimXem7001::Unplug()
{
    std::scoped_lock lock(m_);
    unplugged_ = true;
}

bool SimXem7001::IsUnplugged() const
{
    std::scoped_lock lock(m_);
    return unplugged_;
}

void SimXem7001::FailNextCalls(int n)
{
    std::scoped_lock lock(m_);
    failCalls_ = n;
}

void SimXem7001::SetEraseStuck(bool stuck)
{
    std::scoped_lock lock(m_);
    eraseStuck_ = stuck;
}

void SimXem7001::SetEraseUpdates(int updates)
{
    std::scoped_lock lock(m_);
    eraseUpdates_ = std::max(1, updates);
}

void SimXem7001::SetWriteStuck(bool stuck)
{
    std::scoped_lock lock(m_);
    writeStuck_ = stuck;
}

void SimXem7001::SetReloadIgnored(bool ignored)
{
    std::scoped_lock lock(m_);
    reloadIgnored_ = ignored;
}

void SimXem7001::SetReloadFirmware(const std::string& text, int readsUntilReady)
{
    std::scoped_lock lock(m_);
    reloadFirmware_ = text;
    reloadReads_ = std::max(0, readsUntilReady);
}

void SimXem7001::SetInputLine(int n, bool high)
{
    if (n < 0 || n > 11)
        return;
    std::scoped_lock lock(m_);
    if (high)
        inputs_ |= 1u << n;
    else
        inputs_ &= ~(1u << n);
}

void SimXem7001::UseManualClock()
{
    std::scoped_lock lock(m_);
    manualClock_ = true;
}

void SimXem7001::AdvanceMicroseconds(std::uint64_t us)
{
    std::scoped_lock lock(m_);
    manualNow_ += us;
}

std::uint64_t SimXem7001::NowMicroseconds() const
{
    std::scoped_lock lock(m_);
    return NowLocked();
}

std::uint64_t SimXem7001::NowLocked() const
{
    return manualClock_ ? manualNow_ : SteadyMicroseconds() - clockStart_;
}

std::uint32_t SimXem7001::Register(int address) const
{
    std::scoped_lock lock(m_);
    auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

void SimXem7001::SetRegister(int address, std::uint32_t value)
{
    std::scoped_lock lock(m_);
    registers_[address] = value;
}

std::uint32_t SimXem7001::ChannelOutputsOn() const { std::scoped_lock lock(m_); return channelOutputsOn_; }
std::uint32_t SimXem7001::LedOutputsOn() const { std::scoped_lock lock(m_); return ledOutputsOn_; }
std::uint32_t SimXem7001::AppliedPairMask() const { std::scoped_lock lock(m_); return pairMask_; }
std::uint32_t SimXem7001::AppliedGateMask() const { std::scoped_lock lock(m_); return gateMask_; }
std::uint32_t SimXem7001::AppliedLedMask() const { std::scoped_lock lock(m_); return ledMask_; }
std::uint32_t SimXem7001::LastStartStrobe() const { std::scoped_lock lock(m_); return startStrobe_; }
std::uint32_t SimXem7001::LastStopStrobe() const { std::scoped_lock lock(m_); return stopStrobe_; }
int SimXem7001::ReloadCount() const { std::scoped_lock lock(m_); return reloads_; }
int SimXem7001::BlockWriteCount() const { std::scoped_lock lock(m_); return blockWrites_; }

int SimXem7001::PulseCount(int line) const
{
    if (line < 0 || line > 11)
        return 0;
    std::scoped_lock lock(m_);
    return pulseCount_[line];
}

std::uint32_t SimXem7001::OutputLines() const
{
    std::scoped_lock lock(m_);
    return OutputLinesLocked();
}

std::uint32_t SimXem7001::OutputLinesLocked() const
{
    auto it = registers_.find(kOutputLevels);
    std::uint32_t lines = (it == registers_.end() ? 0 : it->second) & 0xFFFu;
    const std::uint64_t now = NowLocked();
    for (int n = 0; n < 12; ++n)
        if (pulseEnd_[n] > now)
            lines |= 1u << n;
    return lines;
}

std::vector<unsigned char> SimXem7001::Flash(std::uint32_t offset, std::uint32_t length) const
{
    std::scoped_lock lock(m_);
    if (offset >= flash_.size())
        return {};
    const std::uint32_t n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(flash_.size()) - offset);
    return {flash_.begin() + offset, flash_.begin() + offset + n};
}

std::vector<std::string> SimXem7001::Trace() const
{
    std::scoped_lock lock(m_);
    return trace_;
}

std::vector<std::pair<int, std::uint32_t>> SimXem7001::RegisterWrites() const
{
    std::scoped_lock lock(m_);
    return registerWrites_;
}

void SimXem7001::ClearTrace()
{
    std::scoped_lock lock(m_);
    trace_.clear();
    registerWrites_.clear();
}

void SimXem7001::TraceLocked(std::string line)
{
    trace_.push_back(std::move(line));
}

// ---- port side -----------------------------------------------------------------------------------

ErrorCode SimXem7001::PortCall()
{
    std::scoped_lock lock(m_);
    if (unplugged_)
        return DeviceGone;
    if (failCalls_ < 0)
        return Failed;
    if (failCalls_ > 0) {
        --failCalls_;
        return Failed;
    }
    return NoError;
}

bool SimXem7001::FrontPanelEnabled()
{
    std::scoped_lock lock(m_);
    return config_.frontPanelEnabled;
}

ErrorCode SimXem7001::WriteWireIns(const std::array<std::uint32_t, kWireInCount>& values, std::uint32_t setMask)
{
    std::scoped_lock lock(m_);
    std::string line = "wire-ins";
    for (int e = 0; e < kWireInCount; ++e)
        if (setMask & (1u << e))
            line += " " + Hex(static_cast<std::uint32_t>(e), 2) + "=" + Hex(values[static_cast<std::size_t>(e)] & 0xFFFF, 4);
    TraceLocked(std::move(line));
    for (int e = 0; e < kWireInCount; ++e)
        wireIns_[static_cast<std::size_t>(e)] = values[static_cast<std::size_t>(e)] & 0xFFFFu;
    return NoError;
}

ErrorCode SimXem7001::ReadWireOuts(std::array<std::uint32_t, kWireOutCount>& values)
{
    std::scoped_lock lock(m_);
    TraceLocked("wire-outs");
    if (readsUntilFirmware_ > 0 && --readsUntilFirmware_ == 0) {
        std::string padded = pendingFirmware_.substr(0, 16);
        padded.resize(16, ' ');
        for (int r = 0; r < 4; ++r) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v = (v << 8) | static_cast<unsigned char>(padded[static_cast<std::size_t>(4 * r + i)]);
            registers_[0x7F - r] = v;
        }
        readsUntilFirmware_ = -1;
    }
    if (eraseRemaining_ > 0 && !eraseStuck_)
        ++eraseProgress_;
    values.fill(0);
    auto it = registers_.find(static_cast<int>(wireIns_[kWireAddress]));
    const std::uint32_t reg = it == registers_.end() ? 0 : it->second;
    values[0x3E - 0x20] = reg & 0xFFFFu;
    values[0x3F - 0x20] = reg >> 16;
    values[0x27 - 0x20] = inputs_ & 0xFFFu;
    values[0x28 - 0x20] = OutputLinesLocked();
    values[0x31 - 0x20] = eraseProgress_ & 0xFFFFu;
    return NoError;
}

void SimXem7001::BuildInfoBlockLocked(std::uint32_t address)
{
    unsigned char block[128];
    std::memset(block, 0, sizeof block);
    if (address == 0) {
        PutText(block, config_.partNumber, 32);
        PutDouble(block + 32, config_.ledScale);
    } else if (address % 0x80 == 0 && address / 0x80 >= 1 && address / 0x80 <= 4) {
        const LedModule& m = config_.modules[address / 0x80 - 1];
        PutText(block, m.text, 32);
        PutDouble(block + 32, m.maximum);
    } else {
        std::memset(block, 0xFF, sizeof block);
    }
    infoOut_.assign(256, 0);
    for (int i = 0; i < 128; ++i)
        infoOut_[static_cast<std::size_t>(2 * i)] = block[i];
}

ErrorCode SimXem7001::ActivateTriggerIn(int endpoint, int bit)
{
    std::scoped_lock lock(m_);
    TraceLocked("trigger " + Hex(static_cast<std::uint32_t>(endpoint), 2) + ":" + std::to_string(bit));
    if (endpoint == 0x40) {
        switch (bit) {
        case 1: {
            const int address = static_cast<int>(wireIns_[kWireAddress]);
            const std::uint32_t value = (wireIns_[0x01] << 16) | wireIns_[0x00];
            registers_[address] = value;
            registerWrites_.emplace_back(address, value);
            break;
        }
        case 2: {
            const std::uint64_t now = NowLocked();
            for (int n = 0; n < 12; ++n)
                if (wireIns_[0x03] & (1u << n)) {
                    auto it = registers_.find(64 + n);
                    pulseEnd_[n] = now + (it == registers_.end() ? 0 : it->second);
                    ++pulseCount_[n];
                }
            break;
        }
        case 4:
            if (infoPrepared_)
                BuildInfoBlockLocked(wireIns_[kWireAddress]);
            else
                infoOut_.assign(256, 0);
            infoPrepared_ = false;
            break;
        case 6: infoPrepared_ = true; break;
        case 10:
            pairMask_ = wireIns_[0x04];
            gateMask_ = wireIns_[0x05];
            ledMask_ = wireIns_[0x07];
            timingApplied_ = true;
            timingEpoch_ = NowLocked();
            break;
        case 11: startStrobe_ = wireIns_[0x06]; break;
        case 12: stopStrobe_ = wireIns_[0x06]; break;
        case 13:
            channelOutputsOn_ |= wireIns_[0x08];
            ledOutputsOn_ |= wireIns_[0x09] & 0xFu;
            break;
        case 14:
            channelOutputsOn_ &= ~wireIns_[0x08];
            ledOutputsOn_ &= ~(wireIns_[0x09] & 0xFu);
            break;
        default: break;
        }
    } else if (endpoint == 0x45) {
        const std::uint32_t offset = wireIns_[kWireFlashAddress] * 256u;
        switch (bit) {
        case 0: {
            ++reloads_;
            if (reloadIgnored_)
                break;
            const bool valid = flash_[2] == 0xAA && flash_[3] == 0x99 && flash_[4] == 0x55 && flash_[5] == 0x66;
            for (int r = 0x7C; r <= 0x7F; ++r)
                registers_[r] = 0x20202020u;
            if (valid) {
                pendingFirmware_ = reloadFirmware_;
                readsUntilFirmware_ = reloadReads_ + 1;
            }
            break;
        }
        case 3:
            if (wireIns_[kWireFlashLength] == 23) {
                const std::uint32_t end = kCalibrationAddress * 256u;
                if (offset < end)
                    std::fill(flash_.begin() + offset, flash_.begin() + end, 0xFF);
                eraseRemaining_ = eraseUpdates_;
                eraseProgress_ = 0;
            }
            break;
        case 4:
            if (wireIns_[kWireFlashLength] == 0 && offset + 256 <= flash_.size()) {
                flashReadOut_.assign(flash_.begin() + offset, flash_.begin() + offset + 256);
                flashDonePending_ = true;
            }
            break;
        case 5:
            if (wireIns_[kWireFlashLength] == 3 && pipeIn_.size() == 1024 && offset + 1024 <= flash_.size()) {
                std::copy(pipeIn_.begin(), pipeIn_.end(), flash_.begin() + offset);
                ++blockWrites_;
                if (!writeStuck_)
                    flashDonePending_ = true;
            }
            break;
        default: break;
        }
    }
    return NoError;
}

ErrorCode SimXem7001::ReadTriggerOuts(std::array<std::uint32_t, kTriggerOutCount>& fired)
{
    std::scoped_lock lock(m_);
    TraceLocked("trigger-outs");
    if (eraseRemaining_ > 0 && !eraseStuck_ && --eraseRemaining_ == 0) {
        firedTriggers_[0x63 - 0x60] |= 1u;
        eraseRemaining_ = -1;
    }
    if (flashDonePending_) {
        firedTriggers_[0x63 - 0x60] |= 1u;
        flashDonePending_ = false;
    }
    fired = firedTriggers_;
    firedTriggers_.fill(0);
    return NoError;
}

long SimXem7001::WriteToPipeIn(int endpoint, long length, const unsigned char* data)
{
    std::scoped_lock lock(m_);
    TraceLocked("pipe-in " + Hex(static_cast<std::uint32_t>(endpoint), 2) + " " + std::to_string(length));
    if (endpoint != 0x80)
        return InvalidEndpoint;
    if (length != 1024)
        return InvalidBlockSize;
    pipeIn_.assign(data, data + length);
    return length;
}

long SimXem7001::ReadFromPipeOut(int endpoint, long length, unsigned char* data)
{
    std::scoped_lock lock(m_);
    TraceLocked("pipe-out " + Hex(static_cast<std::uint32_t>(endpoint), 2) + " " + std::to_string(length));
    std::vector<unsigned char>* source = nullptr;
    if (endpoint == 0xA0)
        source = &flashReadOut_;
    else if (endpoint == 0xA1)
        source = &infoOut_;
    else
        return InvalidEndpoint;
    if (length != 256)
        return InvalidBlockSize;
    std::vector<unsigned char> out = *source;
    out.resize(256, 0);
    std::copy(out.begin(), out.end(), data);
    return length;
}

// ---- backend -------------------------------------------------------------------------------------

std::shared_ptr<SimXem7001> SimulatedBackend::AddBoard(BoardConfig config)
{
    auto board = std::make_shared<SimXem7001>(std::move(config));
    std::scoped_lock lock(m_);
    auto same = std::find_if(boards_.begin(), boards_.end(),
                             [&](const auto& b) { return b->Config().serial == board->Config().serial; });
    if (same != boards_.end())
        *same = board;
    else
        boards_.push_back(board);
    return board;
}

std::shared_ptr<SimXem7001> SimulatedBackend::Board(const std::string& serial) const
{
    std::scoped_lock lock(m_);
    for (const auto& b : boards_)
        if (b->Config().serial == serial)
            return b;
    return nullptr;
}

void SimulatedBackend::Detach(const std::string& serial)
{
    std::shared_ptr<SimXem7001> board;
    {
        std::scoped_lock lock(m_);
        auto it = std::find_if(boards_.begin(), boards_.end(),
                               [&](const auto& b) { return b->Config().serial == serial; });
        if (it == boards_.end())
            return;
        board = *it;
        boards_.erase(it);
    }
    board->Unplug();
}

std::vector<std::string> SimulatedBackend::ListSerials()
{
    std::scoped_lock lock(m_);
    std::vector<std::string> serials;
    for (const auto& b : boards_)
        serials.push_back(b->Config().serial);
    return serials;
}

std::unique_ptr<BoardPort> SimulatedBackend::Open(const std::string& serial)
{
    std::shared_ptr<SimXem7001> board = Board(serial);
    if (!board || board->Config().openFails || board->IsUnplugged())
        return nullptr;
    return std::make_unique<SimPort>(board);
}

std::shared_ptr<SimulatedBackend> SimulatedBackend::FromEnvironment()
{
    auto backend = std::make_shared<SimulatedBackend>();
    const char* list = std::getenv("NORV_RIG_TRIGGERBOX");
    if (!list)
        return backend;
    std::string text = list;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty())
            continue;
        std::string serial = item;
        std::string type = "7";
        if (const std::size_t colon = item.find(':'); colon != std::string::npos) {
            serial = item.substr(0, colon);
            type = item.substr(colon + 1);
        }
        if (serial.empty())
            continue;
        if (type == "8")
            backend->AddBoard(TwoWavelengthBox(serial));
        else if (type == "6")
            backend->AddBoard(PlainTriggerBox(serial));
        else if (type == "7")
            backend->AddBoard(ThreeWavelengthBox(serial));
        else
            std::fprintf(stderr, "NORV_RIG_TRIGGERBOX: unknown box type \"%s\" of %s ignored\n",
                         type.c_str(), serial.c_str());
    }
    return backend;
}

} // namespace frontpanel::sim
