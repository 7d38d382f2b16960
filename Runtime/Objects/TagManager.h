#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

class TypeRegistry;

// One sorting layer: its name and the id renderers store.
struct SortingLayerEntry
{
    String name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

// The global manager of slot 2: tag names, the 32 layer names and the
// sorting layers, with lookups both ways.
class TagManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 2;
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;
    static constexpr int32_t kFirstUserTag = 20000;
    static constexpr int32_t kLastUserTag = 30000;

    TagManager(MemoryLabel label, ObjectCreationMode mode);

    // The built-in tags and layers and the single "Default" sorting layer.
    void Reset() override;

    // The first registration of a name or id wins; duplicates are logged.
    void DefineTag(int32_t tag, const char* name);
    void DefineLayer(int layer, const char* name);

    // "" when the id has no name.
    const String& TagName(int32_t tag) const;
    int32_t TagFromName(const char* name) const;
    int LayerFromName(const char* name) const;
    // Logs "Layer index out of bounds" and answers "" for 32 and above.
    const String& LayerName(int layer) const;

    // Sorting layers. A layer's value is its position relative to the
    // default sorting layer (negative before it).
    int SortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    uint32_t SortingLayerIdAt(int position) const;
    uint32_t SortingLayerIdFromValue(int value) const;
    int SortingLayerValueFromId(uint32_t id) const;
    bool IsValidSortingLayerID(uint32_t id) const;
    uint32_t SortingLayerIdFromName(const char* name) const;
    int SortingLayerValueFromName(const char* name) const;
    String SortingLayerNameFromId(uint32_t id) const;
    String SortingLayerNameFromValue(int value) const;
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    // The sorting layers in drawing order, as stored settings give them: the
    // entry of id 0 is the default layer; without one, "Default" comes first.
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers);

    static void RegisterClass(TypeRegistry& registry);

private:
    void RegisterBuiltins();
    template <class TransferFunction>
    void TransferVersion1Layers(TransferFunction& transfer, TransferVector<String>& layers);
    void ApplyReadData(const TransferVector<String>& tags, const TransferVector<String>& layers);
    void EnsureDefaultSortingLayer();
    const SortingLayerEntry* EntryAtValue(int value) const;
    // The position of the first entry with the id or name, or -1.
    int FindSortingLayerWithId(uint32_t id) const;
    int FindSortingLayerWithName(const char* name) const;

    std::map<String, int32_t> m_TagByName;
    std::map<int32_t, String> m_NameByTag;
    MemoryLabel m_MapLabel;
    std::map<String, int> m_LayerByName;
    String m_LayerNames[kLayerCount];
    TransferVector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};
