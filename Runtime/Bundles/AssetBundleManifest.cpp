/*
 * Answers questions about a set of bundles by name: their hashes, their direct and transitive
 * dependencies, and which have variants. Names, variants and infos are kept under integer indices
 * in sorted containers, which are put in order again after each transfer because their lookups use
 * binary search. A query turns the name into an index, follows indices through the infos, then
 * turns them back into names sorted by bytes.
 */
#include "Runtime/Bundles/AssetBundleManifest.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{
// Each hash byte is transferred as a separate field, under the name at its position here.
const char* const kHashByteNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
};

template <class Pair> bool ByIndex(const Pair& a, const Pair& b)
{
    return a.first < b.first;
}
} // namespace

// Relies on the set being sorted already and keeps it so; an index that is present isn't added
// twice.
void AssetBundleIndexSet::Insert(int32_t index)
{
    auto place = std::lower_bound(begin(), end(), index);
    if (place == end() || *place != index)
        insert(place, index);
}

// Sorting has to come first, since unique drops only neighbouring duplicates.
void AssetBundleIndexSet::Normalize()
{
    std::sort(begin(), end());
    erase(std::unique(begin(), end()), end());
}

// A missing index is added with a default value at its sorted place, so even a lookup can grow the
// map. Use the reference before the next insertion, which may move the entries.
template <class Value> Value& AssetBundleIndexMap<Value>::GetOrInsert(int32_t index)
{
    AssetBundleIndexPair<Value> key;
    key.first = index;
    auto place = std::lower_bound(this->begin(), this->end(), key, &ByIndex<AssetBundleIndexPair<Value>>);
    if (place == this->end() || place->first != index)
        place = this->insert(place, key);
    return place->second;
}

// Leaves the map unchanged and answers null for a missing index.
template <class Value> const Value* AssetBundleIndexMap<Value>::Find(int32_t index) const
{
    AssetBundleIndexPair<Value> key;
    key.first = index;
    auto place = std::lower_bound(this->begin(), this->end(), key, &ByIndex<AssetBundleIndexPair<Value>>);
    return place != this->end() && place->first == index ? &place->second : nullptr;
}

// The stable sort makes the first entry of an index win: (3, a), (1, b), (3, c) becomes (1, b),
// (3, a).
template <class Value> void AssetBundleIndexMap<Value>::Normalize()
{
    std::stable_sort(this->begin(), this->end(), &ByIndex<AssetBundleIndexPair<Value>>);
    this->erase(std::unique(this->begin(), this->end(),
                            [](const AssetBundleIndexPair<Value>& a, const AssetBundleIndexPair<Value>& b)
                            { return a.first == b.first; }),
                this->end());
}

// The member bodies live in this source file, so these two instantiations are what other sources
// link against.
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
    // The transfer fills the set directly, bypassing Insert, so order and uniqueness are restored
    // here.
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

namespace
{
const char* TextOf(const InternedString& name)
{
    return name.CStr() != nullptr ? name.CStr() : "";
}

// Byte order, a shorter name first when it begins the other.
void SortByBytes(std::vector<String>& names)
{
    std::sort(names.begin(), names.end(),
              [](const String& a, const String& b) { return std::strcmp(a.CStr(), b.CStr()) < 0; });
}
} // namespace

// The query is normalised, with backslashes to slashes and ASCII capitals to small letters, but
// the stored names are compared as they are. "UI\Menu" therefore finds "ui/menu". The scan is
// linear because the entries are sorted by index, not by name; -1 means no match.
int32_t AssetBundleManifest::GetIndexOfName(const String& name) const
{
    std::string key(name.CStr(), name.Length());
    for (char& c : key)
        c = c == '\\' ? '/' : char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const AssetBundleIndexPair<InternedString>& entry : m_AssetBundleNames)
        if (key == TextOf(entry.second))
            return entry.first;
    return -1;
}

// An index without a name yields an empty string and gains an empty entry in the map, which is why
// this can't be const.
String AssetBundleManifest::NameOfIndex(int32_t index)
{
    return String(TextOf(m_AssetBundleNames.GetOrInsert(index)));
}

// An unknown name gives a default hash and a warning. A known name without an info gives a default
// hash silently, and a default info is added for it.
Hash128 AssetBundleManifest::GetAssetBundleHash(const String& name)
{
    const int32_t index = GetIndexOfName(name);
    if (index == -1)
    {
        WarningString(
            FormatString("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.", name.CStr()));
        return Hash128();
    }
    return m_AssetBundleInfos.GetOrInsert(index).hash.value;
}

// An unknown name leaves the list empty, without a warning.
void AssetBundleManifest::GetDirectDependencies(const String& name, std::vector<String>& out)
{
    out.clear();
    const int32_t index = GetIndexOfName(name);
    if (index == -1)
        return;
    const AssetBundleIndexSet dependencies = m_AssetBundleInfos.GetOrInsert(index).dependencies;
    for (int32_t dependency : dependencies)
        out.push_back(NameOfIndex(dependency));
    SortByBytes(out);
}

void AssetBundleManifest::GetAllDependencies(const String& name, std::vector<String>& out)
{
    out.clear();
    const int32_t start = GetIndexOfName(name);
    if (start == -1)
        return;
    // Indices are marked when they are pushed, so each is queued at most once beyond the start and
    // cycles come to an end.
    std::set<int32_t> reached;
    std::vector<int32_t> pending = {start};
    while (!pending.empty())
    {
        const int32_t index = pending.back();
        pending.pop_back();
        // Find is used so that the walk adds no infos; an index without one simply has no further
        // dependencies.
        const AssetBundleInfo* info = m_AssetBundleInfos.Find(index);
        if (info == nullptr)
            continue;
        for (auto it = info->dependencies.rbegin(); it != info->dependencies.rend(); ++it)
            if (reached.insert(*it).second)
                pending.push_back(*it);
    }
    // A cycle can lead back to the start. With A needing B, B needing C and C needing A, all three
    // are reached, and dropping A leaves B and C.
    reached.erase(start);
    for (int32_t index : reached)
        out.push_back(NameOfIndex(index));
    SortByBytes(out);
}

void AssetBundleManifest::GetAllAssetBundles(std::vector<String>& out) const
{
    out.clear();
    for (const AssetBundleIndexPair<InternedString>& entry : m_AssetBundleNames)
        out.push_back(String(TextOf(entry.second)));
    SortByBytes(out);
}

// Not const because NameOfIndex may add an entry for a variant index that has no name, which is
// then listed as an empty string.
void AssetBundleManifest::GetAllAssetBundlesWithVariant(std::vector<String>& out)
{
    out.clear();
    const AssetBundleIndexSet variants = m_AssetBundlesWithVariant;
    for (int32_t index : variants)
        out.push_back(NameOfIndex(index));
    SortByBytes(out);
}
