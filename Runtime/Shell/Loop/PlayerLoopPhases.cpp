#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// One hook slot holds a function of the hook's kind.
union HookSlot
{
    PlayerLoopFunction plain;
    PlayerLoopDisplayFunction display;
};

struct PhaseTable
{
    PlayerLoopFunction phases[kPlayerLoopPhaseCount];
    HookSlot hooks[kPlayerLoopHookCount];
};
static_assert(kPlayerLoopSlotCount == 116);

PhaseTable s_Table;

bool IsPhase(int phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount;
}

bool IsHookOfKind(int hook, bool display)
{
    return hook >= 1 && hook <= kPlayerLoopHookCount && IsPlayerLoopDisplayHook(hook) == display;
}

void RefuseWrite(const char* kind, int number)
{
    ErrorString(FormatString("Player loop: %s %d is not a slot of the table; the write is ignored", kind, number));
}
} // namespace

void SetPlayerLoopPhase(int phase, PlayerLoopFunction function)
{
    if (!IsPhase(phase))
        return RefuseWrite("phase", phase);
    s_Table.phases[phase] = function;
}

PlayerLoopFunction GetPlayerLoopPhase(int phase)
{
    return IsPhase(phase) ? s_Table.phases[phase] : nullptr;
}

void RunPlayerLoopPhase(int phase)
{
    if (PlayerLoopFunction function = GetPlayerLoopPhase(phase))
        function();
}

void SetPlayerLoopHook(int hook, PlayerLoopFunction function)
{
    if (!IsHookOfKind(hook, false))
        return RefuseWrite("hook", hook);
    s_Table.hooks[hook - 1].plain = function;
}

void SetPlayerLoopDisplayHook(int hook, PlayerLoopDisplayFunction function)
{
    if (!IsHookOfKind(hook, true))
        return RefuseWrite("display hook", hook);
    s_Table.hooks[hook - 1].display = function;
}

PlayerLoopFunction GetPlayerLoopHook(int hook)
{
    return IsHookOfKind(hook, false) ? s_Table.hooks[hook - 1].plain : nullptr;
}

PlayerLoopDisplayFunction GetPlayerLoopDisplayHook(int hook)
{
    return IsHookOfKind(hook, true) ? s_Table.hooks[hook - 1].display : nullptr;
}

void RunPlayerLoopHook(int hook)
{
    if (PlayerLoopFunction function = GetPlayerLoopHook(hook))
        function();
}

void RunPlayerLoopDisplayHook(int hook, int displayIndex)
{
    if (PlayerLoopDisplayFunction function = GetPlayerLoopDisplayHook(hook))
        function(displayIndex);
}
