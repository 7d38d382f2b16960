#include "Runtime/Rendering/Camera/LowerResBlitTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LowerResBlitTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LowerResBlitTexture>(registry, {kLowerResBlitTexturePersistentID, "LowerResBlitTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideLowerResBlitTextureRegistration(&LowerResBlitTexture::RegisterClass), 0);
} // namespace
