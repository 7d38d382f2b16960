// What the core script API module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "modules/Core/CoreBindingFrame.h"
#include "modules/Core/SpeechBindingFunctions.h"

namespace
{
// Puts a binding pass object into a seam at the services level, for the seam's user to run the
// script bindings through, and installs the speech script events at the core level; other levels
// do nothing.
class CoreBindingPass final : public CoreBindingPassInterface
{
public:
    void RegisterCoreBindings() override { RunCoreBindingPass(); }
};
constinit CoreBindingPass s_CoreBindingPass;
} // namespace

void RegisterCoreModuleArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kServices)
        CoreBindingPassSeam().Install(&s_CoreBindingPass);
    if (level != RegistrationLevel::kCore)
        return;
    InstallSpeechScriptEvents();
}
