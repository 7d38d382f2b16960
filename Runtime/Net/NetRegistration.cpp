// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Net/Cluster/ClusterInputManager.h"
#include "Runtime/Net/Cluster/ClusterNetwork.h"
#include "Runtime/Net/Cluster/NScreenBridge.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkBitStreamBindings.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Mono/Scripts/ScriptCacheHooks.h"
#include "Runtime/Net/Transport/SNetPlayerHooks.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// The legacy networking's per-frame work, on the main thread, while its
// managers exist.
void NetworkManagerUpdatePhase()
{
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->NetworkUpdate();
}

// The script methods with the RPC attribute become remote procedures of
// every network manager's peer.
class NetworkRPCNames final : public RPCNameInterface
{
public:
    void AddRPCName(const char* methodName) override { AddRegisteredRPCName(methodName); }
};
NetworkRPCNames s_RPCNames;

void MasterServerUpdatePhase()
{
    if (auto* master = ObjectCast<MasterServerInterface>(GlobalManagerSlots::GetManager(kMasterServerInterfaceSlot)))
        master->NetworkUpdate();
}
} // namespace

void RegisterNetArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideCoreClassRegistration(kCoreClassNetworkView, &NetworkView::RegisterClass);
        ProvideNetworkBindings();
        ProvideCoreClassRegistration(kCoreClassNetworkManager, &NetworkManager::RegisterClass);
        ProvideCoreClassRegistration(kCoreClassMasterServerInterface, &MasterServerInterface::RegisterClass);
        AddModuleClassRegistration(&RegisterNScreenBridgeModule);
        // Cluster rendering: the input manager's class, its devices and the lock-step node.
        AddModuleClassRegistration(&RegisterClusterInputModule);
        RegisterClusterNetworkModule();
        break;
    case RegistrationLevel::kServices:
        RPCNameSeam().Install(&s_RPCNames);
        break;
    case RegistrationLevel::kScene:
        InstallSNetPlayerHooks();
        SetPlayerLoopPhase(PlayerLoopPhase::kNetworkManagerUpdate, &NetworkManagerUpdatePhase);
        SetPlayerLoopPhase(PlayerLoopPhase::kMasterServerUpdate, &MasterServerUpdatePhase);
        break;
    default:
        break;
    }
}
