/*
 * Static initialization hands RegisterClass to the core class registration; the type itself is
 * registered once that function is called.
 */
#include "Runtime/Rendering/Lighting/OcclusionArea.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void OcclusionArea::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionArea>(registry, {192, "OcclusionArea"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassOcclusionArea, &OcclusionArea::RegisterClass), 0);
} // namespace
