/*
 * Copies one set of mark options into a source processor, then corrects two placements for narrow
 * frames.
 */
#include "vantor3/processing/recordingmarks.h"

#include "vantor3/processing/sourceprocessor.h"

void ApplyRecordingMarks(QVX_SourceProcessor& p, const QVX_DvrOptions& marks, bool withNthFrame)
{
    // Held across all the setters, so a frame processed under the same lock cannot pick up half of
    // the new marks.
    QVX_ProcessorLock hold(p);
    p.SetTimecodeVisible(marks.timecodeVisible != 0);
    p.SetFrameNumberVisible(marks.frameNumberVisible != 0);
    p.SetTimecodeLocation(marks.timecodeLocation);
    p.SetTimecodeFormat(marks.timecodeFormat);
    p.SetTimecodeColor(marks.timecodeColor.r, marks.timecodeColor.g, marks.timecodeColor.b);
    p.SetFilenameVisible(marks.filenameVisible != 0);
    p.SetFilenameLocation(marks.filenameLocation);
    p.SetFilenameColor(marks.filenameColor.r, marks.filenameColor.g, marks.filenameColor.b);
    if (withNthFrame) {
        p.SetNthFrameMarkVisible(marks.nthFrameVisible != 0);
        p.SetNthFrameLocation(marks.nthFrameLocation);
        p.SetNthFrameColor(marks.nthFrameColor.r, marks.nthFrameColor.g, marks.nthFrameColor.b);
    }
    // Comes last to override the places set above: a 639-pixel frame is changed, a 640-pixel one
    // keeps its settings.
    if (p.GetFrameWidth() < 640) {
        p.SetTimecodeLocation(1);
        p.SetFilenameLocation(4);
    }
}
