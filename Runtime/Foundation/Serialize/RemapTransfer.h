#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class String;
class InternedString;

// Supplies the replacement of each persistent pointer a remap visits.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) = 0;
};

// Visits only the persistent pointers of an object: each one is offered to
// the callback with the meta flags of the fields that hold it, and with
// write-back set it takes the id the callback returns. Meta flags of
// enclosing fields accumulate on a stack (PushMetaFlag / PopMetaFlag).
class RemapTransfer : public TransferBase
{
public:
    // The callback is set before the walk starts.
    RemapTransfer(uint32_t flags, bool writeBack);
    RemapTransfer(GenerateIDFunctor& functor, uint32_t flags, bool writeBack = true);

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    // True when visited pointers take the callback's ids.
    bool IsReadingPPtr() const { return m_WriteBack; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        if constexpr (!SerializeTraits<T>::kIsBasicType)
        {
            PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferBasicData(T& data) { (void)data; }
    template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        using Element = typename Container::value_type;
        if constexpr (!SerializeTraits<Element>::kIsBasicType)
        {
            PushMetaFlag(metaFlags);
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
            PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }
    void TransferString(String& text) { (void)text; }
    void TransferString(InternedString& text) { (void)text; }
    void TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)size;
        (void)name;
        (void)metaFlags;
    }
    void TransferTypelessDataBytes(uint32_t size, const void* data)
    {
        (void)size;
        (void)data;
    }
    // new id = callback(old id, current meta flags); stored with write-back.
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void Align() {}

    // Pushes flags | the current top and makes the result current.
    void PushMetaFlag(TransferMetaFlags flags);
    // Pops the top; the base entry is never removed.
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

private:
    uint32_t m_Reserved[2] = {0, 0};
    GenerateIDFunctor* m_Functor = nullptr;
    DynamicArray<TransferMetaFlags> m_MetaFlagStack{kMemSerialization};
    TransferMetaFlags m_CurrentMetaFlags = 0;
    bool m_WriteBack;
    int m_UnstoredPushes = 0;
};

// Remaps every element of an array of persistent pointers in order.
template <class PointerArray> void RemapPPtrArray(PointerArray& pointers, RemapTransfer& transfer)
{
    for (auto& pointer : pointers)
        pointer.Transfer(transfer);
}
