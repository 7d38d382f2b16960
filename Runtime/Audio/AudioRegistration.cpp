// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterAudioArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterAudioModule);
}
