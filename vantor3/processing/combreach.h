// Whether one source combination depends on another through the combination operands of any
// source. A combination may name a combination of another source; the per-frame evaluation
// follows those references, so a reference that closes a loop across sources would make it go
// round for ever. The combination editors and the settings loaders refuse such a reference.
#pragma once

class QVX_EventComb;

// Whether combination `from` depends on `target` (or is it) through the resolved operands that
// name a source combination, on any source. A path longer than every combination of every
// source could form counts as one (it has met a cycle). Reads the combinations' operands
// without any processor lock: the user-interface thread is their only writer.
bool CombinationReachesAcrossSources(const QVX_EventComb* from, const QVX_EventComb* target, int depth = 0);
