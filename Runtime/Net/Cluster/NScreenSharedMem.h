#pragma once

#include <semaphore.h>

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// The NScreen block: POSIX shared memory "/SorviRemoteGameNScreen<id>" that
// another process (the host) maps to show the player's frames and feed it
// input. Its lock is the named semaphore "<name>.lock", which the host (the
// owner) creates; without one the exchange runs unlocked. The layout, all
// words little-endian:
//   0 requested width, 4 requested height, 12 reset request, 16 mouse x,
//   20 mouse y, 24 mouse button, 28 mouse button event (0 down, 1 up, 2 none),
//   32 key event count, 36 key codes[32], 164 key kinds[32] (4 down, 5 up),
//   304 pixels (width x height x 4 bytes, at most 1280 x 720).
// The word at 292 (the Windows mutex handle) is left alone here.
namespace NScreenLayout
{
constexpr size_t kRequestedWidth = 0, kRequestedHeight = 4, kResetRequest = 12, kMouseX = 16, kMouseY = 20,
                 kMouseButton = 24, kMouseButtonEvent = 28, kKeyEventCount = 32, kKeyCodes = 36, kKeyKinds = 164,
                 kPixels = 304;
constexpr int kMaxKeyEvents = 32;
constexpr int kMaxWidth = 1280, kMaxHeight = 720;
constexpr size_t kBlockSize = 3686704;
} // namespace NScreenLayout

class NScreenSharedMem
{
public:
    NScreenSharedMem(int32_t screenId, bool owner);
    ~NScreenSharedMem();
    NScreenSharedMem(const NScreenSharedMem&) = delete;
    NScreenSharedMem& operator=(const NScreenSharedMem&) = delete;

    bool Open();
    void Close();

    uint8_t* View() const { return m_View; }
    uint8_t* Pixels() const { return m_Pixels; }
    const String& GetName() const { return m_Name; }
    // The lock around an exchange; a block without one runs unlocked.
    void Lock();
    void Unlock();

    int32_t ReadWord(size_t offset) const;
    void WriteWord(size_t offset, int32_t value);

private:
    String m_Name;
    bool m_Owner;
    int m_Mapping = -1;
    uint8_t* m_View = nullptr;
    uint8_t* m_Pixels = nullptr;
    sem_t* m_Lock = nullptr;
};
