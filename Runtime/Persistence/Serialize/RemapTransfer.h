#pragma once

#include "Runtime/Persistence/Serialize/TransferProtocol.h"

class String;
class InternedString;

// Supplies the replacement of each persistent pointer a remap visits.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) = 0;
};

// Visits every persistent pointer of an object and replaces its instance id
// with what the functor returns for (instance id, meta flags). Meta flags of
// enclosing fields accumulate (PushMetaFlag / PopMetaFlag).
class RemapTransfer : public TransferBase
{
public:
    RemapTransfer(GenerateIDFunctor& functor, uint32_t flags, bool readPPtrs = true);

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    // True when the caller wants the visited pointers replaced ("apply").
    bool IsReadingPPtr() const { return m_ReadPPtrs; }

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
    void TransferPPtr(int32_t& instanceID, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void Align() {}

    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags[m_Depth]; }

private:
    static constexpr int kMaxDepth = 64;
    GenerateIDFunctor& m_Functor;
    TransferMetaFlags m_MetaFlags[kMaxDepth + 1] = {};
    int m_Depth = 0;
    int m_Overflow = 0;
    bool m_ReadPPtrs;
};
