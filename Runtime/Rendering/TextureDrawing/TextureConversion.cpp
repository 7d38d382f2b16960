/*
 * Converts a texture to another format by drawing it into a temporary render texture of the
 * destination's size and matching format, then copying the result on the device. Both public
 * functions check for null textures and hand the drawing to ConvertToTemporary, which validates
 * the arguments and returns null on failure. On success they generate mips if the destination has
 * them, copy, and give the temporary back to the pool. Lower mips are therefore built from the
 * converted top level and not taken from the source.
 */
#include "Runtime/Rendering/TextureDrawing/TextureConversion.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"

namespace
{
void LogError(const String& text, const Texture* context)
{
    ErrorStringObject(text.CStr(), context);
}

// The caller owns the returned temporary and must release it to the same pool. Failures after it
// was taken release it here before returning null, so callers have nothing to clean up. Only level
// 0 is drawn; filling the lower mips is left to the caller.
RenderTexture* ConvertToTemporary(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckCopyTextureArguments(source, sourceElement, 0, destination, destinationElement, 0))
        return nullptr;
    const TextureFormat destinationFormat = GetTextureFormat(*destination);
    // Formats outside the range are turned into kNoRenderTextureFormat without being passed to the
    // lookup, so one test below rejects both unknown and unmapped formats.
    const int renderFormat = destinationFormat >= kNoRenderTextureFormat || destinationFormat < 0
                                 ? kNoRenderTextureFormat
                                 : TextureFormatToRenderTextureFormat(destinationFormat);
    // The order of the two tests matters: the caps array is indexed only once the format is known
    // to be a real one.
    if (renderFormat >= kNoRenderTextureFormat || !GetGraphicsCaps().supportsRenderTextureFormat[renderFormat])
    {
        LogError(FormatString("Unsupported destination format in Graphics.ConvertTexture (%i)", destinationFormat),
                 destination);
        return nullptr;
    }
    const bool sourceIsCube = dynamic_cast<Cubemap*>(source) != nullptr;
    // Cubes are excluded explicitly, so a source takes either the plain blit or the face loop,
    // never both.
    const bool sourceIs2D = !sourceIsCube && dynamic_cast<Texture2D*>(source) != nullptr;
    const int destinationDimension = destination->GetDimension();
    const bool cubeTarget =
        sourceIsCube && (destinationDimension == kTexDimCube || destinationDimension == kTexDimCubeArray);
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
    {
        ErrorString("Graphics.ConvertTexture failed: there is no temporary render texture pool");
        return nullptr;
    }
    RenderTexture* temporary = pool->GetTemporary(destination->GetDataWidth(), destination->GetDataHeight(), 0,
                                                  renderFormat, cubeTarget ? kTempRTCube : 0, 0, 0, 1);
    if (temporary == nullptr)
        return nullptr;
    // The mip setting is changed only when it differs, because the change releases the temporary's
    // surfaces.
    if (temporary->GetMipMap() != destination->HasMipMap())
        temporary->SetMipMapReleasingSurfaces(destination->HasMipMap());
    // Mips are generated once by the caller after the last draw, so the draws themselves must not
    // trigger it.
    temporary->SetAutoGenerateMips(false);
    // A draw that fails leaves the temporary undefined: the conversion fails.
    if (sourceIs2D && !Graphics::Blit(source, temporary))
    {
        pool->ReleaseTemporary(temporary);
        return nullptr;
    }
    if (sourceIsCube)
    {
        // A cube can only be converted into a cube or a cube array; each face is drawn to the face
        // of the same number in a cube temporary.
        if (!cubeTarget)
        {
            LogError(FormatString("Graphics.ConvertTexture called with unsupported source and destination texture "
                                  "types (src=%i dst=%i)",
                                  source->GetDimension(), destinationDimension),
                     source);
            pool->ReleaseTemporary(temporary);
            return nullptr;
        }
        Material* material = GetBuiltinConvertMaterial();
        if (material == nullptr)
        {
            pool->ReleaseTemporary(temporary);
            return nullptr;
        }
        // The shader picks the source face from the global "_faceIndex".
        static FastPropertyName s_FaceIndex;
        // Names the property on the first call only; the comma expression exists to run Init
        // inside a static initialiser.
        [[maybe_unused]] static const bool s_Named = (s_FaceIndex.Init("_faceIndex"), true);
        ShaderGlobalState* globals = GetShaderGlobalState();
        // A cube destination gets all six faces drawn, even when one is wanted: with source
        // element 4, faces 0 to 5 are drawn. For a cube array only the requested face is drawn, so
        // element 4 runs the loop once, with face 4.
        const int firstFace = destinationDimension == kTexDimCube ? 0 : sourceElement;
        const int lastFace = destinationDimension == kTexDimCube ? 5 : sourceElement;
        for (int face = firstFace; face <= lastFace; ++face)
        {
            // Set again before each blit, since the draw reads the global's current value. The
            // last face drawn stays in the global afterwards.
            if (globals != nullptr)
                globals->properties.SetFloat(s_FaceIndex, float(face));
            if (!Graphics::BlitMaterial(source, temporary, material, 0, 3, face))
            {
                pool->ReleaseTemporary(temporary);
                return nullptr;
            }
        }
    }
    return temporary;
}
} // namespace

bool ConvertTexture_Full(Texture* source, Texture* destination)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    // The whole texture is copied in one call, so both sides must have the same dimension.
    // ConvertTexture_Slice has no such test, as it moves a single element.
    if (source->GetDimension() != destination->GetDimension())
    {
        LogError(FormatString("Graphics.ConvertTexture called with mismatched texture types (src=%i dst=%i)",
                              source->GetDimension(), destination->GetDimension()),
                 source);
        return false;
    }
    RenderTexture* temporary = ConvertToTemporary(source, 0, destination, 0);
    if (temporary == nullptr)
        return false;
    if (destination->HasMipMap())
        temporary->GenerateMips();
    if (GfxDevice* device = GetGfxDevice())
        device->CopyTexture(temporary->GetTextureID(), destination->GetTextureID());
    // The pool exists at this point, because the temporary came from it.
    GetTemporaryRenderTexturePool()->ReleaseTemporary(temporary);
    return true;
}

bool ConvertTexture_Slice(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    RenderTexture* temporary = ConvertToTemporary(source, sourceElement, destination, destinationElement);
    if (temporary == nullptr)
        return false;
    GfxDevice* device = GetGfxDevice();
    if (destination->HasMipMap())
    {
        temporary->GenerateMips();
        const int mipCount = temporary->GetMipmapCount();
        // Each level is a separate copy. The temporary has the destination's size and mip setting,
        // so its mip count serves for both sides: a 64 by 64 texture has 7 levels, 0 to 6. Without
        // a device the loop ends before the first copy.
        for (int mip = 0; mip < mipCount && device != nullptr; ++mip)
            device->CopyTextureElement(temporary->GetTextureID(), sourceElement, mip, mipCount,
                                       destination->GetTextureID(), destinationElement, mip, mipCount);
    }
    else if (device != nullptr)
        device->CopyTextureElement(temporary->GetTextureID(), 0, 0, 1, destination->GetTextureID(), destinationElement,
                                   0, 1);
    GetTemporaryRenderTexturePool()->ReleaseTemporary(temporary);
    return true;
}
