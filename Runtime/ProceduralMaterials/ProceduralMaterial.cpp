#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ProceduralMaterial::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ProceduralMaterial>(registry, {185, "ProceduralMaterial"});
}
