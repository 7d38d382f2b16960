// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/UserInterface/Text/GUITextLayer.h"
#include "Runtime/UserInterface/Text/TextRenderingModule.h"
#include "Runtime/UserInterface/UserInterfaceModule.h"

void RegisterUserInterfaceArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterTextRenderingModule);
    AddModuleClassRegistration(&RegisterUserInterfaceModule);
    InstallGUITextLayer();
}
