// Repairs of game objects and components after loading: a component list
// without duplicates, unloadable or foreign components, and exactly one
// transform at index 0.

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"

namespace
{
constexpr uint32_t kHideFlagsOfForeignComponent = 61;

bool IsComponentLoadable(const Component* component)
{
    if (component == nullptr)
        return false;
    const int32_t id = component->GetInstanceID();
    return FindInstanceIDInMap(id) == component || GetPersistentObjectStore().IsObjectAvailable(id);
}

int IndexOf(const DynamicArray<Transform*>& transforms, const Transform* transform)
{
    for (size_t i = 0; i < transforms.Size(); ++i)
    {
        if (transforms[i] == transform)
            return static_cast<int>(i);
    }
    return -1;
}

// Live hierarchies keep their values in trees; the links are rewritten on
// the transforms, so the trees go first (their values back into the
// serialized copies) and are built again afterwards. Returns whether any went.
bool TearDownTrees(Transform& a, Transform& b)
{
    bool any = false;
    for (Transform* t : {&a, &b})
    {
        if (TransformTree* tree = t->GetTree())
        {
            TransformTree::TearDown(tree);
            any = true;
        }
    }
    return any;
}

// The receiver takes the giver's place under the giver's parent (unless it
// has a parent of its own) and adopts the giver's children; the giver is left
// without links. With copyValues the receiver also takes the giver's local
// values (a rect transform its anchored position from them).
void MoveHierarchyLinks(Transform& giver, Transform& receiver, bool copyValues)
{
    const bool hadTrees = TearDownTrees(giver, receiver);
    TransformSceneInterface& scenes = TransformSceneSeam().Get();

    if (Transform* parent = giver.GetParent())
    {
        DynamicArray<Transform*>& siblings = parent->GetChildrenForLoading();
        const int at = IndexOf(siblings, &giver);
        if (receiver.GetParent() == nullptr && IndexOf(siblings, &receiver) < 0 && at >= 0)
        {
            siblings[static_cast<size_t>(at)] = &receiver;
            receiver.SetParentForLoading(parent);
            // No longer a root.
            if (receiver.GetSceneRootLink().IsInList())
                scenes.RemoveRootTransform(receiver);
        }
        else if (at >= 0)
            siblings.Erase(static_cast<size_t>(at));
    }
    giver.SetParentForLoading(nullptr);

    DynamicArray<Transform*>& adopted = receiver.GetChildrenForLoading();
    for (Transform* child : giver.GetChildren())
    {
        if (child == nullptr || child == &receiver)
            continue;
        if (IndexOf(adopted, child) < 0)
            adopted.PushBack(child);
        child->SetParentForLoading(&receiver);
    }
    giver.GetChildrenForLoading().Clear();

    // A root keeps its scene through the transform that replaces it.
    if (giver.GetSceneRootLink().IsInList())
    {
        Scene* scene = giver.GetSceneOfRootList();
        scenes.RemoveRootTransform(giver);
        if (receiver.GetParent() == nullptr && scene != nullptr)
            scenes.AddRootTransform(scene, receiver);
    }

    if (copyValues)
    {
        const Vector3f position = giver.GetSerializedLocalPosition();
        receiver.SetSerializedLocalValues(position, giver.GetSerializedLocalRotation(),
                                          giver.GetSerializedLocalScale());
        if (RectTransform* rect = ObjectCast<RectTransform>(&receiver))
            rect->SetAnchoredPositionRaw(position.x, position.y);
    }
    if (hadTrees)
        receiver.EnsureTree();
}

void RemoveAndDestroyComponentAt(DynamicArray<ComponentPair>& components, size_t index)
{
    Component* component = components[index].component;
    components.Erase(index);
    component->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(component);
}

} // namespace

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    // Every reader of the layer shifts a mask by it.
    if (m_Layer > kMaxLayer)
    {
        ErrorStringObject(
            FormatString("Game object '%s' has the stored layer %u, outside 0 to 31; it is put in layer 0.", GetName(),
                         m_Layer),
            this);
        m_Layer = 0;
    }

    // Later entries of a component listed more than once.
    for (size_t i = 0; i < m_Components.Size(); ++i)
    {
        Component* component = m_Components[i].component;
        if (component == nullptr)
            continue;
        for (size_t j = m_Components.Size() - 1; j > i; --j)
        {
            if (m_Components[j].component != component)
                continue;
            ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s component. "
                                           "Removing it!",
                                           GetTypeName(), GetName(), component->GetTypeName()),
                              this);
            m_Components.Erase(j);
        }
    }

    // Components that are neither loaded nor loadable (references that did
    // not resolve read as null).
    for (size_t i = 0; i < m_Components.Size();)
    {
        if (IsComponentLoadable(m_Components[i].component))
        {
            ++i;
            continue;
        }
        ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", this);
        // A component object that is there but not loadable must not keep
        // pointing at a game object that no longer lists it.
        if (Component* component = m_Components[i].component;
            component != nullptr && component->GetGameObject() == this)
            component->SetGameObjectInternal(nullptr);
        m_Components.Erase(i);
    }

    // Type indices and back references.
    for (size_t i = 0; i < m_Components.Size();)
    {
        Component* component = m_Components[i].component;
        m_Components[i].typeIndex = static_cast<int32_t>(component->GetType()->runtimeIndex);
        GameObject* owner = component->GetGameObject();
        if (owner == this)
        {
            ++i;
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(
                FormatString("Component (%s) has a broken GameObject reference. Fixing!", component->GetTypeName()),
                this);
            ++i;
            continue;
        }
        ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!", component->GetTypeName()), this);
        component->SetHideFlags(kHideFlagsOfForeignComponent);
        m_Components.Erase(i);
    }

    const int transforms = RepairTransformComponents(false, false);
    if (transforms > 1)
    {
        if (IsPersistent())
            ErrorStringObject(
                "Prefab has multiple Transform components! Removing them automatically would not be safe.", this);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", this);
    }
}

int GameObject::RepairTransformComponents(bool preferLater, bool allowPersistent)
{
    int found = 0;
    Transform* kept = nullptr;
    bool mergedDifferentClasses = false;
    for (size_t i = 0; i < m_Components.Size();)
    {
        Transform* transform = ObjectCast<Transform>(m_Components[i].component);
        if (transform == nullptr)
        {
            ++i;
            continue;
        }
        ++found;
        if (kept == nullptr)
        {
            kept = transform;
            ++i;
            continue;
        }
        if (!allowPersistent && IsPersistent())
            return found;

        if (mergedDifferentClasses || transform->GetType() == kept->GetType())
        {
            MoveHierarchyLinks(*transform, *kept, false);
            RemoveAndDestroyComponentAt(m_Components, i);
        }
        else if (preferLater || !kept->Is<RectTransform>())
        {
            MoveHierarchyLinks(*kept, *transform, true);
            RemoveAndDestroyComponentAt(m_Components, static_cast<size_t>(GetComponentIndex(kept)));
            kept = transform;
            mergedDifferentClasses = true;
            // The removed entry lay before this one: index i is already the next entry.
        }
        else
        {
            MoveHierarchyLinks(*transform, *kept, true);
            RemoveAndDestroyComponentAt(m_Components, i);
            mergedDifferentClasses = true;
        }
    }

    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", this);
        // No component rule applies to the repair of a loaded game object.
        kept = static_cast<Transform*>(AddComponentUnchecked(*this, TypeOf<Transform>()));
    }
    const int index = kept != nullptr ? GetComponentIndex(kept) : -1;
    if (index > 0)
    {
        const ComponentPair pair = m_Components[static_cast<size_t>(index)];
        for (size_t i = static_cast<size_t>(index); i > 0; --i)
            m_Components[i] = m_Components[i - 1];
        m_Components[0] = pair;
    }
    return found;
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetTypeName()),
        gameObject);
    gameObject->AttachComponent(*this);
}
