// The on-video marks of a recording (time code, frame number, file name and, in the layouts that
// have it, the Nth-frame mark) as a settings file, a settings record or the store holds them,
// put into a source processor in one place for all of them.
//
// Threads: takes the processor's lock; the UI thread or the thread that loads settings.
#pragma once

#include "vantor3/processing/trackersettings.h"

class QVX_SourceProcessor;

// The marks of `marks` set on the processor (the Nth-frame mark only `withNthFrame`); on a frame
// narrower than 640 pixels the time code and the file name go to the only places with room
// for them.
void ApplyRecordingMarks(QVX_SourceProcessor& p, const QVX_DvrOptions& marks, bool withNthFrame);
