// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/UserInterface/Text/GUITextLayer.h"
#include "Runtime/UserInterface/Text/TextRenderingModule.h"
#include "Runtime/UserInterface/UserInterfaceModule.h"

// Handles one level per call, and a level without a case of its own installs nothing.
void RegisterUserInterfaceArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        AddModuleClassRegistration(&RegisterTextRenderingModule);
        AddModuleClassRegistration(&RegisterUserInterfaceModule);
        break;
    case RegistrationLevel::kServices:
        InstallGUITextLayer();
        break;
    case RegistrationLevel::kScene:
        // Neither call needs the canvas manager to exist yet: the hooks that use it look it up
        // when they run.
        InstallTextRenderingPlayerLoopHook();
        InstallUserInterfacePlayerLoop();
        break;
    default:
        break;
    }
}
