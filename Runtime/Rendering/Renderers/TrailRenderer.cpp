#include "Runtime/Rendering/Renderers/TrailRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void TrailRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<TrailRenderer>(registry, {96, "TrailRenderer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassTrailRenderer, &TrailRenderer::RegisterClass), 0);
} // namespace
