#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// The shared shape of every transfer kind. A class visits its persistent
// fields in one member template,
//
//     template <class TransferFunction> void Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);
//         transfer.SetVersion(2);                  // when the layout is not version 1
//         transfer.Transfer(m_Count, "m_Count");
//         transfer.Transfer(m_Flag, "m_Flag", 1);  // value, field name, meta flags
//         transfer.Align();                        // after data that may end off 4 bytes
//     }
//
// and the transfer object decides what a visit does: write it, read it, read
// it guided by a stored type tree, describe it in a type tree, remap its
// persistent pointers or lay it into an offset-pointer blob. Every stream
// transfer offers Transfer (value, name, meta flags), TransferWithTypeString,
// TransferBasicData, TransferSTLStyleArray, TransferString, TransferPPtr,
// TransferTypelessData / TransferTypelessDataBytes, Align, SetVersion,
// IsCurrentVersion / IsVersion / IsVersionAtMost, GetFlags / HasOption and
// the kind queries below.
//
// A raw byte block ("TypelessData") is transferred in two steps so that a
// reader can allocate between them:
//
//     uint32_t size = m_Bytes.Size();
//     transfer.TransferTypelessData(size, "m_Bytes");      // the count
//     if (TransferFunction::IsReading()) m_Bytes.Resize(size);
//     transfer.TransferTypelessDataBytes(size, m_Bytes.Data());

// Meta flags of a field (carried into type trees; the bits below are read by
// the serialization core, the others belong to the classes that set them).
using TransferMetaFlags = uint32_t;
constexpr TransferMetaFlags kNoTransferMetaFlags = 0;
// A node left without an index when the type-tree build runs with option 0x20.
constexpr TransferMetaFlags kTransferMetaNoIndexWhenFiltered = 0x1000;
// After this field the stream is aligned to 4 bytes.
constexpr TransferMetaFlags kTransferMetaAlignBytes = 0x4000;
// Some field inside this node aligns.
constexpr TransferMetaFlags kTransferMetaAnyChildAligns = 0x8000;

// Options of a whole transfer, set by whoever starts it.
enum TransferOptions : uint32_t
{
    kTransferOptionsNone = 0,
    // Data of a serialized file: persistent pointers are (file id, path id).
    kTransferOptionSerializedFile = 1,
    // Type-tree build: nodes flagged kTransferMetaNoIndexWhenFiltered get no index.
    kTransferOptionFilterIndices = 0x20,
    // The stream is big-endian.
    kTransferOptionSwapEndian = 0x200,
    // Leave out the references to the owning game object, the component list,
    // the children and the parent (copying one object's state onto another).
    kTransferOptionSkipHierarchyReferences = 0x4000,
    // The transfer runs on a loading thread; pointer resolution must be thread-safe.
    kTransferOptionLoadingThread = 0x800000,
};

// Per-type transfer rules. The primary template serves classes and structs
// that have a Transfer member template and a static GetTypeString().
// kIsBasicType: a fixed-size value stored as its bytes. kIsCompound: its
// children are matched by name whatever type name the stored data gives it
// (structs and containers; not basic values and strings).
template <class T, class Enable = void> struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fixed-size values stored as their bytes.
template <class T> struct BasicSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kIsCompound = false;
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define SORVI_BASIC_SERIALIZE_TRAITS(Type, Name)                                                                       \
    template <> struct SerializeTraits<Type> : BasicSerializeTraits<Type>                                              \
    {                                                                                                                  \
        static const char* GetTypeString() { return Name; }                                                            \
    };

SORVI_BASIC_SERIALIZE_TRAITS(bool, "bool")
SORVI_BASIC_SERIALIZE_TRAITS(char, "char")
SORVI_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
SORVI_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
SORVI_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
SORVI_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
SORVI_BASIC_SERIALIZE_TRAITS(int32_t, "int")
SORVI_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
SORVI_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
SORVI_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
SORVI_BASIC_SERIALIZE_TRAITS(float, "float")
SORVI_BASIC_SERIALIZE_TRAITS(double, "double")

// Stored bools are bytes; any byte other than 0 is made a proper true.
inline void NormalizeBools(bool* values, size_t count)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// Dynamic arrays are "vector" containers.
template <class T> struct SerializeTraits<DynamicArray<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> static void Transfer(DynamicArray<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

// Engine strings: an array of "char", aligned after.
class String;
template <> struct SerializeTraits<String>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction> static void Transfer(String& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
        transfer.Align();
    }
};

class InternedString;
template <> struct SerializeTraits<InternedString>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction> static void Transfer(InternedString& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
        transfer.Align();
    }
};

// What every transfer kind holds: the options word and a user-data word.
class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool HasOption(uint32_t option) const { return (m_Flags & option) != 0; }
    intptr_t GetUserData() const { return m_UserData; }
    void SetUserData(intptr_t value) { m_UserData = value; }

    // Binary streams and remapping carry no versions: the stored layout is
    // always the running one.
    void SetVersion(int version) { (void)version; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int version) const
    {
        (void)version;
        return false;
    }
    bool IsVersionAtMost(int version) const
    {
        (void)version;
        return false;
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeBuild() { return false; }

protected:
    uint32_t m_Flags;
    intptr_t m_UserData = 0;
};

// True for the type-tree-guided reader, the only kind that declares IsTypeTreeRead.
template <class TransferFunction> constexpr bool IsTypeTreeReadTransfer()
{
    if constexpr (requires { TransferFunction::IsTypeTreeRead(); })
        return TransferFunction::IsTypeTreeRead();
    else
        return false;
}

// Declares the transfer entry points of an object class; IMPLEMENT goes in the
// class's source file after the Transfer template's definition and routes
// every entry point to it. The type-tree build and the type-tree read enclose
// the fields in a root node "Base" of the class's registered name.
#define SORVI_DECLARE_OBJECT_SERIALIZE()                                                                               \
public:                                                                                                                \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                       \
    void TransferTypeTreeRead(TypeTreeReadTransfer& transfer) override;                                                \
    void TransferBinaryReadSwapped(SwappedBinaryReadTransfer& transfer) override;                                      \
    void TransferTypeTreeBuild(TypeTreeBuildTransfer& transfer) override;                                              \
    void TransferRemap(RemapTransfer& transfer) override;                                                              \
    void TransferBinaryRead(BinaryReadTransfer& transfer) override;                                                    \
    void TransferBinaryWrite(BinaryWriteTransfer& transfer) override;

#define SORVI_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                                    \
    void ClassName::TransferTypeTreeRead(TypeTreeReadTransfer& transfer)                                               \
    {                                                                                                                  \
        if (transfer.BeginTransfer("Base", GetType()->className, nullptr, true) == 0)                                  \
            return;                                                                                                    \
        Transfer(transfer);                                                                                            \
        transfer.EndTransfer();                                                                                        \
    }                                                                                                                  \
    void ClassName::TransferBinaryReadSwapped(SwappedBinaryReadTransfer& transfer)                                     \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferTypeTreeBuild(TypeTreeBuildTransfer& transfer)                                             \
    {                                                                                                                  \
        transfer.BeginTransfer("Base", GetType()->className, this, kNoTransferMetaFlags);                              \
        Transfer(transfer);                                                                                            \
        transfer.EndTransfer();                                                                                        \
    }                                                                                                                  \
    void ClassName::TransferRemap(RemapTransfer& transfer)                                                             \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& transfer)                                                   \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& transfer)                                                 \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    template void ClassName::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);                                    \
    template void ClassName::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);                          \
    template void ClassName::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);                                  \
    template void ClassName::Transfer<RemapTransfer>(RemapTransfer&);                                                  \
    template void ClassName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                                        \
    template void ClassName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
