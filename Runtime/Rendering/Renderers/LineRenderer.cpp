#include "Runtime/Rendering/Renderers/LineRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LineRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LineRenderer>(registry, {120, "LineRenderer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLineRenderer, &LineRenderer::RegisterClass), 0);
} // namespace
