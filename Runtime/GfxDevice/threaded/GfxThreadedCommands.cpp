/*
 * Answers questions about a command id at run time from one constant table expanded from the .def
 * list. The three public functions share a linear search through that table, and an id without an
 * entry gives flags 0, false or an empty string instead of failing.
 */
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.h"

namespace
{
struct CommandEntry
{
    uint32_t id;
    uint32_t flags;
    const char* name;
};
// An ordinary command copies its flags from GfxCommandOf, so table and template cannot disagree.
// An extra command has no such specialisation, so its flags expression is evaluated here, in a
// lambda that brings the flag names into scope.
constexpr CommandEntry kCommands[] = {
#define GFX_CMD(id, Name, flags) {id, GfxCommandOf<kGfxOp_##Name>::kFlags, #Name},
#define GFX_CMD_EXTRA(id, Name, flags)                                                                                 \
    {id,                                                                                                               \
     []                                                                                                                \
     {                                                                                                                 \
         using namespace GfxCommandFlags;                                                                              \
         return static_cast<uint32_t>(flags);                                                                          \
     }(),                                                                                                              \
     #Name},
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.def"
};

const CommandEntry* Find(uint32_t id)
{
    for (const CommandEntry& entry : kCommands)
        if (entry.id == id)
            return &entry;
    return nullptr;
}
} // namespace

uint32_t GetGfxCommandFlags(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->flags : 0;
}

bool IsKnownGfxCommand(uint32_t id)
{
    return Find(id) != nullptr;
}

const char* GetGfxCommandName(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->name : "";
}
