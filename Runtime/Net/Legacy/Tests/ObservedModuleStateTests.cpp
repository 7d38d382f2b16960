#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"
#include "Tools/Testing/IdlePhysicsInterface.h"

using namespace LegacyNetTest;

namespace
{
// A physics module holding one state per body it was given.
struct BodyStates final : IdlePhysicsInterface
{
    std::map<Component*, RigidbodyState> states;
    bool GetRigidbodyState(Component& body, RigidbodyState& out) override
    {
        // A body that was never given a state answers false, and the caller's output stays
        // untouched.
        auto found = states.find(&body);
        if (found == states.end())
            return false;
        out = found->second;
        return true;
    }
    void SetRigidbodyState(Component& body, const RigidbodyState& state) override { states[&body] = state; }
};

// An animation module holding the records of each animation it was given.
struct AnimationStates final : AnimationSyncInterface
{
    std::map<Component*, std::vector<AnimationStateRecord>> states;
    // Asking about an unknown animation adds an empty entry for it, so its count is 0.
    int GetStateCount(Component& animation) override { return static_cast<int>(states[&animation].size()); }
    void GetStates(Component& animation, AnimationStateRecord* records, int count) override
    {
        const std::vector<AnimationStateRecord>& held = states[&animation];
        for (int i = 0; i < count && i < static_cast<int>(held.size()); ++i)
            records[i] = held[static_cast<size_t>(i)];
    }
    void SetStates(Component& animation, const AnimationStateRecord* records, int count) override
    {
        std::vector<AnimationStateRecord>& held = states[&animation];
        // Bounded by both sizes: extra records are dropped and states without a record keep their
        // values. The held vector never grows, so a receiver needs its states in place beforehand.
        for (int i = 0; i < count && i < static_cast<int>(held.size()); ++i)
            held[static_cast<size_t>(i)] = records[i];
    }
};

// A view (unreliable mode) observing the game object's component of the class.
NetworkView* MakeObservingView(const char* name, uint32_t id, const char* className)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", className, "NetworkView", nullptr);
    NetworkView* view = gameObject->FindComponent<NetworkView>();
    view->SetViewID(NetworkViewID::Scene(id));
    // Looks through the components for the exact class name, without regard to base classes. If
    // none matches, the view observes nothing new.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        if (strcmp(component->GetType()->className, className) == 0)
            view->SetObserved(component);
    }
    // 2 is the unreliable mode.
    view->SetStateSynchronization(2);
    return view;
}

// Packs the sender's state and unpacks it into the receiver; whether
// anything was packed.
bool Carry(NetworkView& sender, NetworkView& receiver)
{
    BitStream stream;
    // Nothing was packed, so the receiver is left alone.
    if (!sender.PackState(stream, nullptr, {}, kNetMsgStateUpdate))
        return false;
    // Reads from a second stream over the sent bytes, as a received packet would be. The byte
    // count rounds up, so a few padding bits may follow the state.
    BitStream arriving(stream.GetData(), stream.GetNumberOfBytesUsed());
    uint8_t byte = 0;
    uint64_t time = 0;
    NetworkViewID id;
    // Steps over the header in the order it was written: message byte, time, message byte, view
    // id. && evaluates left to right, which keeps that order; UnpackState expects to start right
    // behind the id.
    EXPECT_TRUE(arriving.Read(byte) && arriving.Read(time) && arriving.Read(byte) && id.Read(arriving));
    NetworkMessageInfo info;
    info.networkView = id;
    // The id in the info is the sender's. The receiver is called directly, so the two views may
    // have different ids.
    receiver.UnpackState(arriving, info, kNetMsgStateUpdate);
    return true;
}

// Swaps in a module for the length of a scope. The getter runs in the initialiser, before the
// setter replaces what it returns. Guards for the same module must end in reverse order of their
// start, which nested scopes ensure.
template <class Interface> struct Installed
{
    Interface* (*get)();
    void (*set)(Interface*);
    Interface* previous;
    Installed(Interface* (*g)(), void (*s)(Interface*), Interface* object) : get(g), set(s), previous(g())
    {
        s(object);
    }
    ~Installed() { set(previous); }
};

TEST(ObservedModuleStateTest, RigidBodiesTravelThroughThePhysicsModuleAndNothingWithoutIt)
{
    Peer peer;
    NetworkView* sender = MakeObservingView("Sender", 1, "Rigidbody");
    NetworkView* receiver = MakeObservingView("Receiver", 2, "Rigidbody");
    {
        Installed<PhysicsInterface> none(GetPhysicsInterface, SetPhysicsInterface, nullptr);
        EXPECT_FALSE(Carry(*sender, *receiver));
    }
    // Declared before its guard, so the guard puts the previous module back while this one still
    // exists.
    BodyStates physics;
    Installed<PhysicsInterface> installed(GetPhysicsInterface, SetPhysicsInterface, &physics);
    // The rotation has unit length (0.36 + 0.64 = 1), so normalising it would not be expected to
    // change it noticeably. All fields differ from the receiver's defaults.
    const RigidbodyState sent{Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    physics.states[sender->GetObserved()] = sent;
    physics.states[receiver->GetObserved()] = RigidbodyState{};
    ASSERT_TRUE(Carry(*sender, *receiver));
    // A reference into a map stays valid when other entries are added.
    const RigidbodyState& got = physics.states[receiver->GetObserved()];
    EXPECT_EQ(got.position, sent.position);
    // Compared exactly, because the floats are expected to arrive without loss.
    EXPECT_EQ(got.rotation.y, 0.6f);
    EXPECT_EQ(got.rotation.w, 0.8f);
    EXPECT_EQ(got.velocity, sent.velocity);
    EXPECT_EQ(got.angularVelocity, sent.angularVelocity);
    // The text must match the logged message letter by letter, spaces included: a text that is
    // never logged would also count 0.
    EXPECT_EQ(peer.log.Count("Network View synchronization of  Rigidbody is not supported. Pack the state manually "
                             "from a script."),
              0u);
}

TEST(ObservedModuleStateTest, AnimationStatesTravelThroughTheAnimationModuleAndNothingWithoutIt)
{
    Peer peer;
    NetworkView* sender = MakeObservingView("Sender", 1, "Animation");
    NetworkView* receiver = MakeObservingView("Receiver", 2, "Animation");
    {
        Installed<AnimationSyncInterface> none(GetAnimationSyncInterface, SetAnimationSyncInterface, nullptr);
        EXPECT_FALSE(Carry(*sender, *receiver));
    }
    AnimationStates animation;
    Installed<AnimationSyncInterface> installed(GetAnimationSyncInterface, SetAnimationSyncInterface, &animation);
    // The flags are the reverse of the receiver's and the numbers differ too, so each field has to
    // be carried over for the checks to hold.
    animation.states[sender->GetObserved()] = {{true, 0.25f, 1.5f}, {false, 0.75f, 3.0f}};
    // The receiver applies as many states as it has.
    animation.states[receiver->GetObserved()] = {{false, 0, 0}, {true, 1, 1}};
    ASSERT_TRUE(Carry(*sender, *receiver));
    const std::vector<AnimationStateRecord>& got = animation.states[receiver->GetObserved()];
    // Two records went to two states, so the size must not change.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].enabled);
    EXPECT_EQ(got[0].weight, 0.25f);
    EXPECT_EQ(got[0].time, 1.5f);
    EXPECT_FALSE(got[1].enabled);
    EXPECT_EQ(got[1].weight, 0.75f);
    EXPECT_EQ(got[1].time, 3.0f);
}
} // namespace
