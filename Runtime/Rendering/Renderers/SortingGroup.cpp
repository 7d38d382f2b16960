/*
 * Gives the renderers and nested groups under a root sorting group consecutive order numbers, so
 * that the whole hierarchy can sort as one item. A change of layer, order, parent or registration
 * goes through OnChanged, which marks the affected group dirty and links it with the manager or,
 * when no registered group is left above, detaches the members at once. The manager's update later
 * calls UpdateIfDirty, and UpdateMembers climbs to the outermost registered group. From there
 * AssignGroupId tags renderers and groups with their nearest group, and AssignOrders, which relies
 * on those tags, sorts and numbers them.
 */
#include "Runtime/Rendering/Renderers/SortingGroup.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"

namespace
{
// A renderer's word has the id in its upper 20 bits and the order in the lower 12, the reverse of
// the group's own m_GroupWord: id 3 with order 5 is 0x3005 here but 0x500003 there. Each setter
// keeps the other half.
void SetRendererGroupId(Renderer& renderer, uint32_t id)
{
    uint32_t& word = renderer.GetNodeData().sortingGroupWord;
    word = (word & 0xFFFu) | ((id & kSortingGroupNone) << 12);
}

void SetRendererGroupOrder(Renderer& renderer, uint32_t order)
{
    uint32_t& word = renderer.GetNodeData().sortingGroupWord;
    // Orders wrap at 12 bits, so 4096 would be stored as 0; kSortingGroupMaxItems keeps the
    // numbering at or below 4095.
    word = (word & ~0xFFFu) | (order & 0xFFFu);
}

template <class T> void CollectOnGameObject(GameObject& gameObject, std::vector<T*>& out)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (T* component = ObjectCast<T>(gameObject.GetComponentAtIndex(i)))
            out.push_back(component);
}

// Every component of the type on the game object and its descendants, depth first.
template <class T> void CollectInHierarchy(GameObject& gameObject, std::vector<T*>& out)
{
    // Unregistered groups are collected too. The order of the result matters, since AssignOrders
    // falls back on it for equal keys.
    std::vector<GameObject*> pending{&gameObject};
    while (!pending.empty())
    {
        GameObject& current = *pending.back();
        pending.pop_back();
        CollectOnGameObject(current, out);
        Transform* transform = current.FindComponent<Transform>();
        if (transform == nullptr)
            continue;
        // Last to first, so the first child comes next.
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            if (GameObject* childObject = transform->GetChild(i)->GetGameObject())
                pending.push_back(childObject);
    }
}

// A group without an index counts as absent, so the walks pass through it and its renderers join
// the next group up.
SortingGroup* FindRegisteredGroup(GameObject& gameObject)
{
    SortingGroup* group = gameObject.FindComponent<SortingGroup>();
    return group != nullptr && group->IsRegistered() ? group : nullptr;
}

// Every renderer on the game object gets the id; the walk goes on into the
// children, stopping at registered groups, whose parent bits become the id.
void AssignGroupId(GameObject& gameObject, uint32_t id)
{
    // Only children are tested for a group, not the starting object, so a caller can pass the
    // object of the very group whose id is being assigned.
    std::vector<GameObject*> pending{&gameObject};
    while (!pending.empty())
    {
        GameObject& current = *pending.back();
        pending.pop_back();
        std::vector<Renderer*> renderers;
        CollectOnGameObject(current, renderers);
        for (Renderer* renderer : renderers)
            SetRendererGroupId(*renderer, id);
        Transform* transform = current.FindComponent<Transform>();
        if (transform == nullptr)
            continue;
        // Groups met are told at once, in child order; the others are walked
        // after, first child first.
        const size_t firstPending = pending.size();
        for (Transform* child : transform->GetChildren())
        {
            GameObject* childObject = child->GetGameObject();
            if (childObject == nullptr)
                continue;
            if (SortingGroup* group = FindRegisteredGroup(*childObject))
                group->SetParentBitsForMembers(id);
            else
                pending.push_back(childObject);
        }
        // Just the part added in this round is reversed: children A, B become B, A, and back()
        // then yields A.
        std::reverse(pending.begin() + long(firstPending), pending.end());
    }
}

// One entry to be numbered; exactly one of renderer and group is set.
struct SortItem
{
    uint32_t key;
    Renderer* renderer;
    SortingGroup* group;
};

// Numbers the direct items of groupId from next on, descends into a registered nested group right
// after giving it its own number, and returns the first free number. With a renderer of key 5, a
// group of key 7 holding two renderers, and a renderer of key 9, starting at 1 gives 1 to the
// first renderer, 2 to the group, 3 and 4 to its renderers and 5 to the last.
uint32_t AssignOrders(uint32_t next, uint32_t rootId, uint32_t groupId, const std::vector<Renderer*>& renderers,
                      const std::vector<SortingGroup*>& groups)
{
    std::vector<SortItem> items;
    for (Renderer* renderer : renderers)
        if (renderer->GetSortingGroupID() == groupId)
            items.push_back({renderer->GetNodeData().sortingKey, renderer, nullptr});
    for (SortingGroup* group : groups)
        if (group->GetSortingGroupID() == groupId)
            items.push_back({group->GetSortKey(), nullptr, group});
    // Equal keys keep their collection order (renderers first).
    std::stable_sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) { return a.key < b.key; });
    uint32_t counter = next;
    for (const SortItem& item : items)
    {
        if (item.group != nullptr)
        {
            item.group->SetOrderBitsForMembers(counter++);
            if (item.group->IsRegistered())
            {
                counter = AssignOrders(counter, rootId, item.group->GetIndex(), renderers, groups);
                item.group->ClearDirtyForMembers();
            }
        }
        else
        {
            // The nearest-group tag has served its purpose once the items are gathered; the
            // renderer now carries the root's id with a number inside that root. That is why a
            // recomputation must run AssignGroupId again first.
            SetRendererGroupId(*item.renderer, rootId);
            SetRendererGroupOrder(*item.renderer, counter++);
        }
    }
    return counter;
}

void TransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    // Only a new parent can change membership; plain movement is picked up by the manager's
    // update, which reads the root positions afresh.
    if ((static_cast<uint32_t>(data.GetInt()) & kTransformParentChanged) != 0)
        static_cast<SortingGroup*>(receiver)->OnChanged();
}
} // namespace

template <class TransferFunction> void SortingGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names, the order of the two 16-bit fields and the final alignment together make up the
    // serialized layout.
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SortingGroup)

SortingGroup::SortingGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_DirtyNode.owner = this;
}

SortingGroup::~SortingGroup()
{
    RemoveRegistration();
}

void SortingGroup::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<SortingGroup>(), kOnTransformChanged, &TransformChangedHandler,
                                                TypeOf<int>());
}

void SortingGroup::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{210, "SortingGroup"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.awakeBucket = kAwakeBucketSortingGroups;
    info.facts.awakeBucketExact = true;
    info.initCallback = &SortingGroup::InitializeClass;
    RegisterObjectClass<SortingGroup>(registry, info);
}

uint32_t SortingGroup::GetSortKey() const
{
    return ComputeSortingKey(m_SortingLayer, m_SortingOrder);
}

uint32_t SortingGroup::GetSortingLayerID() const
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->SortingLayerIdFromValue(m_SortingLayer) : 0;
}

String SortingGroup::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->SortingLayerNameFromValue(m_SortingLayer) : String();
}

void SortingGroup::SetSortingLayerID(uint32_t id)
{
    TagManager* tags = GetTagManager();
    // Id 0 skips the check; without a tag manager it gives layer value 0, while another id is
    // refused. A refused id leaves the group unchanged.
    if (id != 0 && (tags == nullptr || !tags->IsValidSortingLayerID(id)))
    {
        ErrorString("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                    "the list).");
        return;
    }
    m_SortingLayer = static_cast<int16_t>(tags != nullptr ? tags->SortingLayerValueFromId(id) : 0);
    OnChanged();
}

void SortingGroup::SetSortingLayerName(const char* name)
{
    TagManager* tags = GetTagManager();
    SetSortingLayerID(tags != nullptr && name != nullptr ? tags->SortingLayerIdFromName(name) : 0);
}

void SortingGroup::SetSortingOrder(int order)
{
    // Only the low 16 bits are kept, so 70000 becomes 4464, and the comparison below uses that
    // wrapped value.
    const int16_t value = static_cast<int16_t>(order & 0xFFFF);
    if (value == m_SortingOrder)
        return;
    m_SortingOrder = value;
    OnChanged();
}

// Both parts are needed: the manager visits only linked groups, and UpdateIfDirty skips a visited
// group whose flag another recomputation has already cleared.
void SortingGroup::MarkDirtyAndLink()
{
    m_Dirty = true;
    if (SortingGroupManager* manager = GetSortingGroupManager())
        manager->LinkChanged(*this);
}

SortingGroup* SortingGroup::FindEnclosing(GameObject& gameObject)
{
    for (Transform* t = gameObject.FindComponent<Transform>(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObject();
        if (owner == nullptr)
            continue;
        if (SortingGroup* group = FindRegisteredGroup(*owner))
            return group;
    }
    return nullptr;
}

void SortingGroup::OnChanged()
{
    OnChangedAs(m_Index, IsRegistered());
}

// The registration state is passed in because RemoveFromManager calls this while the group still
// has its index, yet it must already be treated as gone.
void SortingGroup::OnChangedAs(uint32_t ownIndex, bool registered)
{
    // A nested group gets its parent bits back when the outermost group is recomputed; one left
    // without them is a root to the manager.
    SetParentBits(kSortingGroupNone);
    if (registered)
    {
        MarkDirtyAndLink();
        return;
    }
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // The search skips this group: it does not count as registered here.
    SortingGroup* enclosing = nullptr;
    for (Transform* t = gameObject->FindComponent<Transform>(); t != nullptr && enclosing == nullptr;
         t = t->GetParent())
    {
        GameObject* owner = t->GetGameObject();
        SortingGroup* group = owner != nullptr ? FindRegisteredGroup(*owner) : nullptr;
        if (group != this)
            enclosing = group;
    }
    if (enclosing != nullptr)
    {
        enclosing->MarkDirtyAndLink();
        return;
    }
    // No active group encloses the hierarchy any more.
    std::vector<SortingGroup*> below;
    // Direct subgroups still carry ownIndex in their parent bits. They become roots and must be
    // recomputed, because their renderers hold the id of the former root.
    CollectInHierarchy(*gameObject, below);
    for (SortingGroup* group : below)
    {
        if (group == this || group->GetSortingGroupID() != ownIndex)
            continue;
        group->SetParentBits(kSortingGroupNone);
        group->m_Dirty = true;
        if (group->IsRegistered())
            group->MarkDirtyAndLink();
    }
    // This stops at registered groups, so renderers below those are not touched here; the
    // recomputations linked above correct them.
    AssignGroupId(*gameObject, kSortingGroupNone);
}

// When a group is found, the renderer's word stays as it was until the next update; without one
// only the id changes and the order bits remain.
void SortingGroup::MarkEnclosingGroupDirty(Renderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObject();
    SortingGroup* group = gameObject != nullptr ? FindEnclosing(*gameObject) : nullptr;
    if (group == nullptr)
        SetRendererGroupId(renderer, kSortingGroupNone);
    else
        group->MarkDirtyAndLink();
}

void SortingGroup::UpdateIfDirty()
{
    if (m_Dirty)
        UpdateMembers();
}

void SortingGroup::UpdateMembers()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // The outermost active group of the hierarchy is the one recomputed.
    Transform* transform = gameObject->FindComponent<Transform>();
    // The search starts at the parent, since FindEnclosing would otherwise return this group
    // itself. Each call climbs one group, until none is left above.
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    if (parent != nullptr && parent->GetGameObject() != nullptr)
        if (SortingGroup* outer = FindEnclosing(*parent->GetGameObject()))
        {
            outer->UpdateMembers();
            return;
        }
    std::vector<SortingGroup*> groups;
    CollectInHierarchy(*gameObject, groups);
    // Each walk stops at nested registered groups, so a renderer ends up with its nearest group's
    // index. Clearing the flags here spares nested groups still waiting in the manager's list a
    // second recomputation.
    for (SortingGroup* group : groups)
        if (group->IsRegistered())
        {
            if (GameObject* owner = group->GetGameObject())
                AssignGroupId(*owner, group->m_Index);
            group->m_Dirty = false;
        }
    std::vector<Renderer*> renderers;
    CollectInHierarchy(*gameObject, renderers);
    const size_t count = renderers.size() + groups.size();
    // Numbering starts at 1, so 4095 items just fit in 12 bits. Above the limit the old order
    // numbers stay, and as the flags are already clear, the error is not repeated until a group is
    // marked again.
    if (count <= size_t(kSortingGroupMaxItems))
        AssignOrders(1, m_Index, m_Index, renderers, groups);
    else
        ErrorString(FormatString("Number of renderers and sorting groups handled (%d) is greater than the limit "
                                 "(%d), Sorting Group is disabled.",
                                 int(count), kSortingGroupMaxItems)
                        .CStr());
}

void SortingGroup::AddToManager()
{
    SortingGroupManager* manager = GetSortingGroupManager();
    if (manager == nullptr || IsRegistered())
        return;
    // The index must exist before OnChanged, which would otherwise treat the group as
    // unregistered.
    manager->Add(*this);
    OnChanged();
}

void SortingGroup::RemoveFromManager()
{
    if (!IsRegistered())
        return;
    // This must come first: the old index is needed to find the subgroups, and removal resets it.
    OnChangedAs(m_Index, false);
    RemoveRegistration();
}

void SortingGroup::RemoveRegistration()
{
    if (IsRegistered())
        if (SortingGroupManager* manager = GetSortingGroupManager())
            manager->Remove(*this);
    // The manager's Remove does the same; repeating it covers the case where the manager is
    // already gone.
    m_Index = kSortingGroupNone;
    m_DirtyNode.RemoveFromList();
}

void SortingGroup::BeforeDestroy()
{
    RemoveRegistration();
    Super::BeforeDestroy();
}

void SortingGroup::OnGameObjectWillBeDestroyed()
{
    if (!IsRegistered())
        return;
    SetEnabled(false);
    OnChanged();
}

void SortingGroup::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (awakeMode == 0 || (awakeMode & 0x4) != 0 || (awakeMode & 0x10) != 0)
        OnChanged();
}

void SortingGroup::Reset()
{
    Super::Reset();
    // The fields are set directly, so that one membership update follows instead of one for each
    // setter.
    m_SortingLayer = 0;
    m_SortingOrder = 0;
    OnChanged();
}
