// A critical section held for one scope (the processor lock in the processor's own methods, the
// trigger-box lock, …): entered on construction, left on destruction, also when the scope ends
// by an exception. Works in const members too (the section is mutable) and nests (the section
// is recursive).
#pragma once

#include "platform/win/kernel.h"

namespace win {

class Held {
public:
    explicit Held(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Held() { LeaveCriticalSection(&m_cs); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

} // namespace win
