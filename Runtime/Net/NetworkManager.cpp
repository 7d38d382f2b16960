/*
 * Registers the class with type ID 149; initialising s_Provided hands the function to the core
 * registration.
 */
#include "Runtime/Net/NetworkManager.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void NetworkManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NetworkManager>(registry, {149, "NetworkManager"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassNetworkManager, &NetworkManager::RegisterClass), 0);
} // namespace
