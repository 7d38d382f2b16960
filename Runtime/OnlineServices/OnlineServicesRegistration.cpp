// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"

namespace
{
void RegisterOnlineServicesClasses(TypeRegistry& registry)
{
    CloudWebServicesManager::RegisterClass(registry);
}
} // namespace

void RegisterOnlineServicesArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterOnlineServicesClasses);
}
