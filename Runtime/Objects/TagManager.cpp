/*
 * Keeps the names of tags, layers and sorting layers and answers lookups in both directions. Reset
 * brings back the built-in state; reading then defines the user tags and layers on top of it
 * through the same DefineTag and DefineLayer calls. Sorting layers are a plain ordered list, and a
 * layer's value is its position less that of the default layer. The default's index therefore has
 * to be worked out again whenever the list is replaced, which EnsureDefaultSortingLayer does.
 */
#include "Runtime/Objects/TagManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

namespace
{
const String& EmptyText()
{
    // One lasting empty string, so that lookups returning a reference have something to refer to
    // when nothing is found.
    static const String empty;
    return empty;
}

const char* const kUnknownSortingLayer = "<unknown layer>";
} // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_MapLabel(kMemResource)
{
    for (String& name : m_LayerNames)
        name = String(kMemString);
    // Inside a constructor this runs TagManager's own Reset, whatever class is being built.
    Reset();
}

void TagManager::Reset()
{
    Super::Reset();
    m_TagByName.clear();
    m_NameByTag.clear();
    m_LayerByName.clear();
    for (String& name : m_LayerNames)
        name.Clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{String("Default"), 0});
    m_DefaultSortingLayerIndex = 0;
    // Comes after the maps and names are emptied; otherwise each built-in would meet its earlier
    // self and be logged as a duplicate.
    RegisterBuiltins();
}

void TagManager::RegisterBuiltins()
{
    DefineTag(0, "Untagged");
    DefineTag(1, "Respawn");
    DefineTag(2, "Finish");
    DefineTag(3, "EditorOnly");
    DefineTag(5, "MainCamera");
    DefineTag(7, "GameController");
    DefineTag(6, "Player");

    // Indices 3, 6 and 7 get no name here, and reading starts at kFirstUserLayer, so stored data
    // cannot name them either.
    DefineLayer(0, "Default");
    DefineLayer(1, "TransparentFX");
    DefineLayer(2, "Ignore Raycast");
    DefineLayer(4, "Water");
    DefineLayer(5, "UI");
}

void TagManager::DefineTag(int32_t tag, const char* name)
{
    const String key(name != nullptr ? name : "", m_MapLabel);
    // The two maps are filled independently. DefineTag(20000, "Player") logs a message and leaves
    // "Player" at 6, yet id 20000 still gets the name "Player". Repeated empty names are normal
    // for unused entries and pass without a message.
    if (!m_TagByName.emplace(key, tag).second && !key.Empty())
        LogStringObject(String("Default GameObject Tag: ") + key + " already registered", this);
    if (!m_NameByTag.emplace(tag, key).second)
        LogStringObject(String("Default GameObject Tag for name: ") + key + " already registered", this);
}

void TagManager::DefineLayer(int layer, const char* name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", this);
        return;
    }
    const String key(name != nullptr ? name : "", m_MapLabel);
    if (!m_LayerByName.emplace(key, layer).second && !key.Empty())
        LogStringObject(String("Default GameObject BitMask: ") + key + " already registered", this);
    // An empty slot counts as free, so a layer defined with an empty name can still be named
    // later; a slot with a name keeps it.
    if (m_LayerNames[layer].Empty())
        m_LayerNames[layer] = key;
    else
        LogStringObject(String("Default GameObject BitMask for name: ") + key + " already registered", this);
}

const String& TagManager::TagName(int32_t tag) const
{
    auto found = m_NameByTag.find(tag);
    return found != m_NameByTag.end() ? found->second : EmptyText();
}

int32_t TagManager::TagFromName(const char* name) const
{
    // Null is looked up as the empty name, and an unknown name gives -1, which cannot be confused
    // with tag 0.
    auto found = m_TagByName.find(String::Borrow(name != nullptr ? name : ""));
    return found != m_TagByName.end() ? found->second : -1;
}

int TagManager::LayerFromName(const char* name) const
{
    auto found = m_LayerByName.find(String::Borrow(name != nullptr ? name : ""));
    return found != m_LayerByName.end() ? found->second : -1;
}

const String& TagManager::LayerName(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", this);
        return EmptyText();
    }
    return m_LayerNames[layer];
}

// ---- Sorting layers -----------------------------------------------------------

const SortingLayerEntry* TagManager::EntryAtValue(int value) const
{
    // Added in 64 bits so that an extreme value cannot overflow. With three layers and the default
    // at position 1, value -1 gives position 0, value 1 gives position 2, and value 2 gives
    // position 3, which is out of range and yields null.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return nullptr;
    return &m_SortingLayers[static_cast<size_t>(position)];
}

uint32_t TagManager::SortingLayerIdAt(int position) const
{
    // The 0 for a position out of range is also the default layer's id.
    if (position < 0 || position >= SortingLayerCount())
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].uniqueID;
}

uint32_t TagManager::SortingLayerIdFromValue(int value) const
{
    const SortingLayerEntry* entry = EntryAtValue(value);
    return entry != nullptr ? entry->uniqueID : 0;
}

int TagManager::FindSortingLayerWithId(uint32_t id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int>(i);
    return -1;
}

int TagManager::FindSortingLayerWithName(const char* name) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int TagManager::SortingLayerValueFromId(uint32_t id) const
{
    // Id 0 needs no search, because the default layer's value is 0 by definition. Unknown ids give
    // 0 too, so only IsValidSortingLayerID tells them apart.
    const int position = id != 0 ? FindSortingLayerWithId(id) : -1;
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsValidSortingLayerID(uint32_t id) const
{
    return id == 0 || FindSortingLayerWithId(id) >= 0;
}

uint32_t TagManager::SortingLayerIdFromName(const char* name) const
{
    // Null and empty names are turned away before the search, which compares the name directly;
    // both fall back to the default layer.
    const int position = name != nullptr && name[0] != '\0' ? FindSortingLayerWithName(name) : -1;
    return position >= 0 ? SortingLayerIdAt(position) : 0;
}

int TagManager::SortingLayerValueFromName(const char* name) const
{
    const int position = name != nullptr && name[0] != '\0' ? FindSortingLayerWithName(name) : -1;
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

String TagManager::SortingLayerNameFromId(uint32_t id) const
{
    // Id 0 answers "Default" whatever name its entry holds, while SortingLayerNameFromValue(0)
    // gives the entry's own name.
    if (id == 0)
        return String("Default");
    const int position = FindSortingLayerWithId(id);
    return position >= 0 ? m_SortingLayers[static_cast<size_t>(position)].name : String(kUnknownSortingLayer);
}

String TagManager::SortingLayerNameFromValue(int value) const
{
    const SortingLayerEntry* entry = EntryAtValue(value);
    return entry != nullptr ? entry->name : String(kUnknownSortingLayer);
}

// ---- Reading and writing ------------------------------------------------------

void TagManager::ApplyReadData(const TransferVector<String>& tags, const TransferVector<String>& layers)
{
    // User tag ids stay within the range the writer stores (and the 16-bit
    // tag of a game object holds).
    const size_t tagCount = std::min(tags.size(), static_cast<size_t>(kLastUserTag - kFirstUserTag + 1));
    // The list holds names only, so the position decides the id: the first tag becomes 20000, the
    // second 20001. At most 10001 entries (20000 to 30000) are used.
    for (size_t i = 0; i < tagCount; ++i)
        DefineTag(kFirstUserTag + static_cast<int32_t>(i), tags[i].CStr());
    // The built-in layers never come from data.
    const size_t layerCount = std::min(layers.size(), static_cast<size_t>(kLayerCount));
    // Entries 0 to 7 of the list are passed over, and a list shorter than 32 leaves the remaining
    // layers unnamed.
    for (size_t i = kFirstUserLayer; i < layerCount; ++i)
        DefineLayer(static_cast<int>(i), layers[i].CStr());
    // The sorting layers were read straight into the member, so the index left by Reset may no
    // longer point at the default.
    EnsureDefaultSortingLayer();
}

void TagManager::SetSortingLayers(const std::vector<SortingLayerEntry>& layers)
{
    m_SortingLayers.assign(layers.begin(), layers.end());
    EnsureDefaultSortingLayer();
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // The first entry of id 0 wins. For ids 5, 0, 9 the index becomes 1, which gives the
        // layers the values -1, 0 and 1.
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int>(i);
            return;
        }
    }
    // Inserting at the front moves the other layers back by one, so they get the values 1 and up.
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{String("Default"), 0});
    m_DefaultSortingLayerIndex = 0;
}

// Version 1 data holds 32 separate layer fields instead of the list.
template <class TransferFunction>
void TagManager::TransferVersion1Layers(TransferFunction& transfer, TransferVector<String>& layers)
{
    layers.Resize(kLayerCount);
    for (int i = 0; i < kLayerCount; ++i)
    {
        char name[32];
        // Fields 0 to 7 are named "Builtin Layer 0" to "Builtin Layer 7", and the rest "User Layer
        // 8" to "User Layer 31".
        std::snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
        transfer.Transfer(layers[static_cast<size_t>(i)], name);
    }
}

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // Tags and layers hold no persistent pointers.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;

    TransferVector<String> tags;
    TransferVector<String> layers;
    if constexpr (TransferFunction::IsReading())
    {
        // The first registration wins, so names left from before the read would otherwise block
        // the ones in the data.
        Reset();
    }
    else
    {
        // Serialized files leave out empty tags. Since ids come from positions, the tags after a
        // gap get lower ids on reading: with 20001 empty, the tag at 20002 returns as 20001.
        const bool skipEmpty = transfer.HasOption(kTransferOptionSerializedFile);
        // The map is sorted by id, so this visits just the user range, in ascending order.
        for (auto it = m_NameByTag.lower_bound(kFirstUserTag); it != m_NameByTag.end() && it->first <= kLastUserTag;
             ++it)
            if (!(skipEmpty && it->second.Empty()))
                tags.push_back(it->second);
        // All 32 names are written, the built-in ones included, although reading takes only those
        // from 8 on.
        layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    }
    transfer.Transfer(tags, "tags");
    // Only reading can meet old data; writing produces the "layers" list.
    if (TransferFunction::IsReading() && transfer.IsVersionAtMost(1))
        TransferVersion1Layers(transfer, layers);
    else
        transfer.Transfer(layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if constexpr (TransferFunction::IsReading())
        ApplyReadData(tags, layers);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

void TagManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{78, "TagManager"};
    info.facts.globalManagerSlot = kTagManagerSlot;
    // The manager's own members are names, numbers and a memory label, with no references to other
    // objects.
    info.facts.collector = kCollectorHoldsNoReferences;
    info.declaredFinal = true;
    RegisterObjectClass<TagManager>(registry, info);
}
