#include "Runtime/Net/Legacy/NetworkManager.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void NetworkManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NetworkManager>(registry, {149, "NetworkManager"});
}
