/*
 * Connects a process to the recording server and sends it commands. Init looks up the server's
 * window through the registry, starts the program when there is none, and Connect then posts the
 * opening record and maps the two shared-memory blocks. Each command is built in the one buffer
 * record_: Begin first, then the Put methods, then Send or SendLong, which pass it to Post. A new
 * Begin overwrites the previous command, so a record has to be sent before the next is started.
 * Blocks are read only after hasRing or hasPars has agreed.
 */
#include "norvclient/client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "norvclient/server_names.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/wintime.h"

namespace norvclient {

namespace {

// A static inside the function is built on first use, so code that runs during static
// initialisation can already call it. debugSink does the same.
ClientTiming& timing()
{
    static ClientTiming t;
    return t;
}

std::function<void(const char*)>& debugSink()
{
    static std::function<void(const char*)> sink;
    return sink;
}

// The debug-output line of the client's error reports.
void DebugOutput(const char* line)
{
    // Calling an empty std::function throws, so the unset sink is tested first and the line goes
    // to standard error.
    if (debugSink())
        debugSink()(line);
    else
        std::fputs(line, stderr);
}

// The pattern must hold exactly one %ld, matching the long. Results longer than 127 characters are
// cut.
std::string format(const char* pattern, long a)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

// Opens HKEY_CURRENT_USER\Software\Norvek\Server, creating what is missing.
HKEY OpenServerRootKey()
{
    constexpr REGSAM rights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    HKEY software = nullptr;
    // RegCreateKeyExA opens a key that exists and creates one that does not. The chain is walked
    // level by level, each parent handle being closed once its child has been tried; the last
    // handle belongs to the caller.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, rights,
                        nullptr, &software, nullptr) != ERROR_SUCCESS)
        return nullptr;
    HKEY maker = nullptr;
    const LSTATUS st = RegCreateKeyExA(software, "Norvek", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       rights, nullptr, &maker, nullptr);
    RegCloseKey(software);
    if (st != ERROR_SUCCESS)
        return nullptr;
    HKEY server = nullptr;
    const LSTATUS st2 = RegCreateKeyExA(maker, "Server", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        rights, nullptr, &server, nullptr);
    RegCloseKey(maker);
    return st2 == ERROR_SUCCESS ? server : nullptr;
}

HKEY OpenServerSectionKey(const char* section)
{
    HKEY root = OpenServerRootKey();
    if (!root)
        return nullptr;
    HKEY key = nullptr;
    const LSTATUS st = RegCreateKeyExA(root, section, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                                       nullptr, &key, nullptr);
    RegCloseKey(root);
    return st == ERROR_SUCCESS ? key : nullptr;
}

} // namespace

void SetClientTimingForTest(ClientTiming t) { timing() = std::move(t); }
const ClientTiming& CurrentClientTiming() { return timing(); }
void SetDebugOutputForTest(std::function<void(const char*)> sink) { debugSink() = std::move(sink); }

std::string ReadServerSetting(const char* section, const char* valueName, const char* defaultText)
{
    HKEY key = OpenServerSectionKey(section);
    if (!key)
        return defaultText;
    char buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    const LSTATUS st = RegQueryValueExA(key, valueName, nullptr, &type,
                                        reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // A value that does not fit the buffer makes the query fail with ERROR_MORE_DATA, so it takes
    // this path and yields the default, never a cut text.
    if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return defaultText;
    // The stored size may or may not include a closing zero, so the text ends at the first zero or
    // at size. A "0" stored with its zero has size 2 and gives one character.
    return std::string(buffer, strnlen(buffer, std::min<DWORD>(size, sizeof buffer)));
}

HWND ServerWindowFromHandleText(const std::string& text)
{
    // A window handle of another process means nothing here: a nonzero number says that the
    // server has published its window, which is then found by its name.
    if (text.empty() || text.size() > 20)
        return nullptr;
    // The digits are never converted to a number, so a long text cannot overflow. "000" gives no
    // window, while "0012" leads to the search by name.
    bool nonzero = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return nullptr;
        nonzero = nonzero || c != '0';
    }
    return nonzero ? win::FindPublishedWindow(kServerWindowName) : nullptr;
}

CClient::CClient(int clientType, int clientValue) : clientValue_(clientValue), clientType_(clientType)
{
}

CClient::~CClient()
{
    // The closing record goes out while the server window is still known. Send(-1) posts it as
    // built, since modes 0 and 1 would begin a new record over it.
    Begin(43);
    PutWord(4, 0);
    PutWord(8, clientValue_);
    Send(-1);
    dataRingMapping_.Close();
    parameterMapping_.Close();
    // Both views let go of the memory before it is unmapped, so neither is left pointing at an
    // address that no longer exists.
    ring_.Detach();
    pars_.Detach();
    dataRingMapping_.Unmap();
    parameterMapping_.Unmap();
}

int CClient::Init(bool& keep)
{
    // Only fail clears this. A Connect that returns 0 leaves keep true, so the caller keeps a
    // client without a complete connection.
    keep = true;
    std::string handle = ReadServerSetting(kServerSection, kHandleValue, "0");
    // The text "0" stands for no published window. Any other text whose window cannot be found,
    // such as one left by a server that has ended, also falls through to starting the program.
    if (handle != "0") {
        serverWindow_ = ServerWindowFromHandleText(handle);
        if (serverWindow_ && IsWindow(serverWindow_))
            return Connect();
    }
    ReportStatus("Trying to start the server ...");
    auto fail = [&](const char* text) {
        ReportStatus(text);
        keep = false;
        return 0;
    };
    const std::string path = ReadServerSetting(kServerSection, kPathValue, "");
    if (path.empty())
        return fail("Could not find server path");
    ReportStatus(path);
    if (path.find("Vastrel") != std::string::npos)
        return fail("Please start the server first");
    // The registered path is the program itself (never searched, never given to a shell); the
    // command line only carries its name, quoted, and the switch as a word of its own.
    if (path.find('"') != std::string::npos)
        return fail("Could not start the server");
    // For C:\Rec\Srv.exe this gives "C:\Rec\Srv.exe" /Automation. The quotes keep a path with
    // spaces in one word, which is why a path that itself contains a quote was refused above.
    std::string commandLine = "\"" + path + "\" /Automation";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return fail("Could not start the server");
    // Closing the handles does not end the started process; it only gives up this process's
    // references to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (timing().serverStartWait)
        timing().serverStartWait();
    else
        Sleep(3000);

    // Read again, because the earlier text dates from before the server was started.
    handle = ReadServerSetting(kServerSection, kHandleValue, "0");
    if (handle == "0") {
        // The server has not published a window: the client stays (the blocks may be there),
        // but without a server window the connection is not reported as made.
        Connect();
        return 0;
    }
    serverWindow_ = ServerWindowFromHandleText(handle);
    if (serverWindow_ && IsWindow(serverWindow_))
        return Connect();
    return fail("Could not find the server window");
}

// The result comes from OpenSharedMemory alone: a lost opening record does not stop the blocks
// from being mapped.
int CClient::Connect()
{
    Begin(1);
    PutWord(4, clientType_);
    PutWord(8, clientValue_);
    PutWord(12, 0);
    std::string why;
    Post(record_.data(), kRecordBytes, why); // the opening record's failure is not reported
    dataRingName_ = kDataRingName;
    parameterBlockName_ = kParameterBlockName;
    return OpenSharedMemory();
}

// Opens, maps and attaches the ring first, then the parameter block. A failure at the second
// leaves the ring attached, which is why hasRing and hasPars judge each block separately.
int CClient::OpenSharedMemory()
{
    if (unsigned e = dataRingMapping_.Open(SharedBlockPath(dataRingName_))) {
        ReportError(format("Cannot open MMF: error %ld", static_cast<long>(e)));
        return 0;
    }
    if (unsigned e = dataRingMapping_.Map(kRingHeaderBytes)) {
        ReportError(format("Cannot map MMF: error %ld", static_cast<long>(e)));
        return 0;
    }
    // The file was mapped but its contents were not accepted. No system error exists for that, so
    // ERROR_INVALID_DATA is reported in its place.
    if (!ring_.Attach(dataRingMapping_.data(), dataRingMapping_.size())) {
        ReportError(format("Cannot map MMF: error %ld", static_cast<long>(ERROR_INVALID_DATA)));
        return 0;
    }
    char status[96];
    std::snprintf(status, sizeof status, "MMF: version: %d size: %d", ring_.headerWord(0),
                  ring_.headerWord(6));
    ReportStatus(status);
    if (unsigned e = parameterMapping_.Open(SharedBlockPath(parameterBlockName_))) {
        ReportError(format("Cannot open pars MMF: error %ld", static_cast<long>(e)));
        return 0;
    }
    if (unsigned e = parameterMapping_.Map(kParameterBlockBytes)) {
        ReportError(format("Cannot map pars MMF: error %ld", static_cast<long>(e)));
        return 0;
    }
    pars_.Attach(parameterMapping_.data());
    return 1;
}

bool CClient::hasRing()
{
    if (!ring_.attached())
        return false;
    if (dataRingMapping_.Intact())
        return true;
    // Once detached, the next call returns at the first test, which is what limits the report to
    // one.
    ring_.Detach();
    dataRingMapping_.Unmap();
    ReportError("The MMF has been shrunk by the server and is no longer read");
    return false;
}

bool CClient::hasPars()
{
    if (!pars_.attached())
        return false;
    if (parameterMapping_.Intact())
        return true;
    pars_.Detach();
    parameterMapping_.Unmap();
    ReportError("The pars MMF has been shrunk by the server and is no longer read");
    return false;
}

int CClient::Post(const void* buffer, std::uint32_t length, std::string& why)
{
    if (serverWindow_) {
        // The structure's pointer is not const, hence the cast. Windows hands the receiving
        // process a copy of the bytes.
        COPYDATASTRUCT cds{kCommandDataKind, length, const_cast<void*>(buffer)};
        // Filled by the call but not looked at: success means that the window handled the message
        // in time, whatever it answered.
        DWORD_PTR answer = 0;
        // Bounded: a server that stops handling its messages must not hold the caller.
        if (SendMessageTimeoutA(serverWindow_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                SMTO_NORMAL, timing().commandTimeoutMs, &answer))
            return 1;
    }
    why = "Cannot send command to server";
    return 0;
}

void CClient::Send(int mode)
{
    if (mode == 0) {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        Begin(0);
        // Keeps the low 32 bits of the counter, so the value wraps: a count of 4294967301 is sent
        // as 5.
        PutWord(4, static_cast<std::int32_t>(static_cast<std::uint32_t>(counter.QuadPart)));
    } else if (mode == 1) {
        Begin(1);
    }
    SendLong(kRecordBytes);
}

// The length is capped at the buffer's 1536 bytes. Begin clears only the first 260, so a caller
// that sends more has to write the rest itself, or bytes of an earlier long command go along.
void CClient::SendLong(std::uint32_t length)
{
    std::string why;
    if (!Post(record_.data(), std::min<std::uint32_t>(length, kCommandRecordBytes), why))
        ReportError(why);
}

void CClient::ReportStatus(const std::string&)
{
    // Status texts are shown only in a status window, and no initialiser sets one.
}

void CClient::ReportError(const std::string&)
{
    if (statusWindow_ && IsWindow(statusWindow_))
        return;
    // At most two banners are written per client; after that errors are silent and the count stays
    // at 2.
    if (errorReportCount_ < 2) {
        DebugOutput("**** NorvClient error ****\n");
        ++errorReportCount_;
    }
}

void CClient::Begin(std::int32_t code)
{
    std::memset(record_.data(), 0, kRecordBytes);
    PutWord(0, code);
}

// Stores the lowest byte first, whatever the processor's own order: 0x01020304 becomes 04 03 02
// 01. Going through unsigned keeps the shifts well defined for negative values. offset + 3 must
// lie inside the record.
void CClient::PutWord(std::size_t offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    record_[offset] = static_cast<std::uint8_t>(v);
    record_[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    record_[offset + 2] = static_cast<std::uint8_t>(v >> 16);
    record_[offset + 3] = static_cast<std::uint8_t>(v >> 24);
}

// A null array writes zeros, so that bytes past the part cleared by Begin also get a defined
// value.
void CClient::PutWords(std::size_t offset, const int* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        PutWord(offset + 4 * i, values ? values[i] : 0);
}

void CClient::PutShorts(std::size_t offset, const short* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(values ? values[i] : 0);
        record_[offset + 2 * i] = static_cast<std::uint8_t>(v);
        record_[offset + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}

void CClient::PutText(std::size_t offset, const char* text, std::size_t maxChars, std::size_t limit)
{
    if (!text || offset >= limit)
        return;
    // The smaller of the two limits wins: with offset 8, limit 12 and maxChars 10, at most 4
    // characters are copied. No closing zero is written, so a text that fills its field ends
    // without one.
    const std::size_t n = strnlen(text, std::min(maxChars, limit - offset));
    std::memcpy(record_.data() + offset, text, n);
}

} // namespace norvclient
