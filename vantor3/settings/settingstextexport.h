// SettingsTextExporter: writes the live scene of the sources as a text settings file of
// common-block version 40 ("//Kortana Application Settings", then "QVX_<id>\t<title>" block
// lines and one value per line with its comment, CR LF line ends, numbers in the "C" locale).
//
// Written: the common block 1000; per source the view block 1101, the arena 1022 with its shape
// blocks, the zones 1076/1077 with their shapes, the fiber lines of a photometry source, the
// zone sequences 1030, the tracking events 1107 and, in the photometry and experiment-workflow
// editions, the source's combinations 1097; then the global combinations 1098, the input
// events 1086 (editions that read them), the frame size 1039 and the event options 1092. The
// comments keep their historic wording byte for byte. Blocks of settings that the live objects
// here do not hold (cameras, recording options, trackers, visualisation) are not written; the
// reader leaves those settings as they are.
//
// UI thread; each processor's lock is held while its blocks are written, the global event lists'
// lock while the global blocks are.
#pragma once

#include "vantor3/core/edition.h"

#include <cstdio>
#include <string>

class QVX_SourceProcessor;
class QVX_BasicZOI;
class QVX_Shape;

class SettingsTextExporter {
public:
    // The whole file text for sourceCount sources (0 to 8) in the given edition.
    std::string BuildText(int sourceCount, const CVantorEdition& edition) const;
    // Writes BuildText to path ("wb", the line ends are already CR LF); false on any failure.
    bool WriteFile(const std::string& path, int sourceCount, const CVantorEdition& edition, std::string* error) const;

private:
    void WriteSource(std::string& out, int i, const CVantorEdition& edition) const;
    void WriteShape(std::string& out, const QVX_Shape& s, bool forZone, bool dynamicZone) const;
    void WriteZone(std::string& out, const QVX_BasicZOI& z) const;
    void WriteEvents(std::string& out, QVX_SourceProcessor& p) const;
    void WriteSequences(std::string& out, QVX_SourceProcessor& p) const;
};
