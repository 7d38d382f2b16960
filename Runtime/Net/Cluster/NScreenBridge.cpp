/*
 * Lets another process show and steer this player through a block of shared memory. In each screen
 * bridge phase the bridge takes the lock, compares the wanted size with the screen's, copies the
 * picture out and feeds the mouse and key words into the input manager. Setup creates the single
 * bridge when the screen id option is given. Quitting closes only the shared block, while cleanup
 * also removes the callbacks and destroys the object.
 */
#include "Runtime/Net/Cluster/NScreenBridge.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Net/Cluster/NScreenSharedMem.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
NScreenBridge* s_Bridge = nullptr;
// The mouse position of the previous exchange, one per process.
int32_t s_PreviousMouse[2] = {0, 0};
// The key code of mouse button 0; button 2 is set as key 325.
constexpr int kMouseButtonKeyBase = 323;
constexpr int32_t kKeyPressed = 4, kKeyReleased = 5;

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

NScreenBridge::NScreenBridge(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

NScreenBridge::~NScreenBridge()
{
    CloseSharedScreen();
}

void NScreenBridge::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NScreenBridge>(registry, {280, "NScreenBridge"});
}

// Drops an open screen too, so setup calls it before OpenSharedScreen and not after.
void NScreenBridge::Reset()
{
    CloseSharedScreen();
}

// An earlier screen is closed first, so one bridge holds one block at a time. After a failure the
// id is back at -1 and ExchangeFrame returns false without touching memory.
bool NScreenBridge::OpenSharedScreen(int32_t screenId)
{
    CloseSharedScreen();
    m_ScreenId = screenId;
    m_SharedMem = std::make_unique<NScreenSharedMem>(screenId, false);
    if (m_SharedMem->Open())
        return true;
    CloseSharedScreen(); // nothing may touch a view that is not there
    return false;
}

// True means the exchange took place, even if no picture was captured in it.
bool NScreenBridge::ExchangeFrame()
{
    using namespace NScreenLayout;
    if (m_ScreenId < 0 || !m_SharedMem || m_SharedMem->View() == nullptr)
        return false;
    NScreenSharedMem& block = *m_SharedMem;
    WindowsScreenManager* screen = GetScreenManager();
    const int width = screen != nullptr ? screen->GetWidth() : 0;
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    // Held until the end of the method, so the other side cannot change the words halfway through.
    // A return added in between would have to unlock first.
    block.Lock();
    const int32_t wantedWidth = block.ReadWord(kRequestedWidth), wantedHeight = block.ReadWord(kRequestedHeight);
    // While the sizes differ a new resolution is requested and no picture is taken, so the pixel
    // area is written only at the size the other side asked for. The input below is handled either
    // way.
    if (wantedWidth != width || wantedHeight != height)
    {
        if (screen != nullptr)
            screen->RequestResolution(wantedWidth, wantedHeight, false, 0);
    }
    else if (width > 0 && height > 0 && width <= kMaxWidth && height <= kMaxHeight)
    {
        // A screen larger than the pixel area is not captured.
        GfxDevice* device = GetGfxDevice();
        if (device != nullptr && device->IsValidState() &&
            device->CaptureScreenshot(0, 0, width, height, block.Pixels()))
            for (size_t i = 3; i < static_cast<size_t>(width) * static_cast<size_t>(height) * 4; i += 4)
                block.Pixels()[i] = 255;
    }
    if (InputManager* input = GetInputManager())
    {
        const int32_t buttonEvent = block.ReadWord(kMouseButtonEvent);
        const int32_t button = block.ReadWord(kMouseButton);
        // Event 0 presses, 1 releases and other values do nothing. The upper bound on button keeps
        // the sum with the key base from overflowing.
        if ((buttonEvent == 0 || buttonEvent == 1) && button >= 0 && button <= INT32_MAX - kMouseButtonKeyBase)
            input->SetKeyState(kMouseButtonKeyBase + button, buttonEvent == 0); // repeats until the host changes it
        int32_t count = block.ReadWord(kKeyEventCount);
        // The count comes from outside the process and is forced into 0 to kMaxKeyEvents, which
        // bounds the reads below: -1 becomes 0.
        count = count < 0 ? 0 : count > kMaxKeyEvents ? kMaxKeyEvents : count;
        for (int32_t i = 0; i < count; ++i)
        {
            // Kinds and codes lie in two parallel arrays of 4-byte words, so event 2 is found 8
            // bytes into each.
            const int32_t kind = block.ReadWord(kKeyKinds + 4u * static_cast<size_t>(i));
            if (kind == kKeyPressed || kind == kKeyReleased)
                input->SetKeyState(block.ReadWord(kKeyCodes + 4u * static_cast<size_t>(i)), kind == kKeyPressed);
        }
        // Marks the events as consumed, or the next exchange would apply them again.
        block.WriteWord(kKeyEventCount, 0);
        const int32_t x = block.ReadWord(kMouseX), y = block.ReadWord(kMouseY);
        input->mousePosition[0] = static_cast<float>(x);
        input->mousePosition[1] = static_cast<float>(y);
        // Movement since the last exchange: from 100, 50 to 110, 45 gives 10 and -5. The first
        // exchange measures from 0, 0.
        input->mouseDelta[0] = static_cast<float>(x - s_PreviousMouse[0]);
        input->mouseDelta[1] = static_cast<float>(y - s_PreviousMouse[1]);
        input->mouseDelta[2] = input->mouseDelta[3] = 0.0f;
        s_PreviousMouse[0] = x;
        s_PreviousMouse[1] = y;
        // Handled after this frame's keys and buttons, so they are reset as well. The button event
        // becomes 2, which matches neither press nor release, so the old one is not repeated in
        // the next frame.
        if (block.ReadWord(kResetRequest) != 0)
        {
            input->ResetInputAxes();
            input->Reset();
            block.WriteWord(kMouseButtonEvent, 2);
            block.WriteWord(kKeyEventCount, 0);
            block.WriteWord(kResetRequest, 0);
        }
        // The GUI sees the host's mouse as it would a local one.
        QueueMouseEventsFromInput(0);
    }
    block.Unlock();
    return true;
}

void NScreenBridge::CloseSharedScreen()
{
    m_ScreenId = -1;
    m_SharedMem.reset();
}

void RegisterNScreenBridgeModule(TypeRegistry& registry)
{
    NScreenBridge::RegisterClass(registry);
    AddModuleInitializeStep(&SetupNScreenBridge);
    GetModuleCallbacks().cleanup.Register(&CleanupNScreenBridge);
}

void SetupNScreenBridge()
{
    // Without the option nothing is created or registered, and a second call leaves the existing
    // bridge alone.
    if (!HasCommandLineArgument(CommandLineOption::NScreenId) || s_Bridge != nullptr)
        return;
    const String value = GetCommandLineArgumentValue(CommandLineOption::NScreenId);
    NScreenBridge* bridge = Object::Produce<NScreenBridge>(0, kMemBaseObject);
    if (bridge == nullptr)
        return;
    bridge->Reset();
    bridge->OnCreatedOrLoaded(kAwakeModeCloned);
    bridge->SetHideFlags(kNScreenBridgeHideFlags);
    s_Bridge = bridge;
    // Text without digits gives screen 0. If opening fails the bridge stays in place and its
    // exchanges do nothing.
    bridge->OpenSharedScreen(static_cast<int32_t>(strtol(value.CStr(), nullptr, 10)));
    SetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate, &ExchangeBridgeFrame);
    GetApplicationQuitCallbacks().Register(&CloseBridgeScreen);
}

void CleanupNScreenBridge()
{
    // The phase and the quit callback are registered only after s_Bridge is set, so with no bridge
    // there is nothing to undo.
    if (s_Bridge == nullptr)
        return;
    NScreenBridge* bridge = s_Bridge;
    // Cleared first, so the callbacks and GetNScreenBridge no longer reach the bridge while it is
    // taken down.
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
