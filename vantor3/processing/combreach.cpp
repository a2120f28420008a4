#include "vantor3/processing/combreach.h"

#include "vantor3/core/videoconfig.h"
#include "vantor3/model/trackevent.h"

bool CombinationReachesAcrossSources(const QVX_EventComb* from, const QVX_EventComb* target, int depth)
{
    if (from == nullptr || target == nullptr)
        return false;
    if (from == target)
        return true;
    // Every source's combinations together bound an acyclic path; a longer one has met a cycle.
    if (depth > kMaxVideoSources * 256)
        return true;
    for (const QVX_EventOperand& o : from->operands)
        if (o.kind == QVX_EventRefSourceComb && o.event &&
            CombinationReachesAcrossSources(static_cast<const QVX_EventComb*>(o.event), target, depth + 1))
            return true;
    return false;
}
