/*
 * Checks how user lists keep their links and whom they send messages to. Probe objects own the
 * lists and links, and each counts the messages that reach it, so a test can tell who was told.
 * The tests cover one-way links, two-way links between lists, and the lists handed out through the
 * seam. The probe class is registered before the tests run, as the fixture produces its probes
 * through the type system.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/UserListSeam.h"
#include "Runtime/Bundles/UserList.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// An object that counts the motion-modified messages it receives.
class UserListProbe : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(UserListProbe, NamedObject)
    UserListProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int received = 0;

    // Runs as the class's init callback and ties the message to the probe type, so a message sent
    // through the dispatch table raises the receiver's count.
    static void InitializeClass()
    {
        GetMessageDispatchTable().SetMessageHandler(
            TypeOf<UserListProbe>(), kOnDidModifyMotion,
            [](Object* receiver, int, MessagePayload&) { static_cast<UserListProbe*>(receiver)->received++; }, nullptr);
    }
};

void RegisterProbe(TypeRegistry& registry)
{
    ObjectClassInfo info{9731, "UserListProbe"};
    info.initCallback = &UserListProbe::InitializeClass;
    RegisterObjectClass<UserListProbe>(registry, info);
}
const TypeSystemTestRegistration s_Registration(&RegisterProbe);

class UserListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (UserListProbe*& p : m_Probes)
            p = Object::Produce<UserListProbe>();
    }
    // The lists and links are gone by now: they are locals of the test body or destroyed in it, so
    // none is left pointing at a destroyed probe.
    void TearDown() override
    {
        for (UserListProbe* p : m_Probes)
            DestroyObjectInstance(p);
    }
    UserListProbe* m_Probes[4] = {};
};

TEST_F(UserListTest, LinksAddMoveAndLeave)
{
    UserList clip(m_Probes[0]);
    UserList other(m_Probes[1]);
    UserListLink a(m_Probes[2]), b(m_Probes[3]);
    clip.AddUser(a);
    clip.AddUser(b);
    EXPECT_EQ(clip.GetUserCount(), 2u);
    EXPECT_EQ(a.GetIndex(), 0);
    EXPECT_EQ(b.GetIndex(), 1);
    // Removing the first moves the last into its place.
    a.Unlink();
    EXPECT_EQ(a.GetIndex(), -1);
    EXPECT_EQ(a.GetList(), nullptr);
    EXPECT_EQ(b.GetIndex(), 0);
    EXPECT_EQ(clip.GetUser(0), m_Probes[3]);
    // Adding to another list leaves the first.
    other.AddUser(b);
    EXPECT_EQ(clip.GetUserCount(), 0u);
    EXPECT_EQ(b.GetList(), &other);
    // Many users grow the list.
    UserListLink* many[9];
    for (UserListLink*& link : many)
    {
        link = new UserListLink(m_Probes[2]);
        clip.AddUser(*link);
    }
    // Nine entries pass the growth steps at 4 and 8.
    EXPECT_EQ(clip.GetUserCount(), 9u);
    for (UserListLink* link : many)
        delete link;
    // Deleting a link takes it out of its list. The links go in the order they were added: the
    // first four deletions each move the last entry into the hole, the other five find their own
    // entry last.
    EXPECT_EQ(clip.GetUserCount(), 0u);
}

TEST_F(UserListTest, TwoWayLinksTellBothOwnersAndClearOnBothSides)
{
    UserList clip(m_Probes[0]);
    UserList controller(m_Probes[1]);
    UserList second(m_Probes[2]);
    UserList::LinkBoth(clip, controller);
    // Now controller holds clip at 0 and second at 1, and each of them holds controller at 0.
    UserList::LinkBoth(second, controller);
    UserListLink state(m_Probes[3]);
    clip.AddUser(state);

    clip.SendMessage(kOnDidModifyMotion);
    // The message goes to the owners on the other side, not to the list's own owner.
    EXPECT_EQ(m_Probes[1]->received, 1);
    EXPECT_EQ(m_Probes[3]->received, 1);
    controller.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ(m_Probes[0]->received, 1);
    EXPECT_EQ(m_Probes[2]->received, 1);

    // The controller forgets its lists; the clip keeps its one-way user.
    controller.Clear();
    EXPECT_EQ(controller.GetUserCount(), 0u);
    // Clearing removes clip's entry 0, so the link state moves from index 1 to 0 and must still
    // get the next message.
    EXPECT_EQ(clip.GetUserCount(), 1u);
    EXPECT_EQ(second.GetUserCount(), 0u);
    clip.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ(m_Probes[1]->received, 1);
    EXPECT_EQ(m_Probes[3]->received, 2);

    // A list that goes away leaves its partners' lists whole.
    {
        UserList gone(m_Probes[2]);
        UserList::LinkBoth(gone, clip);
        UserList::LinkBoth(gone, controller);
        EXPECT_EQ(clip.GetUserCount(), 2u);
    }
    EXPECT_EQ(clip.GetUserCount(), 1u);
    EXPECT_EQ(controller.GetUserCount(), 0u);
    EXPECT_EQ(clip.GetUser(0), m_Probes[3]);
}

TEST_F(UserListTest, TheAreaGivesAnimationAssetsItsLists)
{
    // The start-up registration installs the area's lists for the animation assets.
    UserListInterface& lists = UserListSeam().Get();
    EXPECT_NE(&lists, &UserListSeam().GetNullImplementation());
    UserList* clip = lists.CreateUserList(m_Probes[0]);
    UserList* controller = lists.CreateUserList(m_Probes[1]);
    ASSERT_NE(clip, nullptr);
    lists.LinkBoth(clip, controller);
    lists.SendMessage(clip, kOnDidModifyMotion);
    EXPECT_EQ(m_Probes[1]->received, 1);
    lists.DestroyUserList(clip);
    // Destroying clip also took its entry out of controller, which is still alive here.
    EXPECT_EQ(controller->GetUserCount(), 0u);
    lists.DestroyUserList(controller);
}
} // namespace
