// The tracked objects of a processor as its trackers write them (found flags, positions,
// speeds, the trackers' working state), for the tests' own trackers and fixtures that stand in
// for a tracked frame. In the program only the processor's trackers write them; settings go
// through the processor's setters.
#pragma once

#include "vantor3/processing/sourceprocessor.h"

struct QVX_TrackedAnimalAccess {
    static QVX_OneRat& Of(QVX_SourceProcessor& p) { return p.m_animal; }
};

namespace norv::test {

inline QVX_OneRat& TrackedAnimal(QVX_SourceProcessor& p) { return QVX_TrackedAnimalAccess::Of(p); }

}  // namespace norv::test
