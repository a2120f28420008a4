// The per-fiber photometry signal stages and the chain that holds them.
//
// Each fiber of a photometry view keeps three stages, fed every measured frame from its mean
// intensity F (QVX_PhotoFiberChain::AddSample):
//   CPhotoAveraging  A = the mean of the last nA values of F (the averaging window, 0.75 s
//                    when created);
//   CPhotoF0         F0 = the lowest A of the last nF0 frames (the F0 window, 3.0 s): the
//                    baseline follows the quiet level under the transients;
//   CPhotoR          r = (F - F0)/F0 of each frame (F the measured value, not the average; 0 for
//                    an F0 of 0), and the stage's value is the exponentially weighted mean of the
//                    last nR values of r: with the weights w[nR - 1] = 1 (newest) and
//                    w[k] = exp(-|(k - nR + 1) × period / tau|) (tau 0.2 s),
//                    (F - F0)/F0 = sum(w[k] r[k]) / sum(w[k]); with a full window the divisor is
//                    1 + the sum of w[0] to w[nR - 2] the stage keeps. Before the window is full
//                    the newest values take the last weights.
// A stage window of t seconds holds ceil(t / period) samples, t widened from float to double;
// the averaging and F0 windows hold at least 2 samples, the weighting window at least 1. Every
// stage takes a sample each frame from the first one; a stage is ready once its window is full,
// so a fiber's (F - F0)/F0 is ready when the F0 window has filled (90 frames at 30 frames per
// second). Sizing or resetting a stage clears the flag.
//
// A shown recorded frame loads its stored F0 and (F - F0)/F0 into the stages instead (with the
// ready flags set), or clears them when the recording holds none for the frame.
//
// Threads: a chain belongs to one source processor and is used under that processor's lock.
#pragma once

#include <cstdint>
#include <vector>

// Samples of a stage window of `seconds` at sample period `period`: ceil(seconds / period),
// with the time widened from float to double. 0 when either value is not above 0.
int PhotoWindowSamples(float seconds, double period);

// The common part of the stages: a window of samples, the number of samples taken, the write
// position, the latest value and the ready flag.
class CPhotoCalcBasic {
public:
    CPhotoCalcBasic() = default;
    virtual ~CPhotoCalcBasic() = default;
    CPhotoCalcBasic(const CPhotoCalcBasic&) = delete;
    CPhotoCalcBasic& operator=(const CPhotoCalcBasic&) = delete;

    // Zeroes the counters and the latest value and clears the ready flag; the window keeps its
    // size (and its contents are no longer used).
    virtual void Reset();
    // Replaces the window by max(n, 2) samples set to 0 and resets the stage.
    virtual void SetSize(int n);

    int GetSize() const { return static_cast<int>(window.size()); }
    int GetCount() const { return count; }
    double GetValue() const { return value; }
    bool IsReady() const { return ready != 0; }

    std::vector<float> window;
    int count = 0;         // samples taken since the last reset (stops growing at the size)
    int position = 0;      // where the next sample goes
    double value = 0.0;    // the latest result
    std::uint8_t ready = 0;

protected:
    // Stores a sample in the ring and advances the counters; ready once the window is full.
    void Push(float sample);
    // The k-th oldest sample of the ones held (k from 0 to count - 1).
    float Held(int k) const;
};

// Moving average of F.
class CPhotoAveraging : public CPhotoCalcBasic {
public:
    // Takes F and returns the mean of the samples held (the last `size` ones once full).
    double AddSample(float f);
};

// The baseline F0: the lowest averaged value over the window.
class CPhotoF0 : public CPhotoCalcBasic {
public:
    // Takes an averaged value and returns the lowest of the samples held.
    double AddSample(float averaged);
};

// (F - F0)/F0 weighted exponentially over the window.
class CPhotoR : public CPhotoCalcBasic {
public:
    // n samples (at least 1) and n weights built from period and tau: w[n - 1] = 1 and
    // w[k] = exp(-|(k - n + 1) × period / tau|) below it; weightSum is the sum of w[0] to
    // w[n - 2]. Resets the stage.
    void SetSize(int n) override;

    // Takes F and F0 and returns the weighted mean of the ratios held, the newest ratio with
    // weight 1 and the older ones with their weights; a baseline of 0 gives the ratio 0.
    double AddSample(float f, float f0);

    double period = 1.0 / 30.0;  // seconds between samples
    double tau = 0.2;            // seconds
    std::vector<double> weights;
    double weightSum = 0.0;      // w[0] + ... + w[n - 2]
};

// The stages of one fiber with their window times.
class QVX_PhotoFiberChain {
public:
    static constexpr float kDefaultTau = 0.2f;
    static constexpr float kDefaultAveragingWindow = 0.75f;
    static constexpr float kDefaultF0Window = 3.0f;

    QVX_PhotoFiberChain() = default;
    QVX_PhotoFiberChain(const QVX_PhotoFiberChain&) = delete;
    QVX_PhotoFiberChain& operator=(const QVX_PhotoFiberChain&) = delete;

    // Sizes the three stages for the frame rate (period = 1 / frame rate), keeping the window
    // times; every stage is emptied. False (and nothing changed) for a rate below 1.
    bool SetFrameRate(int frameRate);
    // Store a new time, resize that stage and reset the two others. False (nothing changed) for
    // a time that is not above 0 or a frame rate below 1.
    bool SetRatioTimeConstant(double seconds, int frameRate);
    bool SetAveragingWindow(double seconds, int frameRate);
    bool SetF0Window(double seconds, int frameRate);
    // Back to tau 0.2 s, averaging 0.75 s and F0 3.0 s, sized for the frame rate.
    bool ResetWindowsToDefaults(int frameRate);
    // Resets the three stages (counters, values, ready flags); sizes stay.
    void ResetStages();

    // The averaging, F0 and weighting stages are all ready.
    bool IsReady() const { return averaging.IsReady() && f0.IsReady() && ratio.IsReady(); }
    // The averaging and F0 stages are ready.
    bool IsBaselineReady() const { return averaging.IsReady() && f0.IsReady(); }

    // Feeds one F through the stages: F is stored, averaged, the average enters the baseline
    // and (F - F0)/F0 enters the weighting stage.
    void AddSample(float f);

    double GetF0() const { return f0.GetValue(); }
    double GetDff() const { return ratio.GetValue(); }

    float F = 0.0f;
    CPhotoAveraging averaging;
    float averagingWindow = kDefaultAveragingWindow;
    CPhotoF0 f0;
    float f0Window = kDefaultF0Window;
    CPhotoR ratio;
    float tau = kDefaultTau;
    double period = 1.0 / 30.0;

private:
    void SizeRatio();
    void SizeAveraging();
    void SizeF0();
};
