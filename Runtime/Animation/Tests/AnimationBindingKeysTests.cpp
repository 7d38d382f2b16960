/*
 * Checks the helpers that tie animation bindings to a hierarchy: path hashing, child and skeleton
 * root searches, binding order, hash sets, field types and field addresses. Tests that need live
 * objects use the hierarchy fixture to build them, while the rest work on plain values. Path
 * hashes are carried as running CRC states and closed with Crc32End only for comparison with a
 * finished hash, a split that the hashing and search tests both rely on.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationBindingKeys.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

namespace
{
// Leaves the other fields at their GenericBinding defaults; a test that cares about customType
// sets it afterwards.
GenericBinding Binding(uint32_t path, uint32_t attribute, int32_t typeID = kTransformPersistentTypeId)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = typeID;
    return b;
}

class BindingKeysTest : public HierarchyFixture
{
};

TEST_F(BindingKeysTest, PathHashesGrowOneLevelAtATime)
{
    // This is the running state, not the finished hash, so a further level can be appended to it.
    // The separator comes in only between levels: "Hips" hashes without a slash, and adding
    // "Spine" gives the hash of "Hips/Spine".
    const uint32_t hips = ContinuePathHash(Crc32Begin(), "Hips");
    EXPECT_EQ(Crc32End(hips), ComputeCRC32OfString("Hips"));
    EXPECT_EQ(Crc32End(ContinuePathHash(hips, "Spine")), 0x8C21C2CEu);
    EXPECT_EQ(Crc32End(ContinuePathHash(hips, "Spine")), ComputeCRC32OfString("Hips/Spine"));
}

TEST_F(BindingKeysTest, ChildSearchStartsWhereAskedAndWraps)
{
    // The children are A at 0, B at 1 and A at 2; the duplicate name makes the start index decide
    // which A is returned.
    GameObject* root = Make("Root");
    Make("A", root);
    Make("B", root);
    Make("A", root);
    const Transform& r = *root->GetTransform();
    const uint32_t a = ComputeCRC32OfString("A");
    const uint32_t b = ComputeCRC32OfString("B");
    uint32_t state = 0;
    EXPECT_EQ(FindChildByPathHash(r, Crc32Begin(), a, state, 2), r.GetChild(2));
    // The search also hands back the running hash of the child it found, ready for going one level
    // deeper.
    EXPECT_EQ(Crc32End(state), a);
    EXPECT_EQ(FindChildByPathHash(r, Crc32Begin(), a, state, 1), r.GetChild(2));
    EXPECT_EQ(FindChildByPathHash(r, Crc32Begin(), a, state, 0), r.GetChild(0));
    // From 2 the order is 2, 0, 1.
    EXPECT_EQ(FindChildByPathHash(r, Crc32Begin(), b, state, 2), r.GetChild(1));
    // A full round without a match ends in null.
    EXPECT_EQ(FindChildByPathHash(r, Crc32Begin(), ComputeCRC32OfString("C"), state, 0), nullptr);
    const uint32_t hashes[] = {a, b, a};
    // Matches are counted per pair, duplicates included: each A equals two of the three hashes and
    // B equals one, so 2 + 1 + 2 = 5.
    EXPECT_EQ(CountDirectChildMatches(r, 3, hashes), 5);
}

TEST_F(BindingKeysTest, BestSkeletonRootIsTheRigUnderItsParents)
{
    GameObject* world = Make("World");
    Make("Props", world);
    Avatar* avatar = BuildHumanoid();
    const Skeleton& skeleton = *avatar->GetAsset()->m_AvatarSkeleton.Get();
    // The rig now sits beside Props, one level below the transform the search starts from, so
    // returning the start itself would fail.
    T("G")->SetParent(world->GetTransform(), false);
    EXPECT_EQ(FindBestSkeletonRoot(skeleton, skeleton.m_ID.Get(), *world->GetTransform(), true), T("G"));
    // One less than the node count: all skeleton nodes but one are matched below G.
    EXPECT_EQ(CountSkeletonMatches(*T("G"), skeleton, 0, Crc32Begin()), int32_t(skeleton.m_Count) - 1);
    // By direct children only: the transform whose children's names are ids.
    const uint32_t hips = ComputeCRC32OfString("Hips");
    EXPECT_EQ(FindBestSkeletonRoot(skeleton, skeleton.m_ID.Get(), *world->GetTransform(), false), T("G"));
    EXPECT_EQ(CountDirectChildMatches(*T("G"), 1, &hips), 1);
    std::vector<Transform*> all;
    CollectTransformsDepthFirst(*world->GetTransform(), all);
    // An assert, not an expect, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], world->GetTransform());
    EXPECT_EQ(all[1], T("Props"));
    EXPECT_EQ(all[2], T("G"));
    EXPECT_EQ(all[3], T("Hips"));
    // Without children there is nothing to match, so no root is chosen, not even the start
    // transform.
    GameObject* lone = Make("Lone");
    EXPECT_EQ(FindBestSkeletonRoot(skeleton, skeleton.m_ID.Get(), *lone->GetTransform(), true), nullptr);
}

TEST(BindingKeys, SortedBindingsGroupTransformsByAttributeThenOtherClasses)
{
    AnimationBindingInfo varying;
    varying.constness = kBindingVarying;
    AnimationBindingInfo constant;
    constant.constness = kBindingConstant;
    // Entries only point to their binding info, so both infos must outlive the sort.
    std::vector<AnimationBindingEntry> entries = {
        {Binding(5, 0x1234, 23), &varying},
        {Binding(9, kBindTransformScale), &varying},
        {Binding(7, kBindTransformRotation), &varying},
        {Binding(3, kBindTransformEuler), &varying},
        {Binding(8, kBindTransformPosition), &varying},
        {Binding(2, kBindTransformPosition), &varying},
        {Binding(1, 0x99, 21), &varying},
        {Binding(1, kBindTransformPosition), &constant},
    };
    SortBindingEntries(entries.data(), entries.data() + entries.size());
    // Varying transform bindings come first, in the order position, Euler, rotation, scale, and by
    // path within one attribute (2 before 8). Type 21 then precedes type 23. The constant binding
    // goes last, although its path 1 and position attribute would otherwise put it at the front.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {2, kBindTransformPosition},
        {8, kBindTransformPosition},
        {3, kBindTransformEuler},
        {7, kBindTransformRotation},
        {9, kBindTransformScale},
        {1, 0x99},
        {5, 0x1234},
        {1, kBindTransformPosition},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(entries[i].binding.path, expected[i].first) << i;
        EXPECT_EQ(entries[i].binding.attribute, expected[i].second) << i;
    }
}

TEST(BindingKeys, HashSetsFindEqualKeysAndGrowAndShrink)
{
    BindingHashSet<GenericBinding, int, GenericBindingKeyEqual> set;
    bool inserted = false;
    GenericBinding quaternion = Binding(42, kBindTransformRotation);
    quaternion.customType = 4;
    GenericBinding euler = Binding(42, kBindTransformEuler);
    euler.customType = 14;
    set.Insert(quaternion, GenericBindingHash(quaternion), 1, &inserted);
    EXPECT_TRUE(inserted);
    // Quaternion and Euler rotation of one path count as the same key despite differing attribute
    // and customType. The second insert therefore keeps the stored value and returns 1, not 2.
    // This also needs GenericBindingHash to give both the same hash.
    EXPECT_EQ(set.Insert(euler, GenericBindingHash(euler), 2, &inserted), 1);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(set.Size(), 1u);

    // Every key hashes alike: probing alone keeps them apart.
    for (uint32_t i = 0; i < 100; ++i)
        set.Insert(Binding(i + 100, kBindTransformPosition), 7u, int(i));
    // The hundred position keys plus the one rotation key from above.
    EXPECT_EQ(set.Size(), 101u);
    EXPECT_GE(set.BucketCount(), 256u);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_NE(set.Find(Binding(i + 100, kBindTransformPosition), 7u), nullptr) << i;
    // Removes paths 100 to 194. Paths 195 to 199 and the rotation key remain, which makes the 6
    // expected below.
    for (uint32_t i = 0; i < 95; ++i)
        EXPECT_TRUE(set.Erase(Binding(i + 100, kBindTransformPosition), 7u));
    EXPECT_FALSE(set.Erase(Binding(100, kBindTransformPosition), 7u));
    EXPECT_EQ(set.Size(), 6u);
    EXPECT_LT(set.BucketCount(), 256u);
    // Path 199 was stored with i = 99. It shares its hash with the 95 erased keys, so erasing and
    // shrinking must leave the remaining keys reachable by probing.
    EXPECT_EQ(*set.Find(Binding(199, kBindTransformPosition), 7u), 99);
    EXPECT_EQ(set.Find(Binding(150, kBindTransformPosition), 7u), nullptr);

    BindingHashSet<NamedBindingKey, int, NamedBindingKeyEqual> named;
    NamedBindingKey key{String("Hips"), 1, String("m_LocalPosition"), 0, 2};
    named.Insert(key, 3u, 9);
    // Each lookup reuses hash 3, so only the equality test can tell the keys apart. The copy is
    // reset in between so that one field differs at a time.
    NamedBindingKey other = key;
    other.word1 = 3;
    EXPECT_EQ(named.Find(other, 3u), nullptr);
    other = key;
    EXPECT_EQ(*named.Find(other, 3u), 9);
    other.attribute = String("m_LocalRotation");
    EXPECT_EQ(named.Find(other, 3u), nullptr);
}

TEST(BindingKeys, FieldTypesValuesAndOrders)
{
    struct Case
    {
        const char* type;
        uint32_t flags;
        int32_t expected;
    };
    // The same type name can give different results: UInt8 is bindable only with the bool flag.
    // PPtr types are told apart by their target, with Material and Sprite accepted and Texture
    // not.
    const Case cases[] = {
        {"float", 0, kBoundFloat},          {"bool", 0, kBoundBool},
        {"UInt8", kTreatAsBoolMetaFlag, 6}, {"UInt8", 0, kBoundNotBindable},
        {"PPtr<Material>", 0, 8},           {"PPtr<Sprite>", 0, 9},
        {"int", 0, kBoundNotBindable},      {"PPtr<Texture>", 0, kBoundNotBindable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BindingTypeFromFieldType(c.type, c.flags), c.expected) << c.type << " " << c.flags;

    const float4 v{1, 2, 3, 4};
    // Row 0 leaves the vector alone. In the other rows w repeats the new x: order 1 turns
    // (1,2,3,4) into (1,3,2,1), and the original 4 is lost.
    const float expected[6][4] = {{1, 2, 3, 4}, {1, 3, 2, 1}, {3, 1, 2, 3}, {2, 1, 3, 2}, {2, 3, 1, 2}, {3, 2, 1, 3}};
    for (int order = 0; order < 6; ++order)
    {
        const float4 p = PermuteByRotationOrder(v, order);
        EXPECT_EQ(p.x, expected[order][0]) << order;
        EXPECT_EQ(p.y, expected[order][1]) << order;
        EXPECT_EQ(p.z, expected[order][2]) << order;
        EXPECT_EQ(p.w, expected[order][3]) << order;
    }
    // An order outside 0 to 5 copies the input, so w keeps its 4.
    const float4 copied = PermuteByRotationOrder(v, 9);
    EXPECT_EQ(copied.w, 4.0f);
    // Only x, y and z are compared; the differing fourth values 0 and 7 do not count.
    EXPECT_FALSE(Float3Differs(float3{1, 2, 3, 0}, float3{1, 2, 3, 7}));
    EXPECT_TRUE(Float3Differs(float3{1, 2, 3, 0}, float3{1, 2, 3.5f, 0}));
}

TEST_F(BindingKeysTest, ScriptFieldWithoutScriptObjectHasNoAddress)
{
    GameObject* go = Make("Owner");
    Transform& owner = *go->GetTransform();
    // Without the script flag the offset is added to the object's own address. The result is only
    // compared, never read through.
    EXPECT_EQ(BoundFieldAddress(owner, BoundFieldNode{16, false}), reinterpret_cast<char*>(&owner) + 16);
    // With the flag set the field would live in a script object, which a Transform lacks, so the
    // answer is null and not an offset from null.
    EXPECT_EQ(BoundFieldAddress(owner, BoundFieldNode{16, true}), nullptr);
    EXPECT_EQ(ObjectInstanceId(owner), owner.GetInstanceID());
}
} // namespace
