#include "Runtime/Rendering/Renderers/LineRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Renderers/LineAnimationBindings.h"

void LineRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{120, "LineRenderer"};
    info.initCallback = &RegisterLineRendererAnimationBinding;
    info.cleanupCallback = &UnregisterLineRendererAnimationBinding;
    RegisterObjectClass<LineRenderer>(registry, info);
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLineRenderer, &LineRenderer::RegisterClass), 0);
} // namespace
