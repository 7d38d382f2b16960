#include "Runtime/Rendering/Lighting/Projector.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Projector::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Projector>(registry, {119, "Projector"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassProjector, &Projector::RegisterClass), 0);
} // namespace
