/*
 * Builds the single options object on first use and shares it.
 */
#include "vantor3/model/expervisualiz.h"

QVX_ExperVisualiz& TheExperVisualiz()
{
    static QVX_ExperVisualiz options;
    return options;
}
