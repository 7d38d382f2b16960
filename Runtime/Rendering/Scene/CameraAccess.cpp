// The seams through which the renderers and lights read the cameras and the
// graphics settings above them.
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"

SORVI_DEFINE_SEAM(CameraAccessSeam, CameraAccessInterface, NullCameraAccessInterface, Rendering, kRequired)
SORVI_DEFINE_SEAM(GraphicsSettingsAccessSeam, GraphicsSettingsAccessInterface, NullGraphicsSettingsAccessInterface,
                  Rendering, kRequired)
