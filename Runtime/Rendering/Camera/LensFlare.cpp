#include "Runtime/Rendering/Camera/LensFlare.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LensFlare::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LensFlare>(registry, {123, "LensFlare"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLensFlare, &LensFlare::RegisterClass), 0);
} // namespace
