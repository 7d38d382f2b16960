/*
 * Defines the window context seam and its do-nothing default.
 */
#include "Runtime/GfxDevice/Core/GfxWindowContextHooks.h"

SORVI_DEFINE_SEAM(GfxWindowContextSeam, GfxWindowContextInterface, NullGfxWindowContextInterface, GfxDevice, kRequired)
