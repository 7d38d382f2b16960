#pragma once

#include <iterator>

// The player loop's table: 107 ordered phase slots and 10 hook slots, each an
// optional function, all empty until start-up fills them. The loop calls the
// filled phase slots once per frame in slot order (phases 32 to 44 once per
// fixed step); hooks are called from inside some of the shell's own phases.
// Hooks 7 and 8 take the display index, every other slot takes nothing.
//
// The slots, their owners and kinds are listed once in PlayerLoopPhases.def;
// the constants and the owner table below are generated from it. One rule
// for every area: a slot is written by plain assignment, by its owner only.
// Each write remembers the area of the code that made it (the folder of the
// calling source), and CheckPlayerLoopOwners reports, after start-up, every
// slot written by an area that does not own it and every required slot its
// owner left empty.
using PlayerLoopFunction = void (*)();
using PlayerLoopDisplayFunction = void (*)(int displayIndex);

constexpr int kPlayerLoopPhaseCount = 107;
constexpr int kPlayerLoopHookCount = 10; // numbered 1 to 10
constexpr int kPlayerLoopSlotCount = kPlayerLoopPhaseCount + kPlayerLoopHookCount;

// The fixed-step run of the frame.
constexpr int kPlayerLoopFirstFixedPhase = 32;
constexpr int kPlayerLoopLastFixedPhase = 44;

enum class PlayerLoopPhase : int
{
#define PLAYER_LOOP_PHASE(number, Name, Owner, Kind, Need, Function, ...) k##Name = number,
#define PLAYER_LOOP_HOOK(number, Name, Owner, Kind, Need, Function)
#include "Runtime/Shell/Loop/PlayerLoopPhases.def"
};

enum class PlayerLoopHook : int
{
#define PLAYER_LOOP_PHASE(number, Name, Owner, Kind, Need, Function, ...)
#define PLAYER_LOOP_HOOK(number, Name, Owner, Kind, Need, Function) k##Name = number,
#include "Runtime/Shell/Loop/PlayerLoopPhases.def"
};

enum class PlayerLoopSlotKind
{
    kVariableStep,
    kFixedStep,
    kPlainHook,
    kDisplayHook
};

enum class PlayerLoopSlotNeed
{
    kRequired,
    kOnDemand,
    kEmpty
};

// One row of the list.
struct PlayerLoopSlotRow
{
    int number;
    const char* name;
    const char* owner; // "None" for a slot nothing fills
    PlayerLoopSlotKind kind;
    PlayerLoopSlotNeed need;
    const char* function; // "None" for a slot nothing fills
    const char* hooks;    // the hooks a phase calls, in order, comma-separated ("" for none)
};

#define SORVI_LOOP_KIND_VARIABLE PlayerLoopSlotKind::kVariableStep
#define SORVI_LOOP_KIND_FIXED PlayerLoopSlotKind::kFixedStep
#define SORVI_LOOP_KIND_PLAIN PlayerLoopSlotKind::kPlainHook
#define SORVI_LOOP_KIND_DISPLAY PlayerLoopSlotKind::kDisplayHook
#define SORVI_LOOP_NEED_REQUIRED PlayerLoopSlotNeed::kRequired
#define SORVI_LOOP_NEED_ON_DEMAND PlayerLoopSlotNeed::kOnDemand
#define SORVI_LOOP_NEED_EMPTY PlayerLoopSlotNeed::kEmpty
#define SORVI_LOOP_ROW(number, Name, Owner, Kind, Need, Function, ...)                                                 \
    {number, #Name, #Owner, SORVI_LOOP_KIND_##Kind, SORVI_LOOP_NEED_##Need, #Function, #__VA_ARGS__},

// The owner table: the phase rows by phase number, then the hook rows by
// hook number.
inline constexpr PlayerLoopSlotRow kPlayerLoopPhaseRows[] = {
#define PLAYER_LOOP_PHASE SORVI_LOOP_ROW
#define PLAYER_LOOP_HOOK(number, Name, Owner, Kind, Need, Function)
#include "Runtime/Shell/Loop/PlayerLoopPhases.def"
};
inline constexpr PlayerLoopSlotRow kPlayerLoopHookRows[] = {
#define PLAYER_LOOP_PHASE(number, Name, Owner, Kind, Need, Function, ...)
#define PLAYER_LOOP_HOOK SORVI_LOOP_ROW
#include "Runtime/Shell/Loop/PlayerLoopPhases.def"
};

#undef SORVI_LOOP_ROW
#undef SORVI_LOOP_KIND_VARIABLE
#undef SORVI_LOOP_KIND_FIXED
#undef SORVI_LOOP_KIND_PLAIN
#undef SORVI_LOOP_KIND_DISPLAY
#undef SORVI_LOOP_NEED_REQUIRED
#undef SORVI_LOOP_NEED_ON_DEMAND
#undef SORVI_LOOP_NEED_EMPTY

// The list holds every phase number once and in order, every hook number
// once and in order, and the fixed-step kind exactly on the fixed-step run.
constexpr bool IsPlayerLoopListWellFormed()
{
    if (std::size(kPlayerLoopPhaseRows) != kPlayerLoopPhaseCount ||
        std::size(kPlayerLoopHookRows) != kPlayerLoopHookCount)
        return false;
    for (int i = 0; i < kPlayerLoopPhaseCount; ++i)
    {
        const PlayerLoopSlotRow& row = kPlayerLoopPhaseRows[i];
        const bool fixed = i >= kPlayerLoopFirstFixedPhase && i <= kPlayerLoopLastFixedPhase;
        if (row.number != i)
            return false;
        if (row.kind != (fixed ? PlayerLoopSlotKind::kFixedStep : PlayerLoopSlotKind::kVariableStep))
            return false;
    }
    for (int i = 0; i < kPlayerLoopHookCount; ++i)
    {
        const PlayerLoopSlotKind kind = kPlayerLoopHookRows[i].kind;
        if (kPlayerLoopHookRows[i].number != i + 1)
            return false;
        if (kind != PlayerLoopSlotKind::kPlainHook && kind != PlayerLoopSlotKind::kDisplayHook)
            return false;
    }
    return true;
}
static_assert(IsPlayerLoopListWellFormed(),
              "PlayerLoopPhases.def: a row is out of order, missing or of the wrong kind");

constexpr const PlayerLoopSlotRow& GetPlayerLoopPhaseRow(PlayerLoopPhase phase)
{
    return kPlayerLoopPhaseRows[static_cast<int>(phase)];
}
constexpr const PlayerLoopSlotRow& GetPlayerLoopHookRow(PlayerLoopHook hook)
{
    return kPlayerLoopHookRows[static_cast<int>(hook) - 1];
}

// The two hooks that take a display index.
constexpr bool IsPlayerLoopDisplayHook(PlayerLoopHook hook)
{
    const int number = static_cast<int>(hook);
    return number >= 1 && number <= kPlayerLoopHookCount &&
           kPlayerLoopHookRows[number - 1].kind == PlayerLoopSlotKind::kDisplayHook;
}

// Fills or (with null) empties a phase slot; the write is remembered as made
// by the area of the calling code (the caller's source file, filled in where
// the call is written). A value outside the table is logged as an
// error and changes nothing.
void SetPlayerLoopPhase(PlayerLoopPhase phase, PlayerLoopFunction function, const char* callerFile = __builtin_FILE());
// The slot's function; null for an empty slot or a value outside the table.
PlayerLoopFunction GetPlayerLoopPhase(PlayerLoopPhase phase);
// Calls the slot's function when it has one.
void RunPlayerLoopPhase(PlayerLoopPhase phase);
// Calls the filled slots from first to last, in order.
void RunPlayerLoopPhases(PlayerLoopPhase first, PlayerLoopPhase last);

// Hooks 1 to 6, 9 and 10 (plain) and 7 and 8 (display): a write to a hook of the
// other kind or outside the table is logged as an error and changes nothing;
// a read of one answers null.
void SetPlayerLoopHook(PlayerLoopHook hook, PlayerLoopFunction function, const char* callerFile = __builtin_FILE());
void SetPlayerLoopDisplayHook(PlayerLoopHook hook, PlayerLoopDisplayFunction function,
                              const char* callerFile = __builtin_FILE());
PlayerLoopFunction GetPlayerLoopHook(PlayerLoopHook hook);
PlayerLoopDisplayFunction GetPlayerLoopDisplayHook(PlayerLoopHook hook);
// Call the hook's function when it has one.
void RunPlayerLoopHook(PlayerLoopHook hook);
void RunPlayerLoopDisplayHook(PlayerLoopHook hook, int displayIndex);

// The area whose code last wrote the phase or hook slot ("" while none did).
const char* GetPlayerLoopPhaseWriter(PlayerLoopPhase phase);
const char* GetPlayerLoopHookWriter(PlayerLoopHook hook);

// The start-up check of the table against its list: logs an error for every
// slot last written by an area that does not own it, every required slot
// left empty although its owner is in the program, and every slot listed as
// empty that was filled. Answers how many it found (0 when the table is
// whole).
int CheckPlayerLoopOwners();
// Logs "Player loop phase <number> (<name>) written by <area>" (or "hook")
// for every filled slot: what the player reports after its start-up check
// when the environment variable SORVI_LOG_PLAYER_LOOP is set.
void LogPlayerLoopWriters();

// Saves the whole table (functions and writers) and, unless asked to keep
// it, empties it; puts back what it saved when it goes (tests that run the
// loop on slots of their own, or write another area's slot).
class ScopedPlayerLoopTable
{
public:
    explicit ScopedPlayerLoopTable(bool emptyTable = true);
    ~ScopedPlayerLoopTable();
    ScopedPlayerLoopTable(const ScopedPlayerLoopTable&) = delete;
    ScopedPlayerLoopTable& operator=(const ScopedPlayerLoopTable&) = delete;

private:
    struct Saved;
    Saved* m_Saved;
};
