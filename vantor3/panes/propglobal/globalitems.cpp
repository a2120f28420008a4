/*
 * Converts between camera rates, choice values and text, holding nothing but constant tables. A
 * choice's value is its one-based position among the rates offered, so the edition decides which
 * rate a value stands for in the list. Numbers go through to_chars and from_chars, which ignore
 * the locale.
 */
#include "vantor3/panes/propglobal/globalitems.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "vantor3/core/edition.h"

namespace {

bool ListAll(const CVantorEdition& e) { return e.HasEditionFlagDFIOrJ(); }

} // namespace

const std::vector<int>& FrameRateList()
{
    static const std::vector<int> kList{1, 5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 100, 120, 140, 160, 180, 200, 10000};
    return kList;
}

std::vector<FrameRateChoice> BuildFrameRateChoices(const CVantorEdition& e, int maxCameraRate)
{
    std::vector<FrameRateChoice> out;
    const bool all = ListAll(e);
    if (!all && !e.IsOrbinLinked() && !e.IsPhotometrySystem())
        return out;
    for (int fps : FrameRateList()) {
        if (!all && fps < 10)
            continue;
        // With a limit of 30 outside the ListAll editions, 1 and 5 are skipped above and 10, 15,
        // 20 and 30 get the values 1 to 4.
        if (maxCameraRate < fps)
            continue;
        out.push_back({FormatInt(fps), static_cast<int>(out.size()) + 1, fps});
    }
    return out;
}

// The same rate maps differently by edition: 30 gives 6 in the full list but 4 in the short one.
int FrameRateValueOfRate(const CVantorEdition& e, int fps)
{
    const std::vector<int>& list = FrameRateList();
    if (ListAll(e)) {
        for (std::size_t i = 0; i + 1 < list.size(); ++i) // 10000 selects nothing
            if (list[i] == fps)
                return static_cast<int>(i) + 1;
        return 0;
    }
    if (e.IsOrbinLinked() || e.IsTriggerBoxPhotometry()) {
        static constexpr int kRates[] = {10, 15, 20, 30, 40, 50, 60};
        for (int i = 0; i < 7; ++i)
            if (kRates[i] == fps)
                return i + 1;
    }
    return 0;
}

int RateOfFrameRateValue(int value)
{
    static constexpr int kRates[] = {10, 15, 20, 30, 40, 50, 60};
    return value >= 1 && value <= 7 ? kRates[value - 1] : 0;
}

std::string FormatYValue(double v) { return FormatFixedC(v, v < 0 ? 2 : 3); }

double ParseLeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so a plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    double v = 0.0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars accepts inf and nan as numbers, hence the finite test; a number out of range for
    // double also yields 0.
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return v;
}

std::string FormatInt(int v)
{
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string FormatFixedC(double v, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    // A value whose fixed notation overflows the buffer, such as 1e70, becomes 0.
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}
