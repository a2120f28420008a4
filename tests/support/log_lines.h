// Every log line written while it lives, for unit tests that check what a refusal logged.
#pragma once

#include "vantor3/core/norvlog.h"

#include <mutex>
#include <string>
#include <vector>

namespace norv::test {

class LogLines : public NorvLogSubscriber {
public:
    LogLines() { TheNorvLog().AddSubscriber(this); }
    ~LogLines() override { TheNorvLog().RemoveSubscriber(this); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void OnLogEntry(int, const char*, int, const SYSTEMTIME&, const char* message, int, int) override
    {
        std::scoped_lock lock(mutex_);
        lines_.emplace_back(message);
    }
    // The lines that hold text.
    int Count(const std::string& text) const
    {
        std::scoped_lock lock(mutex_);
        int n = 0;
        for (const std::string& line : lines_)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> Lines() const
    {
        std::scoped_lock lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace norv::test
