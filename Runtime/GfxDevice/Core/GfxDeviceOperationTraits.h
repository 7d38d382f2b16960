#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "Runtime/GfxDevice/Core/GfxDevice.h"

// Compile-time description of each GfxDevice operation, generated from the
// operation list: its result, its argument types as a tuple, the member to
// call and whether the threaded client handles it itself. Command recorders and replayers are built on it:
// a recorder stores the arguments of a call, a replayer calls the member on
// another device with the stored arguments (CallGfxOperation).
template <int Slot> struct GfxOperation;

#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    template <> struct GfxOperation<slot>                                                                              \
    {                                                                                                                  \
        using Result = Ret;                                                                                            \
        using Arguments = std::tuple<GFX_TYPES(__VA_ARGS__)>;                                                          \
        static constexpr auto kMember = &GfxDevice::Name;                                                              \
        static constexpr const char* kName = #Name;                                                                    \
        static constexpr GfxDeviceBaseKind kBase = kGfxBase##base;                                                     \
        static constexpr bool kThreadedClient = kGfxThreadedClient##client;                                            \
    };
#define kGfxBasePURE kGfxBasePure
#define kGfxBaseNOOP kGfxBaseNoop
#define kGfxBaseIMPL kGfxBaseImpl
#define kGfxThreadedClientT true
#define kGfxThreadedClientNONE false
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"
#undef kGfxBasePURE
#undef kGfxBaseNOOP
#undef kGfxBaseIMPL
#undef kGfxThreadedClientT
#undef kGfxThreadedClientNONE

// Calls operation Slot on a device with arguments held in a tuple.
template <int Slot, typename Tuple>
typename GfxOperation<Slot>::Result CallGfxOperation(GfxDevice& device, Tuple&& arguments)
{
    return std::apply([&device](auto&&... a) { return (device.*GfxOperation<Slot>::kMember)(a...); },
                      static_cast<Tuple&&>(arguments));
}

// Calls F::template Visit<Slot>() for every slot from 1 to the last, in order.
template <typename F, int... Slots> void ForEachGfxOperation(F&& visitor, std::integer_sequence<int, Slots...>)
{
    (visitor.template operator()<Slots + 1>(), ...);
}
template <typename F> void ForEachGfxOperation(F&& visitor)
{
    ForEachGfxOperation(static_cast<F&&>(visitor), std::make_integer_sequence<int, kGfxOperationCount - 1>());
}
