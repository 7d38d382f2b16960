#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

// The two directions of the managers' synchronisation blocks (raw values in
// native byte order), so that one member template describes a block for
// writing and reading alike.
struct SyncStateWriter
{
    static constexpr bool kReading = false;

    template <class T> void Value(T& value) { transfer.Write(&value, sizeof(value)); }
    template <class T> void Values(T* values, size_t count) { transfer.Write(values, count * sizeof(T)); }
    // A stored count: written as it is.
    size_t Count(int32_t& count, size_t elementSize)
    {
        (void)elementSize;
        Value(count);
        return count > 0 ? static_cast<size_t>(count) : 0;
    }
    bool Fits(size_t count, size_t elementSize) const
    {
        (void)count;
        (void)elementSize;
        return true;
    }

    BinaryWriteTransfer& transfer;
};

struct SyncStateReader
{
    static constexpr bool kReading = true;

    template <class T> void Value(T& value)
    {
        transfer.ReadBytes(&value, sizeof(value));
        if constexpr (std::is_same_v<T, bool>)
            NormalizeBools(&value, 1);
    }
    template <class T> void Values(T* values, size_t count) { transfer.ReadBytes(values, count * sizeof(T)); }
    // A stored count, 0 when negative or more than the rest of the block holds.
    size_t Count(int32_t& count, size_t elementSize)
    {
        Value(count);
        return count > 0 && Fits(size_t(count), elementSize) ? static_cast<size_t>(count) : 0;
    }
    // Whether count elements of the size can still follow.
    bool Fits(size_t count, size_t elementSize) { return transfer.CheckCount(uint64_t(count), elementSize); }

    BinaryReadTransfer& transfer;
};
