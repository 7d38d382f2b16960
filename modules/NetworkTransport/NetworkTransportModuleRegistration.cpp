// What the network transport script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/NetworkTransport/NetworkTransportBindings.h"

void RegisterNetworkTransportModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterNetworkTransportBindings);
}
