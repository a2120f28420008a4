#include "platform/win/toolhelp.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/win/kernel_object.h"

namespace {

// The whole of a small file, empty when it cannot be read. Plain reads: a /proc file of a
// process that ends while it is read fails with an error (ESRCH), which a file stream's buffer
// turns into an exception; here the process is left out instead.
std::string ReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            out.clear();
        break;
    }
    ::close(fd);
    return out;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadProcess(DWORD pid, win::ProcessInfo& info)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    // stat: "pid (comm) state ppid ... num_threads(20th field) ..."; comm may hold blanks and
    // parentheses, so the fields are counted from the last ')'.
    const std::string stat = ReadSmallFile(dir + "/stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    std::vector<std::string> fields;  // fields[0] is the state (field 3)
    std::size_t pos = close + 1;
    while (fields.size() < 18) {
        pos = stat.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        const auto end = stat.find(' ', pos);
        fields.push_back(stat.substr(pos, end == std::string::npos ? end : end - pos));
        pos = end;
    }
    if (fields.size() < 18)
        return false;
    info.processId = pid;
    info.parentProcessId = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10));
    info.threadCount = static_cast<DWORD>(std::strtoul(fields[17].c_str(), nullptr, 10));

    char exe[PATH_MAX];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        info.exeName = BaseName(path);
        return true;
    }
    info.exeName = comm;
    if (comm.size() >= 15) {  // the kernel cuts the name; the command line may have it whole
        const std::string cmdline = ReadSmallFile(dir + "/cmdline");
        const std::string first = BaseName(cmdline.substr(0, cmdline.find('\0')));
        if (first.size() > comm.size() && first.compare(0, comm.size(), comm) == 0)
            info.exeName = first;
    }
    return true;
}

class Snapshot final : public win::KernelObject {
public:
    explicit Snapshot(std::vector<win::ProcessInfo> p) : processes(std::move(p)) {}
    std::mutex lock;  // guards next
    const std::vector<win::ProcessInfo> processes;
    std::size_t next = 0;
};

BOOL Fill(HANDLE hSnapshot, LPPROCESSENTRY32 lppe, bool first)
{
    auto snapshot = win::ObjectOfHandleAs<Snapshot>(hSnapshot);
    if (!snapshot)
        return FALSE;
    if (!lppe || lppe->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    std::scoped_lock guard(snapshot->lock);
    if (first)
        snapshot->next = 0;
    if (snapshot->next >= snapshot->processes.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const win::ProcessInfo& p = snapshot->processes[snapshot->next++];
    lppe->cntUsage = 0;
    lppe->th32ProcessID = p.processId;
    lppe->th32DefaultHeapID = 0;
    lppe->th32ModuleID = 0;
    lppe->cntThreads = p.threadCount;
    lppe->th32ParentProcessID = p.parentProcessId;
    lppe->pcPriClassBase = 8;
    lppe->dwFlags = 0;
    const std::size_t length = std::min<std::size_t>(p.exeName.size(), MAX_PATH - 1);
    std::memcpy(lppe->szExeFile, p.exeName.data(), length);
    lppe->szExeFile[length] = '\0';
    return TRUE;
}

} // namespace

namespace win {

std::vector<ProcessInfo> EnumerateProcesses()
{
    std::vector<ProcessInfo> result;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return result;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (!end || *end != '\0' || e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        ProcessInfo info;
        if (ReadProcess(static_cast<DWORD>(pid), info))  // a process that ended meanwhile is left out
            result.push_back(std::move(info));
    }
    ::closedir(proc);
    std::sort(result.begin(), result.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.processId < b.processId; });
    return result;
}

std::vector<std::pair<DWORD, std::string>> EnumerateProcessNames()
{
    std::vector<std::pair<DWORD, std::string>> names;
    for (auto& p : EnumerateProcesses())
        names.emplace_back(p.processId, std::move(p.exeName));
    return names;
}

} // namespace win

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD /*th32ProcessID*/)
{
    if (!(dwFlags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    return win::RegisterHandle(std::make_shared<Snapshot>(win::EnumerateProcesses()));
}

BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return Fill(hSnapshot, lppe, true); }

BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) { return Fill(hSnapshot, lppe, false); }
