// The 3D blocks of the settings text export: the reconstruction settings 1071 and one 3D
// connection block 1061 per marker connection of the reconstruction.
//
// Locks: the reconstruction's values are read under its reconstruction lock alone; the
// calibration engine is only asked whether it exists, so its locks are not taken.
#include "vantor3/settings/settingstextexport.h"

#include "vantor3/devices/metr3d.h"
#include "vantor3/devices/tavima.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/crlfline.h"
#include "vantor3/settings/reconstruction.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

using settings::PutLine;

void SettingsTextExporter::Write3DBlocks(std::string& out, const CVantorEdition& edition) const
{
    if (!edition.Has3DFeatures())
        return;
    if (!g_pMetr3D)
        return;
    CMetr3D& m = *g_pMetr3D;
    const QVX_VisualizStruct3D& v = g_VisualizStruct3D;
    settings::ReconstructionLock lock(m);
    // The settings need the calibration engine as well; the connections only the reconstruction.
    if (g_pTavima) {
        PutLine(out, "QVX_%d\t%s\n", 1071, "//3D reconstruct settings");
        PutLine(out, "%d\t%s\n", m.useEpipolarCheck ? 1 : 0, "//use advanced calib");
        PutLine(out, "%d\t%s\n", m.writeLiveData ? 1 : 0, "//Record 3D reconstruction online");
        PutLine(out, "%d\t%s\n", m.useDvtFiles ? 1 : 0, "//2D Data source");
        PutLine(out, "%f\t%s\n", m.maxRayGap, "//Reconstruction threshold");
        PutLine(out, "%f\t%s\n", m.maxEpipolarResidual, "//Reconstruction precise threshold");
        PutLine(out, "%d\t%s\n", static_cast<int>(v.connect3DPoints), "//Connect 3D points");
        PutLine(out, "%d\t%s\n", static_cast<int>(v.show3DTrajectory), "//Show 3D trajectory");
        PutLine(out, "%d\t%s\n", v.GetPointSize(), "//3D point size");
        PutLine(out, "%d\t%s\n", static_cast<int>(std::floor(v.connectionsWidth)), "//3D connections width");
    }
    const CMrkConnect& list = m.markerConnections;
    for (int c = 0; c < list.GetCount(); ++c) {
        char title[32];
        std::snprintf(title, sizeof title, "//3D Connection %d", c + 1);
        std::uint8_t r = 0, g = 0, b = 0;
        list.GetConnectionColor(c, r, g, b);
        PutLine(out, "QVX_%d\t%s\n", 1061, title);
        PutLine(out, "%d\t%s Index\n", list.GetConnectionId(c), title);
        PutLine(out, "%s\t%s Name\n", list.GetConnectionName(c).c_str(), title);
        PutLine(out, "%d\t%s Mrk 1\n", list.GetConnectionMarker1(c) + 1, title);
        PutLine(out, "%d\t%s Mrk 2\n", list.GetConnectionMarker2(c) + 1, title);
        PutLine(out, "%d\t%d\t%d\t%s color\n", r, g, b, title);
    }
}
