/*
 * Registers the line renderer class with the type registry and ties its animation binding to the
 * class's init and cleanup callbacks.
 */
#include "Runtime/Rendering/Renderers/LineRenderer.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderers/LineAnimationBindings.h"

void LineRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{120, "LineRenderer"};
    info.initCallback = &RegisterLineRendererAnimationBinding;
    info.cleanupCallback = &UnregisterLineRendererAnimationBinding;
    RegisterObjectClass<LineRenderer>(registry, info);
}
