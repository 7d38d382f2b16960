/*
 * Requests for a temporary texture log an error and return null, which callers must handle;
 * releasing does nothing.
 */
#include "Runtime/Rendering/Renderers/RenderTexturePool.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

RenderTexture* RenderTexturePool::GetTemporary(int, int, int, RenderTextureFormat, int, int)
{
    ErrorString("RenderTexture.GetTemporary failed: render textures are not available");
    return nullptr;
}

void RenderTexturePool::ReleaseTemporary(RenderTexture*) {}
