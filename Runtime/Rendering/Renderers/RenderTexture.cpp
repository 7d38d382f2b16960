/*
 * Registers the render texture class through a static initializer; mip generation logs an error
 * against the object and returns false, so callers have to cope with a refusal.
 */
#include "Runtime/Rendering/Renderers/RenderTexture.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/CoreClassRegistration.h"

bool RenderTexture::GenerateMips()
{
    ErrorStringObject("RenderTexture.GenerateMips failed: the render texture has no surfaces", this);
    return false;
}

void RenderTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<RenderTexture>(registry, {84, "RenderTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassRenderTexture, &RenderTexture::RegisterClass), 0);
} // namespace
