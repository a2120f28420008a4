// Recording fakes of the processor's hand-offs, and a fixture that leaves the process-wide
// source state clean.
#pragma once

#include "vantor3/core/videoconfig.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourcehooks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pipeline_test {

struct SeenFrame {
    int view;
    int frameNumber;
    std::uint32_t frameCounter;
    std::uint8_t firstByte;
};

// Keeps every frame it is handed, in order, and lets a test wait for a count.
class FrameLog {
public:
    void Add(int view, const QVX_FrameData& f)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_frames.push_back({view, f.frameNumber, f.frameCounter, f.data != nullptr ? f.data[0] : std::uint8_t(0)});
        m_changed.notify_all();
    }
    // Waits until `n` frames of the view arrived; false after the time-out.
    bool WaitFor(int view, int n, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return CountLocked(view) >= n; });
    }
    std::vector<SeenFrame> Of(int view) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<SeenFrame> out;
        for (const auto& f : m_frames)
            if (f.view == view)
                out.push_back(f);
        return out;
    }

private:
    int CountLocked(int view) const
    {
        int n = 0;
        for (const auto& f : m_frames)
            n += f.view == view ? 1 : 0;
        return n;
    }
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SeenFrame> m_frames;
};

class FakeRecorder : public IRecorderControl {
public:
    void QueueFrame(int view, const QVX_FrameData& frame) override { frames.Add(view, frame); }
    bool IsRecording() const override { return recording; }
    bool IsRecordStarted() const override { return started; }
    bool IsPaused() const override { return paused; }
    bool AreRecordingFilesOpen() const override { return filesOpen; }
    bool IsRemoteInputBHigh() const override { return false; }
    double GetDataBytesWritten() const override { return bytes; }
    double GetRecordedTime() const override { return seconds; }
    double GetRemainingSpace() const override { return 1e9; }
    double EstimateSecondsRemaining() override { return 3600.0; }
    std::string GetRecordingFolder() const override { return "/rec"; }
    void StartRecordingAt(LONGLONG stamp) override { calls.push_back("start " + std::to_string(stamp)); recording = true; }
    void StopRecordingAt(LONGLONG stamp) override { calls.push_back("stop " + std::to_string(stamp)); recording = false; }
    void PauseRecordingAt(LONGLONG stamp) override { calls.push_back("pause " + std::to_string(stamp)); }
    void ResumeRecordingAt(LONGLONG stamp) override { calls.push_back("resume " + std::to_string(stamp)); }
    void DiscardRecording() override { calls.push_back("discard"); }
    void OpenRecordingFilesInAdvance() override { calls.push_back("open"); }
    void PrepareRecordingFiles() override { calls.push_back("prepare"); }
    void RefreshRemainingSpace() override { calls.push_back("refresh"); }
    void MarkRecordingStarted() override { calls.push_back("mark"); }
    void ResetCounters(int fps) override { calls.push_back("counters " + std::to_string(fps)); }
    void SetRecordingFrameRate(int fps, int skip) override
    {
        calls.push_back("rate " + std::to_string(fps) + " skip " + std::to_string(skip));
    }

    FrameLog frames;
    std::vector<std::string> calls;  // UI-thread calls only
    bool recording = false, started = false, paused = false, filesOpen = false;
    double bytes = 0.0, seconds = 0.0;
};

class FakeDisplay : public IFrameDisplay {
public:
    void HandVideoFrame(int view, const QVX_FrameData& frame) override { frames.Add(view, frame); }
    // As the program's display does, the frame's buffer is taken and another one (here of
    // another size, full of 0xCD) left in its place: the processor must neither read it again
    // nor count on its size for the next frame.
    void HandVideoBuffer(int view, const QVX_FrameData& frame, std::vector<std::uint8_t>& buffer) override
    {
        // The frame is logged last: a test that waits for it finds the buffer taken and counted.
        const std::uint8_t first = frame.data != nullptr ? frame.data[0] : std::uint8_t(0);
        QVX_FrameData logged = frame;
        logged.data = frame.data != nullptr ? &first : nullptr;
        std::vector<std::uint8_t>& spare = spares[static_cast<std::size_t>(view) % spares.size()];
        spare.assign(spare.size() == 64 ? 16 : 64, std::uint8_t{0xCD});
        buffer.swap(spare);
        ++buffersTaken;
        frames.Add(view, logged);
    }
    void MarkArenaChanged(int) override { ++arenaChanges; }
    void ClearVideoAndTrackLayers(int view) override { clearedViews.push_back(view); }
    FrameLog frames;
    int arenaChanges = 0;
    std::vector<int> clearedViews;
    std::atomic<int> buffersTaken{0};
    std::array<std::vector<std::uint8_t>, 8> spares;
};

// Resets the source table, the loading flags, the result source and the video configuration
// around each test.
class SourceStateTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        DestroyAllSources();
        for (int i = 0; i < kMaxVideoSources; ++i)
            SetSourceLoading(i, false);
        SetResultSource(-1);
        TheVideoConfig() = VideoConfigState{};
        SetSourceEdition(CVantorEdition());
    }
    static CVantorEdition Edition(const char* letters)
    {
        auto e = CVantorEdition::Parse(letters);
        EXPECT_TRUE(e.has_value()) << letters;
        return e.value_or(CVantorEdition());
    }
};

} // namespace pipeline_test
