#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTypes.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"

// How blob records (plain fields, offset pointers and {count, offset
// pointer} arrays, see OffsetPtr) move through every transfer kind. A blob
// record's Transfer template visits scalars with transfer.Transfer and its
// pointers and arrays with TransferBlobPtr and TransferBlobArray; the
// allocator that reading and writing take records from is the context in
// the transfer's user data (SetBlobTransferContext), set by the blob's owner.

// What a transfer of a blob carries in its user data.
struct BlobTransferContext
{
    BlobAllocator* allocator = nullptr;
    // Set when an allocation failed or a stored count could not fit: the
    // owner refuses the blob.
    bool failed = false;
};

template <class TransferFunction> void SetBlobTransferContext(TransferFunction& transfer, BlobTransferContext* context)
{
    transfer.SetUserData(reinterpret_cast<intptr_t>(context));
}
template <class TransferFunction> BlobTransferContext* GetBlobTransferContext(TransferFunction& transfer)
{
    return reinterpret_cast<BlobTransferContext*>(transfer.GetUserData());
}

enum class BlobTransferKind
{
    kTypeTreeBuild,
    kTypeTreeRead,
    kBinaryRead,
    kBinaryWrite,
    kRemap,
    kBlobImage,
};

template <class TransferFunction> constexpr BlobTransferKind GetBlobTransferKind()
{
    if constexpr (requires { TransferFunction::IsBlobWrite(); })
        return BlobTransferKind::kBlobImage;
    else if constexpr (TransferFunction::IsTypeTreeBuild())
        return BlobTransferKind::kTypeTreeBuild;
    else if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        return BlobTransferKind::kTypeTreeRead;
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return BlobTransferKind::kRemap;
    else if constexpr (TransferFunction::IsReading())
        return BlobTransferKind::kBinaryRead;
    else
        return BlobTransferKind::kBinaryWrite;
}

// The memory image packs values one after another: a record with bytes
// beyond its last field (alignment padding) writes them as zeros, so that
// arrays of it keep the stride they have in memory.
template <class TransferFunction> void TransferImageTail(TransferFunction& transfer, size_t bytes)
{
    if constexpr (GetBlobTransferKind<TransferFunction>() == BlobTransferKind::kBlobImage)
        for (size_t i = 0; i < bytes / sizeof(uint32_t); ++i)
        {
            uint32_t zero = 0;
            transfer.TransferBasicData(zero);
        }
    else
    {
        (void)transfer;
        (void)bytes;
    }
}

namespace BlobTransferDetail
{
template <class T> struct IsOffsetPtr : std::false_type
{
};
template <class T> struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
{
};

template <class TransferFunction> void MarkFailed(TransferFunction& transfer)
{
    if (BlobTransferContext* context = GetBlobTransferContext(transfer))
        context->failed = true;
    // What follows a refused count cannot be found: the stream read stops
    // there, quietly, and the owner's refusal is the one message.
    if constexpr (GetBlobTransferKind<TransferFunction>() == BlobTransferKind::kBinaryRead)
        transfer.GetCachedReader().StopReading();
}

// Memory for count elements of T from the transfer's allocator; null (and
// the failure marked) when there is none.
template <class T, class TransferFunction> T* AllocateElements(TransferFunction& transfer, size_t count)
{
    BlobTransferContext* context = GetBlobTransferContext(transfer);
    if (context == nullptr || context->allocator == nullptr || count > SIZE_MAX / sizeof(T))
    {
        MarkFailed(transfer);
        return nullptr;
    }
    void* memory = context->allocator->Allocate(count * sizeof(T), alignof(T));
    if (memory == nullptr)
    {
        context->failed = true;
        return nullptr;
    }
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// Bytes left in the stream of a binary read.
template <class TransferFunction> uint64_t RemainingBytes(TransferFunction& transfer)
{
    return transfer.GetCachedReader().GetRemaining();
}
} // namespace BlobTransferDetail

// An array member of a blob record: its count field and its offset pointer.
template <class T> class OffsetPtrArray
{
public:
    OffsetPtrArray(uint32_t& count, OffsetPtr<T>& data) : m_Count(count), m_Data(data) {}

    uint32_t Size() const { return m_Count; }
    T* Data() const { return m_Data.Get(); }
    T& operator[](size_t index) const { return m_Data.Get()[index]; }

    // Gives the array count default elements from the allocator; count 0
    // stores null. A refused allocation leaves count 0 and null.
    bool Allocate(uint32_t count, BlobAllocator& allocator)
    {
        m_Count = 0;
        m_Data.Set(nullptr);
        if (count == 0)
            return true;
        if (size_t(count) > SIZE_MAX / sizeof(T))
            return false;
        void* memory = allocator.Allocate(size_t(count) * sizeof(T), alignof(T));
        if (memory == nullptr)
            return false;
        T* elements = static_cast<T*>(memory);
        for (uint32_t i = 0; i < count; ++i)
            new (elements + i) T();
        m_Data.Set(elements);
        m_Count = count;
        return true;
    }

private:
    uint32_t& m_Count;
    OffsetPtr<T>& m_Data;
};

// A fixed-capacity array stored inline: N elements always present; stored
// like a counted array of N.
template <class T, size_t N> struct StaticVector
{
    T elements[N]{};

    static constexpr size_t kCapacity = N;
    T& operator[](size_t index) { return elements[index]; }
    const T& operator[](size_t index) const { return elements[index]; }
    static const char* GetTypeString() { return "staticvector"; }
};

template <class TransferFunction, class T>
void TransferBlobPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name);
template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name);

namespace BlobTransferDetail
{
// The record behind a pointer, created with its defaults when null.
template <class T, class TransferFunction> T* EnsureRecord(TransferFunction& transfer, OffsetPtr<T>& pointer)
{
    if (!pointer.IsNull())
        return pointer.Get();
    T* record = AllocateElements<T>(transfer, 1);
    pointer.Set(record);
    return record;
}

// One element of an array, for the kinds that move data.
template <class TransferFunction, class T> void TransferElement(TransferFunction& transfer, T& element)
{
    if constexpr (IsOffsetPtr<T>::value)
        TransferBlobPtr(transfer, element, "data");
    else
        SerializeTraits<T>::Transfer(element, transfer);
}

// The "data" node of an array's element type, built from a default element.
template <class TransferFunction, class T> void BuildElement(TransferFunction& transfer)
{
    if constexpr (IsOffsetPtr<T>::value)
    {
        T pointer;
        TransferBlobPtr(transfer, pointer, "data");
    }
    else
    {
        T element{};
        transfer.Transfer(element, "data");
    }
}

template <class TransferFunction, class T>
void ReadElementsBinary(TransferFunction& transfer, T* elements, uint32_t count)
{
    constexpr bool kSwap = TransferFunction::IsSwapped();
    if constexpr (BlobElementTraits<T>::kIsScalar)
    {
        transfer.ReadBytes(elements, size_t(count) * sizeof(T));
        if constexpr (kSwap && sizeof(T) > 1)
            for (uint32_t i = 0; i < count; ++i)
                SwapEndianBytes(elements[i]);
        if constexpr (std::is_same_v<T, bool>)
            NormalizeBools(elements, count);
    }
    else if constexpr (std::is_same_v<T, float4>)
    {
        transfer.ReadBytes(elements, size_t(count) * sizeof(T));
        if constexpr (kSwap)
            for (uint32_t i = 0; i < count; ++i)
            {
                SwapEndianBytes(elements[i].x);
                SwapEndianBytes(elements[i].y);
                SwapEndianBytes(elements[i].z);
                SwapEndianBytes(elements[i].w);
            }
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            TransferElement(transfer, elements[i]);
    }
}
} // namespace BlobTransferDetail

// An offset pointer field to a record of T. Reading creates the record with
// its defaults when the pointer is null, except that a type-tree read of
// data that lacks the field leaves the pointer null. Writing writes a null
// pointer as a default record, which it first puts into the blob.
template <class TransferFunction, class T>
void TransferBlobPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    using namespace BlobTransferDetail;
    constexpr BlobTransferKind kind = GetBlobTransferKind<TransferFunction>();
    if constexpr (kind == BlobTransferKind::kTypeTreeBuild)
    {
        transfer.BeginTransfer(name, "OffsetPtr", &pointer, kNoTransferMetaFlags);
        T record{};
        transfer.Transfer(pointer.IsNull() ? record : *pointer.Get(), "data");
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kTypeTreeRead)
    {
        if (transfer.BeginTransfer(name, "OffsetPtr", nullptr, true) == TransferFunction::kNotFound)
            return;
        if (T* record = EnsureRecord(transfer, pointer))
            transfer.Transfer(*record, "data");
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kBinaryRead || kind == BlobTransferKind::kBinaryWrite)
    {
        if (T* record = EnsureRecord(transfer, pointer))
            SerializeTraits<T>::Transfer(*record, transfer);
        else
        {
            // Keep the stream in step; the owner refuses the blob.
            T fallback{};
            SerializeTraits<T>::Transfer(fallback, transfer);
        }
    }
    else if constexpr (kind == BlobTransferKind::kRemap)
    {
        if (!pointer.IsNull())
            SerializeTraits<T>::Transfer(*pointer.Get(), transfer);
    }
    else
    {
        transfer.TransferOffsetPtr(pointer);
    }
}

// An array field: its count and its offset pointer, stored as a "vector".
template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name)
{
    using namespace BlobTransferDetail;
    constexpr BlobTransferKind kind = GetBlobTransferKind<TransferFunction>();
    if constexpr (kind == BlobTransferKind::kTypeTreeBuild)
    {
        transfer.BeginTransfer(name, "vector", &count, kNoTransferMetaFlags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        BuildElement<TransferFunction, T>(transfer);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kTypeTreeRead)
    {
        if (transfer.BeginTransfer(name, "vector", nullptr, true) == TransferFunction::kNotFound)
            return;
        int32_t size = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", size))
        {
            count = 0;
            data.Set(nullptr);
            T* elements = size > 0 ? AllocateElements<T>(transfer, size_t(size)) : nullptr;
            if (elements != nullptr)
            {
                data.Set(elements);
                count = uint32_t(size);
                for (uint32_t i = 0; i < count && !transfer.IsCorrupt(); ++i)
                {
                    if constexpr (IsOffsetPtr<T>::value)
                        TransferBlobPtr(transfer, elements[i], "data");
                    else
                        transfer.Transfer(elements[i], "data");
                }
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kBinaryRead)
    {
        int32_t stored = 0;
        transfer.TransferBasicData(stored);
        count = 0;
        data.Set(nullptr);
        if (stored < 0 || uint64_t(stored) > RemainingBytes(transfer) / BlobElementTraits<T>::kMinStoredSize)
        {
            MarkFailed(transfer);
            return;
        }
        if (stored == 0)
            return;
        T* elements = AllocateElements<T>(transfer, size_t(stored));
        if (elements == nullptr)
            return;
        data.Set(elements);
        count = uint32_t(stored);
        ReadElementsBinary(transfer, elements, count);
    }
    else if constexpr (kind == BlobTransferKind::kBinaryWrite)
    {
        T* elements = data.Get();
        const uint32_t written = elements != nullptr ? count : 0;
        int32_t stored = int32_t(written);
        transfer.TransferBasicData(stored);
        if constexpr (BlobElementTraits<T>::kIsScalar || std::is_same_v<T, float4>)
            transfer.Write(elements, size_t(written) * sizeof(T));
        else
            for (uint32_t i = 0; i < written; ++i)
                TransferElement(transfer, elements[i]);
    }
    else if constexpr (kind == BlobTransferKind::kRemap)
    {
        if constexpr (!BlobElementTraits<T>::kIsScalar)
            for (uint32_t i = 0; i < count && !data.IsNull(); ++i)
                TransferElement(transfer, data.Get()[i]);
    }
    else
    {
        transfer.TransferBasicData(count);
        transfer.TransferOffsetPtrArray(data, count, alignof(T));
    }
}

// A "staticvector" field: the count N and N elements; a stored count above N
// keeps N elements and skips the rest.
template <class TransferFunction, class T, size_t N>
void TransferStaticVector(TransferFunction& transfer, StaticVector<T, N>& vector, const char* name)
{
    constexpr BlobTransferKind kind = GetBlobTransferKind<TransferFunction>();
    if constexpr (kind == BlobTransferKind::kTypeTreeBuild)
    {
        transfer.BeginTransfer(name, "staticvector", &vector, kNoTransferMetaFlags);
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        T element{};
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kTypeTreeRead)
    {
        if (transfer.BeginTransfer(name, "staticvector", nullptr, true) == TransferFunction::kNotFound)
            return;
        int32_t size = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", size))
        {
            const size_t read = size_t(size) < N ? size_t(size) : N;
            for (size_t i = 0; i < read && !transfer.IsCorrupt(); ++i)
                transfer.Transfer(vector.elements[i], "data");
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (kind == BlobTransferKind::kBinaryRead)
    {
        int32_t stored = 0;
        transfer.TransferBasicData(stored);
        if (stored < 0 ||
            uint64_t(stored) > BlobTransferDetail::RemainingBytes(transfer) / BlobElementTraits<T>::kMinStoredSize)
        {
            BlobTransferDetail::MarkFailed(transfer);
            return;
        }
        for (size_t i = 0; i < size_t(stored); ++i)
        {
            if (i < N)
                SerializeTraits<T>::Transfer(vector.elements[i], transfer);
            else
            {
                T skipped{};
                SerializeTraits<T>::Transfer(skipped, transfer);
            }
        }
    }
    else if constexpr (kind == BlobTransferKind::kBinaryWrite)
    {
        int32_t stored = int32_t(N);
        transfer.TransferBasicData(stored);
        for (size_t i = 0; i < N; ++i)
            SerializeTraits<T>::Transfer(vector.elements[i], transfer);
    }
    else if constexpr (kind == BlobTransferKind::kRemap)
    {
        (void)vector;
        (void)name;
    }
    else
    {
        for (size_t i = 0; i < N; ++i)
            SerializeTraits<T>::Transfer(vector.elements[i], transfer);
    }
}
