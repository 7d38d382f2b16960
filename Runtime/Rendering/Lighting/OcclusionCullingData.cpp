/*
 * Passes RegisterClass to the core class registration while statics are initialized; the comma
 * expression then gives the constant its 0.
 */
#include "Runtime/Rendering/Lighting/OcclusionCullingData.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void OcclusionCullingData::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<OcclusionCullingData>(registry, {363, "OcclusionCullingData"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassOcclusionCullingData, &OcclusionCullingData::RegisterClass), 0);
} // namespace
