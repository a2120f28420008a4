// Helpers shared by the export and analysis jobs of this folder.
#pragma once

#include "vantor3/core/paths.h"
#include "vantor3/experiments/jobenv.h"
#include "vantor3/model/experiment.h"

#include <cmath>
#include <optional>
#include <string>

class QVX_SourceProcessor;

namespace qvx_jobs {

// The list's environment, or the default one made for this job.
class JobEnv {
public:
    explicit JobEnv(const QVX_ExperimentList& list);
    const QVX_JobEnvironment& operator*() const { return *m_env; }
    const QVX_JobEnvironment* operator->() const { return m_env; }

private:
    std::optional<QVX_JobEnvironment> m_own;
    const QVX_JobEnvironment* m_env;
};

using ListLock = QVX_ExperimentListLock;

// Posts the job notice to the list's job window.
void Post(const QVX_ExperimentList& list, WPARAM code);
// Adds a file that a job of the list wrote whole (committed) to the record TakeFilesWritten gives.
void NoteFileWritten(const QVX_ExperimentList& list, const std::string& path);
// The experiment's folder root/name/ (FolderPath); files below it are joined with JoinPath.
std::string ExperimentFolder(const QVX_ExperimentList& list, const QVX_Experiment& e);
// A track file name: ".kttk" occurs after its first character.
bool IsTrackFileName(const std::string& name);
// Position of the session in the experiment's list, -1 when it is not there.
int SessionIndexOf(const QVX_Experiment& e, const QVX_Trial& s);
// Applies the session's own scene (4.1.1: from the experiment folder; 4.1.2 and later: scene and
// scale calibration from the current overlay's folder) to the target of its camera; nothing for
// older experiments or a camera index not below the number of sources. The caller holds the
// list's lock.
void ApplySessionOwnScene(QVX_ExperimentList& list, const QVX_JobEnvironment& env, QVX_Experiment& e, QVX_Trial& s);

// A track point converted for the exports: y turned upward (frame height less y) and, when
// `calibrate` and the processor uses its scale calibration, multiplied by the mean units per
// pixel. False when the point is missing (x or y below 0) or, with an arena that has shapes,
// lies outside it. The arena is tested with the stored point: arena shapes and track points share
// the frame's pixel coordinates.
bool ConvertPoint(QVX_SourceProcessor* processor, float x, float y, bool calibrate, float& outX, float& outY);

// Block `block` of a session's result: 0 time, 1 track length, 2 speed, 3 entries, 4 latency;
// 0 for any other block.
double BlockValue(const QVX_GroupSessionResult& r, int block);

// How a length in pixels turns into the processor's calibration units: multiplied by the mean
// units per pixel (a centimetre calibration gives metres) when the processor uses its scale
// calibration, unchanged otherwise or without a processor.
struct LengthScale {
    double factor = 1.0;  // the mean of the two axes' factors, for lengths summed in pixels
    double factorX = 1.0;
    double factorY = 1.0;
    bool calibrated = false;
    double Apply(double pixels) const { return calibrated ? pixels * factor : pixels; }
    // A move of (dx, dy) pixels, each axis by its own factor.
    double ApplyXY(double dx, double dy) const
    {
        return calibrated ? std::hypot(dx * factorX, dy * factorY) : std::hypot(dx, dy);
    }
};
LengthScale LengthScaleOf(const QVX_SourceProcessor* processor);

} // namespace qvx_jobs
