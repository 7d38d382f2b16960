/*
 * A static initializer supplies RegisterClass to the core class registration, and s_Provided
 * exists just to make that call happen.
 */
#include "Runtime/Rendering/Lighting/OcclusionPortal.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void OcclusionPortal::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionPortal>(registry, {41, "OcclusionPortal"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassOcclusionPortal, &OcclusionPortal::RegisterClass), 0);
} // namespace
