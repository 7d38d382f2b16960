#include "Runtime/Rendering/Textures/CustomRenderTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void CustomRenderTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CustomRenderTexture>(registry, {86, "CustomRenderTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassCustomRenderTexture, &CustomRenderTexture::RegisterClass), 0);
} // namespace
