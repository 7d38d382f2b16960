/*
 * Registers the trail renderer as class 96, with init and cleanup callbacks that add and remove
 * its animation binding.
 */
#include "Runtime/Rendering/Renderers/TrailRenderer.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderers/LineAnimationBindings.h"

void TrailRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{96, "TrailRenderer"};
    info.initCallback = &RegisterTrailRendererAnimationBinding;
    info.cleanupCallback = &UnregisterTrailRendererAnimationBinding;
    RegisterObjectClass<TrailRenderer>(registry, info);
}
