#include "Runtime/Rendering/Renderers/SpriteRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SpriteRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SpriteRenderer>(registry, {212, "SpriteRenderer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassSpriteRenderer, &SpriteRenderer::RegisterClass), 0);
} // namespace
