#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class TypeRegistry;

// Bundle indices in ascending order, stored as a "set" of "int".
class AssetBundleIndexSet : public TransferVector<int32_t>
{
public:
    static const char* GetTypeString() { return "set"; }
    // Inserts the index at its place; an index already present is kept once.
    void Insert(int32_t index);
    // Sorts what a read gave and drops repeated indices.
    void Normalize();
};

// A bundle's content hash, stored as sixteen "UInt8" fields "bytes[0]" to "bytes[15]".
struct AssetBundleHash
{
    Hash128 value;

    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct AssetBundleInfo
{
    AssetBundleHash hash;
    AssetBundleIndexSet dependencies;

    static const char* GetTypeString() { return "AssetBundleInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One entry of an index-keyed "map": a "pair" of "first" (the bundle index) and "second".
template <class Value> struct AssetBundleIndexPair
{
    int32_t first = 0;
    Value second{};

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Entries sorted by bundle index, stored as a "map".
template <class Value> class AssetBundleIndexMap : public TransferVector<AssetBundleIndexPair<Value>>
{
public:
    static const char* GetTypeString() { return "map"; }
    // The entry of the index, inserted empty at its place when there is none.
    Value& GetOrInsert(int32_t index);
    // The entry of the index, or null.
    const Value* Find(int32_t index) const;
    // Sorts what a read gave; of repeated indices the first stored is kept.
    void Normalize();
};

template <class Value> struct SerializeTraits<AssetBundleIndexMap<Value>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(AssetBundleIndexMap<Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <> struct SerializeTraits<AssetBundleIndexSet>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction> static void Transfer(AssetBundleIndexSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

// The bundles of one build: their names, which have variants, and each
// one's content hash and direct dependencies, all keyed by bundle index.
// Registered as "AssetBundleManifest", 290.
class AssetBundleManifest : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    AssetBundleManifest(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    AssetBundleIndexMap<InternedString>& GetNames() { return m_AssetBundleNames; }
    AssetBundleIndexSet& GetBundlesWithVariant() { return m_AssetBundlesWithVariant; }
    AssetBundleIndexMap<AssetBundleInfo>& GetInfos() { return m_AssetBundleInfos; }

    static void RegisterClass(TypeRegistry& registry);

    // The queries of scripts; every list comes back sorted by bytes.
    // The index of the name (lower-cased, backslashes made forward slashes), or -1.
    int32_t GetIndexOfName(const String& name) const;
    // The named bundle's hash; an unknown name warns and answers zeros.
    Hash128 GetAssetBundleHash(const String& name);
    void GetDirectDependencies(const String& name, std::vector<String>& out);
    // Every bundle reachable through dependencies, the bundle itself never.
    void GetAllDependencies(const String& name, std::vector<String>& out);
    void GetAllAssetBundles(std::vector<String>& out) const;
    void GetAllAssetBundlesWithVariant(std::vector<String>& out);

private:
    // The name of an index; one without inserts an empty name.
    String NameOfIndex(int32_t index);

    AssetBundleIndexMap<InternedString> m_AssetBundleNames;
    AssetBundleIndexSet m_AssetBundlesWithVariant;
    AssetBundleIndexMap<AssetBundleInfo> m_AssetBundleInfos;
};
