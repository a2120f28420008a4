// Profile values that an earlier build kept under another key: each value has one key now, and
// a stored profile that has only the older key keeps its value.
#pragma once

#include "platform/win/windef.h"

class CVantorApp;

// The value under `key`. When the profile has no `key` but has `olderKey`, that value is read
// once: it is written under `key` and the older entry is removed (also when `key` is stored:
// it holds). Without either: defaultValue.
UINT ReadProfileIntUnderOneKey(CVantorApp& app, const char* section, const char* key, const char* olderKey,
                               int defaultValue);
