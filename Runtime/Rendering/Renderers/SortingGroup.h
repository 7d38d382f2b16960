#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/Behaviour.h"

class GameObject;
class Renderer;
class SortingGroup;
class TypeRegistry;

// A group's link in the manager's list of changed groups.
struct SortingGroupDirtyNode : ListNode
{
    SortingGroup* owner = nullptr;
};

// Group word bits: the enclosing active group's index (0 to 19, 0xFFFFF
// none) and the group's order number inside its root group (20 to 31).
constexpr uint32_t kSortingGroupNone = 0xFFFFFu;
constexpr int kSortingGroupMaxItems = 4095;

// The sorting unit of the renderers below its game object: the group sorts
// as one item against the scene, and inside it every renderer and nested
// group gets a consecutive order number. Registered as "SortingGroup", 210.
// Serialized: the Behaviour fields, then the sorting layer (its index
// relative to the default layer) and the order in it.
class SortingGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(SortingGroup, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    SortingGroup(MemoryLabel label, ObjectCreationMode mode);
    ~SortingGroup() override;

    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Reset() override;
    void OnGameObjectWillBeDestroyed() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    // The layer's unique id (0 for a layer outside the tag manager's list).
    uint32_t GetSortingLayerID() const;
    String GetSortingLayerName() const;
    void SetSortingLayerID(uint32_t id);
    void SetSortingLayerName(const char* name);
    void SetSortingOrder(int order);

    // The enclosing group (bits 0 to 19) and the order inside the root group (bits 20 to 31).
    uint32_t GetSortingGroupID() const { return m_GroupWord & kSortingGroupNone; }
    uint32_t GetSortingGroupOrder() const { return m_GroupWord >> 20; }
    // Position in the manager's list; 0xFFFFF while not registered.
    uint32_t GetIndex() const { return m_Index; }
    bool IsRegistered() const { return m_Index != kSortingGroupNone; }
    bool IsDirty() const { return m_Dirty; }
    uint32_t GetSortKey() const;

    // The membership update after a change of this group.
    void OnChanged();
    // Recomputes the members when the group is still dirty (the manager's per-frame step).
    void UpdateIfDirty();
    // Marks the nearest active group above the renderer's game object for
    // recomputation; without one the renderer belongs to no group.
    static void MarkEnclosingGroupDirty(Renderer& renderer);
    // The nearest registered group on the game object or above it; null for none.
    static SortingGroup* FindEnclosing(GameObject& gameObject);

    // Member walks of the group recomputation.
    void SetParentBitsForMembers(uint32_t id) { SetParentBits(id); }
    void SetOrderBitsForMembers(uint32_t order) { SetOrderBits(order); }
    void ClearDirtyForMembers() { m_Dirty = false; }

private:
    friend class SortingGroupManager;
    static void InitializeClass();

    void OnChangedAs(uint32_t ownIndex, bool registered);
    void SetParentBits(uint32_t id) { m_GroupWord = (m_GroupWord & ~kSortingGroupNone) | (id & kSortingGroupNone); }
    void SetOrderBits(uint32_t order) { m_GroupWord = (m_GroupWord & kSortingGroupNone) | (order << 20); }
    void MarkDirtyAndLink();
    void UpdateMembers();
    void RemoveRegistration();

    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
    bool m_Dirty = false;
    uint32_t m_GroupWord = kSortingGroupNone;
    uint32_t m_Index = kSortingGroupNone;
    SortingGroupDirtyNode m_DirtyNode;
};
