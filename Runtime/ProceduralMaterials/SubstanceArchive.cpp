#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void SubstanceArchive::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SubstanceArchive>(registry, {184, "SubstanceArchive"});
}
