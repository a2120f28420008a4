// The 3D blocks of a text settings file: the older calibration settings (1042), the
// reconstruction settings (1047, 1071) and the 3D marker connections (1046, 1051, 1061).
//
// Locks: the calibration engine is written under its calibration locks, the reconstruction under
// its reconstruction lock; the two are never held together.
#include "vantor3/settings/settingstextreader.h"

#include "vantor3/core/linereaders.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/reconstruction.h"

#include <string>

namespace {

// Colour of one 3D connection, held as bytes so that ReadThreeIntsLine can fill the fields
// directly; it starts as black.
struct Rgb3 {
    std::uint8_t r = 0, g = 0, b = 0;
};

using settings::ReconstructionLock;

// The file holds marker numbers from 1; the list keeps them from 0 (none stays -1).
int MarkerFromFile(int v) { return v >= 1 && v <= CMetr3D::kMarkers ? v - 1 : -1; }

}  // namespace

// Reads one 3D block, chosen by its id, from the line after the id. A known block is read to its
// last line before the first return, so the file position is right for the next block even when
// nothing is applied. An id not listed here returns without reading a line.
void SettingsTextReader::Read3DBlock(std::FILE* f, int id)
{
    // Once m_3dTargetsSet is true the member pointers count even if they are null: a null target
    // then means that its part is skipped, not that the global engine is used instead.
    CTavima* t = m_3dTargetsSet ? m_tavima : g_pTavima;
    CMetr3D* m = m_3dTargetsSet ? m_metr : g_pMetr3D;
    const bool apply = apply3D && !checkPass;
    QVX_VisualizStruct3D& v = g_VisualizStruct3D;

    switch (id) {
    case 1042: {
        // The order of these declarations is the order of the lines in the file, so they can't be
        // rearranged.
        const int width = ReadIntLine(f);
        const int height = ReadIntLine(f);
        const float square = ReadFloatLine(f);
        const int frames = ReadIntLine(f);
        const int interval = ReadIntLine(f);
        const int delay = ReadIntLine(f);
        const bool quality = ReadPositiveIntLine(f);
        const bool pairwise = ReadPositiveIntLine(f);
        const bool useAdvanced = ReadPositiveIntLine(f);
        const bool connect = ReadPositiveIntLine(f);
        if (!t || checkPass)
            return;
        // Carries the answer out of the calibration lock's scope, because the reconstruction lock
        // below may be taken only after that one is released.
        bool pairwiseData = false;
        {
            CTavima::CalibrationLock lock(*t);
            // The file holds squares; the engine counts the board's inner corners.
            if (width > 1 && height > 1) {
                // A board of 9 by 7 squares gives 8 by 6 corners. A side of 1 would give no corner
                // at all, so then both old counts stay.
                t->cornersPerRow = width - 1;
                t->cornersPerColumn = height - 1;
            }
            if (square > 0)
                t->squareSize = square;
            if (frames >= 1 && frames <= CTavima::kMaxSnapshots)
                t->SetSnapshotsRequired(frames);
            t->SetSnapshotInterval(interval);
            t->SetReferenceFrameDelay(delay);
            t->SetQualityPrompts(quality);
            t->SetPairwiseCalibration(pairwise);
            pairwiseData = t->HasPairwiseCalibration();
        }
        if (m) {
            ReconstructionLock lock(*m);
            // The epipolar check needs pairwise data as well as the file's wish; with either one
            // absent it is switched off.
            m->useEpipolarCheck = pairwiseData && useAdvanced;
        }
        v.connect3DPoints = connect ? 1 : 0;
        return;
    }
    case 1047:
    case 1071: {
        const bool useAdvanced = ReadPositiveIntLine(f);
        const bool online = ReadPositiveIntLine(f);
        bool connect = false;
        // The connect flag changes its place: 1047 has it before the 2D source flag, 1071 after
        // the two thresholds.
        if (id == 1047)
            connect = ReadPositiveIntLine(f);
        const bool source2D = ReadPositiveIntLine(f);
        const double threshold = ReadDoubleLine(f);
        const double precise = ReadDoubleLine(f);
        bool trajectory = false;
        int pointSize = 0, width = 0;
        if (id == 1071) {
            connect = ReadPositiveIntLine(f);
            trajectory = ReadPositiveIntLine(f);
            pointSize = ReadIntLine(f);
            width = ReadIntLine(f);
        }
        if (!m || !apply)
            return;
        const bool pairwiseData = t && t->HasPairwiseCalibration();
        {
            ReconstructionLock lock(*m);
            m->useEpipolarCheck = pairwiseData && useAdvanced;
            m->writeLiveData = online;
            m->useDvtFiles = source2D;
            // A threshold that is not a positive number would reject every ray pair.
            if (threshold > 0)
                m->maxRayGap = threshold;
            if (precise > 0)
                m->maxEpipolarResidual = precise;
        }
        v.connect3DPoints = connect ? 1 : 0;
        if (id == 1071) {
            v.show3DTrajectory = trajectory ? 1 : 0;
            v.ApplyLoadedSizes(pointSize, width);
        }
        return;
    }
    case 1046:
    case 1051:
    case 1061: {
        // The three ids differ only at the front: 1046 starts with the markers, 1051 puts a number
        // before them, 1061 a number and a name.
        const int index = id != 1046 ? ReadIntLine(f) : 0;
        const std::string name = id == 1061 ? ReadNameLine(f) : std::string();
        const int m1 = ReadIntLine(f);
        const int m2 = ReadIntLine(f);
        Rgb3 c;
        ReadThreeIntsLine(f, c.r, c.g, c.b);
        if (!m || !apply)
            return;
        ReconstructionLock lock(*m);
        CMrkConnect& list = m->markerConnections;
        // The first connection that is applied empties the old list and later ones append to it. A
        // file whose connections are not applied therefore leaves the list as it was.
        if (!m_3dConnectionsTaken) {
            list.RemoveAll();
            m_3dConnectionsTaken = true;
        }
        list.AddConnection();
        const int k = list.GetCount() - 1;
        // A refused number is reported, but the connection stays in the list and still gets its
        // markers and colour.
        if (id != 1046 && !list.SetConnectionId(k, index))
            Refuse(id, "connection number " + std::to_string(index));
        if (id == 1061)
            list.SetConnectionName(k, name);
        // File markers 3 and 0 are stored as 2 and -1, the latter meaning no marker.
        list.SetConnectionMarker1(k, MarkerFromFile(m1));
        list.SetConnectionMarker2(k, MarkerFromFile(m2));
        list.SetConnectionColor(k, c.r, c.g, c.b);
        return;
    }
    default:
        return;
    }
}
