/*
 * Checks that transforms and the shared tree holding their nodes stay in step while a hierarchy is
 * loaded, changed, re-parented, reordered, searched, repaired and destroyed. Most tests build a
 * small hierarchy with Root and MakeGameObject, clear the events recorded so far, do one operation
 * and compare the exact names, flag masks and order that the recorder components logged. Tests of
 * loading, repair and destruction instead produce bare Transforms, link them by hand and destroy
 * them themselves. Tests that register a hierarchy-change callback swap the global dispatch for a
 * new one first and leave an empty one behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
using Events = std::vector<std::string>;

// Adds one scene to the game object fixture. A new root joins the scene added last, so roots land
// in m_Scene until a test adds another one.
class TransformTest : public GameObjectTestBase
{
protected:
    void SetUp() override
    {
        GameObjectTestBase::SetUp();
        m_Scene = &m_Scenes.AddScene();
    }
    static Transform* T(GameObject* object) { return object->GetTransform(); }

    // Names of the transforms of a tree in list order.
    static std::vector<std::string> TreeOrder(const Transform& anyMember)
    {
        std::vector<std::string> names;
        // The walk follows the tree's next links from node 0 for nodeCount steps, so the names
        // come out in hierarchy order whatever indices the nodes have. The member must have a
        // tree: one just taken out by RemoveFromParent has none, and this would dereference null.
        const TransformTree& tree = *anyMember.GetTree();
        for (int node : ListOrder(tree))
            names.push_back(tree.transforms[node]->GetName());
        return names;
    }

    TestSceneManager m_Scenes;
    // Points into m_Scenes and is still used after a test adds a second scene, so scenes handed
    // out earlier must stay where they are.
    TestScene* m_Scene = nullptr;
};

TEST_F(TransformTest, LoadedHierarchyGetsATreeOfExactlyItsSize)
{
    // Four transforms linked as loading leaves them: R { A { C }, B }.
    Transform* r = Object::Produce<Transform>();
    Transform* a = Object::Produce<Transform>();
    Transform* b = Object::Produce<Transform>();
    Transform* c = Object::Produce<Transform>();
    for (Transform* t : {r, a, b, c})
        t->Reset();
    // Both directions are linked by hand, the child lists and the fathers. The order of the lists
    // decides the order of the nodes: A comes before B here.
    r->GetChildrenForLoading().PushBack(a);
    r->GetChildrenForLoading().PushBack(b);
    a->GetChildrenForLoading().PushBack(c);
    a->SetParentForLoading(r);
    b->SetParentForLoading(r);
    c->SetParentForLoading(a);
    c->SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));

    // Only the leaf is woken, yet the tree is built from its root and takes in all four
    // transforms.
    c->OnCreatedOrLoaded(kAwakeModeLoaded);
    TransformTree* tree = c->GetTree();
    ASSERT_NE(tree, nullptr);
    // Four nodes fill a capacity of four, so no free list exists and firstFree is -1.
    EXPECT_EQ(tree->capacity, 4);
    EXPECT_EQ(tree->firstFree, -1);
    EXPECT_EQ(tree->GetFreeNodeCount(), 0);
    // Indices are handed out in pre-order: R 0, A 1, then A's child C 2, and B 3 last. The parents
    // array below reads the same way: C at index 2 has parent 1, B at index 3 has parent 0.
    EXPECT_EQ(r->GetNodeIndex(), 0);
    EXPECT_EQ(a->GetNodeIndex(), 1);
    EXPECT_EQ(c->GetNodeIndex(), 2);
    EXPECT_EQ(b->GetNodeIndex(), 3);
    EXPECT_EQ(std::vector<int>(tree->parents, tree->parents + 4), (std::vector<int>{-1, 0, 1, 0}));
    EXPECT_EQ(std::vector<int>(tree->depths, tree->depths + 4), (std::vector<int>{0, 1, 2, 1}));
    // In pre-order a subtree is one run of nodes: A's is nodes 1 and 2, so its size is 2.
    EXPECT_EQ(tree->GetSubtreeSize(0), 4);
    EXPECT_EQ(tree->GetSubtreeSize(1), 2);
    EXPECT_EQ(c->GetLocalPosition(), Vector3f(1, 2, 3));
    // C's serialized scale (2, 2, 2) has equal axes. The kind stored while building must agree
    // with the one computed afresh from the node; B kept its reset scale and has none.
    EXPECT_EQ(tree->scaleKinds[2], kUniformScaleTransform);
    EXPECT_EQ(tree->ComputeScaleKind(2), kUniformScaleTransform);
    EXPECT_EQ(tree->ComputeScaleKind(3), kNoScaleTransform);
    for (Transform* t : {r, a, b, c})
    {
        EXPECT_EQ(t->GetTree(), tree);
        EXPECT_EQ(t->GetHierarchySlot().tree, tree);
        EXPECT_EQ(t->GetHierarchySlot().nodeIndex, t->GetNodeIndex());
        EXPECT_TRUE(t->GetHasChanged());
    }
    EXPECT_EQ(r->GetHierarchyCount(), 4);
    EXPECT_EQ(r->GetHierarchyCapacity(), 4);
    // The fixture does not know these transforms, so the test destroys them, each child before its
    // parent.
    for (Transform* t : {c, b, a, r})
        DestroyObjectInstance(t);
}

TEST_F(TransformTest, SettersSendChangeFlagsToTheSubtree)
{
    GameObject* p = Root("P");
    GameObject* c = MakeGameObject("C", p);
    GameObject* g = MakeGameObject("G", c);
    // The changed bit is already set on new transforms. Without this reset the check on C below
    // would pass even if the setter left the bit alone.
    for (Transform* t : {T(p), T(c)})
        t->SetHasChanged(false);
    RecordedEvents().clear();

    T(p)->SetLocalPosition(Vector3f(1, 0, 0));
    // Messages run from parent to child. P gets the bare 0x1 for its position, and the nodes below
    // get the same bit plus 0x10, which marks a change that came from above.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:P:0x1", "changed:C:0x11", "changed:G:0x11"}));
    EXPECT_TRUE(T(c)->GetHasChanged());

    RecordedEvents().clear();
    T(p)->SetLocalPosition(Vector3f(1, 0, 0));
    // The quaternion has length 2 but describes the identity rotation P already has, so like the
    // repeated position it must send nothing.
    T(p)->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE(RecordedEvents().empty());

    T(c)->SetLocalScale(Vector3f(2, 1, 1));
    // The same pattern with a scale: 0xb for C itself, and 0xb | 0x10 = 0x1b for G. P lies above
    // the change and hears nothing.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:C:0xb", "changed:G:0x1b"}));

    // Bulk writes mark only; one flush delivers what is pending.
    RecordedEvents().clear();
    T(c)->SetLocalPositionNoNotify(Vector3f(0, 5, 0));
    T(g)->SetLocalRotationNoNotify(AxisAngle(Vector3f(1, 0, 0), 1));
    EXPECT_TRUE(RecordedEvents().empty());
    T(p)->FlushPendingMessages();
    // The flush starts at P, which has nothing pending and gets no message. C's 0x1 is carried
    // down and joined with G's own 0x2, giving 0x3. Unlike the setters, a flush adds no 0x10.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:C:0x1", "changed:G:0x3"}));
    RecordedEvents().clear();
    T(p)->FlushPendingMessages();
    // The first flush consumed the pending flags, so a second one finds nothing.
    EXPECT_TRUE(RecordedEvents().empty());

    // A pending leaf below unchanged parents gets its own flags and the
    // flush's extra bits, once.
    T(g)->SetLocalRotationNoNotify(AxisAngle(Vector3f(0, 1, 0), 1));
    T(p)->GetTree()->FlushPendingMessages(T(p)->GetNodeIndex(), 0x20);
    // G's own 0x2 joined with the extra 0x20 gives 0x22. P and C get no message, because extra
    // bits alone are no reason to send one.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:G:0x22"}));
    RecordedEvents().clear();
    T(p)->FlushPendingMessages();
    EXPECT_TRUE(RecordedEvents().empty());
}

TEST_F(TransformTest, LoadingWritesSerializedValuesIntoTheNode)
{
    GameObject* object = Root("L");
    Transform* t = T(object);
    t->SetSerializedLocalValues(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(-1, 1, 1));
    // The events are cleared between storing the values and waking the transform, so the one
    // message checked below must come from the wake call.
    RecordedEvents().clear();
    t->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_EQ(RecordedEvents(), (Events{"changed:L:0x8b"}));
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(4, 5, 6));
    // One negative axis, here x = -1, is enough for the negative kind.
    EXPECT_EQ(t->GetScaleFlags(), kNegativeScaleTransform);
}

TEST_F(TransformTest, SetParentRefusesSelfDescendantsAndChangesDuringActivation)
{
    GameObject* p = Root("P");
    GameObject* c = MakeGameObject("C", p);
    GameObject* g = MakeGameObject("G", c);
    RecordedEvents().clear();
    // Asking for the parent a transform already has counts as success but does nothing, so no
    // event may appear.
    EXPECT_TRUE(T(c)->SetParent(T(p)));
    EXPECT_TRUE(RecordedEvents().empty());
    EXPECT_FALSE(T(c)->SetParent(T(c)));
    // G lies below C, which lies below P. Accepting this would close the loop P, C, G, P, and
    // walks up the hierarchy would not end.
    EXPECT_FALSE(T(p)->SetParent(T(g)));
    EXPECT_EQ(T(g)->GetParent(), T(c));
    EXPECT_TRUE(RecordedEvents().empty());

    // From inside the parent's deactivation.
    bool result = true;
    // The callback runs while P is switching its subtree off, the moment at which parents must not
    // change. The result starts as true, so the test also fails if the callback is not called at
    // all.
    RecorderOf(*c)->m_OnDeactivate = [&result](RecorderComponent& self)
    { result = self.GetTransform()->SetParent(nullptr); };
    ObjectLogCapture log;
    p->SetActive(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(T(c)->GetParent(), T(p));
}

TEST_F(TransformTest, ReparentingMessagesAndActivation)
{
    GameObject* p = Root("P");
    GameObject* q = Root("Q");
    GameObject* c = MakeGameObject("C", p);
    MakeGameObject("G", c);
    RecordedEvents().clear();

    ASSERT_TRUE(T(c)->SetParent(T(q), false));
    // The order is part of the contract: the whole subtree is told before the move, then gets its
    // change flags, then hears of the new parent, and last the old and the new parent learn that
    // their children changed. G again has C's mask plus 0x10: 0x4b | 0x10 = 0x5b.
    EXPECT_EQ(RecordedEvents(), (Events{"beforeParent:C", "beforeParent:G", "changed:C:0x4b", "changed:G:0x5b",
                                        "parent:C", "parent:G", "children:P", "children:Q"}));
    EXPECT_EQ(TreeOrder(*T(q)), (std::vector<std::string>{"Q", "C", "G"}));
    EXPECT_EQ(T(p)->GetHierarchyCount(), 1);

    // Moving under an inactive parent deactivates the subtree's components.
    GameObject* off = Root("Off", false);
    RecordedEvents().clear();
    ASSERT_TRUE(T(c)->SetParent(T(off), false));
    EXPECT_FALSE(c->IsActiveInHierarchy());
    // Slots 0 to 3 are taken by the two beforeParent and two changed events, as in the move above.
    // Deactivation comes next and runs from the leaf up, G before C.
    EXPECT_EQ(RecordedEvents()[4], "deactivate:G");
    EXPECT_EQ(RecordedEvents()[5], "deactivate:C");
}

// A re-parent inside trees without receivers skips the change-message pass;
// what that pass would have cleared must stay cleared for a handler added later.
TEST_F(TransformTest, AReparentClearsPendingFlagsThatNoHandlerHadYetSeen)
{
    // C's tree is the larger one: it joins Q's in place, keeping its nodes.
    GameObject* q = Root("Q", true, false);
    GameObject* c = Root("C", true, false);
    GameObject* d = MakeGameObject("D", c, true, false);
    // Leaves a pending position flag on D while nothing in its tree listens for changes.
    T(d)->SetLocalPositionNoNotify(Vector3f(0, 5, 0));
    ASSERT_TRUE(T(c)->SetParent(T(q), false));
    // The handler arrives only after the join, so an event from the flush below could only be a
    // flag that the join failed to clear.
    d->AttachComponent(*Object::Produce<RecorderComponent>());
    RecordedEvents().clear();
    T(q)->FlushPendingMessages();
    EXPECT_TRUE(RecordedEvents().empty());

    T(d)->SetLocalRotationNoNotify(AxisAngle(Vector3f(1, 0, 0), 1));
    T(q)->FlushPendingMessages();
    // Shows that D's handler does receive events, and that just the new rotation is pending. A
    // position flag left over from before the join would have made this 0x3.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:D:0x2"}));
}

// Hierarchy-change interest set on a node follows it through a join in
// place, a move into a tree of its own and a copy into another tree.
TEST_F(TransformTest, HierarchyInterestFollowsItsNodeThroughEveryKindOfMove)
{
    // Static, because the callback below captures nothing and can only reach variables with static
    // storage. It therefore outlives one run of the test and is cleared first.
    static std::vector<std::vector<Transform*>> s_Calls;
    s_Calls.clear();
    // A dispatch of the test's own, left empty again at the end.
    TransformHierarchyChangeDispatch::Destroy();
    ASSERT_TRUE(TransformHierarchyChangeDispatch::Create());
    TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get();
    const int slot =
        dispatch->RegisterSystem(kTransformHierarchyParentChanged,
                                 [](const TransformAccess* transforms, int count)
                                 {
                                     std::vector<Transform*> call;
                                     // A node index is valid only until the next change of the
                                     // tree, so the transforms are looked up during the call and
                                     // their pointers are kept.
                                     for (int i = 0; i < count; ++i)
                                         call.push_back(transforms[i].tree->transforms[transforms[i].nodeIndex]);
                                     s_Calls.push_back(call);
                                 });
    ASSERT_GE(slot, 0);
    GameObject* a = Root("A", true, false);
    GameObject* b = Root("B", true, false);
    GameObject* c = MakeGameObject("C", b, true, false);
    GameObject* x = Root("X", true, false);
    // Only C is marked. B is not, so a call that lists B would mean that interest leaked to
    // another node.
    dispatch->SetNodeInterest(*T(c)->GetTree(), T(c)->GetNodeIndex(), slot, true);
    // The three kinds of move in turn: B joins A and takes C along, C leaves for a tree of its
    // own, C is copied into X's tree. Each one starts from the state the one before left, so the
    // order matters.
    const std::pair<Transform*, Transform*> moves[] = {{T(b), T(a)}, {T(c), nullptr}, {T(c), T(x)}};
    for (const auto& [moved, parent] : moves)
    {
        s_Calls.clear();
        ASSERT_TRUE(moved->SetParent(parent, false));
        // One call with C alone is expected each time, also in the first move, where C keeps its
        // direct parent B and only an ancestor moves.
        EXPECT_EQ(s_Calls, (std::vector<std::vector<Transform*>>{{T(c)}})) << moved->GetName();
    }
    TransformHierarchyChangeDispatch::Destroy();
    TransformHierarchyChangeDispatch::Create();
}

// A chain joined from its leaf up marks only the link above what the join
// before marked; a changed bit cleared since makes the next join mark the
// whole moved subtree again, and so does a branch off the chain.
TEST_F(TransformTest, EveryJoinFromTheLeafUpLeavesTheWholeMovedChainChanged)
{
    std::vector<GameObject*> links;
    for (const char* name : {"A", "B", "C", "D"})
        links.push_back(Root(name, true, false));
    // The moved links changed; the new parent did not.
    auto expectMovedChanged = [&](size_t firstMoved, const char* after)
    {
        // Links from firstMoved on must have their changed bit set and those before it must not.
        // With firstMoved 1, A must be clean while B, C and D are changed.
        for (size_t i = 0; i < links.size(); ++i)
            EXPECT_EQ(T(links[i])->GetHasChanged(), i >= firstMoved) << links[i]->GetName() << " after " << after;
    };
    auto clearAll = [&]
    {
        for (GameObject* link : links)
            T(link)->SetHasChanged(false);
    };
    // Joins D under C, then C under B. It stops at index 2, so the join of B under A is left for
    // after the bits are cleared.
    for (size_t i = links.size() - 1; i >= 2; --i)
        ASSERT_TRUE(T(links[i])->SetParent(T(links[i - 1]), false));
    clearAll();
    ASSERT_TRUE(T(links[1])->SetParent(T(links[0]), false));
    expectMovedChanged(1, "a join after the bits were cleared");

    // A branch off the chain, then the chain's root joins another lone root.
    GameObject* extra = Root("E", true, false);
    ASSERT_TRUE(T(extra)->SetParent(T(links[2]), false));
    // Added to the list before clearAll, so E's bit is cleared too and has to be set again by the
    // join of A under the new root.
    links.push_back(extra);
    GameObject* top = Root("T", true, false);
    clearAll();
    ASSERT_TRUE(T(links[0])->SetParent(T(top), false));
    expectMovedChanged(0, "a node linked in");
    // The depth counts links from the new root: T 0, A 1, B 2, C 3, D 4.
    EXPECT_EQ(T(links[3])->GetDepth(), 4);
}

TEST_F(TransformTest, KeepWorldPoseUnderARotatedNonUniformParent)
{
    GameObject* parent = Root("P");
    T(parent)->SetLocalPosition(Vector3f(1, -1, 2));
    T(parent)->SetLocalRotation(AxisAngle(Vector3f(0, 0, 1), 0.785398163f));
    T(parent)->SetLocalScale(Vector3f(2, 1, 1));
    GameObject* child = Root("C");
    T(child)->SetLocalPosition(Vector3f(3, 4, 5));

    // With true the child keeps its world position and rotation and its local values are
    // recomputed. Scale can only be approximated: the exact result would need shear, which three
    // scale factors cannot hold.
    ASSERT_TRUE(T(child)->SetParent(T(parent), true));
    ExpectNearVector(T(child)->GetPosition(), Vector3f(3, 4, 5), 1e-5f);
    ExpectSameRotation(T(child)->GetRotation(), Quaternionf::Identity());
    // diag(R45 · diag(1/2, 1, 1) · R45ᵀ): the diagonal that best keeps unit scale.
    ExpectNearVector(T(child)->GetLocalScale(), Vector3f(0.75f, 0.75f, 1), 1e-5f);
    // The parent alone stretches the child's x and y axes, which lie at 45 degrees to its own, by
    // 2 · 1/2 + 1 · 1/2 = 1.5. Times the local 0.75 this gives 1.125, not the 1 the child had
    // before.
    ExpectNearVector(T(child)->GetLossyScale(), Vector3f(1.125f, 1.125f, 1), 1e-5f);

    // Back to the root keeps the pose again.
    const Vector3f before = T(child)->GetPosition();
    ASSERT_TRUE(T(child)->SetParent(nullptr, true));
    ExpectNearVector(T(child)->GetPosition(), before, 1e-5f);
    // Once detached, the child has a tree to itself with room for just one node.
    EXPECT_EQ(T(child)->GetHierarchyCapacity(), 1);
}

// Each link joins the chain under the link before with its world pose
// kept, as `transform.parent = last` does; the chain then moves whole and
// gains another link, which must keep its pose under the moved chain.
TEST_F(TransformTest, KeepWorldPoseDownAChainThatThenMoves)
{
    constexpr int kLinks = 40;
    std::vector<GameObject*> links{Root("L")};
    std::vector<Vector3f> positions{T(links[0])->GetPosition()};
    for (int i = 1; i < kLinks; ++i)
    {
        GameObject* link = Root("L");
        T(link)->SetLocalPosition(Vector3f(0.5f * i, std::sin(0.3f * i), -0.25f * i));
        T(link)->SetLocalRotation(AxisAngle(Vector3f(1, 2, -1), 0.1f * i));
        // Links 3, 10, 17 and so on are mirrored in x and stretched in y, the others slightly
        // stretched in z. The parents further down thus combine mirroring, rotation and uneven
        // scale, the hard case for keeping a pose.
        T(link)->SetLocalScale(i % 7 == 3 ? Vector3f(-1, 1.5f, 1) : Vector3f(1, 1, 1.05f));
        const Vector3f position = T(link)->GetPosition();
        const Quaternionf rotation = T(link)->GetRotation();
        ASSERT_TRUE(T(link)->SetParent(T(links.back()), true));
        // The tolerance is wider than the default because each pose is computed through all the
        // links above it and rounding errors add up.
        ExpectNearVector(T(link)->GetPosition(), position, 1e-3f);
        ExpectSameRotation(T(link)->GetRotation(), rotation, 1e-4f);
        links.push_back(link);
        positions.push_back(position);
    }
    T(links[0])->SetLocalPosition(Vector3f(10, 0, 0));
    // Link 20 turns in place, so the links below it swing round while links 0 to 19 are only
    // shifted by the root. Link 19 is therefore the last one whose new position is simply the old
    // one plus 10 in x.
    T(links[kLinks / 2])->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 0.5f));
    GameObject* extra = Root("X");
    T(extra)->SetLocalPosition(Vector3f(1, 2, 3));
    ASSERT_TRUE(T(extra)->SetParent(T(links.back()), true));
    ExpectNearVector(T(extra)->GetPosition(), Vector3f(1, 2, 3), 1e-3f);
    ExpectSameRotation(T(extra)->GetRotation(), Quaternionf::Identity(), 1e-4f);
    // The first half moved with the root only.
    ExpectNearVector(T(links[kLinks / 2 - 1])->GetPosition(), positions[kLinks / 2 - 1] + Vector3f(10, 0, 0), 1e-3f);
}

TEST_F(TransformTest, SceneRootListsFollowParentChanges)
{
    GameObject* first = Root("First");
    EXPECT_EQ(T(first)->GetScene(), m_Scene->AsScene());
    TestScene& later = m_Scenes.AddScene();
    GameObject* second = Root("Second");
    // The newest scene receives the new root; First stays in the scene it was created in.
    EXPECT_EQ(later.Roots(), (std::vector<Transform*>{T(second)}));

    ASSERT_TRUE(T(second)->SetParent(T(first)));
    // A transform with a parent is in no root list, and its scene is that of its root.
    EXPECT_TRUE(later.Roots().empty());
    EXPECT_EQ(T(second)->GetScene(), m_Scene->AsScene());
    // Detached, it joins its former root's scene, not the most recent one.
    ASSERT_TRUE(T(second)->SetParent(nullptr));
    EXPECT_TRUE(later.Roots().empty());
    EXPECT_EQ(m_Scene->Roots(), (std::vector<Transform*>{T(first), T(second)})); // appended

    // A persistent transform joins no scene.
    ASSERT_TRUE(T(second)->SetParent(T(first)));
    T(second)->SetBelongsToFile(true);
    ASSERT_TRUE(T(second)->SetParent(nullptr));
    EXPECT_EQ(m_Scene->Roots(), (std::vector<Transform*>{T(first)}));
    T(second)->SetBelongsToFile(false);
}

TEST_F(TransformTest, SiblingIndexIsClampedAndReordersTheTree)
{
    GameObject* p = Root("P");
    GameObject* a = MakeGameObject("A", p);
    MakeGameObject("A1", a);
    GameObject* b = MakeGameObject("B", p);
    GameObject* c = MakeGameObject("C", p);
    RecordedEvents().clear();

    // Anything past the end is clamped to the last place, here 2 of 0 to 2. A takes A1 along, so
    // the two stay neighbours in the tree order.
    T(a)->SetSiblingIndex(0x7FFFFFFF);
    EXPECT_EQ(T(a)->GetSiblingIndex(), 2);
    EXPECT_EQ(TreeOrder(*T(p)), (std::vector<std::string>{"P", "B", "C", "A", "A1"}));
    // Only the moved subtree and the parent are told. B and C each slide one place down but get no
    // message.
    EXPECT_EQ(RecordedEvents(), (Events{"changed:A:0x100", "changed:A1:0x111", "children:P"}));

    // A negative index also means the last place, not the first.
    T(b)->SetSiblingIndex(-1);
    EXPECT_EQ(TreeOrder(*T(p)), (std::vector<std::string>{"P", "C", "A", "A1", "B"}));
    T(a)->SetSiblingIndex(0);
    EXPECT_EQ(TreeOrder(*T(p)), (std::vector<std::string>{"P", "A", "A1", "C", "B"}));
    EXPECT_EQ(T(c)->GetSiblingIndex(), 1);
    RecordedEvents().clear();
    T(a)->SetSiblingIndex(0);
    // Neither call has an effect: A is already at 0, and P has no parent to be ordered under.
    T(p)->SetSiblingIndex(3);
    EXPECT_TRUE(RecordedEvents().empty());
}

TEST_F(TransformTest, FindWalksNamesAndParentSegments)
{
    GameObject* r = Root("R");
    GameObject* a = MakeGameObject("A", r);
    GameObject* a1 = MakeGameObject("A1", a);
    GameObject* b = MakeGameObject("B", r);
    EXPECT_EQ(T(r)->Find(""), T(r));
    EXPECT_EQ(T(r)->Find("A/A1"), T(a1));
    EXPECT_EQ(T(r)->Find("A/"), T(a));
    EXPECT_EQ(T(r)->Find("A/../B"), T(b));
    EXPECT_EQ(T(a1)->Find("../../B"), T(b));
    EXPECT_EQ(T(a)->Find(".."), T(r));
    // A root has nothing above it, so a parent segment there ends the search with null, also when
    // more segments follow.
    EXPECT_EQ(T(r)->Find(".."), nullptr);
    EXPECT_EQ(T(r)->Find("../A"), nullptr);
    // Only a segment of exactly two dots means the parent; this one is taken as a child's name,
    // and no child has it.
    EXPECT_EQ(T(r)->Find("..A"), nullptr);
    // Each segment is matched against direct children only. A1 is a grandchild of R and needs the
    // full path.
    EXPECT_EQ(T(r)->Find("A1"), nullptr);
    b->SetActive(false);
    EXPECT_EQ(T(r)->Find("B"), T(b));
    // With the second argument true, inactive children are passed over; by default they are found.
    EXPECT_EQ(T(r)->Find("B", true), nullptr);

    EXPECT_EQ(FindActiveTransformByPath("/R/A/A1"), T(a1));
    EXPECT_EQ(FindActiveTransformByPath("R"), T(r));
    // Without a leading slash the path may start at a transform that is not a root. With one, the
    // first segment must name a root, so "/A" below finds nothing.
    EXPECT_EQ(FindActiveTransformByPath("A/A1"), T(a1));
    EXPECT_EQ(FindActiveTransformByPath("/A"), nullptr);
    EXPECT_EQ(FindActiveTransformByPath("/"), nullptr);
    // B was switched off above, and this search sees active objects only.
    EXPECT_EQ(FindActiveTransformByPath("R/B"), nullptr);
    // A leading slash makes Find start from the roots instead of the transform it is called on.
    EXPECT_EQ(T(r)->Find("/R/A"), T(a));
    // With a null ancestor the path starts at the root's name. With an ancestor given, that one's
    // own name is left out, so the result can be passed to its Find.
    EXPECT_EQ(Transform::BuildPath(*T(a1), nullptr).CStr(), std::string("R/A/A1"));
    EXPECT_EQ(Transform::BuildPath(*T(a1), T(r)).CStr(), std::string("A/A1"));
}

TEST_F(TransformTest, FindGivesUpBeyond2000Levels)
{
    GameObject* root = Root("n");
    GameObject* last = root;
    // Makes one level more than the limit, so the longer path below names a node that exists and
    // can only fail because of the limit.
    for (int i = 0; i < Transform::kMaxFindDepth + 1; ++i)
        last = MakeGameObject("n", last, true, false);
    std::string path = "n";
    for (int i = 1; i < Transform::kMaxFindDepth; ++i)
        path += "/n";
    // The path has exactly kMaxFindDepth segments here, the first from the initial value and the
    // rest from the loop. That is the longest one still accepted.
    EXPECT_NE(T(root)->Find(path.c_str()), nullptr);
    path += "/n";
    EXPECT_EQ(T(root)->Find(path.c_str()), nullptr);
    EXPECT_EQ(T(last)->GetDepth(), Transform::kMaxFindDepth + 1);
}

TEST_F(TransformTest, CheckConsistencyRepairsLoadedLinksAndValues)
{
    Transform* t = Object::Produce<Transform>();
    Transform* child = Object::Produce<Transform>();
    Transform* stranger = Object::Produce<Transform>();
    Transform* parent = Object::Produce<Transform>();
    child->SetParentForLoading(t);
    stranger->SetParentForLoading(parent);
    t->SetParentForLoading(parent);
    // One entry of each kind: a valid child, two repeats of it, a null and a child whose father is
    // someone else. Only the first may survive, and the two repeats share one message.
    for (Transform* entry : {child, child, static_cast<Transform*>(nullptr), stranger, child})
        t->GetChildrenForLoading().PushBack(entry);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    t->SetSerializedLocalValues(Vector3f(nan, 2, std::numeric_limits<float>::infinity()), Quaternionf(0, 0, 0, 0),
                                Vector3f(1, nan, 1));

    ObjectLogCapture log;
    t->CheckConsistency();
    EXPECT_EQ(t->GetChildren().Size(), 1u);
    EXPECT_EQ(t->GetChild(0), child);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    // Components that are not finite become 0, in the scale too, where 1 might be expected; finite
    // ones beside them are kept. A quaternion of length zero becomes the identity.
    EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t->GetSerializedLocalScale(), Vector3f(1, 0, 1));
    EXPECT_EQ(t->GetSerializedLocalRotation(), Quaternionf::Identity());
    // The parent did not list it: now it does.
    EXPECT_EQ(parent->GetChildren().Size(), 1u);

    Transform* rotated = Object::Produce<Transform>();
    rotated->SetSerializedLocalValues(Vector3f(), Quaternionf(0, 0, 3, 4), Vector3f(1, 1, 1));
    rotated->CheckConsistency();
    // The length is 5, so dividing gives 0.6 and 0.8. The tolerance of 0 demands exactly those
    // floats.
    ExpectSameRotation(rotated->GetSerializedLocalRotation(), Quaternionf(0, 0, 0.6f, 0.8f), 0.0f);
    for (Transform* o : {t, child, stranger, parent, rotated})
        DestroyObjectInstance(o);
}

// Stored links that make a transform its own ancestor: the transform whose
// check finds the loop is detached from its father, named in the message,
// and every walk up the hierarchy then ends.
TEST_F(TransformTest, CheckConsistencyBreaksAFatherCycle)
{
    struct Case
    {
        const char* name;
        int length; // transforms in the loop
        // Whether each father also lists its child, so that breaking the loop has to clean up a
        // child list as well.
        bool childLists;
    };
    for (const Case& c : {Case{"self", 1, false}, Case{"pair", 2, true}, Case{"ring", 5, false}})
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> loop;
        for (int i = 0; i < c.length; ++i)
            loop.push_back(Object::Produce<Transform>());
        // A transform hanging below the loop, whose own check finds no loop
        // through itself and ends its walk all the same.
        Transform* below = Object::Produce<Transform>();
        below->SetParentForLoading(loop[0]);
        for (int i = 0; i < c.length; ++i)
        {
            // Each transform's father is the next one, and the last wraps round to the first. With
            // length 1 this is (0 + 1) % 1 = 0, the transform itself.
            loop[size_t(i)]->SetParentForLoading(loop[size_t((i + 1) % c.length)]);
            if (c.childLists)
                loop[size_t((i + 1) % c.length)]->GetChildrenForLoading().PushBack(loop[size_t(i)]);
        }
        ObjectLogCapture log;
        // Runs while the loop is still closed: the walk up from here enters it without coming back
        // to its start, and must end anyway, without a message.
        below->CheckConsistency();
        EXPECT_TRUE(log.Messages().empty());
        // Checked in order, so loop[0] finds the loop first and is detached. The others then have
        // a proper root, which is why the message appears just once.
        for (Transform* t : loop)
            t->CheckConsistency();
        EXPECT_EQ(log.Count("Transform 'Transform' is its own ancestor in the stored hierarchy; it is detached from "
                            "its parent"),
                  1u);
        EXPECT_EQ(loop[0]->GetParent(), nullptr);
        for (Transform* t : loop)
        {
            EXPECT_EQ(&t->GetRoot(), loop[0]);
            // In the pair case loop[1] listed loop[0]. Once loop[0] has no father, that entry must
            // be gone, or list and father would disagree.
            for (Transform* child : t->GetChildren())
                EXPECT_EQ(child->GetParent(), t);
        }
        EXPECT_EQ(&below->GetRoot(), loop[0]);
        DestroyObjectInstance(below);
        for (Transform* t : loop)
            DestroyObjectInstance(t);
    }
}

TEST_F(TransformTest, JoiningAnotherHierarchyGrowsItsTreeAndReportsMovedNodes)
{
    // A new dispatch has no systems yet, so the one registered here gets slot 0 and no callback
    // from elsewhere interferes.
    TransformHierarchyChangeDispatch::Destroy();
    TransformHierarchyChangeDispatch::Create();
    static std::vector<int> s_Counts;
    s_Counts.clear();
    const int slot = TransformHierarchyChangeDispatch::Get()->RegisterSystem(
        kTransformHierarchyReallocated, [](const TransformAccess*, int count) { s_Counts.push_back(count); });
    ASSERT_EQ(slot, 0);

    GameObject* big = Root("Big");
    MakeGameObject("B1", big);
    MakeGameObject("B2", big);
    GameObject* small = Root("Small");
    GameObject* s1 = MakeGameObject("S1", small);
    for (Transform* t : {T(small), T(s1)})
        TransformHierarchyChangeDispatch::Get()->SetNodeInterest(*t->GetTree(), t->GetNodeIndex(), slot, true);
    TransformTree* smallTree = T(small)->GetTree();
    (void)smallTree;

    ASSERT_TRUE(T(small)->SetParent(T(big)));
    EXPECT_EQ(T(small)->GetTree(), T(big)->GetTree());
    // Big's three nodes and Small's two now share Big's tree, with Small's subtree placed after
    // Big's older children.
    EXPECT_EQ(T(big)->GetHierarchyCount(), 5);
    EXPECT_GE(T(big)->GetHierarchyCapacity(), 5);
    EXPECT_EQ(TreeOrder(*T(big)), (std::vector<std::string>{"Big", "B1", "B2", "Small", "S1"}));
    // Node interest moved with the nodes; both were told that their indices changed.
    EXPECT_EQ(s_Counts, (std::vector<int>{2}));

    // Within one tree: the parent changes, the indices do not.
    s_Counts.clear();
    ASSERT_TRUE(T(s1)->SetParent(T(big)));
    EXPECT_TRUE(s_Counts.empty());

    // A larger capacity moves the hierarchy; a smaller one is raised to the count.
    T(big)->SetHierarchyCapacity(64);
    // New storage means new locations for the nodes. One call reports the two nodes with interest,
    // not all five.
    EXPECT_EQ(T(big)->GetHierarchyCapacity(), 64);
    EXPECT_EQ(s_Counts, (std::vector<int>{2}));
    T(big)->SetHierarchyCapacity(1);
    EXPECT_EQ(T(big)->GetHierarchyCapacity(), 5);
    // The same names in the same order as before S1 moved: as Big's last child it still follows
    // Small, only one level higher.
    EXPECT_EQ(TreeOrder(*T(big)), (std::vector<std::string>{"Big", "B1", "B2", "Small", "S1"}));
    TransformHierarchyChangeDispatch::Destroy();
    TransformHierarchyChangeDispatch::Create();
}

TEST_F(TransformTest, RemovedSubtreesKeepTheirValuesAndCanBeUsedAgain)
{
    GameObject* p = Root("P");
    GameObject* c = MakeGameObject("C", p);
    GameObject* g = MakeGameObject("G", c);
    T(c)->SetLocalPosition(Vector3f(0, 3, 0));
    T(g)->SetLocalPosition(Vector3f(1, 0, 0));
    RecordedEvents().clear();

    // Takes C and G out of P's tree without building one for them. Their values must survive
    // outside any tree, and P alone is notified.
    T(c)->RemoveFromParent();
    EXPECT_EQ(T(c)->GetParent(), nullptr);
    EXPECT_EQ(T(p)->GetChildrenCount(), 0u);
    EXPECT_EQ(T(p)->GetHierarchyCount(), 1);
    EXPECT_EQ(T(c)->GetTree(), nullptr);
    EXPECT_EQ(T(g)->GetTree(), nullptr);
    EXPECT_EQ(RecordedEvents(), (Events{"children:P"}));
    EXPECT_EQ(T(g)->GetLocalPosition(), Vector3f(1, 0, 0));
    // A new tree is built on use.
    ExpectNearVector(T(g)->GetPosition(), Vector3f(1, 3, 0));
    // Asking for G's world position built one tree for the whole detached hierarchy, C and G, and
    // not for G alone.
    EXPECT_EQ(T(c)->GetHierarchyCount(), 2);
    // C no longer hangs below P, so it is listed as a root of its own for the fixture's cleanup.
    m_Roots.push_back(c);
}

TEST_F(TransformTest, DestroyingARootTransformLeavesLiveChildrenTheirValues)
{
    Transform* root = Object::Produce<Transform>();
    Transform* child = Object::Produce<Transform>();
    root->Reset();
    child->Reset();
    root->GetChildrenForLoading().PushBack(child);
    child->SetParentForLoading(root);
    root->OnCreatedOrLoaded(kAwakeModeLoaded);
    // Goes into the shared node, so the value must be copied back into the child before the tree
    // disappears with its root.
    child->SetLocalPosition(Vector3f(7, 8, 9));

    DestroyObjectInstance(root);
    EXPECT_EQ(child->GetTree(), nullptr);
    EXPECT_EQ(child->GetSerializedLocalPosition(), Vector3f(7, 8, 9));
    // The child's father is still the destroyed root. The link has to be cleared before
    // GetPosition, which builds a new tree from the top of the hierarchy.
    child->SetParentForLoading(nullptr);
    EXPECT_EQ(child->GetPosition(), Vector3f(7, 8, 9));
    DestroyObjectInstance(child);
}

TEST_F(TransformTest, RotationsAroundAxesAndMovingALocalPoint)
{
    GameObject* object = Root("R");
    Transform* t = T(object);
    // The axis has length 2 but the angle is not doubled: only its direction counts.
    t->RotateAround(Vector3f(0, 2, 0), 1.5707963f);
    ExpectSameRotation(t->GetRotation(), AxisAngle(Vector3f(0, 1, 0), 1.5707963f), 1e-6f);
    RecordedEvents().clear();
    t->RotateAround(Vector3f(0, 0, 0), 1.0f);
    // An axis this short is treated like the zero axis above, as giving no usable direction, and
    // the rotation is left alone without a message.
    t->RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    EXPECT_TRUE(RecordedEvents().empty());
    t->RotateAroundLocal(Vector3f(1, 0, 0), 0.5f);
    // The new rotation is multiplied on the left of the old one. Quaternion products depend on
    // order, so swapping the factors would give another result.
    ExpectSameRotation(t->GetLocalRotation(),
                       AxisAngle(Vector3f(1, 0, 0), 0.5f) * AxisAngle(Vector3f(0, 1, 0), 1.5707963f));
    EXPECT_EQ(RecordedEvents(), (Events{"changed:R:0x2"}));

    // Moves the transform so that its local point (1, 0, 0) lands on the world point (5, 5, 5),
    // with the current rotation taken into account.
    t->MoveLocalPointTo(Vector3f(5, 5, 5), Vector3f(1, 0, 0));
    ExpectNearVector(t->TransformPoint(Vector3f(1, 0, 0)), Vector3f(5, 5, 5), 1e-5f);

    t->SetPositionAndRotation(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 0, 1), 0.3f));
    // For a root, local and world position are the same, so the value must come back exactly.
    ExpectNearVector(t->GetPosition(), Vector3f(1, 2, 3), 0.0f);
    GameObject* child = MakeGameObject("K", object);
    // The child's parent is now moved and turned, so world values have to be converted to local
    // ones on writing and back on reading, which allows for small rounding errors.
    T(child)->SetRotation(AxisAngle(Vector3f(1, 0, 0), 0.2f));
    ExpectSameRotation(T(child)->GetRotation(), AxisAngle(Vector3f(1, 0, 0), 0.2f));
    T(child)->SetPosition(Vector3f(-4, 0, 1));
    ExpectNearVector(T(child)->GetPosition(), Vector3f(-4, 0, 1), 1e-5f);
    ExpectNearVector(T(child)->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(-4, 0, 1)), Vector3f(), 1e-5f);
}
} // namespace
