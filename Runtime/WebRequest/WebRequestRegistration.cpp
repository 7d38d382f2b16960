// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/WebRequest/WebRequestModule.h"

void RegisterWebRequestArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        WebRequestModule::Install();
        InstallDownloadWait();
        break;
    default:
        break;
    }
}
