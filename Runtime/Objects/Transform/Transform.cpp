/*
 * Keeps a hierarchy in two forms that have to agree: father and child pointers between Transform
 * objects, and nodes of a TransformTree shared by the whole hierarchy, linked in pre-order. While
 * a transform has a node, its local values live there and the serialized members are just copies;
 * without one, the members count. A setter writes to the node and, when the value really changed,
 * sends change messages and queues the tree for the change dispatch. Reparenting reserves room,
 * rewires the pointers, moves the nodes, restores the world pose and then notifies. Loading
 * repairs broken links before a tree is built from them, and the path lookups work on pointers and
 * names.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/HierarchyWalk.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/TransformChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformEuler.h"
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{

// A new parent is reported as a change of all three values, whether or not the world pose is kept.
constexpr uint32_t kParentChangeFlags =
    kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged | kTransformParentChanged;
constexpr uint32_t kLoadFlags =
    kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged | kTransformChangedByLoadOrLayout;

// The dispatch exists between InitializeClass and CleanupClass. Outside that time this and the
// three helpers below do nothing, so callers need no check of their own.
void QueueTree(TransformTree& tree)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueTree(tree);
}

void DispatchToAncestors(TransformTree& tree, int node, uint32_t event)
{
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->DispatchToAncestors(tree, node, event);
}

void DispatchToRun(TransformTree& tree, int first, int count, uint32_t event)
{
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->DispatchToRun(tree, first, count, event);
}

void DispatchToSubtree(TransformTree& tree, int node, uint32_t event)
{
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        dispatch->DispatchToSubtree(tree, node, event);
}

// Passes over a null transform and one without a game object, so SetParent can hand in its old and
// new parent as they are.
void SendToGameObject(const Transform* transform, const ScriptMessageID& message)
{
    if (transform != nullptr)
    {
        if (GameObject* gameObject = transform->GetGameObject())
            gameObject->SendMessage(message);
    }
}

// Without a scene the transform stays unlisted.
void AddToSceneRoots(Scene* scene, Transform& transform)
{
    if (scene != nullptr)
        TransformSceneSeam()->AddRootTransform(scene, transform);
}

void RemoveFromSceneRoots(Transform& transform)
{
    TransformSceneSeam()->RemoveRootTransform(transform);
}

Scene* GetActiveScene()
{
    return TransformSceneSeam()->GetActiveScene();
}

// Changes its argument: infinities and NaN become 0. The result tells whether the value was finite
// before, which CheckConsistency does not need.
bool IsFiniteOrZero(float& value)
{
    if (IsFinite(value))
        return true;
    value = 0.0f;
    return false;
}
} // namespace

// Filled by the scene manager while it exists; before and after, transforms
// belong to no scene.
SORVI_DEFINE_SEAM(TransformSceneSeam, TransformSceneInterface, NullTransformSceneInterface, Objects,
                  OptionalUntil(Persistence))

// ---------------------------------------------------------------------------
// Lifetime

Transform::Transform(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Children(label)
{
    // The link is a member of the transform, and the owner leads from a link back to it.
    m_SceneRootLink.owner = this;
}

Transform::~Transform() = default;

// Resets the serialized members. A node in a tree keeps its values until OnCreatedOrLoaded copies
// the members over in the default mode.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
}

void Transform::BeforeDestroy()
{
    Super::BeforeDestroy();
    // Transforms with a father are not listed as scene roots, so there is nothing to take out for
    // them.
    if (m_Father == nullptr)
        RemoveFromSceneRoots(*this);
    // The root of a tree sits at node 0, so the index alone tells whether the whole tree goes. For
    // another node the entry is set to null, and loops over the nodes skip it.
    if (m_Tree != nullptr)
    {
        // The root takes the tree with it; transforms still in it keep their
        // values in their serialized copies instead of a freed node.
        if (m_NodeIndex == 0)
            TransformTree::TearDown(m_Tree);
        else
            m_Tree->transforms[m_NodeIndex] = nullptr;
    }
    // From here on the local getters read the serialized members.
    SetTreeNode(nullptr, -1);
}

void Transform::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // A transform loaded on its own is checked before its father is read.
    if (m_Tree == nullptr)
        DetachFromFatherCycle();
    // Builds the tree for the whole hierarchy, so the links above must be free of loops by now:
    // the search for the root would not end otherwise.
    EnsureTree();
    // Also applies when the tree was there before: in this mode the serialized members are what
    // counts and overwrite the node.
    if (awakeMode == kAwakeModeDefault && m_Tree != nullptr)
    {
        TransformLocal& local = m_Tree->localTransforms[m_NodeIndex];
        local.position = TransformVector4{m_LocalPosition.x, m_LocalPosition.y, m_LocalPosition.z, 0.0f};
        local.rotation = TransformVector4{m_LocalRotation.x, m_LocalRotation.y, m_LocalRotation.z, m_LocalRotation.w};
        local.scale = TransformVector4{m_LocalScale.x, m_LocalScale.y, m_LocalScale.z, 0.0f};
        // The node is written directly instead of through a setter, so the scale kind and the
        // change marks have to be brought up to date here.
        m_Tree->scaleKinds[m_NodeIndex] = TransformTree::ComputeScaleKindOf(m_LocalScale);
        m_Tree->MarkAllSystemsChanged(m_NodeIndex);
        m_Tree->SendTransformChanged(m_NodeIndex, kLoadFlags);
        QueueTree(*m_Tree);
    }
    // Lists a root that is in no list yet. The most recently added scene comes first, then the
    // active one; if there is neither, the transform stays unlisted.
    if (!m_SceneRootLink.IsInList() && m_Father == nullptr && !IsPersistent())
    {
        Scene* scene = TransformSceneSeam()->GetMostRecentlyAddedScene();
        AddToSceneRoots(scene != nullptr ? scene : GetActiveScene(), *this);
    }
}

// The stamp for the loop checks: a transform whose m_WayUpCheckedAt equals it is known to reach a
// root. A result holds as long as this value stays the same.
std::atomic<uint32_t> Transform::s_FatherLinksChanged{1};

// Stamps this transform and those above it up to, but not including, end. end must lie on the way
// up; null stamps through to the root.
void Transform::MarkWayUpChecked(const Transform* end, uint32_t stamp)
{
    for (Transform* t = this; t != end; t = t->m_Father)
        t->m_WayUpCheckedAt = stamp;
}

void Transform::DetachFromFatherCycle()
{
    // Brent's cycle search up the fathers: it ends at a root, at a transform
    // whose way up is known to end at one, at this transform, or on a loop
    // further up that does not pass through it (that loop is broken when one
    // of its own members is checked).
    const uint32_t stamp = s_FatherLinksChanged.load(std::memory_order_relaxed);
    if (m_WayUpCheckedAt == stamp)
        return;
    const Transform* tortoise = this;
    const Transform* hare = m_Father;
    for (size_t power = 1, length = 1; hare != nullptr && hare != this; ++length)
    {
        // A loop further up that this transform is not part of. Nothing is stamped, since the way
        // up does not end at a root.
        if (hare == tortoise)
            return;
        // Siblings profit from this: once one of them has been checked, the others stop at their
        // common father instead of climbing to the root.
        if (hare->m_WayUpCheckedAt == stamp)
        {
            MarkWayUpChecked(hare, stamp);
            return;
        }
        // The tortoise jumps to the hare after 1, 2, 4, ... steps, so that it ends up inside a
        // loop with enough steps left to go round it. With this -> B -> C -> B it jumps to B, and
        // two steps later the hare is back at B.
        if (power == length)
        {
            tortoise = hare;
            power *= 2;
            length = 0;
        }
        hare = hare->m_Father;
    }
    if (hare == nullptr)
    {
        MarkWayUpChecked(nullptr, stamp);
        return;
    }
    // The hare has come back to this transform, so the loop passes through it and m_Father is not
    // null.
    const char* name = GetName();
    ErrorStringObject(FormatString("Transform '%s' is its own ancestor in the stored hierarchy; it is detached from "
                                   "its parent",
                                   name != nullptr ? name : ""),
                      this);
    DynamicArray<Transform*>& siblings = m_Father->m_Children;
    // Backwards, so that erasing an entry does not skip the next one; a transform listed several
    // times is removed completely.
    for (size_t i = siblings.Size(); i-- > 0;)
        if (siblings[i] == this)
            siblings.Erase(i);
    m_Father = nullptr;
}

// Repairs the serialized values and links, so that the code that builds a tree can rely on them:
// finite numbers, a normalised rotation, no loop through this transform, and father and child
// lists that match.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    // Comes before the normalisation, where a single NaN would spread to all four rotation
    // components.
    for (float* value :
         {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x,
          &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z})
        IsFiniteOrZero(*value);

    // Computed in double, because the square of a large float such as 1e30 does not fit into a
    // float.
    const double x = m_LocalRotation.x, y = m_LocalRotation.y, z = m_LocalRotation.z, w = m_LocalRotation.w;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // A rotation of nearly zero length has no usable direction and becomes the identity. Otherwise
    // it is scaled to length 1: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    if (length < 1e-5)
        m_LocalRotation = Quaternionf::Identity();
    else
        m_LocalRotation = Quaternionf(static_cast<float>(x / length), static_cast<float>(y / length),
                                      static_cast<float>(z / length), static_cast<float>(w / length));

    // Has to come before the father's list is touched: a father that closes a loop is dropped here
    // and must not get this child back.
    DetachFromFatherCycle();
    if (m_Father != nullptr)
    {
        bool listed = false;
        for (Transform* child : m_Father->m_Children)
            listed = listed || child == this;
        // The father pointer wins over the list: a child its father does not know is appended as
        // the last one.
        if (!listed)
            m_Father->m_Children.PushBack(this);
    }

    // The index moves on just for entries that stay, because erasing one slides the next into its
    // place.
    for (size_t i = 0; i < m_Children.Size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", this);
            m_Children.Erase(i);
            continue;
        }
        // Drops the entry from this list alone; the child keeps the father it names.
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child);
            m_Children.Erase(i);
            continue;
        }
        bool removed = false;
        // Runs from the back down to the entry after i, so erasing moves no entry that is still to
        // be compared.
        for (size_t j = m_Children.Size() - 1; j > i; --j)
        {
            if (m_Children[j] == child)
            {
                m_Children.Erase(j);
                removed = true;
            }
        }
        if (removed)
            ErrorStringObject(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links "
                "from parent",
                child);
        ++i;
    }
}

// A message with a negative id has no mask bit yet, and 0 then stands for no message.
uint32_t Transform::GetTransformChangedMessageBit()
{
    return kOnTransformChanged.GetMessageID() >= 0 ? kOnTransformChanged.GetMaskBit() : 0u;
}

bool Transform::HandlesParentChange(const GameObject* gameObject)
{
    return gameObject != nullptr && (gameObject->AnyComponentHandles(kOnBeforeTransformParentChanged) ||
                                     gameObject->AnyComponentHandles(kOnTransformParentChanged));
}

// Apart from answering, this notes parent-change handlers in the tree. The note is set here but
// not taken back when a handler goes, so it may cause a needless walk but no missed message.
uint32_t Transform::QueryHandledMessages() const
{
    GameObject* gameObject = GetGameObject();
    // Asked at every change of the game object's components: the tree takes
    // note of a handler of the parent-change messages (which have no mask bit).
    if (m_Tree != nullptr && HandlesParentChange(gameObject))
        m_Tree->parentChangeReceivers = true;
    if (gameObject != nullptr && gameObject->AnyComponentHandles(kOnTransformChanged))
        return GetTransformChangedMessageBit();
    return 0;
}

void Transform::HandledMessagesChanged(uint32_t handledMessages)
{
    if (m_Tree == nullptr)
        return;
    const uint32_t bit = GetTransformChangedMessageBit();
    // Records at the node whether its game object handles the change message; before there is a
    // tree there is no place for it.
    m_Tree->SetMessageBit(m_NodeIndex, bit != 0 && (handledMessages & bit) != 0);
}

void Transform::InitializeClass()
{
    TransformChangeDispatch::Create();
    TransformHierarchyChangeDispatch::Create();
}

// Destroys the two dispatches in the reverse order of their creation.
void Transform::CleanupClass()
{
    TransformHierarchyChangeDispatch::Destroy();
    TransformChangeDispatch::Destroy();
}

void Transform::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{4, "Transform"};
    info.facts.awakeBucket = kAwakeBucketTransforms;
    info.initCallback = &Transform::InitializeClass;
    info.cleanupCallback = &Transform::CleanupClass;
    RegisterObjectClass<Transform>(registry, info);
}

// ---------------------------------------------------------------------------
// The tree and the serialized copies

void Transform::EnsureTree()
{
    // Starts at the root, because a tree holds a whole hierarchy; building it from a transform in
    // the middle would leave the ones above without nodes.
    if (m_Tree == nullptr)
        TransformTree::BuildFromTransforms(GetRoot());
}

// Copies the node's values back into the members. It has to run before a transform gives up its
// node, or the getters would fall back to outdated values.
void Transform::SyncSerializedFromTree()
{
    if (m_Tree == nullptr)
        return;
    m_LocalPosition = m_Tree->GetLocalPosition(m_NodeIndex);
    m_LocalRotation = m_Tree->GetLocalRotation(m_NodeIndex);
    m_LocalScale = m_Tree->GetLocalScale(m_NodeIndex);
}

// Writes the members alone. As long as the transform has a node, the getters do not show these
// values.
void Transform::SetSerializedLocalValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

// ---------------------------------------------------------------------------
// Queries

Vector3f Transform::GetLocalPosition() const
{
    return m_Tree ? m_Tree->GetLocalPosition(m_NodeIndex) : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return m_Tree ? m_Tree->GetLocalRotation(m_NodeIndex) : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return m_Tree ? m_Tree->GetLocalScale(m_NodeIndex) : m_LocalScale;
}

Vector3f Transform::GetPosition() const
{
    // A root's world position is its local one: no walk up the hierarchy.
    const TransformTree& tree = Tree();
    if (tree.parents[m_NodeIndex] == -1)
    {
        const TransformVector4& p = tree.localTransforms[m_NodeIndex].position;
        return Vector3f(p.x, p.y, p.z);
    }
    return tree.GetWorldPosition(m_NodeIndex);
}

Quaternionf Transform::GetRotation() const
{
    return Tree().GetWorldRotation(m_NodeIndex);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Tree().GetWorldPositionAndRotation(m_NodeIndex, position, rotation);
}

// Takes the diagonal of the world scale matrix. Under rotated non-uniform parents the matrix also
// holds shear, which three numbers can't express.
Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    return Tree().GetWorldScaleMatrix(m_NodeIndex);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    return Tree().CalculateLocalToWorld(m_NodeIndex);
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    return Tree().CalculateWorldToLocal(m_NodeIndex);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    return Tree().CalculateLocalToWorldNoScale(m_NodeIndex);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    return Tree().CalculateWorldToLocalNoScale(m_NodeIndex);
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return Tree().TransformPoint(m_NodeIndex, point);
}

Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    return Tree().TransformVector(m_NodeIndex, vector);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return Tree().TransformDirection(m_NodeIndex, direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return Tree().InverseTransformPoint(m_NodeIndex, point);
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    return Tree().InverseTransformVector(m_NodeIndex, vector);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Tree().InverseTransformDirection(m_NodeIndex, direction);
}

int Transform::GetScaleFlags() const
{
    return Tree().ComputeScaleFlags(m_NodeIndex);
}

bool Transform::GetHasChanged() const
{
    return TransformChangeDispatch::GetHasChanged(Tree(), m_NodeIndex);
}

void Transform::SetHasChanged(bool value)
{
    TransformChangeDispatch::SetHasChanged(Tree(), m_NodeIndex, value);
}

// Follows the father pointers and needs no tree, but it relies on them being free of loops.
Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

// The walk starts at this transform, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &other)
            return true;
    }
    return false;
}

bool Transform::IsAncestorOrSelfOf(const Transform& other) const
{
    // In one tree, other is in this subtree when its node is in this run:
    // a walk over this subtree, whatever the depth of other.
    if (m_Tree == nullptr || other.m_Tree == nullptr)
        return other.IsChildOf(*this);
    // A hierarchy shares one tree, so transforms in different trees can't be related.
    if (m_Tree != other.m_Tree)
        return false;
    const TransformTree& tree = *m_Tree;
    if (other.m_NodeIndex == m_NodeIndex)
        return true;
    // The subtree is the run of deeper nodes that follows this one. With depths 1, 2, 2, 1 a walk
    // from the first node visits the next two and stops at the fourth.
    for (int node = tree.next[m_NodeIndex]; node != -1 && tree.depths[node] > tree.depths[m_NodeIndex];
         node = tree.next[node])
        if (node == other.m_NodeIndex)
            return true;
    return false;
}

// Counts the fathers: 0 for a root, 1 for its children. It works without a tree.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// A root has no siblings in a child list and answers 0.
int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    for (size_t i = 0; i < m_Father->m_Children.Size(); ++i)
    {
        if (m_Father->m_Children[i] == this)
            return static_cast<int>(i);
    }
    return 0;
}

// A transform without a scene of its own belongs to that of its root.
Scene* Transform::GetScene() const
{
    if (m_Scene != nullptr)
        return m_Scene;
    const Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_Scene;
}

int Transform::CountTransforms() const
{
    int count = 0;
    // The walk takes a non-const reference; the cast is harmless because the callback just counts.
    WalkHierarchyPreOrder(const_cast<Transform&>(*this), [&count](Transform&) { ++count; });
    return count;
}

int Transform::GetHierarchyCapacity() const
{
    return Tree().capacity;
}

// Covers the whole hierarchy, whereas CountTransforms counts this transform and what is below it.
int Transform::GetHierarchyCount() const
{
    return Tree().nodeCount;
}

// Going from last child to last child ends at the final node of this subtree's run, at a cost that
// depends on the depth and not on the size. That holds as long as the child lists and the node
// list have the same order.
int Transform::GetLastDescendant() const
{
    const Transform* t = this;
    while (!t->m_Children.Empty())
        t = t->m_Children.Back();
    return t->m_NodeIndex;
}

// ---------------------------------------------------------------------------
// Setters

void Transform::NotifyChanged(uint32_t flags)
{
    // Uses m_Tree without a check: callers have gone through Tree() before.
    m_Tree->SendTransformChanged(m_NodeIndex, flags);
    QueueTree(*m_Tree);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // The tree returns false for a value equal to the stored one, and then no message is sent; the
    // other setters work the same way.
    if (Tree().SetLocalPosition(m_NodeIndex, position))
        NotifyChanged(kTransformPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (Tree().SetLocalRotation(m_NodeIndex, rotation))
        NotifyChanged(kTransformRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    // Scale is also reported as a move and a turn, because it shifts the children and, when
    // negative, mirrors their rotations.
    if (Tree().SetLocalScale(m_NodeIndex, scale))
        NotifyChanged(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
}

void Transform::SetPosition(const Vector3f& position)
{
    TransformTree& tree = Tree();
    // For a root, world and local position are the same, which saves the conversion into a
    // parent's space.
    const bool changed = tree.parents[m_NodeIndex] == -1 ? tree.SetLocalPosition(m_NodeIndex, position)
                                                         : tree.SetWorldPosition(m_NodeIndex, position);
    if (changed)
        NotifyChanged(kTransformPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    TransformTree& tree = Tree();
    Vector3f unusedPosition;
    Quaternionf localRotation;
    // The conversion handles a full pose. The position passed in does not matter here, and the
    // local one that comes out is dropped.
    tree.WorldToLocalPose(m_NodeIndex, Vector3f(), rotation, unusedPosition, localRotation);
    if (tree.SetLocalRotation(m_NodeIndex, localRotation))
        NotifyChanged(kTransformRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformTree& tree = Tree();
    Vector3f localPosition;
    Quaternionf localRotation;
    tree.WorldToLocalPose(m_NodeIndex, position, rotation, localPosition, localRotation);
    if (tree.SetLocalPositionAndRotation(m_NodeIndex, localPosition, localRotation))
        NotifyChanged(kTransformPositionChanged | kTransformRotationChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    TransformTree& tree = Tree();
    // Has to be read before the write, which replaces the old scale.
    const bool scaleChanged = tree.GetLocalScale(m_NodeIndex) != scale;
    if (!tree.SetLocalTransform(m_NodeIndex, position, rotation, scale))
        return;
    NotifyChanged(scaleChanged ? (kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged)
                               : (kTransformPositionChanged | kTransformRotationChanged));
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    const float lengthSquared = Dot(worldAxis, worldAxis);
    // Remains the identity for an axis of zero length, which has no direction to turn about.
    Quaternionf turn = Quaternionf::Identity();
    if (lengthSquared > 0.0f)
    {
        const Vector3f axis = worldAxis / std::sqrt(lengthSquared);
        TransformMath::float4 sine, cosine;
        // The function expects turns, so the half angle in radians is divided by 2 pi. For an
        // angle of pi that is 0.25 turns, with sine 1 and cosine 0.
        TransformMath::PolynomialSinCosTurns(_mm_set1_ps(angle * 0.5f * 0.15915494f), sine, cosine);
        const float s = _mm_cvtss_f32(sine);
        turn = Quaternionf(axis.x * s, axis.y * s, axis.z * s, _mm_cvtss_f32(cosine));
    }
    // With the turn on the left it is applied after the current rotation, so the axis is one of
    // world space.
    SetRotation(turn * GetRotation());
}

void Transform::RotateAroundLocal(const Vector3f& axis, float angle)
{
    const float lengthSquared = Dot(axis, axis);
    // Compares the squared length, so axes shorter than about 0.003 are ignored and the rotation
    // stays as it is.
    if (lengthSquared <= 1e-5f)
        return;
    const Vector3f unit = axis / std::sqrt(lengthSquared);
    const float sine = std::sin(angle * 0.5f);
    const Quaternionf turn(unit.x * sine, unit.y * sine, unit.z * sine, std::cos(angle * 0.5f));
    // The turn stands to the left of the local rotation, which makes the axis one of the father's
    // space rather than the transform's own.
    SetLocalRotation(turn * GetLocalRotation());
}

// Moves the transform so that localPoint lands on worldPoint, without turning it. With the
// transform at (1, 0, 0) and the point at (1, 0, 2) in world space the offset is (0, 0, 2), so a
// target of (5, 0, 0) puts the transform at (5, 0, -2).
void Transform::MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint)
{
    const Vector3f position = GetPosition();
    SetPosition(worldPoint - (TransformPoint(localPoint) - position));
}

void Transform::SendTransformChanged(uint32_t flags)
{
    // The result is not used: the call stands here because NotifyChanged goes on to use m_Tree
    // directly.
    Tree();
    NotifyChanged(flags);
}

// Stores the value and marks the changed systems as the normal setter does, but keeps the message
// flags at the node until FlushPendingMessages and does not queue the tree.
void Transform::SetLocalPositionNoNotify(const Vector3f& position)
{
    if (Tree().SetLocalPosition(m_NodeIndex, position))
        m_Tree->AddPendingMessageFlags(m_NodeIndex, kTransformPositionChanged);
}

void Transform::SetLocalRotationNoNotify(const Quaternionf& rotation)
{
    if (Tree().SetLocalRotation(m_NodeIndex, rotation))
        m_Tree->AddPendingMessageFlags(m_NodeIndex, kTransformRotationChanged);
}

void Transform::SetLocalScaleNoNotify(const Vector3f& scale)
{
    if (Tree().SetLocalScale(m_NodeIndex, scale))
        m_Tree->AddPendingMessageFlags(m_NodeIndex, kTransformScaleChanged);
}

void Transform::SetPositionNoNotify(const Vector3f& position)
{
    Tree().SetWorldPosition(m_NodeIndex, position);
}

void Transform::SetRotationNoNotify(const Quaternionf& rotation)
{
    TransformTree& tree = Tree();
    Vector3f unusedPosition;
    Quaternionf localRotation;
    tree.WorldToLocalPose(m_NodeIndex, Vector3f(), rotation, unusedPosition, localRotation);
    tree.SetLocalRotation(m_NodeIndex, localRotation);
}

void Transform::FlushPendingMessages()
{
    Tree().FlushPendingMessages(m_NodeIndex, 0);
}

// ---------------------------------------------------------------------------
// Hierarchy

void Transform::RemoveChildLink(Transform* child)
{
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        if (m_Children[i] == child)
        {
            m_Children.Erase(i);
            return;
        }
    }
}

void Transform::SendMessageToHierarchy(const ScriptMessageID& message, MessagePayload data)
{
    WalkHierarchyPreOrder(*this,
                          [&](Transform& transform)
                          {
                              if (GameObject* gameObject = transform.GetGameObject())
                                  gameObject->SendMessage(message, data);
                          });
}

void Transform::SendParentChangeToHierarchy(const ScriptMessageID& message)
{
    // A tree none of whose game objects ever handled a parent-change message
    // is not walked for one.
    if (m_Tree != nullptr && !m_Tree->parentChangeReceivers)
        return;
    // Without a tree there is no note of who listens, so the message is sent in any case.
    SendMessageToHierarchy(message);
}

void Transform::SendTransformChangedMessages(uint32_t flags)
{
    Tree().SendTransformChanged(m_NodeIndex, flags);
    if (flags & kTransformParentChanged)
    {
        // The active state is updated before the message goes out, so handlers already see the one
        // that follows from the new parent.
        if (GameObject* gameObject = GetGameObject())
            gameObject->UpdateActivationAfterParentChange();
        SendParentChangeToHierarchy(kOnTransformParentChanged);
    }
    else if (flags & kTransformChildrenOrderChanged)
        SendToGameObject(m_Father, kOnTransformChildrenChanged);
}

// Returns false when the move is refused or there is no room for the nodes. The order of the steps
// matters: the pose is read before anything moves, room is made before any link changes, and
// messages go out once pointers and nodes agree again.
bool Transform::SetParent(Transform* newParent, bool keepWorldPose)
{
    Transform* const oldParent = m_Father;
    // Counts as success without any message; this includes a root that is to become a root.
    if (newParent == oldParent)
        return true;
    GameObject* self = GetGameObject();
    GameObject* newObject = newParent ? newParent->GetGameObject() : nullptr;
    GameObject* oldObject = oldParent ? oldParent->GetGameObject() : nullptr;
    // The old parent is not asked, so a child can still leave a parent that is being destroyed.
    if ((self && self->IsBeingDestroyed()) || (newObject && newObject->IsBeingDestroyed()))
        return false;
    if ((oldObject && oldObject->IsActivationInProgress()) || (newObject && newObject->IsActivationInProgress()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", this);
        return false;
    }
    // A transform below itself would close a loop in the father links. The test includes the
    // transform itself.
    if (newParent && IsAncestorOrSelfOf(*newParent))
        return false;

    // Sent while the old father is still linked, so receivers see the hierarchy as it was before
    // the move.
    SendParentChangeToHierarchy(kOnBeforeTransformParentChanged);

    EnsureTree();
    if (newParent)
        newParent->EnsureTree();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    // A rect transform also keeps its rectangle's size and world position.
    RectTransform* const rectTransform =
        GetType() == TypeOf<RectTransform>() ? static_cast<RectTransform*>(this) : nullptr;
    Vector2f rectSize;
    Vector3f rectWorldPosition;
    if (keepWorldPose)
    {
        // Must be read now: once the node hangs under another parent, the same local values give a
        // different world pose.
        m_Tree->GetWorldPositionAndRotation(m_NodeIndex, worldPosition, worldRotation);
        worldScale = m_Tree->GetWorldScaleMatrix(m_NodeIndex);
        if (rectTransform != nullptr)
            rectTransform->GetRectSizeAndWorldPosition(rectSize, rectWorldPosition);
    }

    // Room for the nodes first, so that a failure leaves everything as it was.
    TransformTree* freshTree = nullptr;
    // Room is needed in one of three places: in this tree when it takes in the parent's, in the
    // parent's tree when it takes in this subtree, or in a tree of its own for a new root. A move
    // within one tree needs none.
    if (JoinsInPlace(oldParent, newParent))
    {
        // This can replace m_Tree by a larger tree, so the pointer is read again in the next line.
        // Growing fails without a sign, which is why the free nodes are checked afterwards.
        EnsureHierarchyCapacity(newParent->m_Tree->nodeCount);
        if (!m_Tree->HasFreeNodes(newParent->m_Tree->nodeCount))
            return false;
    }
    else if (newParent && newParent->m_Tree != m_Tree)
    {
        const int count = m_Tree->GetSubtreeSize(m_NodeIndex);
        newParent->EnsureHierarchyCapacity(count);
        if (!newParent->m_Tree->HasFreeNodes(count))
            return false;
    }
    else if (!newParent && !(freshTree = TransformTree::Create(m_Tree->GetSubtreeSize(m_NodeIndex))))
        return false;

    // Comes before the search for the new parent's last descendant. When c moves from root-b-c
    // directly under root, the search would otherwise end at c itself instead of b.
    if (oldParent)
        oldParent->RemoveChildLink(this);
    int newParentLast = -1;
    if (newParent)
    {
        // Taken before this transform is appended, as it is the node behind which the moved run
        // will be linked.
        newParentLast = newParent->GetLastDescendant();
        newParent->m_Children.PushBack(this);
    }
    m_Father = newParent;

    uint32_t event = kTransformHierarchyParentChanged;
    MoveNodesForParentChange(oldParent, newParent, newParentLast, freshTree, event);

    // From here on m_Tree and m_NodeIndex may be different from those at the start, so they are
    // read from the members again.
    m_Tree->MarkAllSystemsChanged(m_NodeIndex);
    if (keepWorldPose)
    {
        // The conversion to local values goes through the new parent and therefore has to wait
        // until the node is in place.
        m_Tree->SetWorldPoseAfterMove(m_NodeIndex, worldPosition, worldRotation, worldScale);
        if (rectTransform != nullptr)
            rectTransform->RestorePlacement(rectSize, rectWorldPosition, true);
    }

    QueueTree(*m_Tree);
    DispatchToSubtree(*m_Tree, m_NodeIndex, event);
    if (oldParent && oldParent->m_Tree)
        DispatchToAncestors(*oldParent->m_Tree, oldParent->m_NodeIndex, kTransformHierarchyChildrenChanged);
    if (newParent)
        DispatchToAncestors(*newParent->m_Tree, newParent->m_NodeIndex, kTransformHierarchyChildrenChanged);

    // Handlers may look at the hierarchy, so they are called after the pointers, the nodes and the
    // pose are final.
    SendTransformChangedMessages(kParentChangeFlags);
    SendToGameObject(oldParent, kOnTransformChildrenChanged);
    SendToGameObject(newParent, kOnTransformChildrenChanged);

    UpdateSceneRootsAfterParentChange(oldParent, newParent);
    return true;
}

// A chain of 100 nodes that joins a single parent takes in 1 node instead of moving 100. With
// equal counts the parent's tree takes in this one.
bool Transform::JoinsInPlace(const Transform* oldParent, const Transform* newParent) const
{
    // A root (its tree is its hierarchy) joining a smaller tree takes that
    // tree into its own: a chain joined from its leaf up then costs each
    // join its new parent's nodes, not the chain's.
    return oldParent == nullptr && newParent != nullptr && newParent->m_Tree != m_Tree &&
           newParent->m_Tree->nodeCount < m_Tree->nodeCount;
}

void Transform::MoveNodesForParentChange(Transform* oldParent, Transform* newParent, int newParentLast,
                                         TransformTree* freshTree, uint32_t& event)
{
    // Kept in a local because the rebinding below points m_Tree at the target tree, while the
    // source still has to be cleaned up.
    TransformTree* source = m_Tree;
    // SetParent made the room the join needs.
    if (JoinsInPlace(oldParent, newParent))
    {
        // Kept as well, since the join gives the parent a new tree and the old one is destroyed
        // afterwards.
        TransformTree* parentTree = newParent->m_Tree;
        const TransformJoin join =
            TransformTree::JoinTreeAbove(*source, *parentTree, newParent->m_NodeIndex, newParentLast);
        TransformTree::Destroy(parentTree);
        // The parent's nodes moved; this hierarchy's keep theirs but its root's.
        DispatchToRun(*source, join.before.first, join.beforeCount, kTransformHierarchyReallocated);
        // The parent's nodes beyond newParentLast follow this hierarchy in the list; there are
        // none when the new parent's subtree was the last one.
        if (join.afterCount > 0)
            DispatchToRun(*source, join.after.first, join.afterCount, kTransformHierarchyReallocated);
        event |= kTransformHierarchyReallocated;
        return;
    }
    // Index, last node and size are taken before anything is unlinked, because the rebinding
    // replaces m_NodeIndex and the size is read from the list.
    const int node = m_NodeIndex;
    const int last = source->GetLastNodeOfSubtree(node);
    const int count = source->GetSubtreeSize(node);

    if (!newParent)
    {
        // Becomes the root of a tree of its own.
        TransformTree::CopySubtreeToNewTree(*source, node, *freshTree, 0, false);
        // The nodes are already copied, so the old run can go back to the free list.
        source->UnlinkChain(node, last);
        source->FreeChain(node, last);
        source->AddToNodeCount(-count);
        // Until this call the transforms still address the nodes that have just been freed.
        freshTree->RebindTransforms(0, count);
        event |= kTransformHierarchyReallocated;
        return;
    }
    TransformTree& target = *newParent->m_Tree;
    // Within one tree the nodes keep their indices and are just linked elsewhere, so no
    // reallocation is reported.
    if (&target == source)
    {
        source->UnlinkChain(node, last);
        source->LinkChainAfter(newParentLast, node, last);
        source->RebindTransforms(node, count);
        return;
    }
    const TransformChain chain = TransformTree::CopySubtreeToFreeNodes(*source, node, target, 0, false);
    // A subtree is taken out of the tree that stays behind. A root moves with all its nodes, so
    // its tree is destroyed below instead.
    if (oldParent)
    {
        source->UnlinkChain(node, last);
        source->FreeChain(node, last);
        source->AddToNodeCount(-count);
    }
    target.LinkChainAfter(newParentLast, chain.first, chain.last);
    target.AddToNodeCount(count);
    target.RebindTransforms(chain.first, count);
    // Comes after the rebinding, since the transforms pointed into this tree until then.
    if (!oldParent)
        TransformTree::Destroy(source);
    event |= kTransformHierarchyReallocated;
}

void Transform::UpdateSceneRootsAfterParentChange(Transform* oldParent, Transform* newParent)
{
    // A former root now has a parent, because SetParent returns early when both are null; it
    // leaves the list of scene roots.
    if (!oldParent)
    {
        RemoveFromSceneRoots(*this);
        return;
    }
    if (newParent)
        return;
    // The old parent is asked because this transform has become a root and no longer reaches its
    // former one.
    Scene* scene = oldParent->GetScene();
    if (scene == nullptr)
        scene = GetActiveScene();
    // Persistent transforms are not listed in a scene.
    if (!IsPersistent() && scene != nullptr)
        AddToSceneRoots(scene, *this);
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    DynamicArray<Transform*>& siblings = parent->m_Children;
    const size_t count = siblings.Size();
    if (index >= 0 && static_cast<size_t>(index) < count && siblings[index] == this)
        return;
    // A negative index turns into a huge unsigned number and, like one past the end, is cut to the
    // last place.
    size_t target = static_cast<uint32_t>(index);
    if (target > count - 1)
        target = count - 1;
    // Takes the transform out, appends it to restore the size, then shifts the later siblings back
    // by one. Moving d to place 1 in a, b, c, d gives a, b, b, c, and writing d at place 1 makes
    // it a, d, b, c.
    parent->RemoveChildLink(this);
    siblings.PushBack(this);
    for (size_t i = siblings.Size() - 1; i > target; --i)
        siblings[i] = siblings[i - 1];
    siblings[target] = this;

    TransformTree& tree = Tree();
    const int node = m_NodeIndex;
    const int last = tree.GetLastNodeOfSubtree(node);
    // The node list has to follow the new order of the children. Parent and depths stay the same,
    // so relinking the run is enough.
    tree.UnlinkChain(node, last);
    // The first child comes right behind its parent's node, any other behind the whole subtree of
    // the sibling before it.
    const int after = target == 0 ? parent->m_NodeIndex : siblings[target - 1]->GetLastDescendant();
    tree.LinkChainAfter(after, node, last);

    if (notify)
    {
        DispatchToAncestors(tree, parent->m_NodeIndex, kTransformHierarchyChildrenChanged);
        SendTransformChangedMessages(kTransformChildrenOrderChanged);
    }
}

// Cuts the link without building a new tree: the removed transforms are left without nodes and go
// on with their serialized values. The world pose is not kept.
void Transform::RemoveFromParent()
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    // Avoids the search when the last child goes, as it does when children are removed from back
    // to front.
    if (!parent->m_Children.Empty() && parent->m_Children.Back() == this)
        parent->m_Children.PopBack();
    else
        parent->RemoveChildLink(this);

    if (m_Tree != nullptr)
    {
        TransformTree& tree = *m_Tree;
        const int node = m_NodeIndex;
        const int count = tree.GetSubtreeSize(node);
        const int last = tree.GetLastNodeOfSubtree(node);
        // The removed transforms keep their values in their serialized copies
        // rather than addressing nodes that go back to the free list.
        int n = node;
        // Has to run before the chain is unlinked and freed, because it reads the values and
        // follows next through the nodes.
        for (int i = 0; i < count; ++i, n = tree.next[n])
        {
            // The entry is null for a transform that has been destroyed while its node stayed in
            // the tree.
            if (Transform* t = tree.transforms[n])
            {
                t->SyncSerializedFromTree();
                t->SetTreeNode(nullptr, -1);
            }
        }
        tree.UnlinkChain(node, last);
        tree.FreeChain(node, last);
        tree.AddToNodeCount(-count);
        DispatchToAncestors(tree, parent->m_NodeIndex, kTransformHierarchyChildrenChanged);
    }
    m_Father = nullptr;
    SendToGameObject(parent, kOnTransformChildrenChanged);
}

void Transform::SetHierarchyCapacity(int capacity)
{
    TransformTree& old = Tree();
    const int count = old.nodeCount;
    // The nodes in use must fit, so a smaller request shrinks the tree to its node count at most.
    if (capacity < count)
        capacity = count;
    if (capacity == old.capacity)
        return;
    TransformTree* fresh = TransformTree::Create(capacity);
    // The old tree stays in use when there is no memory. Nothing is reported, so callers that need
    // the room check for free nodes.
    if (fresh == nullptr)
        return;
    // Copying from the root packs the nodes into the first places, so node indices can change even
    // when the tree grows.
    TransformTree::CopySubtreeToNewTree(old, 0, *fresh, 0, false);
    fresh->RebindTransforms(0, count);
    // The reference old is invalid from here on. The rebinding has already moved the transforms to
    // the new tree.
    TransformTree::Destroy(&old);
    // The copy keeps the change marks, so the new tree has to be queued in place of the old one.
    QueueTree(*fresh);
    DispatchToSubtree(*fresh, 0, kTransformHierarchyReallocated);
}

void Transform::EnsureHierarchyCapacity(int extraNodes)
{
    TransformTree& tree = Tree();
    const int count = tree.nodeCount;
    // Doubles the needed size, so that adding nodes one by one does not copy the tree each time:
    // 10 nodes and 3 more with a capacity of 12 give 26.
    if (count + extraNodes > tree.capacity)
        SetHierarchyCapacity(2 * (count + extraNodes));
}

// ---------------------------------------------------------------------------
// Paths

namespace
{
bool IsParentSegment(const char* segment, size_t length)
{
    return length == 2 && segment[0] == '.' && segment[1] == '.';
}

// Nesting of Find calls, shared by all of them (main thread only).
int s_FindDepth = 0;

// Counts the nesting down again on every way out of Find, which has many returns.
struct FindDepthGuard
{
    FindDepthGuard() { ++s_FindDepth; }
    ~FindDepthGuard() { --s_FindDepth; }
};
} // namespace

Transform* Transform::Find(const char* path, bool requireActive)
{
    const FindDepthGuard guard;
    // The guard has already counted this call. The limit keeps a path with very many segments from
    // using up the stack.
    if (path == nullptr || s_FindDepth > kMaxFindDepth)
        return nullptr;
    // Also ends a path with a trailing slash: for "a/" the child a is asked for the empty rest and
    // returns itself.
    if (*path == '\0')
        return this;
    if (*path == '/')
        return FindActiveTransformByPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    if (IsParentSegment(path, length))
    {
        // A root has no father, so ".." gives null there, whatever follows it.
        if (slash == nullptr || m_Father == nullptr)
            return m_Father;
        return m_Father->Find(slash + 1, requireActive);
    }
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        Transform* child = m_Children[i];
        GameObject* object = child->GetGameObject();
        // Concerns the children at this level. The search below a matching child passes false, so
        // deeper segments also find inactive objects.
        if (requireActive && (object == nullptr || !object->IsActiveInHierarchy()))
            continue;
        const char* name = child->GetName();
        // Comparing the lengths first keeps a segment "Arm" from matching a child named "Armour".
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Several children may have the same name, so when the rest of the path is not below this
        // one, the search goes on with the next.
        if (Transform* found = child->Find(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // A leading slash limits the first segment to transforms without a parent.
    const bool mustBeRoot = *path == '/';
    if (mustBeRoot)
        ++path;
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    // Tagged objects are searched before untagged ones, so they win when both match. The lists are
    // rings, and reaching the sentinel again ends the walk.
    for (GameObjectListNode* sentinel : {&lists->tagged, &lists->untagged})
    {
        // Back to front: the longest-listed game object first.
        for (ListNode* node = sentinel->prev; node != sentinel; node = node->prev)
        {
            GameObject* object = static_cast<GameObjectListNode*>(node)->owner;
            const char* name = object->GetName();
            const size_t length = std::strlen(name);
            if (std::strncmp(path, name, length) != 0)
                continue;
            Transform* transform = object->GetTransform();
            if (transform == nullptr || (mustBeRoot && transform->GetParent() != nullptr))
                continue;
            // For the path "Body/Arm" and an object named "Body" this is "/Arm"; without the slash
            // the rest is looked up among its children.
            const char* rest = path + length;
            if (*rest == '/')
                ++rest;
            if (*rest == '\0')
                return transform;
            if (Transform* found = transform->Find(rest, true))
                return found;
        }
    }
    return nullptr;
}

void AppendPathComponent(String& path, const char* name)
{
    if (path.Empty())
        path.Assign(name);
    else
    {
        path.Append('/');
        path.Append(name);
    }
}

String Transform::BuildPath(const Transform& transform, const Transform* ancestor)
{
    DynamicArray<const Transform*> chain(kMemTempAlloc);
    // Collects the names from the bottom up, without the ancestor. For c below a and b, ancestor a
    // gives "b/c". An ancestor that is not on the way up gives the path from the root, and the
    // transform itself gives an empty path.
    for (const Transform* t = &transform; t != nullptr && t != ancestor; t = t->m_Father)
        chain.PushBack(t);
    String path;
    // Reads the chain backwards to start at the top. The index is one too high on purpose, because
    // an unsigned counter could not go below 0 to end the loop.
    for (size_t i = chain.Size(); i > 0; --i)
        AppendPathComponent(path, chain[i - 1]->GetName());
    return path;
}

// Rebuilds the pointers of cloned transforms from the copied nodes. sourceOfNode is indexed by the
// clone's node and nodeMap by the source's node. Before the call, tree.transforms must hold the
// clones.
void Transform::RebindClonedHierarchy(TransformTree& tree, Transform* const* sourceOfNode, const int* nodeMap,
                                      int firstNode, int count)
{
    tree.markedNode = -1;
    int node = firstNode;
    for (int i = count; i > 0 && node != -1; --i, node = tree.next[node])
    {
        // Parents come before their children in the list.
        tree.depths[node] = tree.parents[node] == -1 ? 0 : tree.depths[tree.parents[node]] + 1;
        // A value kept for the node belongs to its place in the hierarchy and is composed again
        // when needed.
        tree.ClearWorldToLocal(node);
        Transform* clone = tree.transforms[node];
        // The depth is already set at this point, since the nodes below a missing clone still take
        // theirs from it.
        if (clone == nullptr)
            continue;
        clone->SetTreeNode(&tree, node);
        clone->m_Father = tree.parents[node] == -1 ? nullptr : tree.transforms[tree.parents[node]];
        // Starts from an empty list and follows the source's children, so the clones get the same
        // sibling order.
        clone->m_Children.Clear();
        const Transform* source = sourceOfNode[node];
        if (source == nullptr)
            continue;
        for (const Transform* sourceChild : source->m_Children)
        {
            // A node whose clone could not be made has no transform to link.
            if (Transform* child = tree.transforms[nodeMap[sourceChild->m_NodeIndex]])
                clone->m_Children.PushBack(child);
        }
    }
}
