// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsServices.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

// Has its own work only at kCore, where it hands over the RegisterClass functions of the three
// classes.
void RegisterProceduralMaterialsArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
    {
        ProvideCoreClassRegistration(kCoreClassSubstanceArchive, &SubstanceArchive::RegisterClass);
        ProvideCoreClassRegistration(kCoreClassProceduralMaterial, &ProceduralMaterial::RegisterClass);
        ProvideCoreClassRegistration(kCoreClassProceduralTexture, &ProceduralTexture::RegisterClass);
    }
    // Called for whatever level comes in, because the callee picks out kServices and kScene
    // itself; moving this into the kCore branch would leave the seams and the loop phase unfilled.
    InstallProceduralMaterialsServices(level);
}
