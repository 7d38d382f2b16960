#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Objects/BaseObject.h"

class NScreenSharedMem;
class TypeRegistry;

// The remote screen bridge ("NScreenBridge", 280): the object that the
// "nscreenid" option creates to share the player's frames and input with a
// host process through the NScreen block (NScreenSharedMem.h): once a frame
// it copies the screen into the block and takes the host's keys and mouse.
class NScreenBridge : public Object
{
    SORVI_DECLARE_OBJECT_CLASS(NScreenBridge, Object)

    NScreenBridge(MemoryLabel label, ObjectCreationMode mode);
    ~NScreenBridge() override;

    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    // Maps the block of the id; a bridge whose block cannot be mapped closes
    // at once.
    bool OpenSharedScreen(int32_t screenId);
    // One frame's exchange with the host; answers whether it ran (not while
    // closed).
    bool ExchangeFrame();
    void CloseSharedScreen();
    NScreenSharedMem* GetSharedMem() const { return m_SharedMem.get(); }

    int32_t GetScreenId() const { return m_ScreenId; }
    bool IsOpen() const { return m_ScreenId != -1; }

private:
    int32_t m_ScreenId = -1;
    std::unique_ptr<NScreenSharedMem> m_SharedMem;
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
