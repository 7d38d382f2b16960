// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Net/Cluster/NScreenBridge.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Net/Transport/SNetPlayerHooks.h"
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
    InstallSNetPlayerHooks();
}
