#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/BaseObject.h"

class TypeRegistry;

// The remote screen bridge ("NScreenBridge", 280): shows the player's frames
// in a host process through named shared memory and takes the host's input
// from it. The exchange itself comes with the networking subsystem; here the
// bridge opens and closes its screen and is set up from the command line.
class NScreenBridge : public Object
{
    SORVI_DECLARE_OBJECT_CLASS(NScreenBridge, Object)

    NScreenBridge(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~NScreenBridge() override;

    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    // Opens the shared screen of the id: its block is named
    // "SorviRemoteGameNScreen" and the id, with "Local\" before it.
    void OpenSharedScreen(int32_t screenId);
    // One frame's exchange with the host; nothing while closed.
    void ExchangeFrame();
    void CloseSharedScreen();

    int32_t GetScreenId() const { return m_ScreenId; }
    bool IsOpen() const { return m_ScreenId != -1; }
    const String& GetSharedMemoryName() const { return m_SharedMemoryName; }
    int GetExchangeCount() const { return m_ExchangeCount; }

private:
    int32_t m_ScreenId = -1;
    String m_SharedMemoryName;
    int m_ExchangeCount = 0;
};

// The module's registration: the class, the set-up as an initialise callback
// and the bridge's end as a cleanup callback.
void RegisterNScreenBridgeModule(TypeRegistry& registry);

// With the "nscreenid" option: creates the bridge, opens the screen of the
// option's value, installs the exchange as player-loop phase 9 and the close
// in the application-quit callbacks. Without the option nothing happens.
void SetupNScreenBridge();
// Closes the bridge's screen and destroys the bridge.
void CleanupNScreenBridge();
// The bridge, or null.
NScreenBridge* GetNScreenBridge();

// The hide flags the bridge object carries.
constexpr uint32_t kNScreenBridgeHideFlags = 61;
