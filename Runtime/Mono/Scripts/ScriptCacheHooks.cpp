#include "Runtime/Mono/Scripts/ScriptCacheHooks.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
ScriptCacheMessageSlot s_Slots[kLastScriptCacheModuleSlot - kFirstScriptCacheModuleSlot + 1];

bool IsModuleSlot(int slot)
{
    return slot >= kFirstScriptCacheModuleSlot && slot <= kLastScriptCacheModuleSlot;
}
} // namespace

void RegisterScriptCacheMessageSlot(int slot, ScriptCacheMessageValidator validate, const char* methodName)
{
    if (!IsModuleSlot(slot))
    {
        ErrorString(FormatString("Script cache slot %d is not a module slot (%d to %d)", slot,
                                 kFirstScriptCacheModuleSlot, kLastScriptCacheModuleSlot));
        return;
    }
    s_Slots[slot - kFirstScriptCacheModuleSlot] = ScriptCacheMessageSlot{methodName, validate};
}

ScriptCacheMessageSlot GetScriptCacheMessageSlot(int slot)
{
    return IsModuleSlot(slot) ? s_Slots[slot - kFirstScriptCacheModuleSlot] : ScriptCacheMessageSlot{};
}

// The legacy networking's remote procedure calls receive the names; Net has
// no remote procedure calls yet (they come with the network views' object
// side), so the player answers null here.
SORVI_DEFINE_SEAM(RPCNameSeam, RPCNameInterface, NullRPCNameInterface, Mono, NullInPlayer)
