/*
 * Checks when a behaviour belongs to the update managers, in which order a manager calls its
 * members, and how the enabled flag is serialized. The test behaviours append to one shared call
 * log, which the fixture's helper clears before each pass and returns after it. Callbacks set on
 * individual behaviours change the membership in the middle of a pass, which shows what the
 * running pass and the next one make of the change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ServicesTestSupport.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"

namespace
{
using Calls = std::vector<std::string>;

class BehaviourTest : public GameObjectTestBase
{
protected:
    void SetUp() override
    {
        GameObjectTestBase::SetUp();
        CalledBehaviours().clear();
    }

    // A behaviour on a game object of its own.
    TestBehaviour* Make(const char* label, int32_t sortKey, bool active = true, unsigned lists = kJoinUpdate)
    {
        GameObject* owner = Root(label, false, false);
        TestBehaviour* behaviour = Object::Produce<TestBehaviour>();
        behaviour->m_Label = label;
        behaviour->m_SortKey = sortKey;
        behaviour->m_Lists = lists;
        owner->AttachComponent(*behaviour);
        if (active)
            owner->Activate();
        return behaviour;
    }

    // Runs one manager once and returns only the calls of that pass, as a copy that the next pass
    // does not alter.
    static Calls Pass(BehaviourManager* manager)
    {
        CalledBehaviours().clear();
        manager->Update();
        return CalledBehaviours();
    }
};

TEST_F(BehaviourTest, MembershipFollowsEnabledAndActiveInHierarchy)
{
    TestBehaviour* behaviour = Make("B", 0, false);
    // Enabled on an inactive game object: not a member.
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->m_AddCount, 0);

    behaviour->GetGameObject()->Activate();
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->m_AddCount, 1);

    // Setting the current value changes nothing.
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->m_AddCount, 1);
    EXPECT_EQ(behaviour->m_RemoveCount, 0);

    // The second call finds the flag already false, so the removal count stays at one.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(false);
    EXPECT_EQ(behaviour->m_RemoveCount, 1);
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()), Calls{});

    // Enabling again on the active game object makes the second join; deactivating the game object
    // then makes the second removal, although the behaviour's own flag stays true.
    behaviour->SetEnabled(true);
    behaviour->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_EQ(behaviour->m_AddCount, 2);
    EXPECT_EQ(behaviour->m_RemoveCount, 2);
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()), Calls{});
}

TEST_F(BehaviourTest, PassesRunBySortKeyThenJoiningOrder)
{
    // The creation order differs from the key order on purpose. Keys -100, 0, 0, 100 decide first;
    // the two behaviours with key 0, like the two with key -1, run in the order they joined.
    Make("late", 100);
    Make("force1", -1, true, kJoinFixedUpdate);
    Make("early", -100);
    Make("script", 0, true, kJoinUpdate | kJoinFixedUpdate | kJoinLateUpdate);
    Make("force2", -1, true, kJoinFixedUpdate);
    Make("script2", 0);

    EXPECT_EQ(Pass(GetUpdateBehaviourManager()),
              (Calls{"Update:early", "Update:script", "Update:script2", "Update:late"}));
    EXPECT_EQ(Pass(GetFixedBehaviourManager()),
              (Calls{"FixedUpdate:force1", "FixedUpdate:force2", "FixedUpdate:script"}));
    EXPECT_EQ(Pass(GetLateBehaviourManager()), (Calls{"LateUpdate:script"}));
    // The order holds from pass to pass.
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()),
              (Calls{"Update:early", "Update:script", "Update:script2", "Update:late"}));
}

TEST_F(BehaviourTest, BehaviourEnabledDuringAPassRunsFirstInTheNextAtTheEndOfItsKey)
{
    TestBehaviour* first = Make("first", 0);
    TestBehaviour* enabledLater = Make("enabledLater", 0);
    Make("third", 0);
    // A behaviour of a key that does not exist yet, made during the pass.
    TestBehaviour* newKey = Make("newKey", 50);
    // Takes the only member of key 50 out again, so the key has no members when the pass begins
    // and gains one while it runs.
    newKey->SetEnabled(false);
    enabledLater->SetEnabled(false);
    first->m_OnCall = [&](TestBehaviour&)
    {
        enabledLater->SetEnabled(true);
        newKey->SetEnabled(true);
    };

    // Neither behaviour runs in this pass, even though key 50 would come after the point the pass
    // had reached when it was enabled.
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()), (Calls{"Update:first", "Update:third"}));
    first->m_OnCall = nullptr;
    // Before, enabledLater stood between the other two. Rejoining puts it behind third within key
    // 0, and newKey follows because 50 sorts after 0.
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()),
              (Calls{"Update:first", "Update:third", "Update:enabledLater", "Update:newKey"}));
}

TEST_F(BehaviourTest, ChangesDuringAPassAffectOnlyMembersStillToRun)
{
    TestBehaviour* a = Make("a", 0);
    TestBehaviour* b = Make("b", 0);
    TestBehaviour* c = Make("c", 0);
    TestBehaviour* d = Make("d", 0);
    // a disables b, which has not run yet; c leaves and rejoins in its own
    // call; d is destroyed in its own call.
    a->m_OnCall = [&](TestBehaviour&) { b->SetEnabled(false); };
    c->m_OnCall = [&](TestBehaviour& self)
    {
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    GameObject* dOwner = d->GetGameObject();
    d->m_OnCall = [&](TestBehaviour& self)
    {
        // Detaches first, so that the game object is not left with a component entry for a
        // destroyed object. The owner was fetched outside the callback for this step.
        dOwner->DetachComponentAt(static_cast<size_t>(dOwner->GetComponentIndex(&self)));
        DestroyObjectInstance(&self);
    };
    Make("e", 0);

    // b is missing because it was disabled before its turn. c appears once although it rejoined
    // during its own call, and e shows that the pass survives the destruction of the member being
    // called.
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()), (Calls{"Update:a", "Update:c", "Update:d", "Update:e"}));
    a->m_OnCall = nullptr;
    // Without this, c would leave and rejoin again in the second pass.
    c->m_OnCall = nullptr;
    // c went to the end of its key.
    EXPECT_EQ(Pass(GetUpdateBehaviourManager()), (Calls{"Update:a", "Update:e", "Update:c"}));
}

TEST_F(BehaviourTest, EnabledFlagIsAByteAfterTheComponentFields)
{
    TestBehaviour* source = Make("S", 0);
    source->SetEnabled(false);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    // m_GameObject (file id, path id), the flag, padding to 4.
    ASSERT_EQ(bytes.Size(), 12u + 4u);
    EXPECT_EQ(bytes[12], 0);

    TestBehaviour* loaded = Object::Produce<TestBehaviour>();
    bytes[12] = 1;
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
    }
    EXPECT_TRUE(loaded->GetEnabled());
    EXPECT_EQ(loaded->GetGameObject(), source->GetGameObject());
    // The loaded reference points to the source's game object, which does not list this copy among
    // its components. Clearing it keeps the destruction from involving that game object.
    loaded->SetGameObjectInternal(nullptr);
    DestroyObjectInstance(loaded);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        source->TransferTypeTreeBuild(builder);
    }
    // The first child of the root is the component's game object reference, so the flag is its
    // next sibling.
    const TypeTreeCursor enabled = tree.Root().FirstChild().NextSibling();
    EXPECT_STREQ(enabled.FieldName(), "m_Enabled");
    EXPECT_STREQ(enabled.TypeName(), "UInt8");
    EXPECT_EQ(enabled.GetNode().byteSize, 1);
    // Comparing with the whole mask requires both of its bits, 256 and 1, while other flags may be
    // set or not.
    EXPECT_EQ(enabled.GetNode().metaFlags & 257u, 257u);
}
} // namespace
