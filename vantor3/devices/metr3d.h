// CMetr3D: turns the 2D positions of tracked LEDs or colour markers, seen by up to eight
// calibrated cameras, into 3D positions. Live, the synchronisation thread hands it every
// synchronised set of frames; offline, it reconstructs the tracks of recorded files into a 3D
// data file (".DV3"), and it loads such a file for the 3D view.
//
// The camera geometry comes from the calibration engine (CTavima::UpdateReconstruction calls
// SetSingleReferenceCalibration or SetMultiReferenceCalibration).
//
// Threads and locks:
// - Live work (SetFrame*, Copy*Positions, ReconstructFrame, the live data file lines) runs on the
//   synchronisation thread under reconstructionLock; Copy*Positions and ReconstructSyncedFrame
//   take it themselves, and so does CTavima::UpdateReconstruction while it applies a
//   calibration. The main frame destroys the object while holding it.
// - Offline processing, loading, options, styles and enable flags belong to the UI thread.
//
// Rays that are parallel (1 - c^2 below kParallelEpsilon) and views whose pose cannot be
// inverted are rejected, never stored as points.
#pragma once

#include "platform/win/kernel.h"
#include "vantor3/core/videoconfig.h"
#include "vantor3/devices/circlefit.h"
#include "vantor3/devices/mrkconnect.h"

#include <opencv2/core.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CTavima;

// One frame of a recorded track: frame number, time and markerCount 2D points.
struct RecordedTrackFrame {
    int frameNumber = 0;
    double time = 0.0;
    std::vector<CalibPoint2f> points;
};

// What the reconstruction asks of the sources and processors around it. Tests fill it.
class IReconstructionHost {
public:
    virtual ~IReconstructionHost() = default;
    // The run-state's tracking mode: 1 whole body, 2 LEDs, 3 and 4 colour markers.
    virtual int GetTrackingMode() const = 0;
    // The current source's processor marks the current frame as a display frame.
    virtual bool IsDisplayFrame() const = 0;
    // The view's current synchronisation slot: frame number and time.
    virtual bool GetSyncFrame(int view, int& frameNumber, double& time) const = 0;
    // Offline: the file view is loaded, its video file open and ready, tracking colour markers
    // or LEDs.
    virtual bool IsFileViewUsable(int view) const = 0;
    virtual int GetFileFrameCount(int view) const = 0;
    virtual std::string GetVideoFileName(int view) const = 0;
    // The first open file source (-1 when none).
    virtual int GetFirstOpenFileSource() const = 0;
    // The tracks of a recorded video file's per-frame data (records 1018 or 1016).
    virtual bool ReadVideoTrack(int view, int markerCount, std::vector<RecordedTrackFrame>& frames) = 0;
};

class CMetr3D {
public:
    static constexpr int kViews = 8;
    static constexpr int kPairs = 28;
    static constexpr int kMarkers = 12;
    static constexpr double kParallelEpsilon = 1e-9;
    static constexpr float kNeverSeen = -10000.0f;
    static constexpr float kAllRejected = -11000.0f;

    struct Observation {
        float x = 0.0f, y = 0.0f;
        bool present = false;
    };
    struct Point3 {
        float c[3] = {0.0f, 0.0f, 0.0f};
        bool valid = false;
    };
    struct MarkerStyle {
        float color[3] = {0, 0, 0};
        float trackColor[3] = {0, 0, 0};
        bool output = false;
    };
    struct Frame {
        int frameNumber = 0;
        double time = 0.0;
        std::array<Point3, kMarkers> points;
    };

    CMetr3D();
    virtual ~CMetr3D();
    CMetr3D(const CMetr3D&) = delete;
    CMetr3D& operator=(const CMetr3D&) = delete;

    // Not owned. Without a host nothing is tracked (mode 0) and offline input is missing.
    void SetHost(IReconstructionHost* host) { host_ = host; }
    void SetVideoConfig(const VideoConfigState* config) { videoConfig_ = config; }
    const VideoConfigState& VideoConfig() const;
    // Number of video source views (-1: the active source count of the video configuration).
    void SetSourceCount(int count) { sourceCount_ = count; }
    int GetSourceCount() const;

    // ---- lifecycle and settings ----
    void ResetToDefaults();
    void ResetFrameData();
    void ClearFrameData();
    void ResetCameraPoses();
    void ResetRays();
    void InitMarkerTables();
    void SetMarkerEnabled(int view, int marker, bool flag);
    void UpdateMarkerOutput();
    void SetMarkerColor(int marker, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetMarkerTrackColor(int marker, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    int CountChainCameras() const;
    int GetCameraCount() const { return CountChainCameras(); }

    // ---- calibration input ----
    void SetSingleReferenceCalibration(const CTavima& calib);
    int SetMultiReferenceCalibration(const CTavima& calib);

    // ---- live (synchronisation thread) ----
    void SetFrameFromSource(int view);
    void SetFrame(int frame, double time) { frameNumber = frame; frameTime = time; }
    void SetRecordingActive(bool flag) { recordingActive = flag; }
    // found[j] per object; positions holds the (x, y) pairs of the found objects only, in object
    // order (the slot's list).
    void CopyLedPositions(const bool* found, const std::vector<float>& positions, int view);
    void CopyMarkerPositions(const bool* found, const std::vector<float>& positions, int view);
    void ReconstructFrame();
    // One view of a synchronised set of camera frames: one found flag per tracked object (in
    // object order) and the (x, y) positions of the found ones only, in the same order.
    struct SyncedView {
        int view = -1;
        const std::vector<std::uint8_t>* found = nullptr;
        const std::vector<std::pair<float, float>>* positions = nullptr;
    };
    // The live step of a synchronised set of frames, under the reconstruction lock: the frame
    // number and time, every view's observations of the 3 LEDs (mode 2) or 12 markers (modes 3
    // and 4) and the reconstruction. False (nothing changed) when live reconstruction is off, no
    // calibration was applied or the mode tracks neither LEDs nor markers.
    bool ReconstructSyncedFrame(int frame, double time, const std::vector<SyncedView>& views);
    // A calibration's camera poses were applied (SetSingle/MultiReferenceCalibration) and not reset.
    bool HasLiveCalibration() const { return liveCalibration_.load(); }

    // ---- live data file ----
    void SetDv3FileName(const char* path);
    void SetFinalDv3FileName(const char* path);
    std::string GetDv3FileName() const { return dv3FileName; }
    std::string GetFinalDv3FileName() const { return finalDv3FileName; }
    void OpenDv3File();
    void CloseDv3File();
    void DeleteDv3File();

    // ---- offline (UI thread) ----
    bool AreTrackingDataAvailable() const;
    // Reconstructs the tracks of all usable file views into the 3D data file at outputPath;
    // false when the file cannot be created (nothing is reconstructed then).
    bool ProcessRecordedFiles(const std::string& outputPath);
    bool ReconstructToFile(const std::string& outputPath) { return ProcessRecordedFiles(outputPath); }
    // Loads a 3D data file; stops at the first line that does not parse (the frames before it
    // are kept). False when the file cannot be opened or its first line does not parse.
    bool LoadDv3File(const std::string& path);
    // Reads a view's tracking text file into recordedTracks; stops at the first line that does
    // not parse.
    void ReadTrackDataFromDvt(std::FILE* stream, int view);
    // The tracking text file of a video file: "name.avi" -> "name.dvt", "name" -> "name.dvt";
    // an empty name leaves output as it was.
    static void MakeDvtFileName(const std::string& videoFileName, std::string& output);

    // Back-projection and triangulation, exposed for the calibration check and tests.
    // The pixel position (u, v) of a view with the view's lens distortion taken out, in the
    // view's pixel units (re-projected with its camera matrix); unchanged without distortion.
    cv::Point2d UndistortPixel(int view, float u, float v) const;
    bool BackProject(int view, float u, float v, cv::Vec4d& origin, cv::Vec4d& direction) const;
    // False for parallel rays. point has w = 1; gap in single precision.
    static bool Triangulate(const cv::Vec4d& o1, const cv::Vec4d& d1, const cv::Vec4d& o2,
                            const cv::Vec4d& d2, cv::Vec4d& point, float& gap);
    static void PairViews(int pair, int& a, int& b) { a = viewPairs[pair][0]; b = viewPairs[pair][1]; }

    // ---- data (see the header comment for which thread owns what) ----
    static const int viewPairs[kPairs][2];
    std::array<cv::Vec4d, kViews> rayOrigin;
    std::array<cv::Vec4d, kViews> rayDirection;
    std::array<cv::Matx44d, kViews> boardToCamera;
    std::array<cv::Matx44d, kViews> nextBoardToCamera;
    std::array<cv::Matx44d, kViews> boardToReference;
    std::array<cv::Vec4d, kPairs> pairPoint;
    std::array<double, kPairs> pairDistance{};
    std::array<bool, kPairs> pairAccepted{};
    std::array<cv::Vec4d, kPairs> pairKeptPoint;

    bool dataReady = false;
    bool useEpipolarCheck = false;
    double maxRayGap = 5.0;
    double maxEpipolarResidual = 0.05;
    bool useDvtFiles = false;
    bool reconstructLive = true;
    bool writeLiveData = true;

    std::string dv3FileName;
    std::string finalDv3FileName;
    std::FILE* dv3File = nullptr;
    bool recordingActive = false;
    int frameNumber = 0;
    double frameTime = 0.0;

    int markerCount = 0;
    std::array<std::array<Observation, kMarkers>, kViews> observations{};
    std::array<Point3, kMarkers> markers3D{};
    std::array<MarkerStyle, kMarkers> markerStyle{};

    std::array<std::vector<RecordedTrackFrame>, kViews> recordedTracks;
    int recordedFrameCount = 0;
    std::vector<Frame> frames;
    float bounds[6] = {100000, -100000, 100000, -100000, 100000, -100000};

    CMrkConnect markerConnections;
    HWND notifyWindow = nullptr;
    CRITICAL_SECTION reconstructionLock;

private:
    std::atomic<bool> liveCalibration_{false};
    void CopyPositions(int count, const bool* found, const std::vector<float>& positions, int view);
    // Reconstructs marker m from the observations of the given views; offline adds the outlier
    // test. Returns the stored point.
    Point3 ReconstructMarker(int m, const std::array<bool, kViews>& viewUsable, int lastView,
                             const std::array<std::array<Observation, kMarkers>, kViews>& obs, bool offline);
    void StorePoint(Point3& p, const cv::Vec4d& xyz) const;
    void ResetBounds();
    void WidenBounds(const Point3& p);
    int UpdateRecordedFrameCount();

    IReconstructionHost* host_ = nullptr;
    const VideoConfigState* videoConfig_ = nullptr;
    int sourceCount_ = -1;
    const CTavima* calib_ = nullptr;
    std::array<bool, kViews> poseValid_{};
    std::array<cv::Matx33d, kViews> cameraK_;
    std::array<cv::Mat, kViews> distortion_;
    std::array<bool, kPairs> fundamentalPresent_{};
    std::array<cv::Matx33d, kPairs> fundamental_;
    std::array<std::int32_t, kViews> referenceToCamera_{};
    bool gridVertical_ = false;
};

// The process-wide reconstruction (null without 3D features). Created and destroyed by the main
// frame.
extern CMetr3D* g_pMetr3D;
