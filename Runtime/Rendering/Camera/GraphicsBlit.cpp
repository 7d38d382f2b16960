#include "Runtime/Rendering/Camera/GraphicsBlit.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"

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

Material* GetConvertTextureMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    if (mapper == nullptr || mapper->FindShader("Hidden/ConvertTexture") == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    ErrorString("Graphics.ConvertTexture: the conversion material is not available");
    return nullptr;
}
