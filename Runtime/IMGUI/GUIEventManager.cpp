/*
 * Registers the event queue object with the deferred static start-up and hands out the instance
 * that its record holds.
 */
#include "Runtime/IMGUI/GUIEventManager.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemInput, "GUIEventManager");
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<GUIEventManager>(s_Record);
} // namespace

GUIEventManager* GetGUIEventManager()
{
    return GetDeferredStaticInstance<GUIEventManager>(s_Record);
}
