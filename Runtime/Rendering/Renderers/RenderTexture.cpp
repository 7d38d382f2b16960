#include "Runtime/Rendering/Renderers/RenderTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void RenderTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<RenderTexture>(registry, {84, "RenderTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassRenderTexture, &RenderTexture::RegisterClass), 0);
} // namespace
