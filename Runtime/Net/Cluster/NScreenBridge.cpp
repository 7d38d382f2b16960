#include "Runtime/Net/Cluster/NScreenBridge.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
NScreenBridge* s_Bridge = nullptr;

void ExchangeBridgeFrame()
{
    if (s_Bridge != nullptr)
        s_Bridge->ExchangeFrame();
}

void CloseBridgeScreen()
{
    if (s_Bridge != nullptr)
        s_Bridge->CloseSharedScreen();
}
} // namespace

NScreenBridge::~NScreenBridge()
{
    CloseSharedScreen();
}

void NScreenBridge::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NScreenBridge>(registry, {280, "NScreenBridge"});
}

void NScreenBridge::Reset()
{
    CloseSharedScreen();
}

bool NScreenBridge::OpenSharedScreen(int32_t screenId)
{
    CloseSharedScreen();
    ErrorString(
        FormatString("NScreenBridge: this player has no shared-screen exchange; screen %d is not opened", screenId));
    return false;
}

bool NScreenBridge::ExchangeFrame()
{
    return false;
}

void NScreenBridge::CloseSharedScreen()
{
    m_ScreenId = -1;
}

void RegisterNScreenBridgeModule(TypeRegistry& registry)
{
    NScreenBridge::RegisterClass(registry);
    AddModuleInitializeStep(&SetupNScreenBridge);
    GetModuleCallbacks().cleanup.Register(&CleanupNScreenBridge);
}

void SetupNScreenBridge()
{
    if (!HasCommandLineArgument("nscreenid") || s_Bridge != nullptr)
        return;
    const String value = GetCommandLineArgumentValue("nscreenid");
    NScreenBridge* bridge = Object::Produce<NScreenBridge>(0, kMemBaseObject);
    if (bridge == nullptr)
        return;
    bridge->Reset();
    bridge->OnCreatedOrLoaded(kAwakeModeCloned);
    bridge->SetHideFlags(kNScreenBridgeHideFlags);
    s_Bridge = bridge;
    bridge->OpenSharedScreen(static_cast<int32_t>(strtol(value.CStr(), nullptr, 10)));
    SetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate, &ExchangeBridgeFrame);
    GetApplicationQuitCallbacks().Register(&CloseBridgeScreen);
}

void CleanupNScreenBridge()
{
    if (s_Bridge == nullptr)
        return;
    NScreenBridge* bridge = s_Bridge;
    s_Bridge = nullptr;
    bridge->CloseSharedScreen();
    if (GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate) == &ExchangeBridgeFrame)
        SetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate, nullptr);
    GetApplicationQuitCallbacks().Unregister(&CloseBridgeScreen);
    DestroyObjectInstance(bridge);
}

NScreenBridge* GetNScreenBridge()
{
    return s_Bridge;
}
