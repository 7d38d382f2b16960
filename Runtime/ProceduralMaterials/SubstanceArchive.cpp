#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SubstanceArchive::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SubstanceArchive>(registry, {184, "SubstanceArchive"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassSubstanceArchive, &SubstanceArchive::RegisterClass), 0);
} // namespace
