/*
 * Keeps a game object's component list, its activation state within the transform hierarchy, its
 * message dispatch and its stored form. Whether an object is active follows from its own flag and
 * its ancestors' and is cached in m_ActiveCache. When that may change, a pass over the subtree
 * recomputes the caches, parents first, then deactivates or queues components, children first;
 * queued ones wake after the whole pass. Searches and messages rely on the type index beside each
 * component pointer, so code that fills the list must keep the two in step. Active objects are
 * linked in two shared lists, which InitializeClass has to create first.
 */
#include "Runtime/Objects/GameObject.h"

#include <new>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Lifetime/StoredReferenceRun.h"
#include "Runtime/Objects/Transform/HierarchyWalk.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

ActiveGameObjectLists* GameObject::s_ActiveLists = nullptr;

namespace
{
constexpr TransferMetaFlags kComponentListMetaFlags = 0x41;

void LinkAtFront(GameObjectListNode& sentinel, GameObjectListNode& node)
{
    // In an empty list the sentinel's next is the sentinel itself, so this insertion serves both
    // the empty and the filled list.
    node.InsertBefore(*sentinel.next);
}
} // namespace

// ---------------------------------------------------------------------------
// Awake queue of activation passes

void ActivationAwakeQueue::Add(Object& object)
{
    // The ID is kept beside the pointer so that AwakeAll can find out whether the object still
    // exists without reading through a pointer that may be stale.
    m_Entries.PushBack(Entry{&object, object.GetInstanceID()});
}

void ActivationAwakeQueue::AwakeAll(AwakeMode mode)
{
    for (size_t i = 0; i < m_Entries.Size(); ++i)
    {
        // An entry with ID 0 skips the map lookup and is woken unchecked.
        const Entry entry = m_Entries[i];
        // An earlier awake call may have destroyed a queued object.
        if (entry.instanceID != 0 && FindInstanceIDInMap(entry.instanceID) != entry.object)
            continue;
        entry.object->OnCreatedOrLoaded(mode);
    }
    m_Entries.Clear();
}

// ---------------------------------------------------------------------------
// Lifetime

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Components(label)
{
    m_Name.Clear();
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // The list node is a member of this object; left linked, its neighbours would point into freed
    // memory.
    m_ActiveListNode.RemoveFromList();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

const char* GameObject::GetName() const
{
    // Gives callers an empty string, not null, when the name has no buffer.
    return m_Name.CStr() != nullptr ? m_Name.CStr() : "";
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t hideFlags)
{
    Super::SetHideFlags(hideFlags);
    for (const ComponentPair& pair : m_Components)
    {
        if (pair.component)
            pair.component->SetHideFlags(hideFlags);
    }
}

void GameObject::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // The flag and the parent may differ from what the cached state was derived from, so it is
    // dropped and worked out again on demand.
    if (awakeMode == kAwakeModeLoaded)
        m_ActiveCache = kActiveCacheUnknown;
    RefreshHandledMessages();
    UpdateActiveList();
}

void GameObject::BeginDestruction()
{
    // Set before the components are told: during their callbacks RefreshHandledMessages already
    // leaves the mask at 0, and Activate refuses to turn an inactive object on.
    m_ActivationState = kBeingDestroyed;
    // The size is read again at each step, so a callback that shortens the list cannot send the
    // loop past its end.
    for (size_t i = 0; i < m_Components.Size(); ++i)
    {
        if (Component* component = m_Components[i].component)
            component->OnGameObjectWillBeDestroyed();
    }
}

void GameObject::CopyFieldsForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    // The source's cached state depends on the source's parents, which need not be the clone's.
    // Components are not copied here.
    m_ActiveCache = kActiveCacheUnknown;
}

// ---------------------------------------------------------------------------
// The component list

int GameObject::GetComponentIndex(const Component* component) const
{
    // Compares pointers without following them, which lets ForgetDeletedComponent pass a component
    // that is already gone.
    for (size_t i = 0; i < m_Components.Size(); ++i)
    {
        if (m_Components[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

Component* GameObject::FindComponentOfType(const TypeDescriptor* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Components)
    {
        // Matches the class or one derived from it, through the stored index alone; with several
        // matches the first in list order wins.
        if (pair.component && TypeDescriptor::IsRuntimeIndexKindOf(static_cast<uint32_t>(pair.typeIndex), type))
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::FindComponentOfExactType(const TypeDescriptor* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Components)
    {
        // Unlike FindComponentOfType, a component of a derived class does not match.
        if (pair.component && static_cast<uint32_t>(pair.typeIndex) == type->runtimeIndex)
            return pair.component;
    }
    return nullptr;
}

Transform* GameObject::GetTransform() const
{
    return static_cast<Transform*>(FindComponentOfType(TypeOf<Transform>()));
}

void GameObject::AttachComponentSilently(Component& component)
{
    m_Components.PushBack(ComponentPair{static_cast<int32_t>(component.GetType()->runtimeIndex), &component});
    component.SetGameObjectInternal(this);
}

void GameObject::AttachComponent(Component& component)
{
    // The entry goes in first so that the refresh below counts the new component's messages. The
    // wake comes last, when owner, hide flags and mask are in place.
    AttachComponentSilently(component);
    component.SetHideFlags(GetHideFlags());
    RefreshHandledMessages();
    component.OnCreatedOrLoaded(IsActiveInHierarchy() ? kAwakeModeActivated : kAwakeModeDefault);
}

void GameObject::DetachComponentAt(size_t index)
{
    if (index >= m_Components.Size())
        return;
    Component* component = m_Components[index].component;
    m_Components.Erase(index);
    if (component)
    {
        // The component is already out of the list, so the removal message reaches the remaining
        // components and not the removed one, which travels as the payload.
        component->SetGameObjectInternal(nullptr);
        SendMessage(kOnDidRemoveComponent, MessagePayload::WithObject<Component>(component));
    }
    RefreshHandledMessages();
}

void GameObject::ForgetDeletedComponent(const Component* component)
{
    // Unlike DetachComponentAt, this sends no message, leaves the component's back link alone and
    // does not refresh the message mask.
    const int index = GetComponentIndex(component);
    if (index >= 0)
        m_Components.Erase(static_cast<size_t>(index));
}

// ---------------------------------------------------------------------------
// Activation

GameObject* GameObject::GetParentObject() const
{
    // Null for a root, for an object without a transform and for a parent transform without a game
    // object; the activity rules treat all three as having no parent.
    Transform* transform = GetTransform();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObject() : nullptr;
}

bool GameObject::IsActiveInHierarchy()
{
    if (m_ActiveCache == 0 || m_ActiveCache == 1)
        return m_ActiveCache != 0;
    // Up to the nearest game object whose state is known (or the root), then
    // down again, each state from the parent's: a loop, for any depth.
    GameObject* parent = GetParentObject();
    // With the parent's state known, or no parent, one step settles the answer and the temporary
    // array is not needed.
    if (parent == nullptr || parent->m_ActiveCache == 0 || parent->m_ActiveCache == 1)
    {
        // A persistent object counts as inactive whatever its flag says.
        const bool active = m_IsActive != 0 && !IsPersistent() && (parent == nullptr || parent->m_ActiveCache != 0);
        m_ActiveCache = active ? 1 : 0;
        return active;
    }
    DynamicArray<GameObject*> unknown(kMemTempAlloc);
    unknown.PushBack(this);
    for (; parent != nullptr && parent->m_ActiveCache != 0 && parent->m_ActiveCache != 1;
         parent = parent->GetParentObject())
        unknown.PushBack(parent);
    bool active = parent == nullptr || parent->m_ActiveCache != 0;
    // The array runs from this object upwards, so going backwards starts nearest the root.
    // Example: C is asked, its parent B has flag 0, and B's parent A is cached as 1. The array is
    // [C, B]; B gets 0, then C gets 0 even if its own flag is 1. Both are now cached.
    for (size_t i = unknown.Size(); i-- > 0;)
    {
        GameObject& object = *unknown[i];
        active = active && object.m_IsActive != 0 && !object.IsPersistent();
        object.m_ActiveCache = active ? 1 : 0;
    }
    return active;
}

bool GameObject::IsActiveIgnoringCache() const
{
    // Looks at the flags alone and writes no cache. Persistence is not considered either, so a
    // persistent object whose flags are all set gives true here but false from
    // IsActiveInHierarchy.
    for (const GameObject* object = this; object != nullptr; object = object->GetParentObject())
        if (!object->m_IsActive)
            return false;
    return true;
}

void GameObject::UpdateActiveList()
{
    // Unlinking comes first in each case: a changed tag then moves the object to the other list,
    // and an object that became inactive drops out.
    m_ActiveListNode.RemoveFromList();
    if (s_ActiveLists == nullptr || !IsActiveInHierarchy())
        return;
    LinkAtFront(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged, m_ActiveListNode);
}

bool GameObject::BeginActivationPass(ActivationStep& step)
{
    // A second pass on the same object, started from a callback of the first, would overwrite the
    // state bits the first one relies on.
    if (IsActivationInProgress())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", this);
        return false;
    }
    // With an unknown cache there is no earlier state to compare with, so the step counts as a
    // change.
    step.changed = true;
    if (m_ActiveCache == kActiveCacheUnknown)
        step.now = IsActiveInHierarchy();
    else
    {
        const uint8_t old = m_ActiveCache;
        // The cache has to be cleared first, or IsActiveInHierarchy would hand back the old value.
        // Example: cache 1 and flag now 0 give old 1, now false, changed true. A child with cache
        // 0 and its own flag 0 stays at 0, so changed is false and its components are left alone.
        m_ActiveCache = kActiveCacheUnknown;
        step.now = IsActiveInHierarchy();
        step.changed = old != (step.now ? 1 : 0);
    }
    // The being-destroyed bit survives a pass made during destruction.
    step.kept = m_ActivationState & kBeingDestroyed;
    m_ActivationState = step.kept | (step.now ? kActivatingSubtree : kDeactivatingSubtree);
    return true;
}

void GameObject::FinishActivationPass(const ActivationStep& step, DeactivateMode mode, ActivationAwakeQueue& queue)
{
    // For an unchanged object only the progress bits are cleared, at the end.
    if (step.changed)
    {
        m_ActivationState = step.kept | (step.now ? kAwakingComponents : kDeactivatingComponents);
        for (size_t i = 0; i < m_Components.Size(); ++i)
        {
            Component* component = m_Components[i].component;
            if (!component)
                continue;
            if (step.now)
            {
                // The back link is renewed before the component is queued, so it is in place when
                // the component wakes.
                component->SetGameObjectInternal(this);
                // Waking is put off to AwakeAll, while deactivation below happens at once, inside
                // the pass.
                queue.Add(*component);
            }
            else
                component->Deactivate(mode);
        }
        if (step.now)
            UpdateActiveList();
        else
            UnlinkFromActiveList();
    }
    // Drops the progress bits, which lets a later pass start on this object.
    m_ActivationState = step.kept;
}

void GameObject::RunActivationPass(DeactivateMode mode, ActivationAwakeQueue& queue)
{
    struct Frame
    {
        GameObject* object;
        ActivationStep step;
        size_t nextChild;
    };
    Frame first{this, {}, 0};
    if (!BeginActivationPass(first.step))
        return;
    DynamicArray<Frame> stack(kMemTempAlloc);
    stack.PushBack(first);
    // Begin runs on the way down, so a child's state is computed from its parent's fresh cache;
    // Finish runs on the way up. For P with children A and B the order is begin P, begin A, finish
    // A, begin B, finish B, finish P, and the components wake in the order A, B, P.
    while (!stack.Empty())
    {
        Frame& top = stack.Back();
        // Transform and child count are fetched anew at each step, since components deactivated
        // meanwhile may have changed the hierarchy.
        Transform* transform = top.object->GetTransform();
        if (transform != nullptr && top.nextChild < transform->GetChildrenCount())
        {
            // The index advances before the push, which may move the stack's storage and leave top
            // dangling; top is not used after it.
            Transform* childTransform = transform->GetChild(top.nextChild++);
            GameObject* child = childTransform != nullptr ? childTransform->GetGameObject() : nullptr;
            Frame frame{child, {}, 0};
            // A missing child, or one already in a pass, is left out together with its subtree.
            if (child != nullptr && child->BeginActivationPass(frame.step))
                stack.PushBack(frame);
            continue;
        }
        // Copied because PopBack ends the life of the frame top refers to.
        const Frame done = top;
        stack.PopBack();
        done.object->FinishActivationPass(done.step, mode, queue);
    }
}

void GameObject::RunActivationAndAwake()
{
    ActivationAwakeQueue queue;
    RunActivationPass(kNormalDeactivate, queue);
    queue.AwakeAll(kAwakeModeActivated);
}

void GameObject::Activate()
{
    // This call also fills the cache with the old state, which the pass then compares against.
    if (IsActiveInHierarchy())
        return;
    if (IsBeingDestroyed())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", this);
        return;
    }
    // The flag is stored even below an inactive parent. The pass then finds this object's state
    // unchanged and wakes none of its components; they wake when the parent is activated.
    m_IsActive = 1;
    RunActivationAndAwake();
}

void GameObject::Deactivate(DeactivateMode mode)
{
    // Asked before the flag is cleared: with an unknown cache the answer would otherwise come from
    // the new flag, and the pass would be skipped for an object that was active.
    if (!IsActiveInHierarchy())
    {
        m_IsActive = 0;
        return;
    }
    m_IsActive = 0;
    ActivationAwakeQueue queue;
    RunActivationPass(mode, queue);
    queue.AwakeAll(kAwakeModeActivated);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::SetActiveRecursively(bool active)
{
    // Set directly so that an object without a transform is covered too. All flags are written
    // before the single pass, which therefore sees their final values.
    m_IsActive = active ? 1 : 0;
    if (Transform* transform = GetTransform())
        WalkHierarchyPreOrder(*transform,
                              [active](Transform& t)
                              {
                                  if (GameObject* object = t.GetGameObject())
                                      object->m_IsActive = active ? 1 : 0;
                              });
    RunActivationAndAwake();
}

void GameObject::UpdateActivationAfterParentChange()
{
    // An unknown state was not derived from the old parent; it will be computed from the new one
    // when asked for.
    if (m_ActiveCache == kActiveCacheUnknown)
        return;
    // Every state below follows this one's: when the new parent leaves it as
    // it was, the pass would change nothing, so a re-parent costs no walk of
    // the moved hierarchy.
    GameObject* parent = GetParentObject();
    // The same rule as in IsActiveInHierarchy, worked out without touching this object's cache,
    // which must keep the old state for the pass. Example: an object cached as 1 moved below an
    // inactive parent gives false, so the pass runs; moved between two active parents it gives
    // true and returns.
    const bool now = m_IsActive != 0 && !IsPersistent() && (parent == nullptr || parent->IsActiveInHierarchy());
    // During a running pass the shortcut is not taken, and BeginActivationPass reports the error.
    if (now == (m_ActiveCache != 0) && !IsActivationInProgress())
        return;
    RunActivationAndAwake();
}

// ---------------------------------------------------------------------------
// Layers, tags and messages

void GameObject::SetLayer(uint32_t layer)
{
    // Layers 0 to 31 are accepted; for 32 and above the old layer stays and no message is sent.
    if (layer > kMaxLayer)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]", this);
        return;
    }
    m_Layer = layer;
    SendMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // Zero or non-zero decides which active list holds the object, so a new tag has to relink it.
    // The message is the one SetLayer sends.
    UpdateActiveList();
    SendMessage(kOnLayersChanged);
}

void GameObject::RefreshHandledMessages()
{
    const uint32_t previous = m_HandledMessages;
    // Cleared before the check below, so an object being destroyed ends with an empty mask and its
    // components are not told.
    m_HandledMessages = 0;
    if (IsBeingDestroyed())
        return;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Components)
    {
        if (pair.component)
            mask |= pair.component->QueryHandledMessages();
    }
    m_HandledMessages = mask;
    // Components hear of the mask only when it changes. Example: masks 1 and 2 combine to 3; when
    // the second component goes, the mask becomes 1 and the rest are told. Attaching a component
    // that adds no new bit triggers no call.
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Components.Size(); ++i)
    {
        if (Component* component = m_Components[i].component)
            component->HandledMessagesChanged(mask);
    }
}

int GameObject::SendMessage(const ScriptMessageID& message, MessagePayload data)
{
    // This is only a warning; the message is still delivered.
    if (GetObjectActivityFlags() & 4)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", this);
    const MessageDispatchTable& table = GetMessageDispatchTable();
    const int messageId = message.GetMessageID();
    // When false, the loop still runs, because the return value counts entries and not deliveries:
    // three entries with one handler give 3.
    const bool deliverable = table.IsBuilt() && messageId >= 0;
    // Read up front, as it cannot be read from this object once a handler has destroyed it.
    const int32_t id = GetInstanceID();
    int visited = 0;
    // The length is read again at every step: handlers may add or remove components.
    for (size_t i = 0; i < m_Components.Size(); ++i)
    {
        ++visited;
        // A copy, since a handler may change the list and move its storage. An index of -1, left
        // by a clone whose component could not be made, is skipped below.
        const ComponentPair pair = m_Components[i];
        if (!deliverable || !pair.component || pair.typeIndex < 0 ||
            !table.HasHandler(static_cast<uint32_t>(pair.typeIndex), messageId))
            continue;
        table.DeliverToObjectOfType(pair.component, static_cast<uint32_t>(pair.typeIndex), messageId, data);
        // A handler may have destroyed this game object: nothing of it is read
        // after that.
        if (FindInstanceIDInMap(id) != this)
            break;
    }
    return visited;
}

bool GameObject::AnyComponentHandles(const ScriptMessageID& message) const
{
    const MessageDispatchTable& table = GetMessageDispatchTable();
    if (!table.IsBuilt() || message.GetMessageID() < 0)
        return false;
    for (const ComponentPair& pair : m_Components)
    {
        // Asks about the component itself, whereas SendMessage tests by its class index alone.
        if (pair.component && pair.typeIndex >= 0 &&
            table.CanHandleMessage(pair.component, static_cast<uint32_t>(pair.typeIndex), message))
            return true;
    }
    return false;
}

void GameObject::ApplyOldVersionData(int storedVersion, const OldComponentPair* components, size_t count,
                                     uint32_t transferFlags)
{
    m_Components.Clear();
    for (size_t i = 0; i < count; ++i)
    {
        Component* component =
            ObjectCast<Component>(ResolveTransferredReference(components[i].componentInstanceID, transferFlags));
        // References that resolve to nothing or to another class are dropped here, while the
        // current layout keeps them as null entries with index 0.
        if (component)
            m_Components.PushBack(ComponentPair{static_cast<int32_t>(component->GetType()->runtimeIndex), component});
    }
    if (storedVersion <= 3 && IsPersistent())
        m_IsActive = 1;
}

// ---------------------------------------------------------------------------
// Class lifetime and serialization

void GameObject::InitializeClass()
{
    if (s_ActiveLists != nullptr)
        return;
    void* memory = LabelAlloc(sizeof(ActiveGameObjectLists), alignof(ActiveGameObjectLists), kMemBaseObject, 0,
                              __FILE__, __LINE__);
    // Without the lists the program goes on: UpdateActiveList checks for null and links nothing.
    if (memory == nullptr)
        return;
    s_ActiveLists = new (memory) ActiveGameObjectLists();
    // A sentinel has to point at itself before the first insertion or the emptying loop in
    // CleanupClass can work.
    s_ActiveLists->tagged.InitSentinel();
    s_ActiveLists->untagged.InitSentinel();
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists == nullptr)
        return;
    // Game objects still listed forget the lists.
    for (GameObjectListNode* sentinel : {&s_ActiveLists->tagged, &s_ActiveLists->untagged})
    {
        // Each removal moves next on until the sentinel points at itself. A node left linked would
        // make a game object destroyed later write into the freed lists.
        while (sentinel->next != sentinel)
            sentinel->next->RemoveFromList();
    }
    s_ActiveLists->~ActiveGameObjectLists();
    LabelFree(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
}

void GameObject::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{1, "GameObject"};
    info.facts.awakeBucket = kAwakeBucketGameObjects;
    info.facts.awakeBucketExact = true;
    info.initCallback = &GameObject::InitializeClass;
    info.cleanupCallback = &GameObject::CleanupClass;
    RegisterObjectClass<GameObject>(registry, info);
}

template <class TransferFunction> void ComponentPair::Transfer(TransferFunction& transfer)
{
    // Only the reference is transferred, with ID 0 for no component; the type index is not stored
    // and is rebuilt below.
    PPtr<Component> reference = PPtr<Component>::FromInstanceID(component ? component->GetInstanceID() : 0);
    transfer.Transfer(reference, "component");
    if constexpr (TransferFunction::IsReading())
        component = ObjectCast<Component>(ResolveTransferredReference(reference.GetInstanceID(), transfer.GetFlags()));
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap replaces the pointer only when it reports that it reads references.
        if (transfer.IsReadingPPtr())
            component =
                ObjectCast<Component>(ResolveTransferredReference(reference.GetInstanceID(), transfer.GetFlags()));
    }
    // Reads and remaps refresh the index from the component (0 for none).
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        typeIndex = component ? static_cast<int32_t>(component->GetType()->runtimeIndex) : 0;
}

namespace
{
// An entry of the component list as versions up to 4 stored it.
struct StoredOldComponentPair
{
    int32_t first = 0;
    PPtr<Component> second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The number is not used afterwards but belongs to the stored layout, so it has to be
        // transferred ahead of the reference.
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// As the general read of the list, the entries taken from one run of stored
// references: each is resolved as it is read, in the stored order. A first
// read during a load takes the list's storage from the game object's block.
void ReadStoredComponents(const GameObject& owner, DynamicArray<ComponentPair>& components,
                          BinaryReadTransfer& transfer)
{
    const size_t count = StoredReferenceRun::ReadCount(transfer);
    // Resize is the fallback when the load block gives no storage; if that fails too, the list is
    // left empty.
    if (!ObjectLoadBlocks::AssignBeside(&owner, components, count) && !components.Resize(count))
    {
        components.Clear();
        return;
    }
    const uint8_t* entries = StoredReferenceRun::Take(transfer, count);
    const uint32_t flags = transfer.GetFlags();
    for (size_t i = 0; i < count; ++i)
    {
        Component* component =
            ObjectCast<Component>(ResolveTransferredReference(StoredReferenceRun::ReadAt(transfer, entries, i), flags));
        // An unresolved reference keeps its place as a null entry, so the list has as many entries
        // as were stored.
        components[i] =
            ComponentPair{component ? static_cast<int32_t>(component->GetType()->runtimeIndex) : 0, component};
    }
}
} // namespace

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // Only the type-tree reader meets data of older versions.
    const bool oldLayout = IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(4);
    // Only meaningful with the old layout: stored version 3 or lower gives 3, version 4 gives 4.
    // The difference decides whether ApplyOldVersionData switches a persistent object on.
    const int storedVersion = oldLayout && transfer.IsVersionAtMost(3) ? 3 : kSerializedVersion - 1;
    DynamicArray<StoredOldComponentPair> oldComponents(kMemTempAlloc);
    if (!transfer.HasOption(kTransferOptionSkipHierarchyReferences))
    {
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            ReadStoredComponents(*this, m_Components, transfer);
        else if (oldLayout)
            transfer.Transfer(oldComponents, "m_Component", kComponentListMetaFlags);
        else
            transfer.Transfer(m_Components, "m_Component", kComponentListMetaFlags);
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.TransferWithTypeString(m_IsActive, "m_IsActive", "bool");
    // Has to follow the transfer of m_IsActive, which ApplyOldVersionData may overwrite with 1.
    if (oldLayout)
    {
        DynamicArray<OldComponentPair> pairs(kMemTempAlloc);
        // If the memory cannot be had, the pairs are empty and the object ends up without
        // components.
        if (!pairs.Resize(oldComponents.Size()))
            pairs.Clear();
        for (size_t i = 0; i < pairs.Size(); ++i)
            pairs[i] = OldComponentPair{oldComponents[i].first, oldComponents[i].second.GetInstanceID()};
        ApplyOldVersionData(storedVersion, pairs.Data(), pairs.Size(), transfer.GetFlags());
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(GameObject)
