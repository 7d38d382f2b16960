#include "Runtime/Bundles/AssetBundleManifest.h"

#include <algorithm>

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{
const char* const kHashByteNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
};

template <class Pair> bool ByIndex(const Pair& a, const Pair& b)
{
    return a.first < b.first;
}
} // namespace

void AssetBundleIndexSet::Insert(int32_t index)
{
    auto place = std::lower_bound(begin(), end(), index);
    if (place == end() || *place != index)
        insert(place, index);
}

void AssetBundleIndexSet::Normalize()
{
    std::sort(begin(), end());
    erase(std::unique(begin(), end()), end());
}

template <class Value> Value& AssetBundleIndexMap<Value>::GetOrInsert(int32_t index)
{
    AssetBundleIndexPair<Value> key;
    key.first = index;
    auto place = std::lower_bound(this->begin(), this->end(), key, &ByIndex<AssetBundleIndexPair<Value>>);
    if (place == this->end() || place->first != index)
        place = this->insert(place, key);
    return place->second;
}

template <class Value> const Value* AssetBundleIndexMap<Value>::Find(int32_t index) const
{
    AssetBundleIndexPair<Value> key;
    key.first = index;
    auto place = std::lower_bound(this->begin(), this->end(), key, &ByIndex<AssetBundleIndexPair<Value>>);
    return place != this->end() && place->first == index ? &place->second : nullptr;
}

template <class Value> void AssetBundleIndexMap<Value>::Normalize()
{
    std::stable_sort(this->begin(), this->end(), &ByIndex<AssetBundleIndexPair<Value>>);
    this->erase(std::unique(this->begin(), this->end(),
                            [](const AssetBundleIndexPair<Value>& a, const AssetBundleIndexPair<Value>& b)
                            { return a.first == b.first; }),
                this->end());
}

template class AssetBundleIndexMap<InternedString>;
template class AssetBundleIndexMap<AssetBundleInfo>;

template <class TransferFunction> void AssetBundleHash::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(value.bytes[i], kHashByteNames[i]);
}

template <class TransferFunction> void AssetBundleInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(hash, "AssetBundleHash");
    transfer.Transfer(dependencies, "AssetBundleDependencies");
    dependencies.Normalize();
}

template <class TransferFunction> void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AssetBundleNames, "AssetBundleNames");
    transfer.Transfer(m_AssetBundlesWithVariant, "AssetBundlesWithVariant");
    transfer.Transfer(m_AssetBundleInfos, "AssetBundleInfos");
    // Reads may hand the entries over in any order.
    m_AssetBundleNames.Normalize();
    m_AssetBundlesWithVariant.Normalize();
    m_AssetBundleInfos.Normalize();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

void AssetBundleManifest::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AssetBundleManifest>(registry, {290, "AssetBundleManifest"});
}
