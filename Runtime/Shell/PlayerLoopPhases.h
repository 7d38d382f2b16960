#pragma once

// The player loop's ordered phase slots. Each slot holds an optional function
// without arguments; the loop calls the filled slots once per frame in slot
// order (phases 32 to 44 once per fixed step). Modules install their phase
// functions at start-up.
using PlayerLoopFunction = void (*)();

constexpr int kPlayerLoopPhaseCount = 100;

// Known slots.
enum PlayerLoopPhase
{
    kPlayerLoopRemoteScreenExchange = 9,
    kPlayerLoopLegacyParticleUpdate = 75,
};

// Fills or (with null) empties a slot; a slot outside the range is ignored.
void SetPlayerLoopPhase(int phase, PlayerLoopFunction function);
PlayerLoopFunction GetPlayerLoopPhase(int phase);
// Calls the slot's function when it has one.
void RunPlayerLoopPhase(int phase);
