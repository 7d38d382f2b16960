// What the physics script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// Runs after the 3D physics module's registration, so its interface object
// takes the place of that module's and leaves before it.
void RegisterPhysicsScriptModule(TypeRegistry&)
{
    AddModuleInitializeStep(&InstallPhysicsServiceInterface);
    AddModuleScriptBindingsStep(&RegisterPhysicsBindings);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsServiceInterface);
}
} // namespace

void RegisterPhysicsModuleArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterPhysicsScriptModule);
}
