/*
 * Expands one .def command list several times to give the threaded commands their ids, their flags
 * and compile-time links to operation slots in both directions. GfxCommandOf goes from slot to
 * command and GfxCommandSlot from id to slot, while extra commands have an id but no slot. The
 * static assertions reject an id outside the range and an operation the threaded client does not
 * own. Both macros have to be defined before the list is included.
 */
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/GfxDeviceOperationTraits.h"

// Flags of a threaded command (see GfxThreadedCommands.def).
namespace GfxCommandFlags
{
enum : uint32_t
{
    S = 1u << 0,
    R = 1u << 1,
    W = 1u << 2,
    THREADED = 1u << 3,
    THREADED_OR_LIST = 1u << 4,
    ONCE = 1u << 5,
    CLIENT = 1u << 6,
    // Contains the CLIENT bit: CLIENT is 64 and WIRE is 192. A test with flags & WIRE is therefore
    // nonzero for a command that has CLIENT alone; compare the result with WIRE to tell the two
    // apart.
    WIRE = (1u << 7) | CLIENT,
};
}

// The command ids, kGfxCmd_ followed by the operation (or extra command) name.
enum GfxCommandId : uint32_t
{
#define GFX_CMD(id, Name, flags) kGfxCmd_##Name = id,
#define GFX_CMD_EXTRA(id, Name, flags) kGfxCmd_##Name = id,
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.def"
};
// Both bounds are inclusive. An entry added outside them fails to compile until the bound is
// moved.
constexpr uint32_t kGfxCommandFirst = 10001;
constexpr uint32_t kGfxCommandLast = 10181;

// The command of an operation slot: kExists is false for operations that
// never travel through the ring.
template <int Slot> struct GfxCommandOf
{
    static constexpr bool kExists = false;
    static constexpr uint32_t kFlags = 0;
    static constexpr uint32_t kId = 0;
};
// A second entry for the same operation would specialise GfxCommandOf twice and fail to compile,
// so an operation has at most one command.
#define GFX_CMD(id, Name, flags)                                                                                       \
    template <> struct GfxCommandOf<kGfxOp_##Name>                                                                     \
    {                                                                                                                  \
        static constexpr bool kExists = true;                                                                          \
        static constexpr uint32_t kFlags = []                                                                          \
        {                                                                                                              \
            using namespace GfxCommandFlags;                                                                           \
            return static_cast<uint32_t>(flags);                                                                       \
        }();                                                                                                           \
        static constexpr uint32_t kId = id;                                                                            \
    };                                                                                                                 \
    static_assert(GfxOperation<kGfxOp_##Name>::kThreadedClient,                                                        \
                  "a threaded command records an operation the threaded client owns");                                 \
    static_assert(id >= kGfxCommandFirst && id <= kGfxCommandLast);
#define GFX_CMD_EXTRA(id, Name, flags) static_assert(id >= kGfxCommandFirst && id <= kGfxCommandLast);
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.def"

// Flags by command id (0 for an id without a command); names for logs.
uint32_t GetGfxCommandFlags(uint32_t id);
bool IsKnownGfxCommand(uint32_t id);
const char* GetGfxCommandName(uint32_t id);

// The operation slot of a command id; -1 for the extra commands.
template <uint32_t Id> struct GfxCommandSlot
{
    // A slot of -1 also comes back for an id that is not in the list, so it does not prove that
    // the command exists.
    static constexpr int kSlot = -1;
};
// Two ordinary entries with one id would specialise this twice, so such duplicates do not compile.
#define GFX_CMD(id, Name, flags)                                                                                       \
    template <> struct GfxCommandSlot<id>                                                                              \
    {                                                                                                                  \
        static constexpr int kSlot = kGfxOp_##Name;                                                                    \
    };
#define GFX_CMD_EXTRA(id, Name, flags)
#include "Runtime/GfxDevice/threaded/GfxThreadedCommands.def"
