/*
 * Holds the capability record as a function-local static, constructed on first use.
 */
#include "Runtime/Rendering/Shaders/GraphicsCaps.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}
