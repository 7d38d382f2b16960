/*
 * Checks who is told about changes to a mesh, in which order, and that a user may leave the list
 * while it is being notified. Two kinds of observers append text to one shared list: objects
 * linked by a user node, which get messages through the dispatch table, and a plain listener,
 * which gets virtual calls. The test compares that list after each change and clears it before the
 * next. The recorder type has to be registered with the type system before an instance can be
 * produced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

using namespace MeshTestSupport;

namespace
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// An object in a mesh's user list that records the mesh messages it gets.
class MeshUserRecorder : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(MeshUserRecorder, NamedObject)
public:
    // The owner lets the mesh get from a list node to the object that should receive the message.
    MeshUserRecorder(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) { node.owner = this; }
    // Unlinking here keeps a mesh that outlives the recorder from holding a dangling node.
    ~MeshUserRecorder() override { node.RemoveFromList(); }

    MeshUserNode node;
    bool unlinkWhenModified = false;
};

void Handle(Object* receiver, const char* what)
{
    Received().push_back(std::string(receiver->GetName()) + ":" + what);
}

// Runs as the type's init callback and binds the handlers. The lambdas capture nothing and find
// their recorder through the receiver argument.
void InitializeRecorder()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const TypeDescriptor* type = TypeOf<MeshUserRecorder>();
    table.SetMessageHandler(
        type, kOnDidModifyMesh,
        [](Object* receiver, int, MessagePayload&)
        {
            Handle(receiver, "modified");
            MeshUserRecorder* user = static_cast<MeshUserRecorder*>(receiver);
            // Leaving from inside the handler changes the list while the mesh is walking it, which
            // is the case the test is after.
            if (user->unlinkWhenModified)
                user->node.RemoveFromList();
        },
        nullptr);
    table.SetMessageHandler(
        type, kOnDidModifyMeshBounds, [](Object* receiver, int, MessagePayload&) { Handle(receiver, "bounds"); },
        nullptr);
    // Unlike the other two messages this one declares a payload type, since it carries the mesh.
    // The text differs if the pointer is missing, so the comparison would show it.
    table.SetMessageHandler(
        type, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessagePayload& data)
        { Handle(receiver, data.GetPointer<Mesh>() != nullptr ? "deleted" : "deleted without mesh"); },
        TypeOf<Mesh>());
}

void RegisterRecorder(TypeRegistry& registry)
{
    ObjectClassInfo info{91501, "MeshUserRecorder"};
    info.initCallback = &InitializeRecorder;
    RegisterObjectClass<MeshUserRecorder>(registry, info);
}
// A static object, so the recorder type is put forward for registration before main runs the
// tests.
const TypeSystemTestRegistration s_Recorder(&RegisterRecorder);

struct Listener : MeshListener
{
    void OnMeshDestroyed(Mesh&) override { Received().push_back("listener:destroyed"); }
    void OnMeshBoundsChanged(Mesh&) override { Received().push_back("listener:bounds"); }
};

TEST(MeshUsersTest, UsersHearChangesAndMayLeaveWhileNotified)
{
    // The list is static and would otherwise keep entries from an earlier run in the same process.
    Received().clear();
    MeshUserRecorder* first = Object::Produce<MeshUserRecorder>();
    MeshUserRecorder* second = Object::Produce<MeshUserRecorder>();
    first->SetName("first");
    second->SetName("second");
    MeshPtr mesh = NewMesh();
    mesh->AddUser(second->node);
    mesh->AddUser(first->node); // the front of the list
    first->unlinkWhenModified = true;
    Listener listener;
    MeshListenerNode listenerNode;
    listenerNode.listener = &listener;
    mesh->AddListener(listenerNode);

    mesh->MarkDynamic();
    // The first recorder unlinks itself during this round, yet the second must still be reached.
    // From then on the first gets nothing more.
    EXPECT_EQ(Received(), (std::vector<std::string>{"first:modified", "second:modified"}));
    Received().clear();
    mesh->SetBounds(AABB());
    EXPECT_EQ(Received(), (std::vector<std::string>{"second:bounds", "listener:bounds"}));
    Received().clear();
    // The mesh is destroyed while both nodes are still linked. It has to notify their owners and
    // then unlink them, so that neither node points into freed memory.
    mesh.reset();
    EXPECT_EQ(Received(), (std::vector<std::string>{"second:deleted", "listener:destroyed"}));
    EXPECT_FALSE(second->node.IsInList());
    EXPECT_FALSE(listenerNode.IsInList());
    DestroyObjectInstance(first);
    DestroyObjectInstance(second);
}
} // namespace
