#include "Runtime/Devices/InputManager.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void InputManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<InputManager>(registry, {13, "InputManager"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassInputManager, &InputManager::RegisterClass), 0);
} // namespace
