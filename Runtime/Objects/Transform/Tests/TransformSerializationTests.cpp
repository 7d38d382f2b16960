/*
 * Checks how Transform and RectTransform are stored: the type tree that describes them, plain and
 * byte-swapped binary data, reads guided by a stored type tree, and remapping of references. Most
 * tests write a live object to a buffer, read it into a newly produced one and compare values and
 * links. Flags of 0 include the references to game object, children and father, while kSkip leaves
 * them out, and reads use the same flags as the write. A copy read with references points at live
 * objects of the original hierarchy, so its links are cut before it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Tests/RectTransformTestSupport.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
// Drops the game object, children and father from the layout, which leaves 40 bytes for a
// Transform and 80 for a RectTransform.
constexpr uint32_t kSkip = kTransferOptionSkipHierarchyReferences;

// "field type meta" for every child of the node.
std::vector<std::string> Fields(const TypeTreeCursor& node)
{
    std::vector<std::string> fields;
    for (TypeTreeCursor c = node.FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        fields.push_back(std::string(c.FieldName()) + " " + c.TypeName() + " " + std::to_string(c.GetNode().metaFlags));
    return fields;
}

// Reads the object through a stored type tree over bytes laid out by it.
void ReadGuided(Object& object, const TypeTree& tree, const DynamicArray<uint8_t>& bytes, uint32_t flags)
{
    BlockArrayCacheReader cache(bytes.Data(), bytes.Size());
    TypeTreeReadTransfer transfer;
    // The bytes must match this tree field by field, so callers generate the tree and write the
    // bytes with the flags they pass here.
    transfer.SetupReadTypeTree(tree.Root(), 0, bytes.Size(), flags, kMemBaseObject);
    transfer.GetCachedReader().InitRead(cache, 0, bytes.Size());
    object.TransferTypeTreeRead(transfer);
    EXPECT_FALSE(transfer.IsCorrupt());
}

// Notes each id it is asked about, in order and with its flags, and returns the first matching
// replacement or else the id unchanged. With no replacements it is a plain observer.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, TransferMetaFlags metaFlags) override
    {
        visits.emplace_back(id, metaFlags);
        for (const auto& [from, to] : replacements)
            if (from == id)
                return to;
        return id;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> visits;
    std::vector<std::pair<int32_t, int32_t>> replacements;
};

class TransformSerializationTest : public GameObjectTestBase
{
protected:
    static Transform* T(GameObject* object) { return object->GetTransform(); }
    // A read copy only took the links: it must not take the hierarchy with it.
    static void DestroyReadCopy(Transform* copy)
    {
        copy->GetChildrenForLoading().Clear();
        copy->SetParentForLoading(nullptr);
        copy->SetGameObjectInternal(nullptr);
        DestroyObjectInstance(copy);
    }
};

TEST_F(TransformSerializationTest, TypeTreesDescribeBothLayouts)
{
    GameObject* object = Root("T");
    TypeTree tree;
    GenerateTypeTree(*T(object), tree, 0);
    EXPECT_STREQ(tree.Root().FieldName(), "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "Transform");
    EXPECT_EQ(Fields(tree.Root()),
              (std::vector<std::string>{"m_GameObject PPtr<GameObject> 65", "m_LocalRotation Quaternionf 0",
                                        "m_LocalPosition Vector3f 0", "m_LocalScale Vector3f 0", "m_Children vector 65",
                                        "m_Father PPtr<Transform> 1"}));
    const TypeTreeCursor children = TypeTree::FindByPath(tree.Root(), "m_Children");
    // A size of -1 marks a field whose length depends on the data, here on the number of children.
    EXPECT_EQ(children.GetNode().byteSize, -1);
    // (The builder passes the vector's meta flags on to the nodes inside it.)
    ASSERT_STREQ(children.FirstChild().FieldName(), "Array");
    EXPECT_STREQ(children.FirstChild().FirstChild().NextSibling().TypeName(), "PPtr<Transform>");
    const TypeTreeCursor father = TypeTree::FindByPath(tree.Root(), "m_Father");
    // A stored reference takes 12 bytes: a 4-byte id and 8 more that the reads skip.
    EXPECT_EQ(father.GetNode().byteSize, 12);
    EXPECT_EQ(Fields(father).size(), 2u);

    GameObject* ui = MakeRectGameObject("UI");
    m_Roots.push_back(ui);
    GenerateTypeTree(*T(ui), tree, kSkip);
    EXPECT_STREQ(tree.Root().TypeName(), "RectTransform");
    EXPECT_EQ(
        Fields(tree.Root()),
        (std::vector<std::string>{"m_LocalRotation Quaternionf 0", "m_LocalPosition Vector3f 0",
                                  "m_LocalScale Vector3f 0", "m_AnchorMin Vector2f 0", "m_AnchorMax Vector2f 0",
                                  "m_AnchoredPosition Vector2f 0", "m_SizeDelta Vector2f 0", "m_Pivot Vector2f 0"}));
    // Rotation, position and scale take 16 + 12 + 12 = 40 bytes, and the five Vector2f fields add
    // 5 * 8 = 40.
    EXPECT_EQ(tree.Root().GetNode().byteSize, 80);
}

TEST_F(TransformSerializationTest, BinaryRoundTripRestoresValuesAndLinks)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    GameObject* second = MakeGameObject("D", parent);
    // None of these equals a default, so a field that was not read would show up in the
    // comparison.
    T(parent)->SetLocalPositionRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 0, 1), 0.5f), Vector3f(2, 2, 2));

    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *T(parent), 0);
    // Game object, 4 + 3 + 3 floats, 2 children, father: no padding.
    EXPECT_EQ(bytes.Size(), 12u + 40 + 4 + 2 * 12 + 12);

    Transform* loaded = Object::Produce<Transform>();
    ASSERT_TRUE(ReadObjectFromBuffer(*loaded, bytes, 0));
    EXPECT_EQ(loaded->GetGameObject(), parent);
    // The copy is checked through its serialized values, while the rotation to compare with comes
    // from the original's live node.
    EXPECT_EQ(loaded->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(loaded->GetSerializedLocalRotation(), T(parent)->GetLocalRotation());
    EXPECT_EQ(loaded->GetSerializedLocalScale(), Vector3f(2, 2, 2));
    ASSERT_EQ(loaded->GetChildrenCount(), 2u);
    EXPECT_EQ(loaded->GetChild(0), T(child));
    EXPECT_EQ(loaded->GetChild(1), T(second));
    // The original is a root, so its stored father is a null reference and reads back as null.
    EXPECT_EQ(loaded->GetParent(), nullptr);
    DestroyReadCopy(loaded);

    // The child covers the opposite case: a father to resolve and an empty children list.
    WriteObjectToBuffer(bytes, *T(child), 0);
    Transform* loadedChild = Object::Produce<Transform>();
    ASSERT_TRUE(ReadObjectFromBuffer(*loadedChild, bytes, 0));
    EXPECT_EQ(loadedChild->GetParent(), T(parent));
    EXPECT_EQ(loadedChild->GetChildrenCount(), 0u);
    // No children were read here, so cutting the father and the game object is enough before
    // destroying the copy.
    loadedChild->SetParentForLoading(nullptr);
    loadedChild->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(loadedChild);
}

// The values and links of one stored transform read back the same whether
// its fields lie in one cache block or cross block borders anywhere (the
// local values, the count, the children's run), plain or byte-swapped.
TEST_F(TransformSerializationTest, BinaryReadsAgreeAcrossBlockBordersPlainAndSwapped)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    GameObject* second = MakeGameObject("D", parent);
    T(parent)->SetLocalPositionRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.25f), Vector3f(4, 5, 6));
    DynamicArray<uint8_t> plain(kMemTempAlloc);
    WriteObjectToBuffer(plain, *T(parent), 0);
    // Layout by offset: game object 0, rotation 12, position 28, scale 40, children count 52, two
    // children 56, father 80, end 92.
    ASSERT_EQ(plain.Size(), 92u);
    // Every stored word is 4 bytes (a reference's skipped 8 bytes are read as
    // nothing): reversing each gives the big-endian stream.
    DynamicArray<uint8_t> swapped(kMemTempAlloc);
    swapped.Resize(plain.Size());
    // Mirrors each index within its group of four: for i = 5 the source is 5 - 1 + 3 - 1 = 6. This
    // needs a size divisible by 4, which 92 is.
    for (size_t i = 0; i < plain.Size(); ++i)
        swapped[i] = plain[i - i % 4 + 3 - i % 4];

    // Blocks of 4 put a border after each word, 44 cuts through the scale, 64 through the first
    // child's reference, and 1024 holds everything in one block. All sizes are multiples of 4, so
    // no single word is split.
    for (const bool swap : {false, true})
        for (const size_t blockSize : {4, 8, 12, 44, 64, 1024})
        {
            SCOPED_TRACE(testing::Message() << "swapped " << swap << ", blocks of " << blockSize);
            const DynamicArray<uint8_t>& bytes = swap ? swapped : plain;
            // The blocks point into the buffer without copying. The last one may be shorter, such
            // as 28 bytes with blocks of 64, which is why the total size is passed along with the
            // block size.
            std::vector<const uint8_t*> blocks;
            for (size_t at = 0; at < bytes.Size(); at += blockSize)
                blocks.push_back(bytes.Data() + at);
            BlockArrayCacheReader cache(blocks.data(), blocks.size(), bytes.Size(), blockSize);
            Transform* loaded = Object::Produce<Transform>();
            if (swap)
            {
                SwappedBinaryReadTransfer reader(0, kMemBaseObject);
                reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
                loaded->TransferBinaryReadSwapped(reader);
                // The reader has to end exactly at the stored size, so no field was left unread or
                // read twice.
                EXPECT_EQ(reader.GetCachedReader().End(), bytes.Size());
            }
            else
            {
                BinaryReadTransfer reader(0, kMemBaseObject);
                reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
                loaded->TransferBinaryRead(reader);
                EXPECT_EQ(reader.GetCachedReader().End(), bytes.Size());
            }
            EXPECT_EQ(loaded->GetGameObject(), parent);
            EXPECT_EQ(loaded->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
            EXPECT_EQ(loaded->GetSerializedLocalRotation(), T(parent)->GetLocalRotation());
            EXPECT_EQ(loaded->GetSerializedLocalScale(), Vector3f(4, 5, 6));
            // Asserted rather than expected, because the GetChild calls below need both entries to
            // exist.
            ASSERT_EQ(loaded->GetChildrenCount(), 2u);
            EXPECT_EQ(loaded->GetChild(0), T(child));
            EXPECT_EQ(loaded->GetChild(1), T(second));
            EXPECT_EQ(loaded->GetParent(), nullptr);
            DestroyReadCopy(loaded);
        }
}

// A children count the rest of the stream cannot hold reads as no children
// with the corruption message, and a stored child id is kept past the
// number of ids a read holds without allocating.
TEST_F(TransformSerializationTest, BinaryReadOfChildCountsBeyondTheDataAndBeyondTheInlineIDs)
{
    GameObject* parent = Root("P");
    for (int i = 0; i < 40; ++i)
        MakeGameObject(("C" + std::to_string(i)).c_str(), parent);
    // With 40 children the data is 12 + 40 + 4 + 40 * 12 + 12 = 548 bytes.
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *T(parent), 0);
    Transform* loaded = Object::Produce<Transform>();
    ASSERT_TRUE(ReadObjectFromBuffer(*loaded, bytes, 0));
    ASSERT_EQ(loaded->GetChildrenCount(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(loaded->GetChild(i), T(parent)->GetChild(i));
    // The same copy is read into again below, so its links to the live children are dropped first.
    loaded->GetChildrenForLoading().Clear();

    // The count claims more entries than the bytes after it.
    const int32_t tooMany = 1000;
    // The count sits after the game object (12) and the local values (40), at offset 52. 1000
    // children would need 12000 bytes, but just 492 follow the count.
    std::memcpy(bytes.Data() + 52, &tooMany, sizeof(tooMany));
    ObjectLogCapture log;
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    loaded->TransferBinaryRead(reader);
    EXPECT_EQ(log.Count("The file 'none' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]"),
              1u);
    EXPECT_EQ(loaded->GetChildrenCount(), 0u);
    DestroyReadCopy(loaded);
}

TEST_F(TransformSerializationTest, SkippingHierarchyReferencesLeavesLinksUntouched)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    T(child)->SetLocalPosition(Vector3f(7, 8, 9));
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *T(child), kSkip);
    EXPECT_EQ(bytes.Size(), 40u);

    // Read onto another live transform: values change, links stay.
    GameObject* other = MakeGameObject("O", parent);
    // Gives the target a child as well as a parent, so an overwritten link of either kind would be
    // noticed.
    MakeGameObject("G", other);
    ASSERT_TRUE(ReadObjectFromBuffer(*T(other), bytes, kSkip));
    EXPECT_EQ(T(other)->GetSerializedLocalPosition(), Vector3f(7, 8, 9));
    EXPECT_EQ(T(other)->GetParent(), T(parent));
    EXPECT_EQ(T(other)->GetChildrenCount(), 1u);
    EXPECT_EQ(T(other)->GetGameObject(), other);
}

TEST_F(TransformSerializationTest, WritingTakesTheTreeValuesNotStaleCopies)
{
    GameObject* object = Root("W");
    Transform* t = T(object);
    // Plants a position in the serialized copy that differs from the one set next, so the written
    // bytes tell which of the two was used.
    t->SetSerializedLocalValues(Vector3f(-1, -1, -1), Quaternionf::Identity(), Vector3f(1, 1, 1));
    t->SetLocalPosition(Vector3f(4, 5, 6)); // lives in the tree only
    // The test means something only if a tree holds the live values.
    ASSERT_NE(t->GetTree(), nullptr);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *t, kSkip);
    Vector3f written;
    // With references skipped the data starts with the rotation, so the position follows its four
    // floats at byte 16.
    std::memcpy(&written, bytes.Data() + 16, sizeof(written));
    EXPECT_EQ(written, Vector3f(4, 5, 6));
}

TEST_F(TransformSerializationTest, RectTransformFieldsRoundTripPlainAndByteSwapped)
{
    GameObject* ui = MakeRectGameObject("UI");
    m_Roots.push_back(ui);
    RectTransform* source = RectOf(ui);
    // Each field gets its own values, so two fields read in swapped order would be caught.
    source->SetAnchorMin(Vector2f(0.1f, 0.2f));
    source->SetAnchorMax(Vector2f(0.9f, 0.8f));
    source->SetAnchoredPosition(Vector2f(3, -4));
    source->SetSizeDelta(Vector2f(-6, 12));
    source->SetPivot(Vector2f(0.25f, 1));
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *source, kSkip);
    ASSERT_EQ(bytes.Size(), 80u);

    // Shared by the plain and the swapped read. It compares with source as it is at the time of
    // the call, so source must stay unchanged until both are done.
    auto expectSameLayout = [&](RectTransform& read)
    {
        // The layout fields were replaced by the read, so a rect computed earlier can no longer be
        // relied on and must be marked dirty.
        EXPECT_TRUE(read.IsRectDirty());
        EXPECT_EQ(read.GetAnchorMin(), source->GetAnchorMin());
        EXPECT_EQ(read.GetAnchorMax(), source->GetAnchorMax());
        EXPECT_EQ(read.GetAnchoredPosition(), source->GetAnchoredPosition());
        EXPECT_EQ(read.GetSizeDelta(), source->GetSizeDelta());
        EXPECT_EQ(read.GetPivot(), source->GetPivot());
        EXPECT_EQ(read.GetSerializedLocalPosition(), source->GetLocalPosition());
    };
    // Comes before the swapping below, which reverses the same buffer in place.
    RectTransform* plain = Object::Produce<RectTransform>();
    ASSERT_TRUE(ReadObjectFromBuffer(*plain, bytes, kSkip));
    expectSameLayout(*plain);

    // Every field is a 4-byte float: reversing each word gives big-endian data.
    for (size_t i = 0; i < bytes.Size(); i += 4)
        std::swap(bytes[i], bytes[i + 3]), std::swap(bytes[i + 1], bytes[i + 2]);
    RectTransform* swapped = Object::Produce<RectTransform>();
    BlockArrayCacheReader cache(bytes.Data(), bytes.Size());
    SwappedBinaryReadTransfer reader(kSkip, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
    // Drives the swapped transfer directly; the result must match the plain read field by field.
    swapped->TransferBinaryReadSwapped(reader);
    expectSameLayout(*swapped);
    // Both were read without references, so there are no links to cut first.
    DestroyObjectInstance(plain);
    DestroyObjectInstance(swapped);
}

TEST_F(TransformSerializationTest, OldRectTransformDataNamesTheAnchoredPositionMPosition)
{
    GameObject* ui = MakeRectGameObject("Old");
    m_Roots.push_back(ui);
    RectOf(ui)->SetAnchoredPosition(Vector2f(11, 22));
    RectOf(ui)->SetPivot(Vector2f(0, 0));
    TypeTree tree;
    GenerateTypeTree(*RectOf(ui), tree, kSkip);
    // A guided read matches fields by name, so renaming the node in the tree is enough to imitate
    // the old layout; the bytes are written as usual.
    tree.SetFieldName(TypeTree::FindByPath(tree.Root(), "m_AnchoredPosition"), "m_Position");
    // A field the stored data lacks keeps its value.
    tree.SetFieldName(TypeTree::FindByPath(tree.Root(), "m_Pivot"), "m_SomethingElse");
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *RectOf(ui), kSkip);

    RectTransform* read = Object::Produce<RectTransform>();
    read->Reset();
    // Differs from the stored pivot (0, 0), so the check below can tell a kept value from one
    // taken out of the data.
    read->SetPivot(Vector2f(0.75f, 0.75f));
    ReadGuided(*read, tree, bytes, kSkip);
    // The stored value sits under m_Position in the tree and still has to arrive in the anchored
    // position.
    EXPECT_EQ(read->GetAnchoredPosition(), Vector2f(11, 22));
    EXPECT_EQ(read->GetPivot(), Vector2f(0.75f, 0.75f));
    EXPECT_TRUE(read->IsRectDirty());
    DestroyObjectInstance(read);
}

TEST_F(TransformSerializationTest, TypeTreeReadResolvesTheLinks)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    TypeTree tree;
    // Flags of 0 keep the references in the tree, so this read has to resolve the child and the
    // game object as the binary one does.
    GenerateTypeTree(*T(parent), tree, 0);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(bytes, *T(parent), 0);

    Transform* read = Object::Produce<Transform>();
    ReadGuided(*read, tree, bytes, 0);
    ASSERT_EQ(read->GetChildrenCount(), 1u);
    EXPECT_EQ(read->GetChild(0), T(child));
    EXPECT_EQ(read->GetGameObject(), parent);
    DestroyReadCopy(read);
}

TEST_F(TransformSerializationTest, RemapVisitsChildrenThenFatherWithTheirFlags)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    GameObject* other = Root("O");
    Transform* t = T(child);

    RecordingRemapper remapper;
    RemapTransfer look(remapper, 0, false);
    T(parent)->TransferRemap(look);
    const int32_t childID = t->GetInstanceID();
    // The order is game object, children, father, with the same flags the type tree shows (0x41 is
    // 65). The root's missing father is still visited, with id 0.
    EXPECT_EQ(remapper.visits, (std::vector<std::pair<int32_t, TransferMetaFlags>>{
                                   {parent->GetInstanceID(), 0x41}, {childID, 65}, {0, 1}}));

    // Applying replaces the references by the objects of the new ids.
    remapper.visits.clear();
    // Maps the id of one parent transform to the other's; ids not listed come back unchanged.
    remapper.replacements = {{T(parent)->GetInstanceID(), T(other)->GetInstanceID()}};
    RemapTransfer apply(remapper, kSkip, true);
    t->TransferRemap(apply);
    EXPECT_TRUE(remapper.visits.empty()); // nothing to visit without hierarchy references
    RemapTransfer applyAll(remapper, 0, true);
    // The child's game object is visited too but has no replacement, so the father is the one
    // reference that changes.
    t->TransferRemap(applyAll);
    EXPECT_EQ(t->GetParent(), T(other));
    // Put the real link back for the teardown.
    t->SetParentForLoading(T(parent));
}
} // namespace
