#include "Runtime/Rendering/Camera/GraphicsBlit.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace Graphics
{
bool Blit(Texture*, RenderTexture*)
{
    ErrorString("Graphics.Blit is not available");
    return false;
}

bool BlitMaterial(Texture*, RenderTexture*, Material*, int, int, int)
{
    ErrorString("Graphics.Blit is not available");
    return false;
}
} // namespace Graphics
