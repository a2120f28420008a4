/*
 * Streams the freehand shape record, head before point table, and rounds radians to whole degrees.
 */
#include "vantor3/formats/storerecordsb.h"

#include <cmath>

namespace settings {

bool Store10028::Read(ByteReader& r)
{
    source = r.I32();
    zone = r.I32();
    shapeIndex = r.I32();
    operation = r.I32();
    angle = r.F32();
    // A failed head short-circuits here, leaving points unread.
    return !r.Failed() && points.Read(r);
}

void Store10028::Write(ByteWriter& w) const
{
    w.I32(source);
    w.I32(zone);
    w.I32(shapeIndex);
    w.I32(operation);
    w.F32(angle);
    points.Write(w);
}

double StoreDegrees(double radians)
{
    // Adding 0.5 before floor rounds negatives to nearest too: -2.6 degrees gives floor(-2.1) =
    // -3.
    return std::floor(radians * 180.0 / 3.1415927410125732 + 0.5);
}

} // namespace settings
