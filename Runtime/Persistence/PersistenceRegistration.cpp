// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Persistence/PersistenceInstalls.h"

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
        InstallSceneManagerTransformScenes();
        break;
    default:
        break;
    }
}
