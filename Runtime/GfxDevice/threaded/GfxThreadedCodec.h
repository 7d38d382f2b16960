#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceOperationTraits.h"
#include "Runtime/GfxDevice/threaded/ThreadedProxies.h"

// How each argument type of a device operation travels through the ring.
// Every item is reserved and read on its own, 4-byte aligned, a multiple of 4
// bytes long. Pointer-sized values keep their full width.
//   integers, enumerations, floats, ids, handles, pointers: their bytes
//   (bool widened to a 32-bit word)
//   pointers to the fixed blocks below: a presence word, then a copy of the
//   block; the worker passes the address of the copy in the ring
//   texts: {length including the zero} then the characters, padded to 4
namespace GfxWire
{
inline void WriteBytes(CommandRingBuffer& ring, const void* data, size_t size)
{
    if (void* p = ring.GetWriteDataPointer(size, 4))
        memcpy(p, data, size);
}
inline const void* ReadBytes(CommandRingBuffer& ring, size_t size)
{
    return ring.GetReadDataPointer(size, 4);
}
template <typename T> void WriteValue(CommandRingBuffer& ring, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytes(ring, &value, sizeof(T));
}
template <typename T> T ReadValue(CommandRingBuffer& ring)
{
    T value{};
    if (const void* p = ReadBytes(ring, sizeof(T)))
        memcpy(&value, p, sizeof(T));
    return value;
}
inline void WriteWord(CommandRingBuffer& ring, uint32_t word)
{
    WriteValue(ring, word);
}
inline uint32_t ReadWord(CommandRingBuffer& ring)
{
    return ReadValue<uint32_t>(ring);
}

template <typename T> struct IsFixedBlock : std::false_type
{
};
template <> struct IsFixedBlock<Matrix4x4f> : std::true_type
{
};
template <> struct IsFixedBlock<Vector4f> : std::true_type
{
};
template <> struct IsFixedBlock<ColorRGBA> : std::true_type
{
};
template <> struct IsFixedBlock<RectInt> : std::true_type
{
};
template <> struct IsFixedBlock<GfxBuiltinVectorBlock> : std::true_type
{
};

template <typename T, typename = void> struct Arg
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_reference_v<T>,
                  "this argument type needs a hand-written payload");
    static void Write(CommandRingBuffer& ring, T value) { WriteValue(ring, value); }
    static T Read(CommandRingBuffer& ring) { return ReadValue<T>(ring); }
};
template <> struct Arg<bool>
{
    static void Write(CommandRingBuffer& ring, bool value) { WriteWord(ring, value ? 1u : 0u); }
    static bool Read(CommandRingBuffer& ring) { return ReadWord(ring) != 0; }
};
template <typename B> struct Arg<const B*, std::enable_if_t<IsFixedBlock<B>::value>>
{
    static void Write(CommandRingBuffer& ring, const B* block)
    {
        WriteWord(ring, block != nullptr ? 1u : 0u);
        if (block != nullptr)
            WriteValue(ring, *block);
    }
    static const B* Read(CommandRingBuffer& ring)
    {
        if (ReadWord(ring) == 0)
            return nullptr;
        return static_cast<const B*>(ReadBytes(ring, sizeof(B)));
    }
};
template <> struct Arg<const char*>
{
    static void Write(CommandRingBuffer& ring, const char* text)
    {
        const uint32_t length = text != nullptr ? static_cast<uint32_t>(strlen(text) + 1) : 0;
        WriteWord(ring, length);
        if (length != 0)
            WriteBytes(ring, text, length);
    }
    static const char* Read(CommandRingBuffer& ring)
    {
        const uint32_t length = ReadWord(ring);
        if (length == 0)
            return nullptr;
        const char* text = static_cast<const char*>(ReadBytes(ring, length));
        return text != nullptr && text[length - 1] == '\0' ? text : nullptr;
    }
};

// Writes every argument of a call in declaration order.
template <typename... A> void WriteArgs(CommandRingBuffer& ring, const A&... args)
{
    (Arg<A>::Write(ring, args), ...);
}

// Reads the arguments of Tuple back, in order, with proxies replaced by their
// real objects (a braced list evaluates left to right).
template <typename Tuple, size_t... I> Tuple ReadRealArgs(CommandRingBuffer& ring, std::index_sequence<I...>)
{
    return Tuple{RealOf<std::tuple_element_t<I, Tuple>>::Get(Arg<std::tuple_element_t<I, Tuple>>::Read(ring))...};
}
template <typename Tuple> Tuple ReadRealArgs(CommandRingBuffer& ring)
{
    return ReadRealArgs<Tuple>(ring, std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

// One block of every argument of Tuple but the one at Skip, in order, each at
// its own size rounded up to 4 bytes (the arguments are plain values).
template <typename T> constexpr size_t kBlockFieldSize = (sizeof(T) + 3) & ~size_t{3};
template <size_t Skip, typename Tuple> constexpr size_t BlockSizeWithout()
{
    return []<size_t... I>(std::index_sequence<I...>)
    {
        return ((I == Skip ? 0 : kBlockFieldSize<std::tuple_element_t<I, Tuple>>)+... + size_t{0});
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>());
}
template <size_t Skip, typename Tuple> void WriteBlockWithout(CommandRingBuffer& ring, const Tuple& args)
{
    constexpr size_t size = BlockSizeWithout<Skip, Tuple>();
    auto* block = static_cast<uint8_t*>(ring.GetWriteDataPointer(size, 4));
    if (block == nullptr)
        return;
    memset(block, 0, size);
    size_t offset = 0;
    const auto put = [&](const auto& value)
    {
        memcpy(block + offset, &value, sizeof(value));
        offset += kBlockFieldSize<std::decay_t<decltype(value)>>;
    };
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((I == Skip ? void() : put(std::get<I>(args))), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>());
}
// The block back, with proxies replaced by their real objects; the argument at
// Skip is left value-initialised.
template <size_t Skip, typename Tuple> Tuple ReadRealBlockWithout(CommandRingBuffer& ring)
{
    Tuple args{};
    const auto* block = static_cast<const uint8_t*>(ReadBytes(ring, BlockSizeWithout<Skip, Tuple>()));
    if (block == nullptr)
        return args;
    size_t offset = 0;
    const auto take = [&](auto& value)
    {
        using T = std::decay_t<decltype(value)>;
        memcpy(&value, block + offset, sizeof(T));
        value = RealOf<T>::Get(value);
        offset += kBlockFieldSize<T>;
    };
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((I == Skip ? void() : take(std::get<I>(args))), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>());
    return args;
}
} // namespace GfxWire

// The texture uploads: which argument holds the data, how many bytes it has
// and whether only its address travels. Client and worker read the same
// rule from the argument tuple. The other arguments travel as one block; the
// data's address never does (by-pointer data sends it as its data item).
template <int Slot> struct GfxUploadData;
#define GFX_UPLOAD_DATA(Name, dataIndex, sizeExpr, byPointerExpr)                                                      \
    template <> struct GfxUploadData<kGfxOp_##Name>                                                                    \
    {                                                                                                                  \
        static constexpr size_t kDataIndex = dataIndex;                                                                \
        template <typename T> static size_t Size([[maybe_unused]] const T& a)                                          \
        {                                                                                                              \
            return static_cast<size_t>(sizeExpr);                                                                      \
        }                                                                                                              \
        template <typename T> static bool ByPointer([[maybe_unused]] const T& a) { return (byPointerExpr) != 0; }      \
    };
GFX_UPLOAD_DATA(UploadTexture2D, 2, std::get<3>(a), std::get<8>(a) & 1u)
GFX_UPLOAD_DATA(UploadTextureSubData2D, 1, std::get<2>(a), 0)
GFX_UPLOAD_DATA(UploadTextureCube, 1, std::get<2>(a), std::get<7>(a) & 1u)
GFX_UPLOAD_DATA(UploadTexture3D, 1, std::get<2>(a), std::get<8>(a) & 1u)
GFX_UPLOAD_DATA(UploadTexture2DArray, 1, std::get<2>(a) * static_cast<size_t>(std::get<5>(a)), std::get<8>(a) & 1u)
GFX_UPLOAD_DATA(UploadTextureCubeArray, 1, std::get<2>(a) * static_cast<size_t>(std::get<4>(a)) * 6,
                std::get<7>(a) & 1u)
GFX_UPLOAD_DATA(UploadSparseTextureTile, 4, std::get<4>(a) != nullptr ? std::get<5>(a) : 0, 0)
#undef GFX_UPLOAD_DATA
