#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SkinnedMeshRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SkinnedMeshRenderer>(registry, {137, "SkinnedMeshRenderer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassSkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass), 0);
} // namespace
