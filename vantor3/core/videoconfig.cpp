/*
 * Builds the shared video configuration on first use.
 */
#include "vantor3/core/videoconfig.h"

VideoConfigState& TheVideoConfig()
{
    // Starts as None, so zero sources count as active.
    static VideoConfigState state;
    return state;
}

int GetActiveSourceCount()
{
    return TheVideoConfig().GetActiveSourceCount();
}
