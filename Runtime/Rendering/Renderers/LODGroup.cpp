#include "Runtime/Rendering/Renderers/LODGroup.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LODGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LODGroup>(registry, {205, "LODGroup"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassLODGroup, &LODGroup::RegisterClass), 0);
} // namespace
