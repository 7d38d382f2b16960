// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterProceduralMaterialsArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    ProvideCoreClassRegistration(kCoreClassSubstanceArchive, &SubstanceArchive::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassProceduralMaterial, &ProceduralMaterial::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassProceduralTexture, &ProceduralTexture::RegisterClass);
}
