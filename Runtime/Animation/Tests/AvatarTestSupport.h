/*
 * Builds the animation assets and game object hierarchies that tests share, and releases them
 * afterwards. The fixture installs a counting user list in SetUp and puts the previous one back
 * last in TearDown, after the avatars and objects are gone. Make records each object both for
 * destruction and by name; MakeHumanoid uses those names to fill the human description that the
 * avatar builder then reads. A derived fixture that overrides SetUp or TearDown has to call the
 * base version, set-up first and teardown last.
 */
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarBuilder.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

// A loaded controller of one layer whose one state (named state, else like
// the controller) plays the clip.
inline AnimatorController* SingleStateController(const char* name, AnimationClip* clip, const char* state = nullptr)
{
    ComposedController description;
    description.name = name;
    ComposedControllerLayer layer;
    // The 0 is the position of the clip in description.clips, which holds just this one.
    layer.states = {{state != nullptr ? state : name, 0}};
    description.layers = {layer};
    description.clips = {clip};
    AnimatorController* controller = BuildAnimatorController(description);
    // A refused build is returned as null without being loaded, so the caller has to check the
    // result.
    if (controller != nullptr)
        controller->OnCreatedOrLoaded(kAwakeModeDefault);
    return controller;
}

// Counts the messages sent to the users of animation assets.
class CountingUserLists final : public UserListInterface
{
public:
    // The address of m_Token serves as a non-null handle and is not a real list, so it must not be
    // dereferenced as one. Every asset gets the same handle, and the counters therefore add up
    // over all assets.
    BackLinkedList* CreateUserList(Object*) override { return reinterpret_cast<BackLinkedList*>(&m_Token); }
    void SendMessage(BackLinkedList*, const ScriptMessageID& message) override
    {
        // Messages are told apart by address, so the sender has to pass these very constants; a
        // copy with equal content would not be counted.
        if (&message == &kOnDidModifyMotion)
            ++motion;
        if (&message == &kOnDidModifyAvatar)
            ++avatar;
    }
    int motion = 0;
    int avatar = 0;

private:
    int m_Token = 0;

public:
    // The rest answers as while nothing is installed.
    void DestroyUserList(BackLinkedList* list) override { (void)list; }
    void LinkBoth(BackLinkedList* a, BackLinkedList* b) override
    {
        (void)a;
        (void)b;
    }
    void Clear(BackLinkedList* list) override { (void)list; }
};

// Which optional bones a test humanoid has.
struct HumanoidOptions
{
    bool chest = true;
    bool upperChest = true;
    bool neck = true;
    bool shoulders = true;
    bool toes = true;
    bool eyes = false;
    // Adds the three right thumb bones and no other finger.
    bool rightFingers = false;
    // Not a bone: BuildHumanoid copies it into the description, while MakeHumanoid ignores it. A
    // test that calls MakeHumanoid directly has to set the description's flag itself.
    bool translationDoF = false;
};

// An object as a record of the transfers (its fields under "Base").
template <class T> struct ObjectRecord
{
    // Borrowed, not owned. The object must outlive the record, and reading into the record writes
    // straight into it.
    T* object;
    static const char* GetTypeString() { return "Base"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

// Destroys game objects made by a test, newest first, components before
// their object.
inline void DestroyTestGameObjects(std::vector<GameObject*>& objects)
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        GameObject* go = *it;
        go->BeginDestruction();
        // The count is taken once and the index runs downwards, so it stays valid even if
        // destroying a component shortens the list.
        for (size_t i = go->GetComponentCount(); i > 0; --i)
            DestroyObjectInstance(go->GetComponentAtIndex(i - 1));
        DestroyObjectInstance(go);
    }
    // Emptying the list keeps a second call from destroying the same objects again.
    objects.clear();
}

// Game objects with transforms made in code, destroyed with the fixture.
class HierarchyFixture : public ::testing::Test
{
protected:
    // The previous lists are kept because m_Users is a member of the fixture and must not stay
    // installed once the fixture is gone.
    void SetUp() override { m_PreviousUsers = UserListSeam().Install(&m_Users); }
    void TearDown() override
    {
        for (Avatar* avatar : m_Avatars)
            DestroyObjectInstance(avatar);
        DestroyTestGameObjects(m_Objects);
        UserListSeam().Install(m_PreviousUsers);
    }

    GameObject* Make(const std::string& name, GameObject* parent = nullptr, Vector3f position = Vector3f(0, 0, 0))
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->SetName(name.c_str());
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        // The transform is attached before parenting, since a later Make with this object as
        // parent reaches it through GetTransform.
        go->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent->GetTransform(), false);
        // Set after parenting, so the position is the offset from the parent whatever SetParent
        // did to it.
        transform->SetLocalPosition(position);
        m_Objects.push_back(go);
        // A repeated name replaces the older entry, so T finds the newest object. The older one is
        // still in m_Objects and is still destroyed.
        m_ByName[name] = go;
        return go;
    }
    // An unknown name throws from at() instead of returning null.
    Transform* T(const std::string& name) { return m_ByName.at(name)->GetTransform(); }

    // Hands out an avatar that is not built yet. The fixture destroys it, so a test must not.
    Avatar* NewAvatar()
    {
        Avatar* avatar = Object::Produce<Avatar>();
        m_Avatars.push_back(avatar);
        return avatar;
    }

    // A humanoid standing in a T pose under "G": Hips at 1 unit, arms along x.
    GameObject* MakeHumanoid(const HumanoidOptions& o, HumanDescription& description)
    {
        GameObject* g = Make("G");
        GameObject* hips = Make("Hips", g, Vector3f(0, 1, 0));
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? -1.0f : 1.0f;
            const std::string p = side == 0 ? "Left" : "Right";
            // Side 0 is the left, at negative x. Down the leg the heights are 1 - 0.05 = 0.95,
            // then 0.5 at the knee and 0.05 at the foot, and the toes end at 0.01, just above the
            // ground. The knee sits 0.01 in front of the line from hip to foot.
            GameObject* up = Make(Name(p + "UpperLeg"), hips, Vector3f(0.1f * s, -0.05f, 0));
            GameObject* low = Make(Name(p + "LowerLeg"), up, Vector3f(0, -0.45f, 0.01f));
            GameObject* foot = Make(Name(p + "Foot"), low, Vector3f(0, -0.45f, -0.01f));
            if (o.toes)
                Make(Name(p + "Toes"), foot, Vector3f(0, -0.04f, 0.15f));
        }
        // top follows the last trunk bone that exists, so neck, shoulders and arms attach
        // correctly whether or not the chest bones were made.
        GameObject* top = Make("Spine", hips, Vector3f(0, 0.1f, 0));
        if (o.chest)
            top = Make("Chest", top, Vector3f(0, 0.15f, 0));
        if (o.upperChest)
            top = Make("UpperChest", top, Vector3f(0, 0.15f, 0));
        GameObject* neckParent = top;
        GameObject* head = nullptr;
        // Without a neck the head takes both offsets, 0.15 + 0.1 = 0.25, and ends at the same
        // height.
        if (o.neck)
            head = Make("Head", Make("Neck", neckParent, Vector3f(0, 0.15f, 0)), Vector3f(0, 0.1f, 0));
        else
            head = Make("Head", neckParent, Vector3f(0, 0.25f, 0));
        if (o.eyes)
        {
            Make("LeftEye", head, Vector3f(-0.03f, 0.08f, 0.08f));
            Make("RightEye", head, Vector3f(0.03f, 0.08f, 0.08f));
        }
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? -1.0f : 1.0f;
            const std::string p = side == 0 ? "Left" : "Right";
            GameObject* parent = top;
            // Without shoulders the upper arm hangs on the trunk with the summed offset, 0.05 +
            // 0.1 = 0.15 sideways and 0.12 up, so the arm is in the same place either way.
            Vector3f offset(0.15f * s, 0.12f, 0);
            if (o.shoulders)
            {
                parent = Make(Name(p + "Shoulder"), top, Vector3f(0.05f * s, 0.12f, 0));
                offset = Vector3f(0.1f * s, 0, 0);
            }
            GameObject* up = Make(Name(p + "UpperArm"), parent, offset);
            GameObject* low = Make(Name(p + "LowerArm"), up, Vector3f(0.3f * s, 0, -0.01f));
            GameObject* hand = Make(Name(p + "Hand"), low, Vector3f(0.25f * s, 0, 0.01f));
            if (side == 1 && o.rightFingers)
            {
                GameObject* a = Make("RThumb1", hand, Vector3f(0.03f, 0, 0.03f));
                GameObject* b = Make("RThumb2", a, Vector3f(0.03f, 0, 0.01f));
                Make("RThumb3", b, Vector3f(0.02f, 0, 0));
                // The thumb bones need explicit entries because their object names differ from
                // their human names. The loop below skips them by prefix.
                AddHumanBone(description, "RThumb1", "Right Thumb Proximal");
                AddHumanBone(description, "RThumb2", "Right Thumb Intermediate");
                AddHumanBone(description, "RThumb3", "Right Thumb Distal");
            }
        }
        // Every other named object except G becomes a human bone under its own name. Bones
        // switched off by the options were never made and so are left out. Objects a test made
        // earlier under other names would be included as well, so call this before making extras.
        for (const auto& [name, go] : m_ByName)
        {
            (void)go;
            if (name != "G" && name.rfind("RThumb", 0) != 0)
                AddHumanBone(description, name.c_str(), name.c_str());
        }
        return g;
    }

    static void AddHumanBone(HumanDescription& description, const char* transform, const char* human)
    {
        HumanBoneDescription bone;
        bone.m_BoneName = String(transform, kMemTest);
        bone.m_HumanName = String(human, kMemTest);
        description.m_Human.push_back(bone);
    }

    // Builds a humanoid avatar, failing the test when the builder refuses.
    Avatar* BuildHumanoid(const HumanoidOptions& options = HumanoidOptions())
    {
        HumanDescription description;
        description.m_HasTranslationDoF = options.translationDoF;
        GameObject* g = MakeHumanoid(options, description);
        Avatar* avatar = NewAvatar();
        const String result = AvatarBuilder::BuildAvatar(*avatar, *g, description, kRigHuman, false);
        // A non-fatal check, because the fatal form cannot be used in a function that returns a
        // value. After a refusal the avatar is still returned.
        EXPECT_STREQ(result.CStr(), "");
        return avatar;
    }

    // A generic avatar of "G" with one child "A".
    Avatar* BuildGeneric()
    {
        GameObject* g = Make("G");
        Make("A", g);
        Avatar* avatar = NewAvatar();
        const String result = AvatarBuilder::BuildAvatar(*avatar, *g, HumanDescription(), kRigGeneric, false);
        EXPECT_STREQ(result.CStr(), "");
        return avatar;
    }

    CountingUserLists m_Users;
    // These two lists own their contents until TearDown; m_ByName is just a lookup into the first.
    std::vector<GameObject*> m_Objects;
    std::vector<Avatar*> m_Avatars;
    std::map<std::string, GameObject*> m_ByName;

private:
    static std::string Name(const std::string& name) { return name; }
    UserListInterface* m_PreviousUsers = nullptr;
};
