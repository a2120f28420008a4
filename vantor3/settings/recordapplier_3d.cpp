// The 3D records of a recorded file that the calibration engine's settings pass leaves: the
// engine's reference-chain state, the reconstruction's options, the 3D visualisation, the 3D
// marker connections, and the whole 3D pass with its locks and messages.
//
// Locks: the engine's records are written under both calibration locks (its workers run their
// stages under them); the reconstruction's under its own lock, which the synchronisation thread
// holds while it reconstructs a frame. The two are never held together.
#include "vantor3/settings/recordapplier.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/reconstruction.h"

#include <cmath>
#include <string>

using namespace settings;

namespace {

void LogCoded(int line, const char* code, const char* text)
{
    NorvLog& log = TheNorvLog();
    log.SetLocation(__FILE__, line, 0);
    log.LogCode(code, "%s", text);
}

const SettingsRecord* First(const SettingsRecordSet& set, int32_t id)
{
    return set.GetRecordCount(id) > 0 ? set.GetRecord(id, 0) : nullptr;
}

template <class R> void AddConnections(const SettingsRecordSet& set, CMrkConnect& c)
{
    for (int i = 0; i < set.GetRecordCount(R::kId); ++i) {
        std::optional<R> r = set.GetRecord(R::kId, i)->template As<R>();
        if (!r)
            continue;
        c.AddConnection();
        const int k = c.GetCount() - 1;
        if constexpr (R::kId != 1046)
            if (!c.SetConnectionId(k, r->index))
                SettingsRecordApplier::LogRefusedValue(R::kId, "the connection number " + std::to_string(r->index));
        if constexpr (R::kId == 1061)
            c.SetConnectionName(k, r->name);
        c.SetConnectionMarker1(k, r->first);
        c.SetConnectionMarker2(k, r->second);
        c.SetConnectionColor(k, r->color.r, r->color.g, r->color.b);
    }
}

}  // namespace

void SettingsRecordApplier::Apply3DCalibrationState(const SettingsRecordSet& set, CTavima& t)
{
    if (const SettingsRecord* rec = First(set, 1068))
        if (std::optional<Rec1068> r = rec->As<Rec1068>()) {
            t.referenceSwitchMode = r->stateFlag;
            t.referenceMaxTrials = r->stateValue;
        }
}

namespace {

// pairwise: the engine has pairwise calibration data (before the pair records of this set).
void ApplyReconstruct(const SettingsRecordSet& set, bool pairwise, CMetr3D& m)
{
    QVX_VisualizStruct3D& v = g_VisualizStruct3D;
    if (const SettingsRecord* rec = First(set, 1042))
        if (std::optional<Rec1042> r = rec->As<Rec1042>()) {
            m.useEpipolarCheck = pairwise && r->useAdvancedCalib != 0;
            v.connect3DPoints = r->connect3DPoints ? 1 : 0;
        }
    auto common = [&](const auto& r) {
        m.useEpipolarCheck = pairwise && r.useAdvancedCalib != 0;
        m.writeLiveData = r.record3DReconstructionOnline != 0;
        m.useDvtFiles = r.dataSource2D != 0;
        // A threshold that is not a positive number would reject every ray pair.
        if (std::isfinite(r.reconstructionThreshold) && r.reconstructionThreshold > 0)
            m.maxRayGap = r.reconstructionThreshold;
        if (std::isfinite(r.reconstructionPreciseThreshold) && r.reconstructionPreciseThreshold > 0)
            m.maxEpipolarResidual = r.reconstructionPreciseThreshold;
        v.connect3DPoints = r.connect3DPoints ? 1 : 0;
    };
    if (const SettingsRecord* rec = First(set, 1047)) {
        if (std::optional<Rec1047> r = rec->As<Rec1047>())
            common(*r);
    } else if (const SettingsRecord* rec = First(set, 1071)) {
        if (std::optional<Rec1071> r = rec->As<Rec1071>()) {
            common(*r);
            v.show3DTrajectory = r->show3DTrajectory ? 1 : 0;
            v.ApplyLoadedSizes(r->pointSize3D, r->connectionsWidth3D);
        }
    }
}

}  // namespace

void SettingsRecordApplier::Apply3DReconstructSettings(const SettingsRecordSet& set, const CTavima* t, CMetr3D& m)
{
    ApplyReconstruct(set, t != nullptr && t->HasPairwiseCalibration(), m);
}

void SettingsRecordApplier::Apply3DConnections(const SettingsRecordSet& set, CMetr3D& m)
{
    if (set.GetRecordCount(1046) > 0)
        AddConnections<Rec1046>(set, m.markerConnections);
    else if (set.GetRecordCount(1051) > 0)
        AddConnections<Rec1051>(set, m.markerConnections);
    else if (set.GetRecordCount(1061) > 0)
        AddConnections<Rec1061>(set, m.markerConnections);
}

void SettingsRecordApplier::Apply3DRecordSet(const SettingsRecordSet& set, CTavima* t, CMetr3D* m)
{
    if (!t)
        return;
    bool calibrated = false;
    // The reconstruction settings come before the pair records in the pass: the pairwise option
    // follows the data the engine held before this set.
    const bool pairwise = t->HasPairwiseCalibration();
    {
        CTavima::CalibrationLock lock(*t);
        Apply3DCalibration(set, t);
        Apply3DCalibrationState(set, *t);
        calibrated = LastPoseResult() == 0 && set.GetRecordCount(1058) > 0;
    }
    if (set.GetRecordCount(1056) > 0) {
        if (LastPoseResult() == 2)
            LogCoded(__LINE__, "C221",
                     "3D settings ignored due to mismatch between number of cameras used for this calibration and number "
                     "of available sources");
        else if (LastPoseResult() == 3)
            LogCoded(__LINE__, "C222", "No calibration data present");
    }
    if (!m)
        return;
    ReconstructionLock lock(*m);
    ApplyReconstruct(set, pairwise, *m);
    Apply3DConnections(set, *m);
    // The loaded poses become the reconstruction's camera geometry.
    if (calibrated) {
        if (t->GetCalibrationType() == 0)
            m->SetSingleReferenceCalibration(*t);
        else
            m->SetMultiReferenceCalibration(*t);
    }
}
