// The image primitives: types, memory and the image functions.
#pragma once

#include "platform/ipp/ippcore.h"
#include "platform/ipp/ippi.h"
#include "platform/ipp/ipptypes.h"
