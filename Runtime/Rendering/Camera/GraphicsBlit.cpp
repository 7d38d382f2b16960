#include "Runtime/Rendering/Camera/GraphicsBlit.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Rendering/Renderers/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"

namespace Graphics
{
bool Blit(Texture* source, RenderTexture* destination)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || source == nullptr)
    {
        ErrorString("Graphics.Blit failed: no graphics device or no source texture");
        return false;
    }
    // Without full-screen draws only a copy of equal size can stand for the blit.
    if (destination == nullptr || source->GetDataWidth() != destination->GetWidth() ||
        source->GetDataHeight() != destination->GetHeight() || !RenderTexture::SetActive(destination) ||
        !destination->IsCreated())
    {
        ErrorString("Graphics.Blit is not available for scaled blits or blits into the back buffer");
        return false;
    }
    device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool BlitMaterial(Texture*, RenderTexture*, Material*, int, int, int)
{
    ErrorString("Graphics.Blit with a material is not available");
    return false;
}
} // namespace Graphics

Material* GetConvertTextureMaterial()
{
    // Made once; found again by its id for as long as it lives.
    static int32_t s_MaterialID = 0;
    if (s_MaterialID != 0)
        if (Material* material = ObjectCast<Material>(Object::FindByInstanceID(s_MaterialID)))
            return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/ConvertTexture") : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, 61);
    s_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
