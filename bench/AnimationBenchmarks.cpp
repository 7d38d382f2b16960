// One frame of 1,000 Animators, each playing a 60-bone clip (position, Euler
// rotation and scale curves per bone) through its controller, as the
// player's frame runs them (the graph phases of the Animators' update
// groups), measured against a plain loop that samples the same curves with
// the curve evaluator and writes the same transforms, one Animator after the
// other.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kAnimators = 1000;
constexpr int kBones = 60;
constexpr float kFrame = 1.0f / 60.0f;
// The update groups of an Animator's passes in normal update mode.
constexpr int kAnimatorStateGroup = 3;
constexpr int kAnimatorEvaluationGroup = 4;
// The order is a contract: CurveOf treats indices 3 to 5 as rotation and 6 to 8 as scale, and
// FrameScalar reads its nine values back in the same order.
const char* const kAttributes[9] = {"localPosition.x",    "localPosition.y",    "localPosition.z",
                                    "localEulerAngles.x", "localEulerAngles.y", "localEulerAngles.z",
                                    "localScale.x",       "localScale.y",       "localScale.z"};

std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// Three keys per curve over a 2 s loop, different for every curve.
AnimationCurve CurveOf(int bone, int attribute)
{
    // Scale curves swing around 1 and the others around 0, so scale keys stay between 0.75 and
    // 1.25 and no key collapses a bone. Rotations are in degrees. Bone 2, attribute 4 has phase
    // (18 + 4) * 0.1 = 2.2, which gives keys of about 24.3, -17.7 and 24.3.
    const float base = attribute >= 6 ? 1.0f : 0.0f;
    const float swing = attribute >= 3 && attribute < 6 ? 30.0f : 0.25f;
    const float phase = float(bone * 9 + attribute) * 0.1f;
    // The first and last keys are equal, so the loop has no jump where it wraps.
    return MakeComposedCurve({{0.0f, base + swing * std::sin(phase)},
                              {1.0f, base + swing * std::cos(phase)},
                              {2.0f, base + swing * std::sin(phase)}});
}

// The state both benchmarks share. It holds the raw pointers to everything GetScene makes, and the
// end step registered there destroys them all.
struct Scene
{
    // Curve of bone b and attribute a sits at b * 9 + a: localScale.x of bone 2 is entry 24.
    // FrameScalar relies on this.
    std::vector<ComposedClipCurve> curves;
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    // In creation order, each character ahead of its own bones; the end step depends on that
    // order.
    std::vector<GameObject*> objects;
    std::vector<Animator*> animators;
    // One list of kBones transforms per Animator, at the same index as in animators.
    std::vector<std::vector<Transform*>> bones;
    // Playback position of the scalar loop alone; it carries over from one run of that benchmark
    // to the next.
    float time = 0.0f;
};

// The object is entered in scene.objects, which hands its destruction to the end step. It is not
// activated here: the caller does that once the hierarchy is complete.
GameObject* MakeObject(const std::string& name, Transform*& transform, Scene& scene)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name.c_str());
    transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    scene.objects.push_back(go);
    return go;
}

// Made once for the program: the clip, the controller and the Animators.
Scene& GetScene()
{
    // The lambda runs on the first call only, so a run whose filter selects neither benchmark
    // builds nothing. The pointer is stale once the end steps have run, so no benchmark may start
    // after them.
    static Scene* s_Scene = []
    {
        SetUpEngineTestTypeSystem();
        if (!IsJobSystemCreated())
            InitializeJobSystem();
        Scene* scene = new Scene;
        // Bones outside, attributes inside: this nesting produces the b * 9 + a index.
        for (int bone = 0; bone < kBones; ++bone)
            for (int a = 0; a < 9; ++a)
                scene->curves.push_back({BoneName(bone), kAttributes[a], CurveOf(bone, a)});
        scene->clip = Object::Produce<AnimationClip>();
        std::string error;
        WriteAnimatorClip(*scene->clip, scene->curves, true, error);
        ComposedController description;
        description.name = "Bench";
        ComposedControllerLayer layer;
        layer.states = {{"Play", 0}};
        description.layers = {layer};
        description.clips = {scene->clip};
        // All Animators share this one controller and clip, so both must outlive every Animator.
        scene->controller = BuildAnimatorController(description);
        scene->controller->OnCreatedOrLoaded(kAwakeModeDefault);
        for (int i = 0; i < kAnimators; ++i)
        {
            Transform* root = nullptr;
            GameObject* go = MakeObject("Character", root, *scene);
            std::vector<GameObject*> children;
            std::vector<Transform*> bones;
            for (int bone = 0; bone < kBones; ++bone)
            {
                // Each bone hangs directly under the root and takes its name from BoneName, as the
                // curves do. Changing the name or the depth on one side alone would leave the
                // curves without their transforms.
                Transform* transform = nullptr;
                children.push_back(MakeObject(BoneName(bone), transform, *scene));
                transform->SetParent(root, false);
                bones.push_back(transform);
            }
            Animator* animator = Object::Produce<Animator>();
            go->AttachComponent(*animator);
            // Activation waits until the bones are parented and the Animator is attached, and goes
            // from the root to the children.
            go->Activate();
            for (GameObject* child : children)
                child->Activate();
            animator->OnCreatedOrLoaded(kAwakeModeDefault);
            animator->SetRuntimeAnimatorController(scene->controller);
            // Initializes the Animator during setup, so that this cost does not land in the first
            // timed frame.
            animator->EnsureInitialized();
            scene->animators.push_back(animator);
            scene->bones.push_back(bones);
        }
        // The order matters: the objects with their Animators go first, then the controller they
        // use, then the clip the controller uses, and the Scene that holds the pointers last.
        Bench::AtEnd(
            [scene]
            {
                // Backwards through creation order, so the bones of a character go before its
                // root.
                for (auto it = scene->objects.rbegin(); it != scene->objects.rend(); ++it)
                {
                    GameObject* object = *it;
                    // Takes components from the end, so the Transform, attached first, goes last.
                    // Each one is detached before it is destroyed, so the object never lists a
                    // dead component.
                    while (object->GetComponentCount() != 0)
                    {
                        const size_t last = object->GetComponentCount() - 1;
                        Component* component = object->GetComponentAtIndex(last);
                        object->DetachComponentAt(last);
                        DestroyObjectInstance(component);
                    }
                    DestroyObjectInstance(object);
                }
                // Lets the registry work off pending graph events while the controller and the
                // clip still exist.
                GetPlayableGraphRegistry()->ProcessGraphEvents();
                DestroyObjectInstance(scene->controller);
                DestroyObjectInstance(scene->clip);
                delete scene;
            });
        return scene;
    }();
    return *s_Scene;
}

void FrameOurs(benchmark::State& state)
{
    GetScene();
    PlayableGraphRegistry& registry = *GetPlayableGraphRegistry();
    // Pending events are handled before the count below is taken, so that it reflects the graphs
    // GetScene has just set up.
    registry.ProcessGraphEvents();
    // Without this check a frame in which nothing plays would pass as a very fast result.
    if (registry.GetPlayingGraphCount() < kAnimators)
    {
        Bench::Fail(state, "the Animators' graphs do not play");
        return;
    }
    DspTimeRecord record;
    // A fixed step of 1/60 s, whatever the iteration really took, so the animation advances
    // equally on slow and fast machines.
    record.scaledDelta = record.unscaledDelta = kFrame;
    record.audioClockDelta = kFrame;
    for (auto _ : state)
    {
        // The player's frame: the graphs' preparation steps the state
        // machines (one job per graph), then the animation outputs' callbacks
        // run the driver's state and evaluation passes.
        registry.UpdateTimeRecords();
        registry.SetFrameRecord(record);
        // The state group must come first: the evaluation pass samples what the state machines
        // have settled for this frame.
        for (int group : {kAnimatorStateGroup, kAnimatorEvaluationGroup})
        {
            registry.ProcessGraphEvents();
            registry.PrepareGroup(group);
            registry.RunGroupCallbacks(group);
        }
    }
    // Counting Animators as items makes the reported time one per Animator: 10 iterations count as
    // 10,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
}

void FrameScalar(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        // EvaluateClamp does not loop, so the wrap happens here: 1.99 s plus one frame becomes
        // about 0.007 s.
        scene.time = std::fmod(scene.time + kFrame, 2.0f);
        for (size_t a = 0; a < scene.bones.size(); ++a)
            for (int bone = 0; bone < kBones; ++bone)
            {
                // Evaluated anew for each Animator although all of them share the time, which
                // makes 1000 * 60 * 9 = 540,000 evaluations per iteration.
                float v[9];
                for (int c = 0; c < 9; ++c)
                    v[c] = scene.curves[size_t(bone * 9 + c)].curve.EvaluateClamp(scene.time);
                Transform& transform = *scene.bones[a][size_t(bone)];
                transform.SetLocalPositionNoNotify(Vector3f(v[0], v[1], v[2]));
                // The curves hold degrees and the conversion takes radians: 30 becomes about
                // 0.524.
                transform.SetLocalRotationNoNotify(EulerToQuaternion(Vector3f(v[3], v[4], v[5]) * (kPI / 180.0f), 4));
                transform.SetLocalScaleNoNotify(Vector3f(v[6], v[7], v[8]));
            }
        benchmark::DoNotOptimize(scene.time);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimators);
}

// Runs during static initialization, so the case is listed before main looks at it. All three
// calls need the identical name, because a case is found by its name. MarkParallel keeps the table
// run from pinning the case to one core, where the job threads would have to share it.
const bool s_Registered = []
{
    const std::string name = "Animator frame: 1000 Animators of a 60-bone clip (per Animator)";
    Bench::Register(name, Bench::kOurs, &FrameOurs);
    Bench::Register(name, "scalar curve loop writing the same transforms", &FrameScalar, "<= 1.0");
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
