/*
 * Carries an integer profile entry over from an older key to its present one on the first read
 * that finds it only there.
 */
#include "vantor3/settings/profilekeys.h"

#include "vantor3/core/vantorapp.h"

#include <limits>

UINT ReadProfileIntUnderOneKey(CVantorApp& app, const char* section, const char* key, const char* olderKey,
                               int defaultValue)
{
    // Two different defaults tell a missing entry from any stored value.
    constexpr int kAbsentA = std::numeric_limits<int>::min();
    constexpr int kAbsentB = std::numeric_limits<int>::min() + 1;
    auto stored = [&](const char* entry) -> bool {
        return app.GetProfileInt(section, entry, kAbsentA) != static_cast<UINT>(kAbsentA) ||
               app.GetProfileInt(section, entry, kAbsentB) != static_cast<UINT>(kAbsentB);
    };
    if (!stored(olderKey))
        return app.GetProfileInt(section, key, defaultValue);
    // Removing the leftover makes later calls return through the shorter path above.
    if (stored(key)) {
        // The key holds; the older entry is a leftover.
        app.WriteProfileString(section, olderKey, nullptr);
        return app.GetProfileInt(section, key, defaultValue);
    }
    const UINT value = app.GetProfileInt(section, olderKey, defaultValue);
    // The older entry goes only once the new one is written, so after a failed write the next call
    // still finds the value.
    if (app.WriteProfileInt(section, key, static_cast<int>(value)))
        app.WriteProfileString(section, olderKey, nullptr);
    return value;
}
