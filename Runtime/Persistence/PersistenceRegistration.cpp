// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Persistence/PersistenceInstalls.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"

void RegisterPersistenceArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvidePersistenceClasses();
        break;
    case RegistrationLevel::kServices:
        InstallPersistentObjectStore();
        InstallPersistentReferenceMapping();
        InstallDescendantFieldRenames();
        InstallSceneManagerScenes(GetSceneManagerPtr());
        break;
    default:
        break;
    }
}
