#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class GameObject;
class Transform;
class TypeRegistry;

// One entry of a game object's component list: the runtime type index of the
// component's class next to the component, so that type searches and message
// dispatch need not touch the component. An entry read with a null reference
// carries 0; one built for a clone from a component that could not be made, -1.
struct ComponentPair
{
    int32_t typeIndex;
    Component* component;

    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A component-list entry as versions up to 4 stored it: "pair" {first "int",
// second "PPtr<Component>"}.
struct OldComponentPair
{
    int32_t first;
    int32_t componentInstanceID;
};

// The link of a game object in one of the active game-object lists.
struct GameObjectListNode : ListNode
{
    GameObject* owner = nullptr;
};

// The two lists of game objects that are active in the hierarchy: those with
// a non-zero tag and those without. Game objects are linked at the front.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};

// Objects waiting for OnCreatedOrLoaded after an activation pass, in the
// order they were queued.
class ActivationAwakeQueue
{
public:
    ActivationAwakeQueue() : m_Entries(kMemTempAlloc) {}

    void Add(Object& object);
    // OnCreatedOrLoaded (mode) on every queued object that is still alive.
    void AwakeAll(AwakeMode mode);
    size_t Size() const { return m_Entries.Size(); }
    Object* Get(size_t index) const { return m_Entries[index].object; }

private:
    struct Entry
    {
        Object* object;
        int32_t instanceID;
    };
    DynamicArray<Entry> m_Entries;
};

// The scene object: a named, layered, tagged list of components with an
// activation state. Its Transform links it into the scene hierarchy.
class GameObject : public EditorExtension
{
    SORVI_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    // Bits of the activation state.
    enum ActivationState : uint32_t
    {
        kActivatingSubtree = 1,
        kAwakingComponents = 2,
        kDeactivatingSubtree = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
        kActivationInProgress = 1 | 2 | 4 | 8,
    };
    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint32_t kMaxLayer = 31;
    static constexpr int kSerializedVersion = 5;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // After loading: no duplicate, unloadable or foreign components, and
    // exactly one transform, at index 0.
    void CheckConsistency() override;
    // Layer 0 and tag 0.
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Stores its own bits, then gives the same value to every component.
    void SetHideFlags(uint32_t hideFlags) override;

    // ---- the component list ----
    size_t GetComponentCount() const { return m_Components.Size(); }
    Component* GetComponentAtIndex(size_t index) const { return m_Components[index].component; }
    int32_t GetComponentTypeIndexAt(size_t index) const { return m_Components[index].typeIndex; }
    int GetComponentIndex(const Component* component) const;
    Component* FindComponentOfType(const TypeDescriptor* type) const;
    Component* FindComponentOfExactType(const TypeDescriptor* type) const;
    template <class T> T* FindComponent() const { return static_cast<T*>(FindComponentOfType(TypeOf<T>())); }
    Transform* GetTransform() const;
    const DynamicArray<ComponentPair>& GetComponentList() const { return m_Components; }
    // Data stored by versions up to 4, handed over by the type-tree reader:
    // the list becomes the non-null components with their classes' runtime
    // type indices (first is not used); a stored version of at most 3 makes a
    // persistent game object active.
    void ApplyOldVersionData(int storedVersion, const OldComponentPair* components, size_t count,
                             uint32_t transferFlags);
    DynamicArray<ComponentPair>& GetComponentListForLoading() { return m_Components; }

    void AttachComponent(Component& component);
    // Appends and links back only (for objects engine code builds before they wake).
    void AttachComponentSilently(Component& component);
    void DetachComponentAt(size_t index);
    // Drops the entry of a component just deleted at shut-down (the pointer
    // is only compared), so siblings deleted after it no longer see it.
    void ForgetDeletedComponent(const Component* component);
    // Merges surplus transform components into one (a RectTransform wins
    // over a plain Transform unless preferLater keeps the later one), adds a
    // Transform when there is none and moves the transform to index 0.
    // Returns the number of transform components found; a persistent game
    // object is left unmerged unless allowPersistent is set.
    int RepairTransformComponents(bool preferLater, bool allowPersistent);

    // ---- activation ----
    bool IsActiveInHierarchy();
    bool IsActiveIgnoringCache() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    uint8_t GetActiveCache() const { return m_ActiveCache; }
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    bool IsActivationInProgress() const { return (m_ActivationState & kActivationInProgress) != 0; }

    void Activate();
    void Deactivate(DeactivateMode mode);
    void SetActive(bool active);
    void SetActiveRecursively(bool active);
    void UpdateActivationAfterParentChange();
    // Walks the subtree, children first, and queues or deactivates the
    // components of every game object whose state changed. An explicit
    // stack: any depth.
    void RunActivationPass(DeactivateMode mode, ActivationAwakeQueue& queue);

    // ---- layers, tags, messages ----
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    uint32_t GetHandledMessages() const { return m_HandledMessages; }
    void RefreshHandledMessages();
    // Delivers to every component entry in list order; returns the number of
    // entries visited.
    int SendMessage(const ScriptMessageID& message, MessagePayload data = MessagePayload::None());
    bool AnyComponentHandles(const ScriptMessageID& message) const;

    // ---- destruction and cloning ----
    void BeginDestruction();
    void CopyFieldsForClone(const GameObject& source);

    // ---- the active lists ----
    // Null outside the class's init and cleanup callbacks.
    static ActiveGameObjectLists* GetActiveGameObjectLists() { return s_ActiveLists; }
    bool IsInActiveList() const { return m_ActiveListNode.IsInList(); }

    static void InitializeClass();
    static void CleanupClass();
    static void RegisterClass(TypeRegistry& registry);

private:
    // What one game object's activation pass found before its children.
    struct ActivationStep
    {
        bool changed;
        bool now;
        uint32_t kept;
    };
    // The part of a pass before the children; false (and an error) when the
    // game object is in a pass already.
    bool BeginActivationPass(ActivationStep& step);
    // The part after the children.
    void FinishActivationPass(const ActivationStep& step, DeactivateMode mode, ActivationAwakeQueue& queue);
    GameObject* GetParentObject() const;

    friend struct ComponentPair;
    void UpdateActiveList();
    void UnlinkFromActiveList() { m_ActiveListNode.RemoveFromList(); }
    void RunActivationAndAwake();

    DynamicArray<ComponentPair> m_Components;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    uint8_t m_ActiveCache = kActiveCacheUnknown;
    uint32_t m_ActivationState = 0;
    uint32_t m_HandledMessages = 0;
    InternedString m_Name;
    GameObjectListNode m_ActiveListNode;

    static ActiveGameObjectLists* s_ActiveLists;
};
