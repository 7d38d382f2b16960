#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformTree.h"

class Scene;
class Transform;
class TypeRegistry;

// The link of a root transform in its scene's list of root transforms.
struct TransformSceneLink : ListNode
{
    Transform* owner = nullptr;
};

// What the scene manager provides to transforms, installed by the scene
// code; without it (the null implementation's answers) transforms belong to no scene.
class TransformSceneInterface
{
public:
    // Appends the transform at the end of the scene's root list and records
    // the scene in it; a linked transform is left unchanged.
    virtual void AddRootTransform(Scene*, Transform&) = 0;
    // Unlinks the transform from its root list (when linked) and clears its scene.
    virtual void RemoveRootTransform(Transform&) = 0;
    // The active scene, or null.
    virtual Scene* GetActiveScene() = 0;
    // The scene added last, or null.
    virtual Scene* GetMostRecentlyAddedScene() = 0;

protected:
    ~TransformSceneInterface() = default;
};

class NullTransformSceneInterface final : public TransformSceneInterface
{
public:
    void AddRootTransform(Scene*, Transform&) override {}
    void RemoveRootTransform(Transform&) override {}
    Scene* GetActiveScene() override { return nullptr; }
    Scene* GetMostRecentlyAddedScene() override { return nullptr; }
};

Seam<TransformSceneInterface>& TransformSceneSeam();

// The component every game object has: its local position, rotation and
// scale, its parent and ordered children. The live values sit in the
// hierarchy's TransformTree; the serialized copies below are authoritative
// only while no tree exists.
class Transform : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Transform, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kMaxFindDepth = 2000;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t QueryHandledMessages() const override;
    void HandledMessagesChanged(uint32_t handledMessages) override;

    // ---- local and world values ----
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // Degrees in one of the six rotation orders (scripts use order 4).
    Vector3f GetLocalEulerAngles(int order) const;
    int GetScaleFlags() const;
    TransformAccess GetHierarchySlot() const { return TransformAccess{m_Tree, m_NodeIndex}; }
    bool GetHasChanged() const;
    void SetHasChanged(bool value);

    // Setters that notify: only a change sends "OnTransformChanged" and queues the tree.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees, int order);
    // Radians; a zero axis gives the identity rotation.
    void RotateAround(const Vector3f& worldAxis, float angle);
    // Nothing when the axis length squared is at most 1e-5.
    void RotateAroundLocal(const Vector3f& axis, float angle);
    void MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint);
    void SendTransformChanged(uint32_t flags);

    // Setters that only mark; FlushPendingMessages delivers what they left.
    void SetLocalPositionNoNotify(const Vector3f& position);
    void SetLocalRotationNoNotify(const Quaternionf& rotation);
    void SetLocalScaleNoNotify(const Vector3f& scale);
    void SetPositionNoNotify(const Vector3f& position);
    void SetRotationNoNotify(const Quaternionf& rotation);
    void FlushPendingMessages();

    // ---- hierarchy ----
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.Size(); }
    Transform* GetChild(size_t index) const { return m_Children[index]; }
    const DynamicArray<Transform*>& GetChildren() const { return m_Children; }
    Transform& GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    // Whether other is this transform or one of its descendants; costs no
    // more than this subtree, whatever the depth of other.
    bool IsAncestorOrSelfOf(const Transform& other) const;
    int GetDepth() const;
    int GetSiblingIndex() const;
    Scene* GetScene() const;
    int CountTransforms() const;
    int GetHierarchyCapacity() const;
    int GetHierarchyCount() const;

    bool SetParent(Transform* newParent, bool keepWorldPose = true);
    void SetSiblingIndex(int index, bool notify = true);
    void RemoveFromParent();
    void SetHierarchyCapacity(int capacity);
    void EnsureHierarchyCapacity(int extraNodes);
    void EnsureTree();
    void SendTransformChangedMessages(uint32_t flags);
    void SendMessageToHierarchy(const ScriptMessageID& message, MessagePayload data = MessagePayload::None());
    void SendParentChangeToHierarchy(const ScriptMessageID& message);
    Transform* Find(const char* path, bool requireActive = false);
    // The node of the deepest last child: the last node of this subtree.
    int GetLastDescendant() const;

    // Names from this transform up to (not including) ancestor, outermost first.
    static String BuildPath(const Transform& transform, const Transform* ancestor);
    // After cloning copied a hierarchy into a tree (node n holding the clone
    // of sourceOfNode[n]): each clone learns its node and its parent, and its
    // children are the clones of its source's children, found through
    // nodeMap (source node index -> node of the clone).
    static void RebindClonedHierarchy(TransformTree& tree, Transform* const* sourceOfNode, const int* nodeMap,
                                      int firstNode, int count);

    // ---- the tree and the serialized copies ----
    TransformTree* GetTree() const { return m_Tree; }
    int GetNodeIndex() const { return m_NodeIndex; }
    void SetTreeNode(TransformTree* tree, int nodeIndex)
    {
        m_Tree = tree;
        m_NodeIndex = nodeIndex;
    }
    // Copies the node's local values into the serialized copies.
    void SyncSerializedFromTree();
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // For loading: the links as the data names them, before CheckConsistency.
    DynamicArray<Transform*>& GetChildrenForLoading() { return m_Children; }
    void SetParentForLoading(Transform* parent)
    {
        m_Father = parent;
        s_FatherLinksChanged.fetch_add(1, std::memory_order_relaxed);
    }

    TransformSceneLink& GetSceneRootLink() { return m_SceneRootLink; }
    Scene* GetSceneOfRootList() const { return m_Scene; }
    void SetSceneOfRootList(Scene* scene) { m_Scene = scene; }

    // The bit of "OnTransformChanged" in handled-messages masks (0 before
    // message ids are assigned).
    static uint32_t GetTransformChangedMessageBit();
    // A component of the game object handles a parent-change message.
    static bool HandlesParentChange(const GameObject* gameObject);

    static void InitializeClass();
    static void CleanupClass();
    static void RegisterClass(TypeRegistry& registry);

private:
    // The tree this transform lives in, built on first use. Inline: every
    // getter and setter goes through it.
    TransformTree& Tree() const
    {
        if (m_Tree == nullptr)
            const_cast<Transform*>(this)->EnsureTree();
        return *m_Tree;
    }
    void NotifyChanged(uint32_t flags);
    void RemoveChildLink(Transform* child);
    // Read data may make a transform its own ancestor: such a transform is
    // detached from its father (with an error naming it), so that walks up
    // the hierarchy end. A transform whose way up was found to end at a root
    // is remembered as such until a father link is read again, so that the
    // transforms of a deep stored chain are checked in a time linear in the
    // chain, not each with a walk to the root.
    void DetachFromFatherCycle();
    void MarkWayUpChecked(const Transform* end, uint32_t stamp);
    bool JoinsInPlace(const Transform* oldParent, const Transform* newParent) const;
    void MoveNodesForParentChange(Transform* oldParent, Transform* newParent, int newParentLastNode,
                                  TransformTree* freshTree, uint32_t& event);
    void UpdateSceneRootsAfterParentChange(Transform* oldParent, Transform* newParent);

    TransformTree* m_Tree = nullptr;
    int32_t m_NodeIndex = -1;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale{1.0f, 1.0f, 1.0f};
    DynamicArray<Transform*> m_Children;
    Transform* m_Father = nullptr;
    // The father-link count at which this transform's way up last ended at a
    // root (0: never).
    uint32_t m_WayUpCheckedAt = 0;
    // Father links set from read data so far (any thread may read).
    static std::atomic<uint32_t> s_FatherLinksChanged;
    TransformSceneLink m_SceneRootLink;
    Scene* m_Scene = nullptr;
};

// The first active game object's transform (tagged ones first) that the path
// names from a game object's name downwards; a leading "/" asks for a root.
Transform* FindActiveTransformByPath(const char* path);
// Appends "/" and the name, or assigns the name to an empty string.
void AppendPathComponent(String& path, const char* name);
