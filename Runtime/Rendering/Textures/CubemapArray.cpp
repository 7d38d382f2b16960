#include "Runtime/Rendering/Textures/CubemapArray.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void CubemapArray::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CubemapArray>(registry, {188, "CubemapArray"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassCubemapArray, &CubemapArray::RegisterClass), 0);
} // namespace
