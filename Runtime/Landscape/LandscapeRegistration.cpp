// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterLandscapeArea(RegistrationLevel level)
{
    switch (level)
    {
    // The two wind classes are provided under their own core class keys, while the terrain and
    // wind modules hand over a function pointer. None of these functions is called at this point.
    case RegistrationLevel::kCore:
        ProvideCoreClassRegistration(kCoreClassWindZone, &WindZone::RegisterClass);
        ProvideCoreClassRegistration(kCoreClassSpeedTreeWindAsset, &SpeedTreeWindAsset::RegisterClass);
        AddModuleClassRegistration(&RegisterTerrainModule);
        AddModuleClassRegistration(&RegisterWindModule);
        break;
    case RegistrationLevel::kServices:
        InstallWindZoneList();
        InstallTerrainComponentHooks();
        break;
    case RegistrationLevel::kScene:
        InstallWindPlayerLoopPhase();
        break;
    // A level without a case of its own installs nothing, so it can be passed here without harm to
    // the others.
    default:
        break;
    }
}
