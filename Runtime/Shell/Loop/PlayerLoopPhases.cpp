/*
 * Keeps the process-wide table of loop slots and runs the functions in it. Every setter follows
 * the same path: it checks the slot number, records an undo of the old contents if a registration
 * is being recorded, then stores the function together with the area of the calling source. The
 * run calls read through the checked getters, so an empty slot or a number outside the table is
 * passed over in silence. The owner check compares the stored writers with the generated rows.
 * Nothing here takes a lock.
 */
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// One hook slot holds a function of the hook's kind.
union HookSlot
{
    PlayerLoopFunction plain;
    PlayerLoopDisplayFunction display;
};

// The table and, per slot, the area whose code wrote it last ("" while none
// did; "an unknown area" for code outside every area folder).
struct PhaseTable
{
    PlayerLoopFunction phases[kPlayerLoopPhaseCount];
    HookSlot hooks[kPlayerLoopHookCount];
    const char* phaseWriters[kPlayerLoopPhaseCount];
    const char* hookWriters[kPlayerLoopHookCount];
};
// 107 phases and 10 hooks: changing either count in the header stops the build here.
static_assert(kPlayerLoopSlotCount == 117);

// Static storage starts out zeroed, so every slot is empty and every writer null before any
// start-up code can write.
PhaseTable s_Table;

// The enum is an int underneath, so a cast can carry any number in; -1 and 107 are refused, 0 and
// 106 pass.
bool IsPhase(PlayerLoopPhase phase)
{
    return static_cast<int>(phase) >= 0 && static_cast<int>(phase) < kPlayerLoopPhaseCount;
}

// The range test cannot be left to IsPlayerLoopDisplayHook: that answers false for hook 0, which
// would match display == false and lead the callers to index -1.
bool IsHookOfKind(PlayerLoopHook hook, bool display)
{
    const int number = static_cast<int>(hook);
    return number >= 1 && number <= kPlayerLoopHookCount && IsPlayerLoopDisplayHook(hook) == display;
}

void RefuseWrite(const char* kind, int number)
{
    ErrorString(FormatString("Player loop: %s %d is not a slot of the table; the write is ignored", kind, number));
}

// Never answers null, so a null writer in the table can only mean a slot nobody wrote. The pointer
// is stored as it is, so the name must live as long as the table.
const char* WriterOf(const char* callerFile)
{
    const char* area = FindAreaOfSource(callerFile);
    return area != nullptr ? area : "an unknown area";
}

// During registration, unregistering puts the slot's function and writer back.
void RecordPhaseWrite(int index)
{
    if (!IsRecordingRegistration())
        return;
    // The old function and writer are captured by value here, so this must run before the setter
    // stores the new ones. If a slot is written twice, the undos must run newest first to end at
    // the first contents.
    RecordRegistrationUndo(
        [index, function = s_Table.phases[index], writer = s_Table.phaseWriters[index]]
        {
            s_Table.phases[index] = function;
            s_Table.phaseWriters[index] = writer;
        });
}

// Takes the zero-based index, not the hook number. The whole union is copied, so one function
// serves both kinds of hook.
void RecordHookWrite(int index)
{
    if (!IsRecordingRegistration())
        return;
    RecordRegistrationUndo(
        [index, slot = s_Table.hooks[index], writer = s_Table.hookWriters[index]]
        {
            s_Table.hooks[index] = slot;
            s_Table.hookWriters[index] = writer;
        });
}

const char* Written(const char* writer)
{
    return writer != nullptr ? writer : "";
}

// One row against its slot; answers how many faults it logged.
int CheckRow(const char* what, const PlayerLoopSlotRow& row, bool filled, const char* writer)
{
    int faults = 0;
    // A null writer means the slot was never written. Emptying a slot also leaves a writer, so a
    // foreign area that clears someone's slot is reported too.
    if (writer != nullptr && strcmp(writer, row.owner) != 0)
    {
        ErrorString(FormatString("Player loop %s %d (%s) belongs to %s but was written by %s", what, row.number,
                                 row.name, row.owner, writer));
        ++faults;
    }
    if (!filled && row.need == PlayerLoopSlotNeed::kRequired && IsAreaInProgram(row.owner))
    {
        ErrorString(FormatString("Player loop %s %d (%s) is empty although its owner %s is in the program", what,
                                 row.number, row.name, row.owner));
        ++faults;
    }
    // One row can count twice: a function written by Shell into a slot whose owner is listed as
    // None fails both the owner test and this one.
    if (filled && row.need == PlayerLoopSlotNeed::kEmpty)
    {
        ErrorString(FormatString("Player loop %s %d (%s) is listed as not filled in this player but holds a function",
                                 what, row.number, row.name));
        ++faults;
    }
    return faults;
}
} // namespace

void SetPlayerLoopPhase(PlayerLoopPhase phase, PlayerLoopFunction function, const char* callerFile)
{
    if (!IsPhase(phase))
        return RefuseWrite("phase", static_cast<int>(phase));
    // Before the store, while the table still holds what the undo must bring back.
    RecordPhaseWrite(static_cast<int>(phase));
    s_Table.phases[static_cast<int>(phase)] = function;
    s_Table.phaseWriters[static_cast<int>(phase)] = WriterOf(callerFile);
}

PlayerLoopFunction GetPlayerLoopPhase(PlayerLoopPhase phase)
{
    return IsPhase(phase) ? s_Table.phases[static_cast<int>(phase)] : nullptr;
}

void RunPlayerLoopPhase(PlayerLoopPhase phase)
{
    if (PlayerLoopFunction function = GetPlayerLoopPhase(phase))
        function();
}

// Both ends are included, so 32 to 44 visits 13 slots, and a first above last runs nothing. Each
// slot is read when its turn comes, so a phase that fills a later slot of the range has it called
// in the same run.
void RunPlayerLoopPhases(PlayerLoopPhase first, PlayerLoopPhase last)
{
    for (int phase = static_cast<int>(first); phase <= static_cast<int>(last); ++phase)
        RunPlayerLoopPhase(static_cast<PlayerLoopPhase>(phase));
}

void SetPlayerLoopHook(PlayerLoopHook hook, PlayerLoopFunction function, const char* callerFile)
{
    if (!IsHookOfKind(hook, false))
        return RefuseWrite("hook", static_cast<int>(hook));
    // Hooks are numbered from 1 and stored from 0: hook 7 lives at index 6.
    RecordHookWrite(static_cast<int>(hook) - 1);
    s_Table.hooks[static_cast<int>(hook) - 1].plain = function;
    s_Table.hookWriters[static_cast<int>(hook) - 1] = WriterOf(callerFile);
}

void SetPlayerLoopDisplayHook(PlayerLoopHook hook, PlayerLoopDisplayFunction function, const char* callerFile)
{
    if (!IsHookOfKind(hook, true))
        return RefuseWrite("display hook", static_cast<int>(hook));
    RecordHookWrite(static_cast<int>(hook) - 1);
    s_Table.hooks[static_cast<int>(hook) - 1].display = function;
    s_Table.hookWriters[static_cast<int>(hook) - 1] = WriterOf(callerFile);
}

// The kind test keeps a display function from being handed out as one without parameters, which
// would then be called without its index.
PlayerLoopFunction GetPlayerLoopHook(PlayerLoopHook hook)
{
    return IsHookOfKind(hook, false) ? s_Table.hooks[static_cast<int>(hook) - 1].plain : nullptr;
}

PlayerLoopDisplayFunction GetPlayerLoopDisplayHook(PlayerLoopHook hook)
{
    return IsHookOfKind(hook, true) ? s_Table.hooks[static_cast<int>(hook) - 1].display : nullptr;
}

void RunPlayerLoopHook(PlayerLoopHook hook)
{
    if (PlayerLoopFunction function = GetPlayerLoopHook(hook))
        function();
}

void RunPlayerLoopDisplayHook(PlayerLoopHook hook, int displayIndex)
{
    if (PlayerLoopDisplayFunction function = GetPlayerLoopDisplayHook(hook))
        function(displayIndex);
}

const char* GetPlayerLoopPhaseWriter(PlayerLoopPhase phase)
{
    return IsPhase(phase) ? Written(s_Table.phaseWriters[static_cast<int>(phase)]) : "";
}

// Tests the range only, as the writer is kept the same way for both kinds of hook.
const char* GetPlayerLoopHookWriter(PlayerLoopHook hook)
{
    const int number = static_cast<int>(hook);
    return number >= 1 && number <= kPlayerLoopHookCount ? Written(s_Table.hookWriters[number - 1]) : "";
}

int CheckPlayerLoopOwners()
{
    int faults = 0;
    for (int i = 0; i < kPlayerLoopPhaseCount; ++i)
        faults += CheckRow("phase", kPlayerLoopPhaseRows[i], s_Table.phases[i] != nullptr, s_Table.phaseWriters[i]);
    // Only emptiness is asked for, so the plain member stands for the display hooks as well;
    // nothing is called through it.
    for (int i = 0; i < kPlayerLoopHookCount; ++i)
        faults += CheckRow("hook", kPlayerLoopHookRows[i], s_Table.hooks[i].plain != nullptr, s_Table.hookWriters[i]);
    return faults;
}

void LogPlayerLoopWriters()
{
    for (int i = 0; i < kPlayerLoopPhaseCount; ++i)
        if (s_Table.phases[i] != nullptr)
            LogString(FormatString("Player loop phase %d (%s) written by %s", i, kPlayerLoopPhaseRows[i].name,
                                   Written(s_Table.phaseWriters[i])));
    for (int i = 0; i < kPlayerLoopHookCount; ++i)
        if (s_Table.hooks[i].plain != nullptr)
            LogString(FormatString("Player loop hook %d (%s) written by %s", i + 1, kPlayerLoopHookRows[i].name,
                                   Written(s_Table.hookWriters[i])));
}

// Defined here so that the header need not know PhaseTable.
struct ScopedPlayerLoopTable::Saved
{
    PhaseTable table;
};

// The copy is made in the initialiser, before the body can empty the table.
ScopedPlayerLoopTable::ScopedPlayerLoopTable(bool emptyTable) : m_Saved(new Saved{s_Table})
{
    if (emptyTable)
        s_Table = PhaseTable{};
}

// Every write made during the object's life is lost here, writers included. Nested objects must
// therefore go in reverse order of their making, or an older copy is overwritten by a newer one.
ScopedPlayerLoopTable::~ScopedPlayerLoopTable()
{
    s_Table = m_Saved->table;
    delete m_Saved;
}
