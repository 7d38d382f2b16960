// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/Cloth/ClothModule.h"
#include "Runtime/Physics3D/TerrainPhysicsModule.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterPhysics3DArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterPhysicsModule);
    AddModuleClassRegistration(&RegisterClothModule);
    AddModuleClassRegistration(&RegisterTerrainPhysicsModule);
}
