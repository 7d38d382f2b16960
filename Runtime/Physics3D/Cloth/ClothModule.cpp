/*
 * Steps the cloth scene once per frame in a background job. The start phase smooths the frame
 * time, refreshes changed meshes and colliders, then submits the job, which skins the listed
 * renderers, steps the scene and writes particles back. The finish phase waits for that job and
 * uploads the vertices. Both threads share one static state, so code that touches the renderer
 * list or frees the scene has to go through FinishFrame first. The scene is made on demand and
 * dropped once it holds no cloth.
 */
#include "Runtime/Physics3D/Cloth/ClothModule.h"

#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Cloth/Cloth.h"
#include "Runtime/Physics3D/Cloth/ClothKit.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
struct ClothModuleState
{
    // Null until GetScene is first called, and again after the job or a release drops an empty
    // scene, so a pointer to it shouldn't be kept across frames.
    PxClothScene* scene = nullptr;
    // Zero means no history yet: the next StepClothTime then takes the frame time as it is.
    float smoothedStep = 0;
    // Filled by StartClothFrame and lent to the job by pointer. It must stay unchanged until the
    // fence has been waited on.
    DynamicArray<SkinnedMeshRenderer*> renderers;
    JobGroupHandle fence;
    bool initialized = false;
};
ClothModuleState s_Cloth;

// Gates both phases: without a running game or a valid device, no job is started and no vertices
// are uploaded.
bool FramesAreProduced()
{
    if (!IsGameRunning())
        return false;
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && device->IsValidState();
}

// The cast is unchecked, so every record passed in must be a ClothLink. The result can be null,
// which callers test for.
Cloth* ClothOf(ClothRecord& record)
{
    return static_cast<ClothLink&>(record).cloth;
}

// The kit's completion task of one simulation step; the job waits for it.
struct StepDone final : PxBaseTask
{
    void run() override {}
    const char* getName() const override { return "ClothStepDone"; }
    void release() override { done = true; }
    bool done = false;
};

void SimulateClothScene(PxClothScene& scene)
{
    // Outside play mode or with a zero frame time the step is skipped, but the write-back below
    // still runs, so the cloths keep showing their last simulated shape.
    const TimeManager* time = GetTimeManager();
    if (IsPlayModeActive() && time != nullptr && time->GetDeltaTime() > 0)
    {
        StepDone done;
        scene.simulate(s_Cloth.smoothedStep, &done);
        // The step runs within simulate; done is set before it returns.
    }
    scene.fetchResults(true);
    // Up to 32 cloths are listed without a heap allocation; the 33rd switches to the vector.
    constexpr uint32_t kOnStack = 32;
    PxCloth* small[kOnStack];
    const uint32_t count = scene.getNbActors();
    std::vector<PxCloth*> large;
    PxCloth** actors = small;
    if (count > kOnStack)
    {
        large.resize(count);
        actors = large.data();
    }
    scene.getActors(actors, count);
    for (uint32_t i = 0; i < count; ++i)
        if (Cloth* cloth = static_cast<Cloth*>(actors[i]->userData))
            cloth->WriteBack();
}

void ClothJob(void* userData)
{
    PxClothScene* scene = static_cast<PxClothScene*>(userData);
    // Skinning comes first because the step and the write-back work on the vertices it hands to
    // the cloths.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &s_Cloth.renderers);
    if (scene->getNbActors() > 0)
        SimulateClothScene(*scene);
    else if (s_Cloth.scene == scene)
    {
        // An empty scene is freed here, on the job's thread; GetScene makes a new one when a cloth
        // next needs it.
        scene->release();
        s_Cloth.scene = nullptr;
    }
}

void ClothStartPhase()
{
    if (!FramesAreProduced())
        return;
    const TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Updated even while there is no scene, so a cloth created later starts with a current
    // average.
    s_Cloth.smoothedStep = StepClothTime(s_Cloth.smoothedStep, dt);
    if (s_Cloth.scene == nullptr)
        return;
    StartClothFrame();
}

void ClothFinishPhase()
{
    if (FramesAreProduced())
        GetClothModule().FinishFrame();
}

// What skinned renderers tell the cloth that drives them.
class ClothSkinning final : public SkinnedClothInterface
{
public:
    void UnregisterRenderer(ClothRecord& record) override
    {
        // The frame's job and upload may still use the renderer: finish them first.
        GetClothModule().FinishFrame();
        if (Cloth* cloth = ClothOf(record))
            cloth->ClearRendererLink();
    }
    void SetSkinnedVertices(ClothRecord& record, uint8_t* positions, uint8_t* normals, uint8_t* tangents,
                            uint32_t vertexCount, uint32_t stride, bool meshChanged) override
    {
        (void)meshChanged; // the start phase re-creates changed cloths on the main thread
        // No copy-back here: the particles are written once the step has run, in
        // SimulateClothScene.
        if (Cloth* cloth = ClothOf(record))
            GetClothModule().OnSkinned(*cloth, positions, normals, tangents, vertexCount, stride, false);
    }
    // Not built here: the answer of the null form.
    void BeginSkinning(ClothRecord& cloth) override { (void)cloth; }
};
ClothSkinning s_Skinning;
} // namespace

// Weighs the new frame time at 70 percent to soften spikes. From 0.020, a frame of 0.010 gives
// 0.006 + 0.007 = 0.013. A zero frame doesn't reset the average but shrinks it to 0.006.
float StepClothTime(float smoothed, float deltaTime)
{
    return smoothed == 0 ? deltaTime : 0.3f * smoothed + 0.7f * deltaTime;
}

PxClothScene* GetExistingClothScene()
{
    return s_Cloth.scene;
}

void StartClothFrame()
{
    if (s_Cloth.scene == nullptr)
        return;
    s_Cloth.renderers.Clear();
    SkinnedMeshRenderer::PrepareClothSkinning(s_Cloth.renderers);
    for (SkinnedMeshRenderer* renderer : s_Cloth.renderers)
        if (ClothRecord* record = renderer->GetCloth())
            if (Cloth* cloth = ClothOf(*record))
            {
                // Done before the job is submitted, since a changed mesh re-creates the cloth, and
                // that may alter the scene the job is about to step.
                GetClothModule().CheckMeshChanged(*cloth, *renderer);
                GetClothModule().UpdateColliders(*cloth);
            }
    // A re-created cloth may have made the scene again.
    if (s_Cloth.scene == nullptr)
        return;
    s_Cloth.fence.Clear();
    SubmitJob(s_Cloth.fence, &ClothJob, s_Cloth.scene);
}

PxClothScene* ClothModule::GetScene()
{
    if (s_Cloth.scene == nullptr)
    {
        const PhysicsManager* manager = GetPhysicsManager();
        // A new scene reads the manager's current gravity, so SetGravity can ignore calls made
        // while no scene exists.
        s_Cloth.scene = PxCreateClothScene(ToKit(manager != nullptr ? manager->GetGravity() : Vector3f(0, -9.81f, 0)));
    }
    return s_Cloth.scene;
}

void ClothModule::SetGravity(const Vector3f& gravity)
{
    if (s_Cloth.scene != nullptr)
        s_Cloth.scene->setGravity(ToKit(gravity));
}

void ClothModule::OnSkinned(Cloth& cloth, uint8_t* positions, uint8_t* normals, uint8_t* tangents, uint32_t vertexCount,
                            uint32_t stride, bool copyBack)
{
    (void)tangents;
    cloth.OnSkinned(positions, normals, vertexCount, stride);
    // For callers that want the cloth's current shape at once, without waiting for a step.
    if (copyBack)
        cloth.WriteBack();
}

bool ClothModule::CheckMeshChanged(Cloth& cloth, SkinnedMeshRenderer& renderer)
{
    return cloth.CheckMeshChanged(renderer);
}

void ClothModule::FinishFrame()
{
    // The job runs (and may release the scene) with no renderer listed too.
    if (!s_Cloth.fence.IsEmpty())
        WaitForJobGroup(s_Cloth.fence);
    // The list is cleared after each upload, so a second call in the same frame uploads nothing.
    if (s_Cloth.renderers.Empty())
        return;
    SkinnedMeshRenderer::UploadClothVertices(s_Cloth.renderers);
    s_Cloth.renderers.Clear();
}

void ClothModule::UpdateColliders(Cloth& cloth)
{
    cloth.UpdateColliderSpheres();
}

void ClothModule::Initialize()
{
    if (s_Cloth.initialized)
        return;
    s_Cloth.initialized = true;
    SetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationStart, &ClothStartPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationFinish, &ClothFinishPhase);
}

namespace
{
void ReleaseClothScene()
{
    if (s_Cloth.scene == nullptr)
        return;
    GetClothModule().FinishFrame();
    s_Cloth.scene->fetchResults(false);
    s_Cloth.scene->release();
    s_Cloth.scene = nullptr;
}
} // namespace

// The rigid-body scene is made again when a scene loads: the cloth scene
// goes with it only while it holds no cloth. Forgetting a scene that still
// holds cloths would strand them (and lose the scene); an empty one is released.
void ClothModule::ForgetScene()
{
    if (s_Cloth.scene != nullptr && s_Cloth.scene->getNbActors() == 0)
        ReleaseClothScene();
}

// Keeps a scene that still holds cloths, as ForgetScene does. Shutdown is what releases it
// regardless, and the kit then detaches those cloths.
void ClothModule::ReleaseScene()
{
    if (s_Cloth.scene != nullptr && s_Cloth.scene->getNbActors() == 0)
        ReleaseClothScene();
}

void ClothModule::Shutdown()
{
    ReleaseClothScene();
    s_Cloth.smoothedStep = 0;
    if (!s_Cloth.initialized)
        return;
    s_Cloth.initialized = false;
    // Each phase is cleared only if it still holds this module's function, so a replacement
    // installed by other code survives.
    if (GetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationStart) == &ClothStartPhase)
        SetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationStart, nullptr);
    if (GetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationFinish) == &ClothFinishPhase)
        SetPlayerLoopPhase(PlayerLoopPhase::kClothSimulationFinish, nullptr);
}

ClothModule& GetClothModule()
{
    // Built on first use, so it can be reached whatever order modules register in.
    static ClothModule s_Module;
    return s_Module;
}

void InstallClothModule()
{
    SetClothInterface(&GetClothModule());
    GetClothModule().Initialize();
}

void InstallClothSkinning()
{
    SkinnedClothSeam().Install(&s_Skinning);
}

void RemoveClothModule()
{
    // Shut down before leaving the slot, and the slot is emptied only if this module still
    // occupies it.
    GetClothModule().Shutdown();
    if (GetClothInterface() == &GetClothModule())
        SetClothInterface(nullptr);
}

// Only the class is registered right away; the module itself is installed when the initialize
// steps run.
void RegisterClothModule(TypeRegistry& registry)
{
    Cloth::RegisterClass(registry);
    AddModuleInitializeStep(&InstallClothModule);
    GetModuleCallbacks().cleanup.Register(&RemoveClothModule);
}
