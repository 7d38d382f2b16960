/*
 * Defines CameraAccessSeam, through which rendering code reaches its CameraAccessInterface.
 */
#include "Runtime/Rendering/Lighting/Scene/CameraAccess.h"

SORVI_DEFINE_SEAM(CameraAccessSeam, CameraAccessInterface, NullCameraAccessInterface, Rendering, kRequired)
