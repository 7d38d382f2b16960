/*
 * Defines the swap chain hook seam and its do-nothing default.
 */
#include "Runtime/GfxDevice/Core/GfxSwapChainHooks.h"

SORVI_DEFINE_SEAM(GfxSwapChainHooksSeam, GfxSwapChainHooksInterface, NullGfxSwapChainHooksInterface, GfxDevice,
                  kRequired)
