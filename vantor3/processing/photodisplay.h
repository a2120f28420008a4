// The photometry display of a view (heat maps, baseline, image coefficients, the Y axes of the
// raw and computed graphs) as a settings file, a settings record or the store holds it, put into
// a source processor in one place for all of them.
//
// Threads: takes the processor's lock; the UI thread or the thread that loads settings.
#pragma once

#include "vantor3/processing/vissettings.h"

class QVX_SourceProcessor;

// Every value of `stored` set on the processor, the flags as 0 or 1; a heat-map source other
// than 0 (raw F) or 1 (computed) keeps the one the processor has.
void ApplyPhotoDisplay(QVX_SourceProcessor& p, const QVX_VisualizPhotoStruct& stored);
