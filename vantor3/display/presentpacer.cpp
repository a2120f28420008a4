#include "vantor3/display/presentpacer.h"

namespace {

// A gap longer than this starts the view's interval anew (the source was stopped).
constexpr double kRestartUs = 2e6;
// The weight of the newest interval in the smoothed one.
constexpr double kNewWeight = 0.25;

double MicrosecondsBetween(CPresentPacer::Clock::time_point from, CPresentPacer::Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

} // namespace

int CPresentPacer::PacingViewLocked(Clock::time_point now) const
{
    int best = -1;
    for (int v = 0; v < kViews; ++v) {
        const View& view = views_[static_cast<std::size_t>(v)];
        if (view.intervalUs <= 0.0 || MicrosecondsBetween(view.last, now) > 3.0 * view.intervalUs)
            continue;
        if (best < 0 || view.intervalUs < views_[static_cast<std::size_t>(best)].intervalUs)
            best = v;
    }
    return best;
}

int CPresentPacer::PacingView(Clock::time_point now, std::chrono::microseconds* interval) const
{
    std::scoped_lock held(mutex_);
    const int v = PacingViewLocked(now);
    if (interval)
        *interval = std::chrono::microseconds(
            v < 0 ? 0 : static_cast<long long>(views_[static_cast<std::size_t>(v)].intervalUs));
    return v;
}

bool CPresentPacer::FrameCame(int view, Clock::time_point now)
{
    if (view < 0 || view >= kViews)
        return true;
    std::scoped_lock held(mutex_);
    View& v = views_[static_cast<std::size_t>(view)];
    if (v.last != Clock::time_point{}) {
        const double gap = MicrosecondsBetween(v.last, now);
        if (gap <= 0.0 || gap > kRestartUs)
            v.intervalUs = 0.0;
        else
            v.intervalUs = v.intervalUs <= 0.0 ? gap : (1.0 - kNewWeight) * v.intervalUs + kNewWeight * gap;
    }
    v.last = now;
    // The pace is taken after this frame counted: a view that became the fastest wakes at once.
    const int pacing = PacingViewLocked(now);
    if (pacing < 0 || pacing == view)
        return true;
    const View& p = views_[static_cast<std::size_t>(pacing)];
    return MicrosecondsBetween(p.last, now) > 1.5 * p.intervalUs;
}
