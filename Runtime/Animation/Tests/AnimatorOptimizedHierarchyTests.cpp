#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Animator/AnimatorUtility.h"
#include "Runtime/Animation/Human/HumanPoseHandler.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/Renderers/SkinAnimationInterface.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/SerializedFile/AnimationClipWriter.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

namespace
{
void RegisterSkinClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"SkinnedMeshRenderer", &SkinnedMeshRenderer::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterSkinClasses);

void ListSubtree(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        ListSubtree(*transform.GetChild(i), out);
}

// A generic character "G": Hips (0, 1, 0) > Spine (0, 0.5, 0) > Chest
// (0, 0.5, 0) > Hand (1, 0, 0), and Hips > Leg (0, -0.5, 0); its avatar is
// built from that hierarchy. The Animator runs one state whose clip moves
// the Spine along x from 0 to 2 over a second.
class OptimizedHierarchyTest : public HierarchyFixture
{
protected:
    void SetUp() override
    {
        HierarchyFixture::SetUp();
        GameObject* g = Make("G");
        GameObject* hips = Make("Hips", g, Vector3f(0, 1, 0));
        GameObject* spine = Make("Spine", hips, Vector3f(0, 0.5f, 0));
        GameObject* chest = Make("Chest", spine, Vector3f(0, 0.5f, 0));
        Make("Hand", chest, Vector3f(1, 0, 0));
        Make("Leg", hips, Vector3f(0, -0.5f, 0));
        m_Avatar = NewAvatar();
        ASSERT_STREQ(AvatarBuilder::BuildAvatar(*m_Avatar, *g, HumanDescription(), kRigGeneric, false).CStr(), "");

        m_Clip = Object::Produce<AnimationClip>();
        m_Slide = MakeComposedCurve({{0.0f, 0.0f}, {1.0f, 2.0f}});
        // A clip's position holds all three components.
        std::vector<ComposedClipCurve> curves{{"Hips/Spine", "localPosition.x", m_Slide},
                                              {"Hips/Spine", "localPosition.y", MakeComposedCurve({{0.0f, 0.5f}})}};
        std::string error;
        ASSERT_TRUE(WriteAnimatorClip(*m_Clip, curves, false, error)) << error;
        m_Controller = SingleStateController("Slide", m_Clip);
        ASSERT_NE(m_Controller, nullptr);

        m_Animator = Object::Produce<Animator>();
        g->AttachComponent(*m_Animator);
        for (GameObject* go : m_Objects)
            go->Activate();
        m_Animator->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Animator->SetAvatar(m_Avatar);
        m_Animator->SetRuntimeAnimatorController(m_Controller);
    }
    void TearDown() override
    {
        // Optimising destroyed some of the objects and deoptimising made
        // others: what is left is G's hierarchy.
        std::vector<Transform*> live;
        ListSubtree(*G(), live);
        m_Objects.clear();
        for (Transform* t : live)
            m_Objects.push_back(t->GetGameObject());
        DestroyTestGameObjects(m_Objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        for (Object* asset : m_Assets)
            DestroyObjectInstance(asset);
        // The assets were made under the fixture's user lists.
        DestroyObjectInstance(m_Controller);
        DestroyObjectInstance(m_Clip);
        HierarchyFixture::TearDown();
    }

    Transform* G() { return m_ByName.at("G")->GetTransform(); }
    // The transform of that name under G, wherever it is, or null.
    Transform* Named(const char* name)
    {
        std::vector<Transform*> all;
        ListSubtree(*G(), all);
        for (Transform* t : all)
            if (std::string(t->GetGameObject()->GetName()) == name)
                return t;
        return nullptr;
    }
    int32_t Node(const char* path)
    {
        return FindSkeletonNodeById(*m_Avatar->GetAsset()->m_AvatarSkeleton.Get(), ComputeCRC32OfString(path));
    }
    size_t CountUnderG()
    {
        std::vector<Transform*> all;
        ListSubtree(*G(), all);
        return all.size();
    }
    void AddComponent(const char* name)
    {
        LensFlare* flare = Object::Produce<LensFlare>();
        flare->Reset();
        m_ByName.at(name)->AttachComponent(*flare);
    }

    // Destroyed after the objects that use them.
    std::vector<Object*> m_Assets;
    Avatar* m_Avatar = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
    AnimationCurve m_Slide{kMemTest};
};

void ExpectPosition(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(OptimizedHierarchyTest, OptimisingKeepsExposedBonesBonesWithComponentsAndTheChainOfAProp)
{
    // A prop added to the hand after the avatar was made, and a bone that
    // carries a second component (as one with a collider would).
    GameObject* prop = Make("Prop", m_ByName.at("Hand"), Vector3f(0, 0, 0.25f));
    prop->Activate();
    AddComponent("Prop");
    AddComponent("Leg");
    const char* exposed[] = {"Hips/Spine/Chest"};
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), exposed, 1);

    EXPECT_FALSE(m_Animator->GetHasTransformHierarchy());
    EXPECT_EQ(Named("Hips"), nullptr);
    EXPECT_EQ(Named("Spine"), nullptr);
    for (const char* kept : {"Chest", "Leg", "Hand"})
    {
        SCOPED_TRACE(kept);
        ASSERT_NE(Named(kept), nullptr);
        EXPECT_EQ(Named(kept)->GetParent(), G()) << "flattened under the root";
    }
    ExpectPosition(Named("Chest")->GetPosition(), Vector3f(0, 2, 0));
    ExpectPosition(Named("Hand")->GetPosition(), Vector3f(1, 2, 0));
    ASSERT_NE(Named("Prop"), nullptr);
    EXPECT_EQ(Named("Prop")->GetParent(), Named("Hand")) << "the prop stays on its bone";
    ExpectPosition(Named("Prop")->GetPosition(), Vector3f(1, 2, 0.25f));

    // Optimising again does nothing: the hierarchy is gone already.
    const size_t count = CountUnderG();
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), nullptr, 0);
    EXPECT_EQ(CountUnderG(), count);
}

TEST_F(OptimizedHierarchyTest, DeoptimisingRebuildsEveryBoneInTheDefaultPoseOnce)
{
    const char* exposed[] = {"Chest"};
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), exposed, 1);
    Transform* chest = Named("Chest");
    ASSERT_NE(chest, nullptr);
    AnimatorUtility::DeoptimizeTransformHierarchy(*m_ByName.at("G"));

    EXPECT_TRUE(m_Animator->GetHasTransformHierarchy());
    EXPECT_EQ(G()->Find("Hips/Spine/Chest"), chest) << "a surviving bone is used again";
    ASSERT_NE(G()->Find("Hips/Spine/Chest/Hand"), nullptr);
    ASSERT_NE(G()->Find("Hips/Leg"), nullptr);
    ExpectPosition(G()->Find("Hips/Spine")->GetLocalPosition(), Vector3f(0, 0.5f, 0));
    ExpectPosition(chest->GetLocalPosition(), Vector3f(0, 0.5f, 0));
    ExpectPosition(G()->Find("Hips/Spine/Chest/Hand")->GetPosition(), Vector3f(1, 2, 0));
    const size_t count = CountUnderG();
    EXPECT_EQ(count, 6u);

    AnimatorUtility::DeoptimizeTransformHierarchy(*m_ByName.at("G"));
    EXPECT_EQ(CountUnderG(), count) << "the second time does nothing";
    EXPECT_TRUE(m_Animator->GetHasTransformHierarchy());
}

// A skinned mesh gives up its bones when the hierarchy goes, sitting where
// its root bone was, and gets the rebuilt bones back by its mesh's bone path
// ids (a path the skeleton lacks gives no bone).
TEST_F(OptimizedHierarchyTest, SkinnedMeshesDropTheirBonesAndGetThemBackByPath)
{
    GameObject* skin = Make("Skin", m_ByName.at("G"));
    skin->Activate();
    Mesh* mesh = Object::Produce<Mesh>();
    m_Assets.push_back(mesh);
    for (const char* path : {"Hips/Spine", "Hips/Spine/Chest", "Hips/Nowhere"})
        mesh->GetBoneNameHashes().PushBack(ComputeCRC32OfString(path));
    mesh->SetRootBoneNameHash(ComputeCRC32OfString("Hips"));
    SkinnedMeshRenderer* renderer = Object::Produce<SkinnedMeshRenderer>();
    renderer->Reset();
    skin->AttachComponent(*renderer);
    renderer->SetMesh(mesh);
    const Transform* bones[] = {T("Spine"), T("Chest"), T("Leg")};
    renderer->SetBones(bones, 3);
    renderer->SetRootBone(T("Hips"));

    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), nullptr, 0);
    EXPECT_TRUE(renderer->GetBones().empty());
    EXPECT_EQ(renderer->GetRootBone(), nullptr);
    ExpectPosition(skin->GetTransform()->GetPosition(), Vector3f(0, 1, 0));

    AnimatorUtility::DeoptimizeTransformHierarchy(*m_ByName.at("G"));
    ASSERT_EQ(renderer->GetBones().size(), 3u);
    EXPECT_EQ(renderer->GetBones()[0].Resolve(), G()->Find("Hips/Spine"));
    EXPECT_EQ(renderer->GetBones()[1].Resolve(), G()->Find("Hips/Spine/Chest"));
    EXPECT_NE(renderer->GetBones()[1].Resolve(), nullptr);
    EXPECT_EQ(renderer->GetBones()[2].Resolve(), nullptr);
    EXPECT_EQ(renderer->GetRootBone(), G()->Find("Hips"));
}

TEST_F(OptimizedHierarchyTest, WithoutAnAvatarNeitherOperationChangesAnything)
{
    m_Animator->SetAvatar(nullptr);
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), nullptr, 0);
    EXPECT_TRUE(m_Animator->GetHasTransformHierarchy());
    EXPECT_EQ(CountUnderG(), 6u);
    m_Animator->SetHasTransformHierarchy(false);
    AnimatorUtility::DeoptimizeTransformHierarchy(*m_ByName.at("G"));
    EXPECT_FALSE(m_Animator->GetHasTransformHierarchy());
    EXPECT_EQ(CountUnderG(), 6u);
}

// The optimised Animator keeps the skeleton's pose: the exposed bone follows
// it, and skinned meshes get their bone matrices from it through the
// renderer's animation seam, relative to the node of their root.
TEST_F(OptimizedHierarchyTest, TheAnimatorsPoseDrivesExposedBonesAndSkinMatrices)
{
    const char* exposed[] = {"Hips/Spine/Chest"};
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), exposed, 1);
    m_Animator->Update(0.5f);
    const float x = m_Slide.EvaluateClamp(0.5f);
    ASSERT_GT(x, 0.1f);

    const AnimatorSkeletonPose* pose = m_Animator->GetSkeletonPose();
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->evaluated);
    ExpectPosition(pose->matrices[Node("Hips/Spine/Chest")].GetPosition(), Vector3f(x, 2, 0));
    ExpectPosition(Named("Chest")->GetLocalPosition(), Vector3f(x, 2, 0));
    // Of the optimised hierarchy only the exposed bones count as bones.
    EXPECT_TRUE(m_Animator->IsBoneTransform(Named("Chest")->GetInstanceID()));
    EXPECT_FALSE(m_Animator->IsBoneTransform(G()->GetInstanceID()));
    EXPECT_FALSE(m_Animator->IsBoneTransform(m_Animator->GetInstanceID()));

    SkinAnimationInterface& skin = SkinAnimationSeam().Get();
    ASSERT_EQ(SkinAnimationSeam().Installed(), &skin) << "the area's start-up installs the Animator's side";
    EXPECT_EQ(skin.FindAnimator(*m_ByName.at("Chest")), m_Animator);
    const uint32_t hashes[] = {ComputeCRC32OfString("Hips/Spine"), ComputeCRC32OfString("Hips/Spine/Chest")};
    int32_t bones[2] = {-1, -1};
    ASSERT_TRUE(skin.BindBoneHashes(*m_Animator, hashes, 2, bones));
    EXPECT_EQ(bones[0], Node("Hips/Spine"));
    EXPECT_EQ(bones[1], Node("Hips/Spine/Chest"));
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetTR(Vector3f(0, -2, 0), Quaternionf::Identity());
    Matrix4x4f out[2];
    ASSERT_TRUE(skin.ComputeSkinMatrices(*m_Animator, bones, 2, Node("Hips"), bind, out));
    ExpectPosition(out[0].GetPosition(), Vector3f(x, 0.5f, 0));
    // Followed by the bind pose.
    ExpectPosition(out[1].GetPosition(), Vector3f(x, -1.0f, 0));
    EXPECT_EQ(out[1].Get(3, 3), 1.0f);
}

// An exposed bone takes the scale of its node only when a scale curve drives
// that node or one of its ancestors.
TEST_F(OptimizedHierarchyTest, ExposedBonesTakeTheirScaleOnlyBelowAScaledNode)
{
    AnimationClip* grow = Object::Produce<AnimationClip>();
    std::vector<ComposedClipCurve> curves{{"Hips/Spine", "localScale.x", MakeComposedCurve({{0.0f, 2.0f}})},
                                          {"Hips/Spine", "localPosition.y", MakeComposedCurve({{0.0f, 0.5f}})}};
    std::string error;
    ASSERT_TRUE(WriteAnimatorClip(*grow, curves, false, error)) << error;
    AnimatorController* controller = SingleStateController("Grow", grow);
    ASSERT_NE(controller, nullptr);
    m_Animator->SetRuntimeAnimatorController(controller);
    const char* exposed[] = {"Chest", "Leg"};
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), exposed, 2);
    Named("Leg")->SetLocalScale(Vector3f(3, 3, 3));
    m_Animator->Update(0.25f);

    ExpectPosition(Named("Chest")->GetLocalScale(), Vector3f(2, 1, 1));
    // The Spine's scale stretches the Chest's offset along x only (it has none).
    ExpectPosition(Named("Chest")->GetLocalPosition(), Vector3f(0, 2, 0));
    // No scale drives the leg.
    ExpectPosition(Named("Leg")->GetLocalScale(), Vector3f(3, 3, 3));
    ExpectPosition(Named("Leg")->GetLocalPosition(), Vector3f(0, 0.5f, 0));
    m_Animator->SetRuntimeAnimatorController(nullptr);
    DestroyObjectInstance(controller);
    DestroyObjectInstance(grow);
}

TEST_F(OptimizedHierarchyTest, SkinnedMeshesHearWhenTheSkeletonGoesAndAnAnimatorWithoutPoseGivesIdentities)
{
    SkinAnimationInterface& skin = SkinAnimationSeam().Get();
    const uint32_t hashes[] = {ComputeCRC32OfString("Hips")};
    int32_t bones[1] = {-1};
    LogEntryCapture log;
    EXPECT_FALSE(skin.BindBoneHashes(*m_Animator, hashes, 1, bones)) << "the hierarchy is still there";
    EXPECT_EQ(log.Count(), 0u);
    Matrix4x4f out[1];
    out[0].SetTR(Vector3f(4, 4, 4), Quaternionf::Identity());
    EXPECT_FALSE(skin.ComputeSkinMatrices(*m_Animator, bones, 1, 0, nullptr, out));
    EXPECT_TRUE(out[0].IsIdentity(0.0f));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Messages()[0].find("no animated pose. thread failure."), std::string::npos);

    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), nullptr, 0);
    EXPECT_FALSE(skin.BindBoneHashes(*m_Animator, hashes, 1, bones)) << "not bound again yet";
    ASSERT_TRUE(m_Animator->EnsureInitialized());
    ASSERT_TRUE(skin.BindBoneHashes(*m_Animator, hashes, 1, bones));
    EXPECT_EQ(log.Count(), 1u);
    // Bound but not evaluated yet: the avatar's default pose.
    ASSERT_TRUE(skin.ComputeSkinMatrices(*m_Animator, bones, 1, 0, nullptr, out));
    ExpectPosition(out[0].GetPosition(), Vector3f(0, 1, 0));

    struct Receiver
    {
        static void Heard(void* self, int event)
        {
            Receiver& r = *static_cast<Receiver*>(self);
            r.events.push_back(event);
            // Leaving from inside the call is allowed.
            r.animator->RemoveBindingReceiver(&Heard, self);
        }
        Animator* animator;
        std::vector<int> events;
    } receiver{m_Animator, {}};
    skin.RegisterAnimatorCallback(*m_Animator, &Receiver::Heard, &receiver);
    skin.RegisterAnimatorCallback(*m_Animator, &Receiver::Heard, &receiver);
    EXPECT_EQ(m_Animator->GetBindingReceiverCount(), 1u);
    m_Animator->Rebind(false);
    EXPECT_EQ(receiver.events, std::vector<int>{kSkinAnimatorBindingDropped});
    EXPECT_EQ(m_Animator->GetBindingReceiverCount(), 0u);
}
} // namespace

namespace
{
// SampleAnimation on a game object with an Animator samples the clip's
// runtime data through the Animator, at the unwrapped time; a legacy clip or
// an Animator without controller leaves it to the clip's legacy curves, at
// the wrapped time. The clip's legacy curve moves the Spine's x from 0 to -1.
TEST_F(OptimizedHierarchyTest, SampleAnimationGoesThroughTheAnimatorFirst)
{
    Vector3Curve legacy;
    legacy.path = "Hips/Spine";
    KeyframeTpl<Vector3f> first(0.0f, Vector3f(0.0f, 0.5f, 0.0f));
    KeyframeTpl<Vector3f> last(1.0f, Vector3f(-1.0f, 0.5f, 0.0f));
    first.outSlope = last.inSlope = Vector3f(-1.0f, 0.0f, 0.0f);
    legacy.curve.AddKey(first);
    legacy.curve.AddKey(last);
    m_Clip->GetPositionCurves().push_back(legacy);
    // (Not ClipWasModified: that would drop the runtime data the writer built.)

    struct Case
    {
        const char* what;
        bool controller;
        bool legacyClip;
        float time;
        float x;
    };
    const Case cases[] = {
        {"the Animator, unwrapped", true, false, 2.5f, m_Slide.EvaluateClamp(2.5f)},
        {"the Animator, inside the range", true, false, 0.25f, m_Slide.EvaluateClamp(0.25f)},
        {"no controller: legacy, wrapped", false, false, 2.5f, -0.5f},
        {"a legacy clip", true, true, 2.25f, -0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        T("Spine")->SetLocalPosition(Vector3f(9, 9, 9));
        m_Animator->SetRuntimeAnimatorController(c.controller ? m_Controller : nullptr);
        m_Clip->SetLegacy(c.legacyClip);
        EXPECT_EQ(m_Animator->SampleClip(*m_Clip, c.time), c.controller && !c.legacyClip);
        T("Spine")->SetLocalPosition(Vector3f(9, 9, 9));
        SampleAnimation(*m_ByName.at("G"), *m_Clip, c.time, kWrapLoop);
        ExpectPosition(T("Spine")->GetLocalPosition(), Vector3f(c.x, 0.5f, 0.0f));
    }
    m_Clip->SetLegacy(false);
}
} // namespace

namespace
{
// Skinning jobs of many meshes read one Animator's pose at once, each
// writing its own matrices (and, before the first evaluation, making the
// default pose in memory of its own).
class AnimatorSkinningConcurrencyTest : public OptimizedHierarchyTest
{
protected:
    static constexpr int kJobs = 32;
    struct Work
    {
        Animator* animator;
        int32_t bones[2];
        int32_t roots[2];
        Matrix4x4f out[kJobs][2];
        bool posed[kJobs];
    };
    static void Run(void* userData, unsigned index)
    {
        Work& work = *static_cast<Work*>(userData);
        work.posed[index] = SkinAnimationSeam().Get().ComputeSkinMatrices(
            *work.animator, work.bones, 2, work.roots[index % 2], nullptr, work.out[index]);
    }
    void RunAll(Work& work)
    {
        JobGroupHandle fence;
        SubmitParallelJob(fence, &Run, &work, kJobs, nullptr);
        WaitForJobGroup(fence);
    }
};

TEST_F(AnimatorSkinningConcurrencyTest, JobsReadThePoseSideBySide)
{
    AnimatorUtility::OptimizeTransformHierarchy(*m_ByName.at("G"), nullptr, 0);
    ASSERT_TRUE(m_Animator->EnsureInitialized());
    auto work = std::make_unique<Work>();
    work->animator = m_Animator;
    work->bones[0] = Node("Hips/Spine");
    work->bones[1] = Node("Hips/Spine/Chest");
    work->roots[0] = 0;
    work->roots[1] = Node("Hips");
    const float x = m_Slide.EvaluateClamp(0.5f);
    for (const bool evaluated : {false, true})
    {
        SCOPED_TRACE(evaluated);
        if (evaluated)
            m_Animator->Update(0.5f);
        RunAll(*work);
        const float spineX = evaluated ? x : 0.0f;
        for (int i = 0; i < kJobs; ++i)
        {
            EXPECT_TRUE(work->posed[i]);
            const float rootY = i % 2 == 0 ? 0.0f : 1.0f;
            ExpectPosition(work->out[i][0].GetPosition(), Vector3f(spineX, 1.5f - rootY, 0));
            ExpectPosition(work->out[i][1].GetPosition(), Vector3f(spineX, 2.0f - rootY, 0));
        }
    }
}
} // namespace

namespace
{
// On a humanoid the sampled clip's human pose is retargeted onto the bones:
// a clip without muscle curves stands the body in the pose of zero muscles
// (read back through a pose handler), while its generic curve moves its
// own transform; a clip without runtime data still stands the body so, but
// reports that nothing was sampled.
class HumanSampleClipTest : public HierarchyFixture
{
protected:
    void TearDown() override
    {
        DestroyTestGameObjects(m_Objects);
        GetPlayableGraphRegistry()->ProcessGraphEvents();
        for (Object* object : m_Assets)
            DestroyObjectInstance(object);
        HierarchyFixture::TearDown();
    }
    float LargestMuscle(Avatar& avatar)
    {
        HumanPoseHandler* handler = HumanPoseHandler::Create(avatar, *T("G"));
        EXPECT_NE(handler, nullptr);
        if (handler == nullptr)
            return -1.0f;
        Vector3f position;
        Quaternionf rotation;
        float muscles[HumanPoseHandler::kMuscleCount] = {};
        handler->GetHumanPose(position, rotation, muscles);
        delete handler;
        float largest = 0.0f;
        for (float m : muscles)
            largest = std::max(largest, std::fabs(m));
        return largest;
    }
    // An Animator on G with the avatar, running a one-state controller of a
    // clip of the curves (m_Clip); `uninitialised` looks at the Animator
    // once its objects are active, before it is set up. Null on failure.
    Animator* AnimateWith(Avatar* avatar, const char* state, const std::vector<ComposedClipCurve>& curves,
                          const std::function<void(Animator&)>& uninitialised = nullptr)
    {
        m_Clip = Object::Produce<AnimationClip>();
        m_Assets.push_back(m_Clip);
        std::string error;
        AnimatorController* controller =
            WriteAnimatorClip(*m_Clip, curves, false, error) ? SingleStateController(state, m_Clip) : nullptr;
        if (controller == nullptr)
        {
            ADD_FAILURE() << "no controller: " << error;
            return nullptr;
        }
        m_Assets.push_back(controller);
        Animator* animator = Object::Produce<Animator>();
        m_ByName.at("G")->AttachComponent(*animator);
        for (GameObject* go : m_Objects)
            go->Activate();
        if (uninitialised)
            uninitialised(*animator);
        animator->OnCreatedOrLoaded(kAwakeModeDefault);
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        return animator;
    }
    std::vector<Object*> m_Assets;
    AnimationClip* m_Clip = nullptr;
};

TEST_F(HumanSampleClipTest, TheClipsHumanPoseIsRetargetedOntoTheBones)
{
    Avatar* avatar = BuildHumanoid();
    GameObject* prop = Make("Prop", m_ByName.at("G"), Vector3f(0, 0, 0));
    Animator* animator =
        AnimateWith(avatar, "Pose", {{"Prop", "localPosition.x", MakeComposedCurve({{0.0f, 0.0f}, {1.0f, 3.0f}})}});
    ASSERT_NE(animator, nullptr);

    ASSERT_GT(LargestMuscle(*avatar), 0.05f) << "the built T pose is not the pose of zero muscles";
    EXPECT_TRUE(animator->SampleClip(*m_Clip, 1.0f));
    EXPECT_NEAR(prop->GetTransform()->GetLocalPosition().x, 3.0f, 1e-5f);
    EXPECT_LT(LargestMuscle(*avatar), 0.01f);

    // A clip without runtime data: the same pose, nothing sampled.
    AnimationClip* empty = Object::Produce<AnimationClip>();
    m_Assets.push_back(empty);
    for (const char* bone : {"LeftUpperArm", "RightUpperArm"})
        T(bone)->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    ASSERT_GT(LargestMuscle(*avatar), 0.05f);
    EXPECT_FALSE(animator->SampleClip(*empty, 0.0f));
    EXPECT_LT(LargestMuscle(*avatar), 0.01f);
}
// A human avatar answers the transform bound to a bone it maps; a generic
// avatar, an unmapped bone or an Animator not yet initialised answer null.
TEST_F(HumanSampleClipTest, BoneTransformsComeFromAHumanAvatarOnly)
{
    Avatar* human = BuildHumanoid();
    Animator* animator =
        AnimateWith(human, "Stand", {{"", "localPosition.x", MakeComposedCurve({{0.0f, 0.0f}, {1.0f, 0.0f}})}},
                    [](Animator& early) { EXPECT_EQ(early.GetBoneTransform(kHips), nullptr); });
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetBoneTransform(kHips), T("Hips"));
    EXPECT_EQ(animator->GetBoneTransform(kLeftUpperArm), T("LeftUpperArm"));
    EXPECT_EQ(animator->GetBoneTransform(-1), nullptr);
    EXPECT_EQ(animator->GetBoneTransform(int32_t(kHumanBoneCount)), nullptr);

    Avatar* generic = NewAvatar();
    ASSERT_STREQ(AvatarBuilder::BuildAvatar(*generic, *m_ByName.at("G"), HumanDescription(), kRigGeneric, false).CStr(),
                 "");
    animator->SetAvatar(generic);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetBoneTransform(kHips), nullptr);
    animator->SetBoneLocalRotation(kHips, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}
} // namespace
