#pragma once

#include <cstdint>

#include "Runtime/Objects/BaseObject.h"

class TypeRegistry;

// The remote screen bridge ("NScreenBridge", 280): the object that the
// "nscreenid" option creates to share the player's frames and input with a
// host process. This player has no shared-screen exchange, so opening the
// screen logs and fails, and the bridge stays closed.
// STAND-IN: NScreenBridge: no shared-memory screen exchange (block, lock, capture, host input); open logs and fails
class NScreenBridge : public Object
{
    SORVI_DECLARE_OBJECT_CLASS(NScreenBridge, Object)

    NScreenBridge(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~NScreenBridge() override;

    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    // Logs that the shared screen of the id cannot be opened and answers
    // false; the bridge stays closed.
    bool OpenSharedScreen(int32_t screenId);
    // One frame's exchange with the host: none while closed, which the bridge
    // always is; answers whether anything was exchanged.
    bool ExchangeFrame();
    void CloseSharedScreen();

    int32_t GetScreenId() const { return m_ScreenId; }
    bool IsOpen() const { return m_ScreenId != -1; }

private:
    int32_t m_ScreenId = -1;
};

// The module's registration: the class, the set-up as an initialise callback
// and the bridge's end as a cleanup callback.
void RegisterNScreenBridgeModule(TypeRegistry& registry);

// With the "nscreenid" option: creates the bridge, tries to open the screen
// of the option's value, installs the exchange as player-loop phase 9 and the
// close in the application-quit callbacks. Without the option nothing happens.
void SetupNScreenBridge();
// Closes the bridge's screen and destroys the bridge.
void CleanupNScreenBridge();
// The bridge, or null.
NScreenBridge* GetNScreenBridge();

// The hide flags the bridge object carries.
constexpr uint32_t kNScreenBridgeHideFlags = 61;
