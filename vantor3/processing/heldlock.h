// The processor lock for one scope, as the processor's own methods take it: entered on
// construction, left on destruction. Works in const members too (the section is mutable) and
// nests (the section is recursive).
#pragma once

#include "platform/win/kernel.h"

namespace qvx_processing {

class Held {
public:
    explicit Held(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Held() { LeaveCriticalSection(&m_cs); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

} // namespace qvx_processing
