/*
 * Checks how game objects activate, change parents, hold components, pass on messages and
 * serialize. Many tests build a small tree, clear the shared event list to drop the entries of the
 * setup, act once and compare the list with the expected order. Objects made by Root, and those
 * below them, are destroyed by the fixture. Objects a test produces for itself, such as a loaded
 * copy, it has to unlink from borrowed components and destroy before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"

namespace
{
using Events = std::vector<std::string>;

using GameObjectTest = GameObjectTestBase;

// Walks a circular list from the node after the sentinel back to the sentinel, so an empty list,
// whose sentinel points at itself, gives an empty vector.
std::vector<GameObject*> ListMembers(GameObjectListNode& sentinel)
{
    std::vector<GameObject*> members;
    for (ListNode* node = sentinel.next; node != &sentinel; node = node->next)
        members.push_back(static_cast<GameObjectListNode*>(node)->owner);
    return members;
}

TEST_F(GameObjectTest, NewGameObjectIsInactiveUntilActivatedAndChildrenAwakeFirst)
{
    GameObject* parent = Root("P", false);
    GameObject* child = MakeGameObject("C", parent, false);
    EXPECT_FALSE(parent->IsActiveInHierarchy());
    // 0 is a known inactive state, unlike kActiveCacheUnknown, which stands for a state not worked
    // out.
    EXPECT_EQ(parent->GetActiveCache(), 0);
    // The child's own flag on: still inactive below an inactive parent.
    child->SetActive(true);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());

    RecordedEvents().clear();
    parent->SetActive(true);
    EXPECT_TRUE(parent->IsActiveInHierarchy());
    EXPECT_TRUE(child->IsActiveInHierarchy());
    // Awakened after the whole subtree was walked, the child's components first.
    EXPECT_EQ(RecordedEvents(), (Events{"awake:C:8", "awake:P:8"}));
    // The activation state is back at 0 once the pass is over.
    EXPECT_EQ(parent->GetActivationState(), 0u);
    EXPECT_TRUE(parent->IsInActiveList());
    EXPECT_TRUE(child->IsInActiveList());

    // Activating again changes nothing.
    RecordedEvents().clear();
    parent->SetActive(true);
    EXPECT_TRUE(RecordedEvents().empty());
}

TEST_F(GameObjectTest, DeactivatingAParentDeactivatesChildrenFirstAndKeepsTheirFlags)
{
    GameObject* parent = Root("P");
    GameObject* child = MakeGameObject("C", parent);
    GameObject* grandChild = MakeGameObject("G", child);
    RecordedEvents().clear();

    parent->SetActive(false);
    // The deepest object comes first: G, then C, then P, the children-first order that activation
    // also follows.
    EXPECT_EQ(RecordedEvents(), (Events{"deactivate:G", "deactivate:C", "deactivate:P"}));
    for (GameObject* object : {parent, child, grandChild})
    {
        EXPECT_FALSE(object->IsActiveInHierarchy());
        EXPECT_FALSE(object->IsInActiveList());
    }
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_TRUE(grandChild->IsSelfActive());
    // C's own flag is on, but the answer still takes in the inactive parent.
    EXPECT_FALSE(child->IsActiveIgnoringCache());

    // An inactive middle object keeps its subtree inactive when the parent returns.
    child->SetActive(false);
    RecordedEvents().clear();
    parent->SetActive(true);
    // P awakes alone. G's own flag is still on, yet C's flag is off and cuts G off from the active
    // parent.
    EXPECT_EQ(RecordedEvents(), (Events{"awake:P:8"}));
    EXPECT_FALSE(grandChild->IsActiveInHierarchy());
    EXPECT_FALSE(grandChild->IsActiveIgnoringCache());
}

TEST_F(GameObjectTest, ReparentingRunsTheActivationPassOnlyWhenTheStateChanges)
{
    GameObject* active = Root("A");
    GameObject* inactive = Root("I", false);
    GameObject* other = Root("O");
    GameObject* moved = MakeGameObject("M", active);
    MakeGameObject("K", moved);
    struct Step
    {
        GameObject* parent;
        Events events;
        bool activeAfter;
    };
    const Step steps[] = {
        {other, {}, true},
        {inactive, {"deactivate:K", "deactivate:M"}, false},
        {nullptr, {"awake:K:8", "awake:M:8"}, true},
        {active, {}, true},
    };
    for (const Step& step : steps)
    {
        RecordedEvents().clear();
        ASSERT_TRUE(moved->GetTransform()->SetParent(step.parent ? step.parent->GetTransform() : nullptr, false));
        Events activation;
        // Moving also records parent messages such as "beforeParent:M", which are filtered out
        // here. Calling rfind with position 0 matches at the start of the string, so it works as a
        // prefix test.
        for (const std::string& event : RecordedEvents())
            if (event.rfind("awake:", 0) == 0 || event.rfind("deactivate:", 0) == 0)
                activation.push_back(event);
        EXPECT_EQ(activation, step.events) << (step.parent ? step.parent->GetName() : "no parent");
        EXPECT_EQ(moved->IsActiveInHierarchy(), step.activeAfter);
        EXPECT_EQ(moved->IsInActiveList(), step.activeAfter);
    }
}

// The parent-change messages skip only trees that no handler ever reached:
// a handler added later, or brought along by a join or a move, still gets them.
TEST_F(GameObjectTest, ParentChangeMessagesReachHandlersAddedLaterOrJoinedIn)
{
    // Empties the list as it reads it, so a call returns what happened since the last one. A call
    // whose result is dropped just discards the events of the setup.
    auto parentEvents = []
    {
        Events kept;
        for (const std::string& event : RecordedEvents())
            if (event.rfind("beforeParent:", 0) == 0 || event.rfind("parent:", 0) == 0)
                kept.push_back(event);
        RecordedEvents().clear();
        return kept;
    };
    GameObject* a = Root("A", true, false);
    GameObject* b = MakeGameObject("B", a, true, false);
    GameObject* c = MakeGameObject("C", b, true, false);
    GameObject* x = Root("X", true, false);
    RecordedEvents().clear();
    ASSERT_TRUE(b->GetTransform()->SetParent(x->GetTransform(), false));
    EXPECT_TRUE(parentEvents().empty());

    // A recorder added to a tree already built.
    c->AttachComponent(*Object::Produce<RecorderComponent>());
    // The message reaches down the moved subtree: B is the one moved, and C below it has the
    // recorder.
    ASSERT_TRUE(b->GetTransform()->SetParent(a->GetTransform(), false));
    EXPECT_EQ(parentEvents(), (Events{"beforeParent:C", "parent:C"}));

    // C's recorder moves with it into a tree of its own, then its tree joins
    // a smaller one in place and that one joins another in place.
    ASSERT_TRUE(c->GetTransform()->SetParent(nullptr, false));
    GameObject* d = MakeGameObject("D", c, true, false);
    GameObject* lone = Root("L", true, false);
    GameObject* other = Root("O", true, false);
    parentEvents();
    ASSERT_TRUE(c->GetTransform()->SetParent(lone->GetTransform(), false));
    EXPECT_EQ(parentEvents(), (Events{"beforeParent:C", "parent:C"}));
    ASSERT_TRUE(lone->GetTransform()->SetParent(other->GetTransform(), false));
    EXPECT_EQ(parentEvents(), (Events{"beforeParent:C", "parent:C"}));
    // O is at depth 0, L at 1, C at 2 and D at 3, so the depths of a whole joined subtree are
    // brought up to date.
    EXPECT_EQ(d->GetTransform()->GetDepth(), 3);
}

TEST_F(GameObjectTest, ActivatingFromInsideADeactivationIsRefused)
{
    GameObject* object = Root("A");
    // The hook runs inside the deactivation pass that SetActive(false) starts below, so its own
    // SetActive(true) arrives while that pass is under way.
    RecorderOf(*object)->m_OnDeactivate = [](RecorderComponent& self) { self.GetGameObject()->SetActive(true); };
    ObjectLogCapture log;
    object->SetActive(false);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(RecordedEvents().back(), "deactivate:A");
    // The refused call still switched the own flag back on. No awake entry follows the
    // deactivation, so the object ends inactive with its flag set.
    EXPECT_TRUE(object->IsSelfActive());
    EXPECT_FALSE(object->IsActiveInHierarchy());
    EXPECT_EQ(object->GetActivationState(), 0u);
}

TEST_F(GameObjectTest, SetActiveRecursivelySetsEveryFlagThenRunsOnePass)
{
    GameObject* parent = Root("P", false);
    GameObject* child = MakeGameObject("C", parent, false);
    RecordedEvents().clear();
    // Both objects start with their own flag off, so a plain SetActive on P would have left C
    // inactive. The flags are set first, and one pass then awakes C before P.
    parent->SetActiveRecursively(true);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_TRUE(child->IsActiveInHierarchy());
    EXPECT_EQ(RecordedEvents(), (Events{"awake:C:8", "awake:P:8"}));
}

TEST_F(GameObjectTest, PersistentAndBeingDestroyedObjectsStayInactive)
{
    GameObject* object = Root("A", false);
    // An object that belongs to a file accepts the flag but is not activated.
    object->SetBelongsToFile(true);
    object->SetActive(true);
    EXPECT_TRUE(object->IsSelfActive());
    EXPECT_FALSE(object->IsActiveInHierarchy());
    object->SetBelongsToFile(false);

    GameObject* doomed = Root("D", false);
    // The components are told at once, which records "destroying:D". The fixture calls
    // BeginDestruction on this object again when the test ends, so that call has to bear
    // repeating.
    doomed->BeginDestruction();
    EXPECT_EQ(RecordedEvents().back(), "destroying:D");
    ObjectLogCapture log;
    doomed->SetActive(true);
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    // Unlike the persistent object above, one being destroyed does not even take the flag.
    EXPECT_FALSE(doomed->IsSelfActive());
    // A game object being destroyed handles no messages, and no component is told.
    const size_t told = RecorderOf(*doomed)->m_ToldMasks.size();
    // Comparing the number of recorded masks shows that no further call was made, whatever mask it
    // would have carried.
    doomed->RefreshHandledMessages();
    EXPECT_EQ(doomed->GetHandledMessages(), 0u);
    EXPECT_EQ(RecorderOf(*doomed)->m_ToldMasks.size(), told);
}

TEST_F(GameObjectTest, LayerRangeAndTagMovesBetweenActiveLists)
{
    GameObject* object = Root("A");
    ObjectLogCapture log;
    RecordedEvents().clear();
    // 32 is the first value past the range. It is refused with a log entry, the layer stays 0 and
    // no message is sent; 31 below is the highest value accepted.
    object->SetLayer(32);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    EXPECT_EQ(object->GetLayer(), 0u);
    EXPECT_TRUE(RecordedEvents().empty());
    object->SetLayer(31);
    EXPECT_EQ(object->GetLayer(), 31u);
    EXPECT_EQ(RecordedEvents(), (Events{"layers:A"}));

    ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(ListMembers(lists->untagged).front(), object);
    // A tag other than 0 moves an active object from the untagged list to the tagged one. The next
    // check wants that list to hold this object alone, so no other tagged object may be active
    // during the test.
    object->SetTag(5);
    EXPECT_EQ(ListMembers(lists->tagged), (std::vector<GameObject*>{object}));
    // The empty check comes first because front() on an empty vector is undefined.
    EXPECT_TRUE(ListMembers(lists->untagged).empty() || ListMembers(lists->untagged).front() != object);
    EXPECT_EQ(RecordedEvents().back(), "layers:A");
}

TEST_F(GameObjectTest, ComponentListSearchesAndDetaching)
{
    GameObject* object = Root("A");
    DerivedRecorderComponent* derived = Object::Produce<DerivedRecorderComponent>();
    object->AttachComponent(*derived);
    EXPECT_EQ(object->GetComponentCount(), 3u);
    // The Transform is entry 0, the recorder from Root entry 1 and the new component entry 2. A
    // null component gives -1.
    EXPECT_EQ(object->GetComponentIndex(derived), 2);
    EXPECT_EQ(object->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(object->GetTransform(), object->GetComponentAtIndex(0));
    // A search by type also accepts derived classes and returns the first match, here entry 1. The
    // exact search skips that entry and finds entry 2.
    EXPECT_EQ(object->FindComponentOfType(TypeOf<RecorderComponent>()), object->GetComponentAtIndex(1));
    EXPECT_EQ(object->FindComponentOfExactType(TypeOf<DerivedRecorderComponent>()), derived);
    EXPECT_EQ(object->FindComponentOfType(TypeOf<GameObject>()), nullptr);
    EXPECT_EQ(object->GetComponentTypeIndexAt(2),
              static_cast<int32_t>(TypeOf<DerivedRecorderComponent>()->runtimeIndex));
    // Attached while active: awakened with mode 8.
    EXPECT_EQ(RecordedEvents().back(), "awake:A:8");

    RecordedEvents().clear();
    // Detaching clears the back link but does not destroy the component, so the test now owns it
    // and destroys it at the end.
    object->DetachComponentAt(2);
    EXPECT_EQ(derived->GetGameObject(), nullptr);
    EXPECT_EQ(object->GetComponentCount(), 2u);
    EXPECT_EQ(RecordedEvents(), (Events{"removed:A:DerivedRecorderComponent"}));
    // A detached component is named after its class.
    EXPECT_STREQ(derived->GetName(), "DerivedRecorderComponent");
    DestroyObjectInstance(derived);
}

TEST_F(GameObjectTest, NamesHideFlagsAndEnabling)
{
    GameObject* object = Root("First");
    RecorderComponent* recorder = RecorderOf(*object);
    EXPECT_STREQ(recorder->GetName(), "First");
    // A component has no name of its own: it reads and writes the name of its game object. A null
    // name is stored as an empty string.
    recorder->SetName("Second");
    EXPECT_STREQ(object->GetName(), "Second");
    object->SetName(nullptr);
    EXPECT_STREQ(object->GetName(), "");

    // 0x85 is 0x80 + 0x05. The 0x80 bit is dropped, and the remaining 0x05 is passed on to the
    // components.
    object->SetHideFlags(0x85);
    EXPECT_EQ(object->GetHideFlags(), 0x05u);
    EXPECT_EQ(recorder->GetHideFlags(), 0x05u);
    EXPECT_EQ(object->GetTransform()->GetHideFlags(), 0x05u);

    ObjectLogCapture log;
    EXPECT_TRUE(recorder->GetEnabled());
    // The call is answered with a log entry for this class, which does not support it.
    recorder->SetEnabled(false);
    EXPECT_EQ(log.Count("Component of class 'RecorderComponent' does not support SetEnabled calls. Do not call "
                        "SetEnabled on this class."),
              1u);
}

TEST_F(GameObjectTest, HandledMessagesAreTheUnionAndChangesAreTold)
{
    GameObject* object = Root("A", true, false);
    const uint32_t transformBit = Transform::GetTransformChangedMessageBit();
    ASSERT_NE(transformBit, 0u);
    // Nothing handles "OnTransformChanged" yet, so the transform asks for nothing.
    EXPECT_EQ(object->GetHandledMessages(), 0u);

    RecorderComponent* recorder = Object::Produce<RecorderComponent>();
    // Set before attaching, because attaching makes the game object ask its components for their
    // masks.
    recorder->m_Handled = 1u << 3;
    object->AttachComponent(*recorder);
    // The union is 8 from the recorder's own mask plus the transform's bit, which appears now that
    // a component handles OnTransformChanged.
    EXPECT_EQ(object->GetHandledMessages(), (1u << 3) | transformBit);
    // The recorder is told the whole union, not just its own share.
    EXPECT_EQ(recorder->m_ToldMasks.back(), (1u << 3) | transformBit);
    EXPECT_TRUE(object->AnyComponentHandles(kOnTransformChanged));
    EXPECT_FALSE(object->AnyComponentHandles(kOnApplicationQuit));

    const size_t told = recorder->m_ToldMasks.size();
    // The union comes out the same, so nobody is told again.
    object->RefreshHandledMessages();
    EXPECT_EQ(recorder->m_ToldMasks.size(), told);
}

TEST_F(GameObjectTest, SendMessageVisitsEveryEntryAndCopiesForCloning)
{
    GameObject* object = Root("A");
    RecordedEvents().clear();
    // The result counts the components visited, Transform and recorder, although neither handles
    // this message.
    EXPECT_EQ(object->SendMessage(kOnApplicationQuit), 2);
    EXPECT_TRUE(RecordedEvents().empty());

    GameObject* copy = Root("B", false, false);
    object->SetLayer(7);
    object->SetTag(3);
    // Layer, tag, name and own flag are copied, so B now answers to "A". The activation itself is
    // not copied: the cache is left unknown.
    copy->CopyFieldsForClone(*object);
    EXPECT_EQ(copy->GetLayer(), 7u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_STREQ(copy->GetName(), "A");
    EXPECT_EQ(copy->GetActiveCache(), GameObject::kActiveCacheUnknown);
}

// A handler that destroys the game object ends the walk: the second recorder
// hears nothing and nothing of the freed game object is read.
TEST_F(GameObjectTest, SendMessageStopsAtAHandlerThatDestroysTheGameObject)
{
    // Made without Root, because the handler frees the object and the fixture would otherwise
    // visit it again.
    GameObject* object = MakeGameObject("D");
    object->AttachComponent(*Object::Produce<RecorderComponent>());
    // RecorderOf returns the first recorder, so the hook fires at entry 1 while a second recorder
    // still waits at entry 2.
    RecorderOf(*object)->m_OnLayersChanged = [object](RecorderComponent&) { DestroyGameObjectTree(object); };
    RecordedEvents().clear();
    // 2 counts the Transform and the first recorder. The two "destroying:D" entries come from both
    // recorders being told of the destruction, and the missing second "layers:D" shows that the
    // walk stopped.
    EXPECT_EQ(object->SendMessage(kOnLayersChanged), 2);
    EXPECT_EQ(RecordedEvents(), (Events{"layers:D", "destroying:D", "destroying:D"}));
}

TEST_F(GameObjectTest, BinaryLayoutRoundTripsFieldsAndComponentReferences)
{
    GameObject* source = Root("Saved");
    source->SetLayer(9);
    source->SetTag(12);

    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    // Components: count 2, two (file id, path id) pairs; layer; name "Saved"
    // padded to 8; tag; active byte.
    EXPECT_EQ(bytes.Size(), 4u + 2 * 12 + 4 + 4 + 8 + 2 + 1);

    GameObject* loaded = Object::Produce<GameObject>();
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
    }
    EXPECT_EQ(loaded->GetLayer(), 9u);
    EXPECT_EQ(loaded->GetTag(), 12);
    EXPECT_STREQ(loaded->GetName(), "Saved");
    EXPECT_TRUE(loaded->IsSelfActive());
    ASSERT_EQ(loaded->GetComponentCount(), 2u);
    // The references resolve to the very components of the source, so the loaded object borrows
    // them and does not own them.
    EXPECT_EQ(loaded->GetComponentAtIndex(0), source->GetComponentAtIndex(0));
    EXPECT_EQ(loaded->GetComponentTypeIndexAt(1), static_cast<int32_t>(TypeOf<RecorderComponent>()->runtimeIndex));
    // Reading left the components' own back links alone.
    EXPECT_EQ(source->GetComponentAtIndex(1)->GetGameObject(), source);
    // The borrowed entries are dropped before the copy is destroyed, since the source still uses
    // those components.
    loaded->GetComponentListForLoading().Clear();
    DestroyObjectInstance(loaded);

    // The component's reference to its game object.
    DynamicArray<uint8_t> componentBytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(componentBytes, 0);
        RecorderOf(*source)->TransferBinaryWrite(writer);
    }
    RecorderComponent* reader = Object::Produce<RecorderComponent>();
    {
        BinaryReadTransfer transfer(componentBytes.Data(), componentBytes.Size(), 0, kMemBaseObject);
        reader->TransferBinaryRead(transfer);
    }
    EXPECT_EQ(reader->GetGameObject(), source);
    // The source does not list this component, so the link that reading set up is cleared before
    // the component goes.
    reader->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(reader);
}

// The component list reads the same whether its entries lie in one cache
// block or cross a border (count and entries split anywhere).
TEST_F(GameObjectTest, BinaryComponentListReadsAlikeAcrossBlockBorders)
{
    GameObject* source = Root("Split");
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    ASSERT_EQ(source->GetComponentCount(), 2u);
    // The count lies in bytes 0 to 3, the pairs in 4 to 15 and 16 to 27. Blocks of 4 cut inside
    // the 8-byte path ids, 16 puts the border between the pairs, 20 cuts the second pair after its
    // file id, 28 ends a block right after the list, and 1024 holds everything.
    for (const size_t blockSize : {4, 16, 20, 28, 1024})
    {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        std::vector<const uint8_t*> blocks;
        // The blocks point into the same buffer, and the last one may be short: 47 bytes in blocks
        // of 20 start at 0, 20 and 40, leaving 7. The cache is therefore given the total size as
        // well.
        for (size_t at = 0; at < bytes.Size(); at += blockSize)
            blocks.push_back(bytes.Data() + at);
        BlockArrayCacheReader cache(blocks.data(), blocks.size(), bytes.Size(), blockSize);
        GameObject* loaded = Object::Produce<GameObject>();
        BinaryReadTransfer reader(0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
        loaded->TransferBinaryRead(reader);
        // Ending exactly at the total shows that no field was read too short or too long, which a
        // split entry could otherwise cause.
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.Size());
        EXPECT_STREQ(loaded->GetName(), "Split");
        ASSERT_EQ(loaded->GetComponentCount(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(loaded->GetComponentAtIndex(i), source->GetComponentAtIndex(i));
            EXPECT_EQ(loaded->GetComponentTypeIndexAt(i), source->GetComponentTypeIndexAt(i));
        }
        loaded->GetComponentListForLoading().Clear();
        DestroyObjectInstance(loaded);
    }
}

TEST_F(GameObjectTest, OldComponentListsDropNullEntries)
{
    GameObject* source = Root("Old");
    const int32_t transformID = source->GetComponentAtIndex(0)->GetInstanceID();
    const int32_t recorderID = source->GetComponentAtIndex(1)->GetInstanceID();
    // Pairs of class id and instance id. The second has instance id 0 and the last an id that
    // finds no object, so two of the four entries remain, in their stored order.
    const OldComponentPair stored[] = {{4, transformID}, {114, 0}, {91001, recorderID}, {1, -999998}};

    GameObject* loaded = Object::Produce<GameObject>();
    // The arguments are the data version, the pairs, their count and the active value, which is 0
    // here and leaves the own flag off.
    loaded->ApplyOldVersionData(4, stored, 4, 0);
    ASSERT_EQ(loaded->GetComponentCount(), 2u);
    EXPECT_EQ(loaded->GetComponentAtIndex(0), source->GetComponentAtIndex(0));
    EXPECT_EQ(loaded->GetComponentTypeIndexAt(0), static_cast<int32_t>(TypeOf<Transform>()->runtimeIndex));
    EXPECT_EQ(loaded->GetComponentTypeIndexAt(1), static_cast<int32_t>(TypeOf<RecorderComponent>()->runtimeIndex));
    EXPECT_FALSE(loaded->IsSelfActive());

    // Version 3 data of a persistent game object: it was active.
    loaded->SetBelongsToFile(true);
    // The active value is 0 again, yet the flag comes out on, because for version 3 belonging to a
    // file decides it. A count of 0 replaces the earlier list with an empty one, so no borrowed
    // components are left when the object is destroyed.
    loaded->ApplyOldVersionData(3, stored, 0, 0);
    EXPECT_TRUE(loaded->IsSelfActive());
    EXPECT_EQ(loaded->GetComponentCount(), 0u);
    loaded->SetBelongsToFile(false);
    DestroyObjectInstance(loaded);
}

TEST_F(GameObjectTest, SkippingHierarchyReferencesLeavesComponentsOut)
{
    GameObject* source = Root("S");
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, kTransferOptionSkipHierarchyReferences);
        source->TransferBinaryWrite(writer);
        RecorderOf(*source)->TransferBinaryWrite(writer);
    }
    // Layer, "S" padded to 8, tag, active byte; the component writes nothing.
    EXPECT_EQ(bytes.Size(), 4u + 8 + 2 + 1);
}

TEST_F(GameObjectTest, TypeTreeNamesTheSerializedFields)
{
    GameObject* object = Root("T");
    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        object->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> fields;
    const TypeTreeCursor root = tree.Root();
    EXPECT_STREQ(root.FieldName(), "Base");
    EXPECT_STREQ(root.TypeName(), "GameObject");
    // The fields come in the order in which the binary layout stores them.
    for (TypeTreeCursor c = root.FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        fields.push_back(std::string(c.FieldName()) + " " + c.TypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Component vector", "m_Layer unsigned int", "m_Name string",
                                                "m_Tag UInt16", "m_IsActive bool"}));
    // Version 5 sets this layout apart from versions 3 and 4, which go through
    // ApplyOldVersionData.
    EXPECT_EQ(root.GetNode().version, 5);
    // Steps from the vector to the node below it, then past that node's first child to the second,
    // which describes one element.
    const TypeTreeCursor element = root.FirstChild().FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(element.TypeName(), "ComponentPair");
    EXPECT_STREQ(element.FirstChild().FieldName(), "component");
    EXPECT_STREQ(element.FirstChild().TypeName(), "PPtr<Component>");
    // Both bits of 0x41, 0x40 and 0x01, have to be set; masking first lets other flags be present.
    EXPECT_EQ(root.FirstChild().GetNode().metaFlags & 0x41u, 0x41u);
}
} // namespace
