/*
 * Moves two record types between the store's byte payloads and the live 3D reconstruction, and
 * hands the rest to the next owner. On the way out, Payload and ListPayload copy live values into
 * a record under the reconstruction's lock and encode it. On the way in, Apply decodes the payload
 * first and takes the lock afterwards, so a payload that does not decode changes nothing.
 * ListCount and ListPayload lock separately, so ListPayload checks its index again.
 */
#include "vantor3/settings/store3downers.h"

#include "vantor3/core/norvlog.h"
#include "vantor3/devices/metr3d.h"
#include "vantor3/formats/recordcodec.h"
#include "vantor3/formats/storerecords.h"
#include "vantor3/processing/vissettings.h"
#include "vantor3/settings/reconstruction.h"

#include <cmath>

using namespace settings;

namespace {

// The finite test is what keeps infinity out, which would pass v > 0; NaN, zero and negative
// numbers give false as well.
bool PositiveNumber(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

CMetr3D* Reconstruction3DStoreOwners::Reconstruction() const
{
    // Asked again on each call and possibly null, so the methods here test the result before they
    // lock or read it.
    return m_reconstruction ? m_reconstruction() : g_pMetr3D;
}

std::optional<std::vector<uint8_t>> Reconstruction3DStoreOwners::Payload(uint16_t type, int32_t source)
{
    if (type == 10071) {
        // Without a reconstruction there are no options to write.
        CMetr3D* m = Reconstruction();
        if (!m)
            return std::nullopt;
        const QVX_VisualizStruct3D& v = g_VisualizStruct3D;
        Store10071 r;
        {
            // The inner block ends the lock before the display settings are read; it covers the
            // reconstruction's own fields and nothing else.
            ReconstructionLock lock(*m);
            r.reconstructionThreshold = m->maxRayGap;
            r.preciseReconstructionThreshold = m->maxEpipolarResidual;
            r.useAdvancedCalibration = m->useEpipolarCheck ? 1 : 0;
            r.recordOnline = m->writeLiveData ? 1 : 0;
            r.dataSource2D = m->useDvtFiles ? 1 : 0;
        }
        r.pointSize = v.GetPointSize();
        r.connectionWidth = static_cast<int32_t>(v.connectionsWidth);  // the whole part
        r.connect3DPoints = v.connect3DPoints ? 1 : 0;
        r.show3DTrajectory = v.show3DTrajectory ? 1 : 0;
        return EncodeRecord(r);
    }
    return Values().Payload(type, source);
}

int Reconstruction3DStoreOwners::ListCount(uint16_t type, int32_t source)
{
    if (type == 10061) {
        CMetr3D* m = Reconstruction();
        if (!m)
            return 0;
        ReconstructionLock lock(*m);
        return m->markerConnections.GetCount();
    }
    return Values().ListCount(type, source);
}

std::optional<std::vector<uint8_t>> Reconstruction3DStoreOwners::ListPayload(uint16_t type, int32_t source, int i)
{
    if (type == 10061) {
        CMetr3D* m = Reconstruction();
        if (!m)
            return std::nullopt;
        ReconstructionLock lock(*m);
        const CMrkConnect& list = m->markerConnections;
        // The list can have shrunk since ListCount released the lock, so the index is tested under
        // the same lock as the reads below.
        if (i < 0 || i >= list.GetCount())
            return std::nullopt;
        Store10061 r;
        r.position = i;
        r.id = list.GetConnectionId(i);
        r.name = list.GetConnectionName(i);
        r.firstMarker = list.GetConnectionMarker1(i);
        r.secondMarker = list.GetConnectionMarker2(i);
        list.GetConnectionColor(i, r.colour.r, r.colour.g, r.colour.b);
        return EncodeRecord(r);
    }
    return Values().ListPayload(type, source, i);
}

void Reconstruction3DStoreOwners::Apply(uint16_t type, int32_t source, std::span<const uint8_t> payload)
{
    if (type == 10071 || type == 10061) {
        CMetr3D* m = Reconstruction();
        if (!m)
            return;  // an edition without the reconstruction keeps no 3D options
        if (type == 10071) {
            auto r = DecodeRecord<Store10071>(payload);
            if (!r)
                return;
            {
                ReconstructionLock lock(*m);
                m->useDvtFiles = r->dataSource2D != 0;
                // A threshold that is not a positive number would reject every ray pair.
                if (PositiveNumber(r->reconstructionThreshold))
                    m->maxRayGap = r->reconstructionThreshold;
                // Tested apart from the first threshold, so one bad number does not keep the other
                // from being applied.
                if (PositiveNumber(r->preciseReconstructionThreshold))
                    m->maxEpipolarResidual = r->preciseReconstructionThreshold;
                m->writeLiveData = r->recordOnline != 0;
            }
            QVX_VisualizStruct3D& v = g_VisualizStruct3D;
            v.connect3DPoints = r->connect3DPoints ? 1 : 0;
            v.show3DTrajectory = r->show3DTrajectory ? 1 : 0;
            v.ApplyLoadedSizes(r->pointSize, r->connectionWidth);
            return;
        }
        auto r = DecodeRecord<Store10061>(payload);
        if (!r)
            return;
        ReconstructionLock lock(*m);
        CMrkConnect& list = m->markerConnections;
        // The last entry is taken as the one just added, which holds because the lock stays on
        // until the fields are set. The record's own position is not used: connections line up in
        // the order in which their records arrive, behind those already in the list.
        list.AddConnection();
        const int k = list.GetCount() - 1;
        // A refused number is logged only; the connection stays in the list and still gets its
        // name, markers and colour.
        if (!list.SetConnectionId(k, r->id)) {
            NorvLog& log = TheNorvLog();
            log.SetLocation(__FILE__, __LINE__, 0);
            log.Log("Settings store record 10061: the connection number %d is out of range; the number is not applied",
                    r->id);
        }
        list.SetConnectionName(k, r->name);
        list.SetConnectionMarker1(k, r->firstMarker);
        list.SetConnectionMarker2(k, r->secondMarker);
        list.SetConnectionColor(k, r->colour.r, r->colour.g, r->colour.b);
        return;
    }
    Target().Apply(type, source, payload);
}
