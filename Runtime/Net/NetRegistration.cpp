// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Net/MasterServerInterface.h"
#include "Runtime/Net/NScreenBridge.h"
#include "Runtime/Net/NetworkManager.h"
#include "Runtime/Net/NetworkView.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterNetArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    ProvideCoreClassRegistration(kCoreClassNetworkView, &NetworkView::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassNetworkManager, &NetworkManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassMasterServerInterface, &MasterServerInterface::RegisterClass);
    AddModuleClassRegistration(&RegisterNScreenBridgeModule);
}
