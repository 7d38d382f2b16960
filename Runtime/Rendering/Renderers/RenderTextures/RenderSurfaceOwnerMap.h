#pragma once

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class RenderTexture;

// Which render texture owns a render surface. Written on the main thread when
// surfaces are made and destroyed, read from render and job threads under a
// reader-writer spin lock.
namespace RenderSurfaceOwnerMap
{
void Create();
void Destroy();
// Records or replaces the owner.
void Register(RenderSurfaceHandle surface, RenderTexture* texture);
void Unregister(RenderSurfaceHandle surface);
RenderTexture* FindOwner(RenderSurfaceHandle surface);
} // namespace RenderSurfaceOwnerMap
