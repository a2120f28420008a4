#include "tools/recording-server/simulator.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <sstream>

#include "norvclient/server_names.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"

namespace recsim {

namespace {

constexpr UINT kStallMessage = WM_USER + 2;
constexpr UINT kVanishMessage = WM_USER + 3;
constexpr UINT kQuitMessage = WM_USER + 4;
constexpr UINT kAppFileNameMessage = WM_USER + 14;
constexpr UINT kAppTimeZeroMessage = WM_USER + 15;
constexpr ULONG_PTR kFileNameKind = 0x3C;
constexpr ULONG_PTR kTimeZeroKind = 0x3D;
// The remote recording command: a uint32 0 start, 1 pause, 2 stop, 3 resume.
constexpr ULONG_PTR kRemoteCommandKind = 0x3E;
constexpr const char* kApplicationWindow = "NorvPhoto";
constexpr std::size_t kParsBytes = 749908;
constexpr std::size_t kSlot0 = 64;

void put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

bool toLong(const std::string& s, long& v)
{
    const char* b = s.data();
    const char* e = b + s.size();
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        b += 2;
        base = 16;
    }
    auto [p, ec] = std::from_chars(b, e, v, base);
    return ec == std::errc() && p == e && b != e;
}

bool toInt(const std::string& s, int& v)
{
    long l = 0;
    if (!toLong(s, l) || l < INT32_MIN || l > UINT32_MAX)
        return false;
    v = static_cast<int>(static_cast<std::uint32_t>(l));
    return true;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Maps the block file `name` in the runtime folder for writing, making it at least `bytes`
// long. An existing block is reused (never shrunk), as a named mapping that a client still
// holds lives on: a client that keeps it sees the restarted server's data.
std::uint8_t* mapBlock(const std::string& name, std::size_t bytes, std::size_t& size)
{
    const std::string path = norvclient::SharedBlockPath(name);
    if (path.empty())
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return nullptr;
    }
    size = std::max<std::size_t>(bytes, static_cast<std::size_t>(st.st_size));
    if (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

std::string hex(const std::uint8_t* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

} // namespace

const char* Usage()
{
    return "usage: recording-server [/Automation] [switches]\n"
           "A stand-in for the recording server. Switches (also read from the environment\n"
           "variable NORV_RECORDING_SERVER_OPTIONS, separated by spaces, before the command line):\n"
           "  --log FILE             log of every record and control command\n"
           "                         (default <runtime folder>/recording-server.log)\n"
           "  --publish-name NAME    publish the window under NAME (default NorvekServer;\n"
           "                         another name with --handle-text makes a stale handle)\n"
           "  --handle-text TEXT     write TEXT as \"Handle\" instead of the window's number\n"
           "  --no-registry          write neither \"Handle\" nor \"Path\"\n"
           "  --publish-delay-ms N   publish (and write the registry) N ms late\n"
           "  --no-ring, --no-pars   leave out the data ring or the parameter block\n"
           "  --version N --record-size N --ring-length N   ring header (120, 128, 64)\n"
           "  --stall-after N        handle N command records, then stop at the next one\n"
           "  --vanish-after N       end abruptly after N command records\n"
           "  --notify-window NAME   post WM_USER+1 (wParam 1 up, 2 published) to that window\n"
           "  --exit-with-parent     end when the starting process ends\n"
           "  --command TEXT         run a control command once up (may repeat)\n"
           "  --only-notify          no server: run the --command texts and end\n"
           "Control commands (WM_COPYDATA of data kind 0x4E435452 with the text, or --command):\n"
           "  write TYPE COUNT | types T1 T2 ... | restart INDEX | ring OFFSET VALUE |\n"
           "  pars OFFSET VALUE | parstext OFFSET TEXT | stall MS (0: for ever) | vanish | quit |\n"
           "  notify-filename NAME | notify-time0 VALUE | notify-user14 | notify-user15 |\n"
           "  remote-start | remote-pause | remote-resume | remote-stop\n"
           "  (the notify commands go to the window published as NorvPhoto)\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& why)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](auto& out) {
            std::string v;
            long l = 0;
            if (!value(v))
                return false;
            if (!toLong(v, l) || l < 0 || l > 0x7FFFFFFF) {
                why = a + ": not a number: " + v;
                return false;
            }
            out = static_cast<std::remove_reference_t<decltype(out)>>(l);
            return true;
        };
        bool ok = true;
        if (a == "/Automation") o.automation = true;
        else if (a == "--log") ok = value(o.logPath);
        else if (a == "--publish-name") ok = value(o.publishName);
        else if (a == "--handle-text") { ok = value(o.handleText); o.handleTextGiven = true; }
        else if (a == "--no-registry") o.writeRegistry = false;
        else if (a == "--publish-delay-ms") ok = number(o.publishDelayMs);
        else if (a == "--no-ring") o.makeRing = false;
        else if (a == "--no-pars") o.makePars = false;
        else if (a == "--version") ok = number(o.version);
        else if (a == "--record-size") ok = number(o.recordSize);
        else if (a == "--ring-length") ok = number(o.ringLength);
        else if (a == "--stall-after") ok = number(o.stallAfter);
        else if (a == "--vanish-after") ok = number(o.vanishAfter);
        else if (a == "--notify-window") ok = value(o.notifyWindow);
        else if (a == "--exit-with-parent") o.exitWithParent = true;
        else if (a == "--only-notify") o.onlyNotify = true;
        else if (a == "--command") { std::string c; ok = value(c); o.startCommands.push_back(c); }
        else { why = "unknown switch " + a; return false; }
        if (!ok)
            return false;
    }
    if (o.recordSize < 16 || o.recordSize > 4096 || o.ringLength < 1 || o.ringLength > 1000000) {
        why = "record size must be 16 to 4096 and ring length 1 to 1000000";
        return false;
    }
    return true;
}

void FillRecord(std::uint8_t* record, int recordSize, std::int64_t n, int type)
{
    std::memset(record, 0, static_cast<std::size_t>(recordSize));
    record[0] = static_cast<std::uint8_t>(type);
    put32(record + 4, static_cast<std::uint32_t>(n));
    const std::uint32_t channel = static_cast<std::uint32_t>(n % 128 + 1);
    const std::uint32_t unit = static_cast<std::uint32_t>(n % 5);
    record[8] = std::uint8_t(channel);
    record[9] = std::uint8_t(channel >> 8);
    record[10] = std::uint8_t(unit);
    record[11] = std::uint8_t(unit >> 8);
    for (int k = 16; k < recordSize; ++k)
        record[k] = static_cast<std::uint8_t>((n * 7 + (k - 16)) & 0xFF);
}

Simulator::Simulator(Options o) : o_(std::move(o)) {}

Simulator::~Simulator()
{
    if (ring_)
        ::munmap(ring_, ringSize_);
    if (pars_)
        ::munmap(pars_, parsSize_);
    if (log_)
        std::fclose(log_);
}

void Simulator::Log(const std::string& line)
{
    if (!log_)
        return;
    std::fputs(line.c_str(), log_);
    std::fputc('\n', log_);
    std::fflush(log_); // a test reads the log as soon as its synchronous send returns
}

bool Simulator::MakeBlocks()
{
    if (o_.makeRing) {
        const std::size_t bytes = kSlot0 + std::size_t(o_.ringLength) * std::size_t(o_.recordSize);
        ring_ = mapBlock(norvclient::kDataRingName, bytes, ringSize_);
        if (!ring_)
            return false;
        std::memset(ring_, 0, bytes);
        put32(ring_ + 0, static_cast<std::uint32_t>(o_.version));
        put32(ring_ + 12, static_cast<std::uint32_t>(o_.recordSize));
        put32(ring_ + 16, static_cast<std::uint32_t>(o_.ringLength));
        put32(ring_ + 20, kSlot0);
        put32(ring_ + 24, static_cast<std::uint32_t>(bytes));
        __atomic_store_n(reinterpret_cast<std::int32_t*>(ring_ + 28), 0, __ATOMIC_RELEASE);
    }
    if (o_.makePars) {
        pars_ = mapBlock(norvclient::kParameterBlockName, kParsBytes, parsSize_);
        if (!pars_)
            return false;
        std::memset(pars_, 0, kParsBytes);
        put32(pars_ + 20, 25);       // time-stamp tick, microseconds
        put32(pars_ + 84, 10);       // polling interval
        put32(pars_ + 112, 40000);   // TIM clock
        put32(pars_ + 116, 1250000); // NIDAQ bandwidth
    }
    return true;
}

bool Simulator::WriteRegistry()
{
    if (!o_.writeRegistry)
        return true;
    HKEY key = nullptr;
    const std::string path = std::string(norvclient::kServerRegistryPath) + "\\" + norvclient::kServerSection;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::string handle = o_.handleTextGiven
        ? o_.handleText
        : std::to_string(reinterpret_cast<std::uintptr_t>(window_));
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    bool ok = RegSetValueExA(key, norvclient::kHandleValue, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(handle.c_str()),
                             static_cast<DWORD>(handle.size() + 1)) == ERROR_SUCCESS;
    ok = ok && RegSetValueExA(key, norvclient::kPathValue, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(program.c_str()),
                              static_cast<DWORD>(program.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void Simulator::NotifyStage(WPARAM stage)
{
    if (o_.notifyWindow.empty())
        return;
    if (HWND h = win::FindPublishedWindow(o_.notifyWindow))
        PostMessageA(h, kStageMessage, stage, static_cast<LPARAM>(::getpid()));
    else
        Log("notify window " + o_.notifyWindow + " not found");
}

bool Simulator::SendToApplication(UINT msg, ULONG_PTR kind, const std::vector<std::uint8_t>& data)
{
    HWND app = win::FindPublishedWindow(kApplicationWindow);
    if (!app) {
        Log("application window not found");
        return false;
    }
    DWORD_PTR answer = 0;
    const WPARAM sender = reinterpret_cast<WPARAM>(window_);
    LRESULT ok = 0;
    if (msg == WM_COPYDATA) {
        COPYDATASTRUCT cds{kind, static_cast<DWORD>(data.size()),
                           const_cast<std::uint8_t*>(data.data())};
        ok = SendMessageTimeoutA(app, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&cds),
                                 SMTO_NORMAL, 5000, &answer);
    } else {
        ok = SendMessageTimeoutA(app, msg, 0, 0, SMTO_NORMAL, 5000, &answer);
    }
    return ok != 0;
}

void Simulator::WriteRecords(const std::vector<int>& types)
{
    if (!ring_)
        return;
    auto* writeIndex = reinterpret_cast<std::int32_t*>(ring_ + 28);
    for (int type : types) {
        const std::int32_t n = std::max(0, __atomic_load_n(writeIndex, __ATOMIC_RELAXED));
        std::uint8_t* slot = ring_ + kSlot0 + std::size_t(n % o_.ringLength) * std::size_t(o_.recordSize);
        FillRecord(slot, o_.recordSize, n, type);
        // The record is complete before the index that publishes it moves on.
        __atomic_store_n(writeIndex, n + 1, __ATOMIC_RELEASE);
    }
}

LRESULT Simulator::Control(const std::string& command)
{
    Log("control " + command);
    const std::vector<std::string> w = words(command);
    if (w.empty())
        return 0;
    const std::string& c = w[0];
    int a = 0, b = 0;
    if (c == "write" && w.size() == 3 && toInt(w[1], a) && toInt(w[2], b) && b >= 0) {
        WriteRecords(std::vector<int>(static_cast<std::size_t>(b), a));
        return ring_ ? 1 : 0;
    }
    if (c == "types" && w.size() >= 2) {
        std::vector<int> types;
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (!toInt(w[i], a))
                return 0;
            types.push_back(a);
        }
        WriteRecords(types);
        return ring_ ? 1 : 0;
    }
    if (c == "restart" && w.size() == 2 && toInt(w[1], a) && ring_) {
        __atomic_store_n(reinterpret_cast<std::int32_t*>(ring_ + 28), a, __ATOMIC_RELEASE);
        return 1;
    }
    if (c == "ring" && w.size() == 3 && toInt(w[1], a) && toInt(w[2], b) && ring_ && a >= 0 &&
        a % 4 == 0 && std::size_t(a) + 4 <= kSlot0) {
        __atomic_store_n(reinterpret_cast<std::int32_t*>(ring_ + a), b, __ATOMIC_RELEASE);
        return 1;
    }
    if (c == "pars" && w.size() == 3 && toInt(w[1], a) && toInt(w[2], b) && pars_ && a >= 0 &&
        std::size_t(a) + 4 <= kParsBytes) {
        put32(pars_ + a, static_cast<std::uint32_t>(b));
        return 1;
    }
    if (c == "parstext" && w.size() >= 2 && toInt(w[1], a) && pars_ && a >= 0) {
        const std::size_t at = command.find(w[1]) + w[1].size();
        const std::string text = at < command.size() ? command.substr(at + 1) : std::string();
        if (std::size_t(a) + text.size() + 1 > kParsBytes)
            return 0;
        std::memcpy(pars_ + a, text.c_str(), text.size() + 1);
        return 1;
    }
    if (c == "stall" && w.size() == 2 && toInt(w[1], a) && a >= 0 && window_)
        return PostMessageA(window_, kStallMessage, static_cast<WPARAM>(a), 0);
    if (c == "vanish" && window_)
        return PostMessageA(window_, kVanishMessage, 0, 0);
    if (c == "quit" && window_)
        return PostMessageA(window_, kQuitMessage, 0, 0);
    if (c == "notify-filename" && w.size() >= 2) {
        const std::string name = command.substr(command.find(w[1]));
        std::vector<std::uint8_t> data(256, 0);
        std::memcpy(data.data(), name.data(), std::min<std::size_t>(name.size(), 255));
        return SendToApplication(WM_COPYDATA, kFileNameKind, data) ? 1 : 0;
    }
    if (c == "notify-time0" && w.size() == 2) {
        long long v = 0;
        auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), v);
        if (ec != std::errc() || p != w[1].data() + w[1].size() || v < 0)
            return 0;
        std::vector<std::uint8_t> data(8, 0);
        put32(data.data(), static_cast<std::uint32_t>(v));
        put32(data.data() + 4, static_cast<std::uint32_t>((v >> 32) & 0xFF));
        return SendToApplication(WM_COPYDATA, kTimeZeroKind, data) ? 1 : 0;
    }
    if (w.size() == 1 && (c == "remote-start" || c == "remote-pause" || c == "remote-stop" || c == "remote-resume")) {
        const std::uint32_t code = c == "remote-start" ? 0 : c == "remote-pause" ? 1 : c == "remote-stop" ? 2 : 3;
        std::vector<std::uint8_t> data(4, 0);
        put32(data.data(), code);
        return SendToApplication(WM_COPYDATA, kRemoteCommandKind, data) ? 1 : 0;
    }
    if (c == "notify-user14")
        return SendToApplication(kAppFileNameMessage, 0, {}) ? 1 : 0;
    if (c == "notify-user15")
        return SendToApplication(kAppTimeZeroMessage, 0, {}) ? 1 : 0;
    Log("refused: " + command);
    return 0;
}

LRESULT Simulator::OnMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        if (!cds)
            return 0;
        const auto* bytes = static_cast<const std::uint8_t*>(cds->lpData);
        if (cds->dwData == kControlDataKind) {
            return Control(std::string(reinterpret_cast<const char*>(bytes),
                                       strnlen(reinterpret_cast<const char*>(bytes), cds->cbData)));
        }
        if (cds->dwData != 1) {
            Log("ignored data kind " + std::to_string(cds->dwData));
            return 0;
        }
        if (o_.stallAfter > 0 && records_ >= o_.stallAfter) {
            // The record after the last one handled is taken and never answered: the window
            // thread stops here, as a server that no longer handles its messages.
            Log("stalling");
            for (;;)
                ::pause();
        }
        Log("record " + std::to_string(cds->cbData) + " " + hex(bytes, cds->cbData));
        ++records_;
        if (o_.vanishAfter > 0 && records_ == o_.vanishAfter)
            PostMessageA(h, kVanishMessage, 0, 0);
        return 1;
    }
    case kStallMessage:
        Log("stalling");
        if (w == 0)
            for (;;)
                ::pause();
        Sleep(static_cast<DWORD>(w));
        return 0;
    case kVanishMessage:
        Log("vanishing");
        ::_exit(3); // no clean-up: the registry still names the window, as after a crash
    case kQuitMessage:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(h, msg, w, l);
    }
}

int Simulator::Run()
{
    if (o_.exitWithParent) {
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            return 1;
    }
    std::string logPath = o_.logPath;
    if (logPath.empty()) {
        const std::string dir = win::UserRuntimeFolder();
        if (!dir.empty())
            logPath = dir + "/recording-server.log";
    }
    if (!logPath.empty())
        log_ = std::fopen(logPath.c_str(), "a");
    Log(std::string("start pid ") + std::to_string(::getpid()) + (o_.automation ? " /Automation" : ""));

    if (o_.onlyNotify) {
        int failed = 0;
        for (const std::string& c : o_.startCommands)
            failed += Control(c) ? 0 : 1;
        return failed ? 4 : 0;
    }
    if (!MakeBlocks()) {
        std::fprintf(stderr, "recording-server: cannot make the shared-memory blocks\n");
        return 2;
    }
    window_ = win::RegisterWindow(
        [this](HWND h, UINT msg, WPARAM w, LPARAM l) { return OnMessage(h, msg, w, l); });
    NotifyStage(kStageUp);
    if (o_.publishDelayMs > 0)
        Sleep(static_cast<DWORD>(o_.publishDelayMs));
    if (!win::PublishWindow(window_, o_.publishName)) {
        std::fprintf(stderr, "recording-server: cannot publish the window (error %u)\n", GetLastError());
        return 3;
    }
    if (!WriteRegistry())
        std::fprintf(stderr, "recording-server: cannot write the registry\n");
    Log("published");
    NotifyStage(kStagePublished);
    for (const std::string& c : o_.startCommands)
        Control(c);

    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);

    // A clean end: the server has no window any more.
    if (o_.writeRegistry && !o_.handleTextGiven) {
        HKEY key = nullptr;
        const std::string path = std::string(norvclient::kServerRegistryPath) + "\\" + norvclient::kServerSection;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegSetValueExA(key, norvclient::kHandleValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
            RegCloseKey(key);
        }
    }
    Log("quit");
    DestroyWindow(window_);
    return 0;
}

} // namespace recsim
