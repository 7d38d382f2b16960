#include "Runtime/Rendering/Textures/Texture2DArray.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Texture2DArray::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Texture2DArray>(registry, {187, "Texture2DArray"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassTexture2DArray, &Texture2DArray::RegisterClass), 0);
} // namespace
