/*
 * Tests cloning of single objects and of whole game object hierarchies. A small component with two
 * references and a number shows which references move to the copies and which keep pointing
 * outside. The helpers build sources, hand clones and assets to lists for later destruction, and
 * walk the transform tree while checking that its parallel links agree. Most cases compare a clone
 * with its untouched source; the rest cover the placement variants, null input and the lower-level
 * call that yields the pairs of ids without renaming or waking the copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

// A component holding references and a value, as script components do.
class ReferenceHolder : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ReferenceHolder, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    ReferenceHolder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    PPtr<Transform> m_Target;
    PPtr<Object> m_Other;
    int32_t m_Value = 0;
};

// One template serves the different transfer kinds, so reading and writing visit the same fields
// in the same order. The base class goes first and carries the reference to the game object.
template <class TransferFunction> void ReferenceHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Other, "m_Other");
    transfer.Transfer(m_Value, "m_Value");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ReferenceHolder)

namespace
{
using Names = std::vector<std::string>;

const ObjectTestClassRegistration s_Registration(
    [](TypeRegistry& registry) {
        RegisterObjectClass<ReferenceHolder>(registry, ObjectClassInfo{94111, "ReferenceHolder"});
    });

class CloneObjectTest : public GameObjectTestBase
{
protected:
    void SetUp() override
    {
        GameObjectTestBase::SetUp();
        m_Scene = &m_Scenes.AddScene();
    }
    // Assets belong to no game object, so destroying hierarchies would not reach them. They are
    // destroyed here before the base fixture cleans up.
    void TearDown() override
    {
        for (Object* asset : m_Assets)
            DestroyObjectInstance(asset);
        GameObjectTestBase::TearDown();
    }
    static Transform* T(GameObject* object) { return object->GetTransform(); }
    // Accepts a game object or one of its components, as the clone calls return the counterpart of
    // whatever was passed in. Other kinds, such as a TextAsset, must not be given: the cast below
    // is unchecked.
    static GameObject* G(Object* object)
    {
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
            return gameObject;
        return static_cast<Component*>(object)->GetGameObject();
    }
    ReferenceHolder* Holder(GameObject* object)
    {
        ReferenceHolder* holder = Object::Produce<ReferenceHolder>();
        object->AttachComponent(*holder);
        return holder;
    }
    TextAsset* Asset(const char* name, const char* text)
    {
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->SetName(name);
        asset->SetText(text);
        m_Assets.push_back(asset);
        return asset;
    }
    // Registers a clone's game object for cleanup and returns it. Meant for clones without a
    // parent; those placed under one are destroyed along with it.
    GameObject* Keep(Object* clone)
    {
        m_Roots.push_back(G(clone));
        return G(clone);
    }
    // The names of a hierarchy in its tree's node order; checks that the
    // tree, the nodes' parents and the transforms' links agree on the way.
    static Names TreeNames(Transform& root)
    {
        Names names;
        const TransformTree& tree = *root.GetTree();
        int node = root.GetNodeIndex();
        // The next links run depth first and may lead on to nodes outside the subtree, so the walk
        // is limited by the subtree size instead of by an end marker.
        for (int i = tree.GetSubtreeSize(node); i > 0; --i, node = tree.next[node])
        {
            Transform* t = tree.transforms[node];
            EXPECT_EQ(t->GetTree(), &tree);
            EXPECT_EQ(t->GetNodeIndex(), node);
            // Parents are stored as node indices, with -1 for a transform that has no parent.
            EXPECT_EQ(tree.parents[node], t->GetParent() ? t->GetParent()->GetNodeIndex() : -1);
            EXPECT_EQ(tree.GetSubtreeSize(node), t->CountTransforms());
            names.push_back(t->GetName());
        }
        return names;
    }
    static Names AwakeEvents()
    {
        Names out;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        for (const std::string& e : RecordedEvents())
            if (e.rfind("awake:", 0) == 0)
                out.push_back(e);
        return out;
    }

    TestSceneManager m_Scenes;
    TestScene* m_Scene = nullptr;
    std::vector<Object*> m_Assets;
};

TEST_F(CloneObjectTest, HierarchyCopyRedirectsInternalReferencesAndKeepsOutsideOnes)
{
    GameObject* root = Root("R");
    GameObject* a = MakeGameObject("A", root);
    GameObject* leaf = MakeGameObject("Leaf", a);
    GameObject* b = MakeGameObject("B", root);
    GameObject* outsider = Root("Outsider");
    TextAsset* asset = Asset("Prefab asset", "text");
    T(a)->SetLocalPosition(Vector3f(1, 2, 3));
    T(leaf)->SetLocalScale(Vector3f(2, 2, 2));

    ReferenceHolder* inRoot = Holder(root);
    // The four references cover the cases: a transform deeper in the copied hierarchy, an asset, a
    // transform of another hierarchy, and a game object in a sibling branch. The first and last
    // must be redirected, the other two kept.
    inRoot->m_Target = T(leaf);
    inRoot->m_Other = asset;
    inRoot->m_Value = 42;
    ReferenceHolder* inB = Holder(b);
    inB->m_Target = T(outsider);
    inB->m_Other = a;
    // Removes the events from building the source, so that the awake list below holds only those
    // of the copies.
    RecordedEvents().clear();

    GameObject* clone = Keep(CloneObject(root));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, root);
    EXPECT_STREQ(clone->GetName(), "R(Clone)");
    EXPECT_EQ(TreeNames(*T(clone)), (Names{"R(Clone)", "A", "Leaf", "B"}));
    // The clone gets a tree of its own with room for exactly its four transforms.
    EXPECT_EQ(T(clone)->GetTree()->capacity, 4);
    EXPECT_EQ(T(clone)->GetParent(), nullptr);
    GameObject* cloneA = T(clone)->GetChild(0)->GetGameObject();
    GameObject* cloneLeaf = T(cloneA)->GetChild(0)->GetGameObject();
    GameObject* cloneB = T(clone)->GetChild(1)->GetGameObject();
    EXPECT_NE(cloneA, a);
    EXPECT_EQ(T(cloneA)->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(T(cloneLeaf)->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(cloneA->GetComponentCount(), a->GetComponentCount());

    ReferenceHolder* cloneInRoot = clone->FindComponent<ReferenceHolder>();
    ReferenceHolder* cloneInB = cloneB->FindComponent<ReferenceHolder>();
    ASSERT_NE(cloneInRoot, nullptr);
    ASSERT_NE(cloneInB, nullptr);
    EXPECT_EQ(cloneInRoot->m_Target.Resolve(), T(cloneLeaf));
    EXPECT_EQ(cloneInRoot->m_Other.Resolve(), asset);
    EXPECT_EQ(cloneInRoot->m_Value, 42);
    EXPECT_EQ(cloneInB->m_Target.Resolve(), T(outsider));
    EXPECT_EQ(cloneInB->m_Other.Resolve(), cloneA);
    EXPECT_EQ(cloneInB->GetGameObject(), cloneB);
    // The source is untouched.
    EXPECT_EQ(inRoot->m_Target.Resolve(), T(leaf));
    EXPECT_EQ(TreeNames(*T(root)), (Names{"R", "A", "Leaf", "B"}));

    // The copies woke once each in the instantiate mode, active and in the scene.
    EXPECT_EQ(AwakeEvents(), (Names{"awake:B:4", "awake:Leaf:4", "awake:A:4", "awake:R(Clone):4"}));
    EXPECT_TRUE(cloneLeaf->IsActiveInHierarchy());
    const std::vector<Transform*> roots = m_Scene->Roots();
    EXPECT_NE(std::find(roots.begin(), roots.end(), T(clone)), roots.end());
}

TEST_F(CloneObjectTest, CloningAComponentCopiesItsGameObjectAndDescendantsOnly)
{
    GameObject* root = Root("R");
    GameObject* child = MakeGameObject("C", root);
    MakeGameObject("G", child);
    ReferenceHolder* holder = Holder(child);

    // Cloning a component copies its game object with everything below it, but returns the copied
    // component, not the game object.
    Object* copy = CloneObject(holder);
    Keep(copy);
    ASSERT_NE(ObjectCast<ReferenceHolder>(copy), nullptr);
    EXPECT_NE(copy, holder);
    GameObject* cloneChild = G(copy);
    EXPECT_STREQ(cloneChild->GetName(), "C(Clone)");
    EXPECT_EQ(T(cloneChild)->GetParent(), nullptr);
    EXPECT_EQ(TreeNames(*T(cloneChild)), (Names{"C(Clone)", "G"}));
    // The source's parent gains no child, because a plain clone becomes a root of its own.
    EXPECT_EQ(T(root)->GetChildrenCount(), 1u);

    // A clone of a clone gets a second suffix.
    EXPECT_STREQ(Keep(CloneObject(cloneChild))->GetName(), "C(Clone)(Clone)");
}

TEST_F(CloneObjectTest, HiddenSourcesGiveVisibleClonesAndNullGivesNull)
{
    GameObject* root = Root("Hidden");
    root->SetHideFlags(1);
    GameObject* clone = Keep(CloneObject(root));
    EXPECT_EQ(clone->GetHideFlags(), 0u);
    // The components are checked as well, since each has hide flags of its own.
    for (size_t i = 0; i < clone->GetComponentCount(); ++i)
        EXPECT_EQ(clone->GetComponentAtIndex(i)->GetHideFlags(), 0u);
    EXPECT_EQ(root->GetHideFlags(), 1u);

    // All four entry points must return null for a null source, including those that were given a
    // valid parent.
    EXPECT_EQ(CloneObject(nullptr), nullptr);
    EXPECT_EQ(InstantiateWithParent(nullptr, T(root), true), nullptr);
    EXPECT_EQ(InstantiateAt(nullptr, Vector3f(), Quaternionf()), nullptr);
    EXPECT_EQ(InstantiateAtWithParent(nullptr, T(root), Vector3f(), Quaternionf()), nullptr);
}

TEST_F(CloneObjectTest, WorldSpaceFlagKeepsTheSourcePoseUnderAScaledRotatedParent)
{
    GameObject* parent = Root("P");
    T(parent)->SetLocalPositionRotationScale(Vector3f(3, 0, 0), AxisAngle(Vector3f(0, 0, 1), 0.7853982f),
                                             Vector3f(2, 1, 1));
    GameObject* source = Root("S");
    T(source)->SetLocalPositionRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(1, 1, 0), 0.4f), Vector3f(1, 1, 1));
    MakeGameObject("Child", source);
    RecordedEvents().clear();

    // Keeping the world pose means computing new local values. World (1, 2, 3) minus the parent's
    // (3, 0, 0) is (-2, 2, 3); turned back by 45 degrees it is about (0, 2.83, 3), and dividing x
    // by the scale of 2 leaves it at 0.
    GameObject* world = G(InstantiateWithParent(source, T(parent), true));
    EXPECT_EQ(T(world)->GetParent(), T(parent));
    ExpectNearVector(T(world)->GetPosition(), Vector3f(1, 2, 3), 1e-4f);
    ExpectSameRotation(T(world)->GetRotation(), T(source)->GetRotation(), 1e-4f);
    EXPECT_NE(std::find(RecordedEvents().begin(), RecordedEvents().end(), "children:P"), RecordedEvents().end());

    // Without the flag the local values are copied unchanged, so they can be compared exactly. The
    // world position becomes about (3, 2.83, 3) instead.
    GameObject* local = G(InstantiateWithParent(source, T(parent), false));
    EXPECT_EQ(T(local)->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(T(local)->GetLocalRotation(), T(source)->GetLocalRotation());
    // Sibling order: the copies follow each other as the parent's last children.
    EXPECT_EQ(TreeNames(*T(parent)), (Names{"P", "S(Clone)", "Child", "S(Clone)", "Child"}));
    EXPECT_EQ(T(parent)->GetChild(0), T(world));
    EXPECT_EQ(T(parent)->GetChild(1), T(local));
}

TEST_F(CloneObjectTest, CloningBelowItsOwnParentGrowsTheSharedTree)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    MakeGameObject("G", child);
    // P, C and G fill the capacity of 3. The two copied transforms need at least 5, so the tree
    // has to grow while the source being copied is part of it.
    T(parent)->SetHierarchyCapacity(3); // full: the copy must grow the tree it copies from

    GameObject* clone = G(InstantiateWithParent(child, T(parent), false));
    EXPECT_EQ(T(clone)->GetParent(), T(parent));
    // Source and copy must still share one tree after the growth.
    EXPECT_EQ(T(parent)->GetTree(), T(child)->GetTree());
    EXPECT_GE(T(parent)->GetHierarchyCapacity(), 5);
    EXPECT_EQ(TreeNames(*T(parent)), (Names{"P", "C", "G", "C(Clone)", "G"}));
}

TEST_F(CloneObjectTest, PlacedInstancesTakeTheWorldPoseAndKeepTheirScale)
{
    GameObject* parent = Root("P");
    T(parent)->SetLocalPositionRotationScale(Vector3f(0, 5, 0), AxisAngle(Vector3f(0, 1, 0), 1.0f), Vector3f(1, 1, 1));
    GameObject* source = Root("S");
    T(source)->SetLocalScale(Vector3f(3, 3, 3));
    const Quaternionf rotation = AxisAngle(Vector3f(0, 0, 1), 0.3f);

    // The given position and rotation replace the source's own, while its scale of 3 is carried
    // over.
    GameObject* root = G(InstantiateAt(source, Vector3f(7, 8, 9), rotation));
    Keep(root);
    EXPECT_EQ(T(root)->GetParent(), nullptr);
    ExpectNearVector(T(root)->GetPosition(), Vector3f(7, 8, 9));
    ExpectSameRotation(T(root)->GetRotation(), rotation);
    EXPECT_EQ(T(root)->GetLocalScale(), Vector3f(3, 3, 3));

    RecordedEvents().clear();
    // Position and rotation are world values here too. The parent is moved and rotated, so taking
    // them as local ones would fail the checks below.
    GameObject* placed = G(InstantiateAtWithParent(source, T(parent), Vector3f(7, 8, 9), rotation));
    EXPECT_EQ(T(placed)->GetParent(), T(parent));
    ExpectNearVector(T(placed)->GetPosition(), Vector3f(7, 8, 9), 1e-4f);
    ExpectSameRotation(T(placed)->GetRotation(), rotation);
    EXPECT_NE(std::find(RecordedEvents().begin(), RecordedEvents().end(), "children:P"), RecordedEvents().end());
}

TEST_F(CloneObjectTest, OtherObjectsAreCopiedAloneWhateverTheParent)
{
    GameObject* parent = Root("P");
    TextAsset* asset = Asset("Notes", "some text");
    RecordedEvents().clear();
    // A TextAsset has no transform to attach, so the parent is ignored: it gains no child and
    // records no event.
    TextAsset* copy = ObjectCast<TextAsset>(InstantiateWithParent(asset, T(parent), true));
    ASSERT_NE(copy, nullptr);
    m_Assets.push_back(copy);
    EXPECT_NE(copy, asset);
    EXPECT_STREQ(copy->GetName(), "Notes(Clone)");
    EXPECT_EQ(std::string(copy->GetText().CStr()), "some text");
    EXPECT_EQ(T(parent)->GetChildrenCount(), 0u);
    EXPECT_TRUE(RecordedEvents().empty());

    ClonePairList pairs(kMemTempAlloc);
    // The lower-level call reports the source and clone ids in the list; for a lone object that is
    // a single pair.
    Object* bare = CloneObjectImpl(nullptr, asset, pairs);
    m_Assets.push_back(bare);
    ASSERT_EQ(pairs.Size(), 1u);
    EXPECT_EQ(pairs[0].sourceInstanceID, asset->GetInstanceID());
    EXPECT_EQ(pairs[0].cloneInstanceID, bare->GetInstanceID());
    EXPECT_STREQ(bare->GetName(), "Notes"); // no renaming without the wrapper
}

TEST_F(CloneObjectTest, PairListCoversEveryObjectSortedBySource)
{
    GameObject* root = Root("R");
    MakeGameObject("C", root);
    ClonePairList pairs(kMemTempAlloc);
    Object* clone = CloneObjectImpl(nullptr, root, pairs);
    // Two game objects with a transform and a recorder each.
    ASSERT_EQ(pairs.Size(), 6u);
    // Strictly ascending ids show that the list is sorted and that no source occurs twice.
    for (size_t i = 1; i < pairs.Size(); ++i)
        EXPECT_LT(pairs[i - 1].sourceInstanceID, pairs[i].sourceInstanceID);
    // The clones must already be found by their ids at this stage, although they have not been
    // woken.
    for (const ClonePair& pair : pairs)
        EXPECT_NE(FindInstanceIDInMap(pair.cloneInstanceID), nullptr);
    // Not woken yet: the clone is not listed as active.
    EXPECT_FALSE(G(clone)->IsInActiveList());
    Keep(clone);
}

TEST_F(CloneObjectTest, RectTransformCopiesKeepTheirLayout)
{
    // Assembled by hand so that the game object carries a RectTransform as its transform. Each
    // object is reset after it is produced, and the transform is attached before activation.
    GameObject* ui = Object::Produce<GameObject>();
    ui->Reset();
    ui->SetName("UI");
    ui->OnCreatedOrLoaded(kAwakeModeCloned);
    RectTransform* rect = Object::Produce<RectTransform>();
    rect->Reset();
    ui->AttachComponent(*rect);
    ui->Activate();
    m_Roots.push_back(ui);
    rect->SetAnchorMin(Vector2f(0.2f, 0.1f));
    rect->SetSizeDelta(Vector2f(30, 40));
    rect->SetPivot(Vector2f(0, 1));
    rect->SetAnchoredPosition(Vector2f(6, 7));

    // InstantiateAt sets the world position, so the anchored position is not compared with the
    // source; the remaining layout values must survive the move. The type check on the next line
    // confirms the cast before the copy is used.
    RectTransform* copy = static_cast<RectTransform*>(T(Keep(InstantiateAt(ui, Vector3f(1, 2, 0), Quaternionf()))));
    ASSERT_EQ(copy->GetType(), TypeOf<RectTransform>());
    EXPECT_EQ(copy->GetAnchorMin(), Vector2f(0.2f, 0.1f));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0, 1));
    EXPECT_EQ(copy->GetRect(), rect->GetRect());
    ExpectNearVector(copy->GetPosition(), Vector3f(1, 2, 0));
}
} // namespace
