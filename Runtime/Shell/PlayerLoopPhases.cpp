/*
 * Holds one function pointer per phase in a static table that starts out all null; setting or
 * running an out-of-range phase does nothing, and getting one yields null.
 */
#include "Runtime/Shell/PlayerLoopPhases.h"

namespace
{
PlayerLoopFunction s_Phases[kPlayerLoopPhaseCount];

bool InRange(int phase)
{
    return phase >= 0 && phase < kPlayerLoopPhaseCount;
}
} // namespace

void SetPlayerLoopPhase(int phase, PlayerLoopFunction function)
{
    if (InRange(phase))
        s_Phases[phase] = function;
}

PlayerLoopFunction GetPlayerLoopPhase(int phase)
{
    return InRange(phase) ? s_Phases[phase] : nullptr;
}

void RunPlayerLoopPhase(int phase)
{
    if (PlayerLoopFunction function = GetPlayerLoopPhase(phase))
        function();
}
