/*
 * Defines the seams through which the shell reaches the areas above it, each paired with a null
 * implementation that answers as if its area were absent, and holds the callback list for the
 * splash step.
 */
#include "Runtime/Shell/Services/PlayerServices.h"

SORVI_DEFINE_SEAM(PlayerGraphicsSeam, PlayerGraphicsInterface, NullPlayerGraphicsInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerScriptingSeam, PlayerScriptingInterface, NullPlayerScriptingInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerTimeSeam, PlayerTimeInterface, NullPlayerTimeInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerInputSeam, PlayerInputInterface, NullPlayerInputInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerRenderingSeam, PlayerRenderingInterface, NullPlayerRenderingInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerSplashSeam, PlayerSplashInterface, NullPlayerSplashInterface, Shell, OptionalUntil(Rendering))
SORVI_DEFINE_SEAM(PlayerVRDeviceSeam, PlayerVRDeviceInterface, NullPlayerVRDeviceInterface, Shell,
                  OptionalUntil(Devices))

GlobalCallbackList<>& GetStartupSplashStepCallbacks()
{
    // Built on the first call, so callbacks can be registered even from another file's static
    // initialiser.
    static GlobalCallbackList<> callbacks;
    return callbacks;
}
