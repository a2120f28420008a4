/*
 * Reads the processor's photometry settings, replaces the fields and writes the whole structure
 * back under one hold of the lock, so that no change made under that lock by another thread falls
 * between the read and the write and is lost.
 */
#include "vantor3/processing/photodisplay.h"

#include "vantor3/processing/sourceprocessor.h"

void ApplyPhotoDisplay(QVX_SourceProcessor& p, const QVX_VisualizPhotoStruct& stored)
{
    QVX_ProcessorLock hold(p);
    QVX_VisualizPhotoStruct v = p.GetPhotoVisualiz();
    v.showHeatMaps = stored.showHeatMaps != 0 ? 1 : 0;
    if (stored.heatMapsSource == 0 || stored.heatMapsSource == 1)
        v.heatMapsSource = stored.heatMapsSource;
    v.showBaseline = stored.showBaseline != 0 ? 1 : 0;
    v.brightnessCoef = stored.brightnessCoef;
    v.contrastCoef = stored.contrastCoef;
    v.rawAutoY = stored.rawAutoY != 0 ? 1 : 0;
    v.rawYMin = stored.rawYMin;
    v.rawYMax = stored.rawYMax;
    v.computedAutoY = stored.computedAutoY != 0 ? 1 : 0;
    v.computedYMin = stored.computedYMin;
    v.computedYMax = stored.computedYMax;
    p.SetPhotoVisualiz(v);
}
