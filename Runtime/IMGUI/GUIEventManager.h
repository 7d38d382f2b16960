#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

// The immediate-mode GUI's input event queue, built by its deferred start-up
// row ("GUIEventManager", label Input). The events themselves come with the
// GUI input code.
// STAND-IN: GUIEventManager: no GUI events are made or dispatched; only the byte queue
class GUIEventManager
{
public:
    DynamicArray<uint8_t>& GetQueuedEventBytes() { return m_Queued; }

private:
    DynamicArray<uint8_t> m_Queued{kMemInput};
};

// Null before the first create pass.
GUIEventManager* GetGUIEventManager();
