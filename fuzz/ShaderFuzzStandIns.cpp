// What the property name registry reaches in the device layer, for the fuzz
// programs: no program parameter sets exist here, so nothing asks it for names.

#include "Runtime/GfxDevice/Core/GpuProgram.h"

SORVI_DEFINE_SEAM(ShaderPropertyNameSeam, ShaderPropertyNameInterface, NullShaderPropertyNameInterface, GfxDevice,
                  kRequired)
