/*
 * Turns a fiber's intensity into a baseline and a relative change, using three ring-buffer stages.
 * The chain's setters convert window times into sample counts and size the stages, which has to
 * happen before samples count: a stage with no window ignores them. AddSample then passes each
 * frame through averaging, baseline and ratio in that order. Every result is recomputed from the
 * samples held, so a partly filled window already gives a value while its ready flag is still
 * clear.
 */
#include "vantor3/processing/photostages.h"

#include <algorithm>
#include <cmath>

int PhotoWindowSamples(float seconds, double period)
{
    const double t = static_cast<double>(seconds);
    // The negated comparisons also reject NaN, which a plain <= 0 test would let through.
    if (!(t > 0.0) || !(period > 0.0))
        return 0;
    // Widening can add a sample: 0.2f is slightly above 0.2, so at a period of 1/30 the quotient
    // is just over 6 and gives 7. 0.75 s gives 22.5, hence 23.
    const double n = std::ceil(t / period);
    // Capping before the cast keeps huge or infinite quotients out of the int conversion, which
    // would be undefined.
    if (n > 1.0e7)
        return 10000000;
    return static_cast<int>(n);
}

// ---- CPhotoCalcBasic ------------------------------------------------------------------------

void CPhotoCalcBasic::Reset()
{
    count = 0;
    position = 0;
    value = 0.0;
    ready = 0;
}

void CPhotoCalcBasic::SetSize(int n)
{
    window.assign(static_cast<std::size_t>(std::max(n, 2)), 0.0f);
    Reset();
}

void CPhotoCalcBasic::Push(float sample)
{
    // An unsized stage would otherwise index an empty vector and take a remainder by zero.
    if (window.empty())
        return;
    const int size = GetSize();
    window[static_cast<std::size_t>(position)] = sample;
    position = (position + 1) % size;
    if (count < size)
        ++count;
    if (count == size)
        ready = 1;
}

float CPhotoCalcBasic::Held(int k) const
{
    // Adding size keeps the remainder from going negative: size 4, count 4, position 1 gives start
    // 1, the slot overwritten next.
    const int size = GetSize();
    // The oldest sample held sits `count` places behind the write position.
    const int start = (position - count + size) % size;
    return window[static_cast<std::size_t>((start + k) % size)];
}

// ---- CPhotoAveraging ------------------------------------------------------------------------

double CPhotoAveraging::AddSample(float f)
{
    Push(f);
    if (count == 0)
        return value;
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += Held(k);
    value = sum / count;
    return value;
}

// ---- CPhotoF0 -------------------------------------------------------------------------------

double CPhotoF0::AddSample(float averaged)
{
    Push(averaged);
    if (count == 0)
        return value;
    float lowest = Held(0);
    for (int k = 1; k < count; ++k)
        lowest = std::min(lowest, Held(k));
    value = lowest;
    return value;
}

// ---- CPhotoR --------------------------------------------------------------------------------

void CPhotoR::SetSize(int n)
{
    // A window of 0 or fewer samples (a time constant of 0 or below) would leave no room for
    // the newest weight: one sample at least.
    n = std::max(n, 1);
    // The base SetSize is not used because it would force two samples, while one is valid here.
    window.assign(static_cast<std::size_t>(n), 0.0f);
    weights.assign(static_cast<std::size_t>(n), 0.0);
    weights[static_cast<std::size_t>(n - 1)] = 1.0;
    weightSum = 0.0;
    for (int k = 0; k < n - 1; ++k) {
        // With n = 7, period 1/30 and tau 0.2, k = 5 weighs exp(-1/6), about 0.85, and k = 0
        // weighs exp(-1), about 0.37.
        const double w = tau > 0.0 ? std::exp(-std::fabs((k - n + 1) * period / tau)) : 0.0;
        weights[static_cast<std::size_t>(k)] = w;
        weightSum += w;
    }
    Reset();
}

double CPhotoR::AddSample(float f, float f0)
{
    const float r = f0 != 0.0f ? (f - f0) / f0 : 0.0f;
    Push(r);
    if (count == 0)
        return value;
    // The newest of the `count` samples held takes the last weight, the one before it the
    // weight before that, and so on.
    const int size = GetSize();
    double sum = 0.0;
    double norm = 0.0;
    for (int k = 0; k < count; ++k) {
        // With size 7 and count 3 this reads weights 4, 5 and 6. Their sum is the divisor, since
        // weightSum describes a full window.
        const double w = weights[static_cast<std::size_t>(size - count + k)];
        sum += w * Held(k);
        norm += w;
    }
    value = norm > 0.0 ? sum / norm : 0.0;
    return value;
}

// ---- QVX_PhotoFiberChain --------------------------------------------------------------------

void QVX_PhotoFiberChain::SizeRatio()
{
    // Period and tau must be copied first, because SetSize builds the weights from them.
    ratio.period = period;
    ratio.tau = static_cast<double>(tau);
    ratio.SetSize(PhotoWindowSamples(tau, period));
}

void QVX_PhotoFiberChain::SizeAveraging()
{
    averaging.SetSize(PhotoWindowSamples(averagingWindow, period));
}

void QVX_PhotoFiberChain::SizeF0()
{
    f0.SetSize(PhotoWindowSamples(f0Window, period));
}

bool QVX_PhotoFiberChain::SetFrameRate(int frameRate)
{
    if (frameRate < 1)
        return false;
    period = 1.0 / frameRate;
    SizeRatio();
    SizeAveraging();
    SizeF0();
    return true;
}

bool QVX_PhotoFiberChain::SetRatioTimeConstant(double seconds, int frameRate)
{
    if (!(seconds > 0.0) || frameRate < 1)
        return false;
    tau = static_cast<float>(seconds);
    period = 1.0 / frameRate;
    SizeRatio();
    averaging.Reset();
    f0.Reset();
    return true;
}

bool QVX_PhotoFiberChain::SetAveragingWindow(double seconds, int frameRate)
{
    if (!(seconds > 0.0) || frameRate < 1)
        return false;
    averagingWindow = static_cast<float>(seconds);
    period = 1.0 / frameRate;
    SizeAveraging();
    ratio.Reset();
    f0.Reset();
    return true;
}

bool QVX_PhotoFiberChain::SetF0Window(double seconds, int frameRate)
{
    if (!(seconds > 0.0) || frameRate < 1)
        return false;
    f0Window = static_cast<float>(seconds);
    period = 1.0 / frameRate;
    SizeF0();
    averaging.Reset();
    ratio.Reset();
    return true;
}

bool QVX_PhotoFiberChain::ResetWindowsToDefaults(int frameRate)
{
    if (frameRate < 1)
        return false;
    tau = kDefaultTau;
    averagingWindow = kDefaultAveragingWindow;
    f0Window = kDefaultF0Window;
    return SetFrameRate(frameRate);
}

void QVX_PhotoFiberChain::ResetStages()
{
    averaging.Reset();
    f0.Reset();
    ratio.Reset();
}

void QVX_PhotoFiberChain::AddSample(float f)
{
    F = f;
    const double avg = averaging.AddSample(f);
    // The baseline already includes this frame's average when the ratio uses it. On the first
    // frame after a reset both equal f, so the ratio is 0.
    const double base = f0.AddSample(static_cast<float>(avg));
    ratio.AddSample(f, static_cast<float>(base));
}
