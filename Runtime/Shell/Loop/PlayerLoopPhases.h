#pragma once

// The player loop's table: 107 ordered phase slots and 9 hook slots, each an
// optional function, all empty until start-up fills them. The loop calls the
// filled phase slots once per frame in slot order (phases 32 to 44 once per
// fixed step); hooks are called from inside some of the player's own phases.
// Hooks 7 and 8 take the display index, every other slot takes nothing.
using PlayerLoopFunction = void (*)();
using PlayerLoopDisplayFunction = void (*)(int displayIndex);

constexpr int kPlayerLoopPhaseCount = 107;
constexpr int kPlayerLoopHookCount = 9; // numbered 1 to 9
constexpr int kPlayerLoopSlotCount = kPlayerLoopPhaseCount + kPlayerLoopHookCount;

// Known slots.
enum PlayerLoopPhase
{
    kPlayerLoopRemoteScreenExchange = 9,
    kPlayerLoopLegacyParticleUpdate = 75,
};

// The two hooks that take a display index.
constexpr bool IsPlayerLoopDisplayHook(int hook)
{
    return hook == 7 || hook == 8;
}

// Fills or (with null) empties a phase slot. A phase outside 0 to 106 is
// logged as an error and changes nothing.
void SetPlayerLoopPhase(int phase, PlayerLoopFunction function);
// The slot's function; null for an empty slot or a phase outside the table.
PlayerLoopFunction GetPlayerLoopPhase(int phase);
// Calls the slot's function when it has one.
void RunPlayerLoopPhase(int phase);

// Hooks 1 to 6 and 9 (plain) and 7 and 8 (display): a write to a number
// outside the table, or to a hook of the other kind, is logged as an error
// and changes nothing; a read of one answers null.
void SetPlayerLoopHook(int hook, PlayerLoopFunction function);
void SetPlayerLoopDisplayHook(int hook, PlayerLoopDisplayFunction function);
PlayerLoopFunction GetPlayerLoopHook(int hook);
PlayerLoopDisplayFunction GetPlayerLoopDisplayHook(int hook);
// Call the hook's function when it has one.
void RunPlayerLoopHook(int hook);
void RunPlayerLoopDisplayHook(int hook, int displayIndex);
