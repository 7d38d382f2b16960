#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// A growable array of elements that are not plain bytes, in the container
// shape the transfers use (stored as a "vector").
template <class T> class TransferVector : public std::vector<T>
{
public:
    size_t Size() const { return this->size(); }
    T* Data() { return this->data(); }
    bool Resize(size_t count)
    {
        this->resize(count);
        return true;
    }
    void Clear() { this->clear(); }
};
template <class T> struct SerializeTraits<TransferVector<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> static void Transfer(TransferVector<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};
