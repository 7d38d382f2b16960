#include "Runtime/Rendering/Camera/Flare.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Flare::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Flare>(registry, {121, "Flare"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassFlare, &Flare::RegisterClass), 0);
} // namespace
