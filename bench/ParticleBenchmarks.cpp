// One frame of 100,000 particles falling with gravity: as 10 systems of
// 10,000 through the per-frame update on the job system, and as one system
// of 100,000 updated on the main thread, each against a plain scalar loop
// doing the same integration (gravity, ageing, motion) over 100,000
// particles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "bench/BenchSupport.h"

namespace
{
// Divides evenly by 10 for the ten systems of 10,000. Every benchmark here reports this number of
// items per iteration, so the rates compare directly.
constexpr size_t kParticles = 100000;
constexpr float kFrame = 1.0f / 60.0f;

// Systems whose particles never die or leave: long lives, no emission.
struct Scene
{
    // Installed by address in GetScene, so it must outlive every system. The scene is allocated
    // once and not freed, which keeps that pointer valid.
    ParticleSystemManager manager{1};
    std::vector<ParticleSystem*> systems; // the ten of 10,000
    ParticleSystem* single = nullptr;     // the one of 100,000
};

// Emits all the particles in one explicit call instead of through the emission module, then takes
// the system off the manager's list. The type system and the manager have to be in place already,
// which is why the other scene builders that use this call GetScene first.
ParticleSystem* MakeSystem(size_t count, const char* name)
{
    const char* classes[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* gameObject = CreateGameObjectFromList(name, true, 0, classes);
    ParticleSystem& system = *gameObject->FindComponent<ParticleSystem>();
    ParticleSystemModules& modules = system.GetModules();
    modules.EmissionModule_.enabled = false;
    modules.ShapeModule_.enabled = false;
    // The cap has to be set before EmitParticles below, so that the single burst of count
    // particles fits within it.
    modules.InitialModule_.maxNumParticles = int(count);
    SetCurveScalar(modules.InitialModule_.gravityModifier, 1.0f);
    // At 1/60 s a frame this lifetime lasts about six million frames, so the particle counts
    // checked after the loops should still be whole.
    SetCurveScalar(modules.InitialModule_.startLifetime, 100000.0f);
    system.SetRandomSeed(5);
    system.Play();
    // Built after the module values are set and the system is playing, because the emission works
    // from this context.
    ParticleUpdateContext context(system, system.GetSettings(), system.GetState());
    ParticleSystem::EmitParticles(context, system.GetParticles(), 0.0f, 0.0f, 0.0f, 0, int(count), 0.0f);
    // UpdateAll should step a system just while a benchmark has added it. Left on the list, the
    // single, noise and billboard systems would add their cost to JobsOurs.
    system.RemoveFromManager();
    return &system;
}

// The lambda runs on the first call, and later calls return the same scene. Particles therefore
// carry their positions and ages from one benchmark run to the next instead of starting afresh.
Scene& GetScene()
{
    static Scene* s_Scene = []
    {
        // Order matters here: types first, then the job system, then the manager, and the game
        // objects last, since MakeSystem relies on all of them.
        SetUpEngineTestTypeSystem();
        if (!IsJobSystemCreated())
            InitializeJobSystem();
        Scene* scene = new Scene;
        ParticleSystemManagerSeam().Install(&scene->manager);
        // A fixed step replaces the measured time, so a slow frame does not make the next one
        // simulate more. It is the same step that MainThreadOurs and ScalarLoop use.
        scene->manager.SetDeltaSource([] { return kFrame; });
        for (int i = 0; i < 10; ++i)
            scene->systems.push_back(MakeSystem(kParticles / 10, "Part"));
        scene->single = MakeSystem(kParticles, "Whole");
        return scene;
    }();
    return *s_Scene;
}

// The systems join the manager's list before timing starts and leave it after, so the timed loop
// holds just the frame update and the sync.
void JobsOurs(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (ParticleSystem* system : scene.systems)
        system->AddToManager();
    for (auto _ : state)
    {
        ParticleSystemManager::UpdateAll();
        // Kept inside the loop so that the jobs UpdateAll starts are waited for within the frame
        // that is being timed.
        ParticleSystemManager::SyncAll();
    }
    for (ParticleSystem* system : scene.systems)
    {
        // A system that lost particles would have had less work to do and would look faster than
        // it is, so the result is failed.
        if (system->GetParticleCount() != kParticles / 10)
            Bench::Fail(state, "particles were lost");
        system->RemoveFromManager();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// Passes the single system directly to the update. It is not on the manager's list, so no other
// benchmark moves it.
void MainThreadOurs(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        ParticleSystem::UpdateOnMainThread(*scene.single, kFrame, 0, 0);
    if (scene.single->GetParticleCount() != kParticles)
        Bench::Fail(state, "particles were lost");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The same per-particle work as plain arrays of structures.
struct PlainParticle
{
    // Eight floats, 32 bytes a particle. The age is a percentage of the lifetime, from 0 to 100,
    // and invLifetime is one over the lifetime in seconds, so 0.00001 matches the 100,000 s that
    // MakeSystem sets.
    float position[3], velocity[3], age, invLifetime;
};

// Serves as the baseline of both the job system and the main thread benchmark. It builds its own
// particles on each call, outside the timed loop.
void ScalarLoop(benchmark::State& state)
{
    std::vector<PlainParticle> particles(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
        particles[i] = {{0, 0, 0}, {0, 5, 0}, 0.0f, 0.00001f};
    // The velocity change of one frame, worked out once: -9.81 / 60 is about -0.1635. Velocity is
    // updated before position, so a particle starting at 5 moves by 4.8365 / 60, about 0.081, in
    // its first frame.
    const float gravity[3] = {0.0f, -9.81f * kFrame, 0.0f};
    for (auto _ : state)
    {
        for (PlainParticle& p : particles)
        {
            for (int a = 0; a < 3; ++a)
                p.velocity[a] += gravity[a];
            // Each frame adds 0.00001 * 100 / 60, about 0.000017 percent. The cap lies just above
            // 100, so a particle that has reached it fails the age <= 100 test below and counts as
            // dead.
            p.age = std::min(p.age + p.invLifetime * 100.0f * kFrame, 100.00001f);
            for (int a = 0; a < 3; ++a)
                p.position[a] += p.velocity[a] * kFrame;
        }
        // The count stands in for the check for dead particles. Handing it to DoNotOptimize keeps
        // the compiler from dropping this pass as unused.
        size_t alive = 0;
        for (const PlainParticle& p : particles)
            alive += p.age <= 100.0f ? 1 : 0;
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The bool is there to give the lambda something to initialise, so the registrations run during
// static initialisation. Both entries of a pair pass the same name string.
const bool s_Registered = []
{
    const std::string jobs = "Particle update: 100,000 particles with gravity as 10 systems on the job system";
    Bench::Register(jobs, Bench::kOurs, &JobsOurs);
    Bench::Register(jobs, "scalar loop over 100,000 particles", &ScalarLoop, "<= 0.5");
    Bench::MarkParallel(jobs);
    const std::string main = "Particle update: one system of 100,000 particles with gravity on the main thread";
    Bench::Register(main, Bench::kOurs, &MainThreadOurs);
    Bench::Register(main, "scalar loop over 100,000 particles", &ScalarLoop, "<= 1.2");
    return true;
}();
} // namespace

// The noise pass (3D, two octaves) over 100,000 particles: in jobs of at
// most 500 on the job system, against the same pass as one range on the
// calling thread.
namespace
{
struct NoiseScene
{
    ParticleSystem* system = nullptr;
    // Separate from the noise module inside the system, so the benchmarks can run the pass alone,
    // without the rest of the particle update.
    NoiseModule noise;
};

NoiseScene& GetNoiseScene()
{
    static NoiseScene* s_Scene = []
    {
        GetScene();
        NoiseScene* scene = new NoiseScene;
        scene->system = MakeSystem(kParticles, "Noisy");
        ParticleBuffer& buffer = scene->system->GetParticles();
        // Spreads the particles over 0 to 9.99 on each axis, with the axes shifted against each
        // other: particle 1 lands at (0.07, 0.20, 0.33). The pattern repeats after 1,000
        // particles.
        for (size_t i = 0; i < buffer.Count(); ++i)
            for (int a = 0; a < 3; ++a)
                buffer.position[a][i] = float((i * 7 + size_t(a) * 13) % 1000) * 0.01f;
        scene->noise.enabled = true;
        scene->noise.quality = 2;
        scene->noise.octaves = 2;
        return scene;
    }();
    return *s_Scene;
}

void NoiseJobsOurs(benchmark::State& state)
{
    NoiseScene& scene = GetNoiseScene();
    ParticleBuffer& buffer = scene.system->GetParticles();
    for (auto _ : state)
        scene.noise.ScheduleNoiseJobs(buffer, scene.system->GetSettings(), 0, buffer.Count());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// Fills in by hand one NoiseJobData for the range from 0 to Count and calls the job function
// directly, so no scheduling is involved.
void NoiseSingleThread(benchmark::State& state)
{
    NoiseScene& scene = GetNoiseScene();
    ParticleBuffer& buffer = scene.system->GetParticles();
    float offset[3];
    NoiseSampleOffset(scene.system->GetSettings().randomSeed, offset);
    // The offset comes from the system's random seed and is scaled by 100 once, before timing. The
    // record points at the module and the buffer, both of which live as long as the scene.
    const NoiseJobData whole{
        &scene.noise, &buffer, 0, buffer.Count(), {offset[0] * 100.0f, offset[1] * 100.0f, offset[2] * 100.0f}};
    for (auto _ : state)
        NoiseModule::NoiseJob<3, false>(whole);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

const bool s_NoiseRegistered = []
{
    const std::string noise = "Particle noise: 100,000 particles, 3D, 2 octaves, in jobs";
    Bench::Register(noise, Bench::kOurs, &NoiseJobsOurs);
    Bench::Register(noise, "the same pass single-threaded", &NoiseSingleThread, "<= 0.5");
    Bench::MarkParallel(noise);
    return true;
}();
} // namespace

// Billboard geometry of 100,000 particles for one camera: the geometry job
// of one renderer (scratch, quads of the default 36-byte layout, written on
// the job system's workers) against a plain loop writing the same
// camera-facing quads.
namespace
{
struct BillboardScene
{
    ParticleSystem* system = nullptr;
    // Kept as a template: BillboardOurs copies it for each iteration, so that every run of the job
    // starts from the same values.
    ParticleGeometryJobData record;
    std::vector<uint8_t> vertices;
};

BillboardScene& GetBillboardScene()
{
    static BillboardScene* s_Scene = []
    {
        GetScene();
        BillboardScene* scene = new BillboardScene;
        scene->system = MakeSystem(kParticles, "Billboards");
        ParticleBuffer& buffer = scene->system->GetParticles();
        // Depths run from -5.0 to -14.9 in steps of 0.1, repeating every 100 particles. Only z is
        // overwritten; x and y stay as emitted.
        for (size_t i = 0; i < buffer.Count(); ++i)
            buffer.position[2][i] = -5.0f - float(i % 100) * 0.1f;
        ParticleSystemRenderer& renderer = *scene->system->GetGameObject()->FindComponent<ParticleSystemRenderer>();
        // Has to come before record.settings is assigned from the renderer below, so that the
        // record receives the updated vertex format.
        renderer.UpdateVertexFormat();
        ParticleGeometryJobData& record = scene->record;
        // With every matrix an identity, simulation, world and view space coincide. That lets
        // BillboardLoop write positions untransformed, with a constant normal of (0, 0, 1).
        record.viewMatrix.SetIdentity();
        record.cameraToWorld.SetIdentity();
        record.simulationToWorld.SetIdentity();
        record.simulationToView.SetIdentity();
        record.localAlignmentMatrix.SetIdentity();
        record.viewDepthRow[2] = 1.0f;
        record.perspectiveSizeLimits[1] = -0.5f;
        // One tile across and one tile down, so the whole texture is used and the UVs run from 0
        // to 1, as in the plain loop.
        record.sheetFlags = 1 | (1u << kSheetTilesYShift);
        record.settings = renderer;
        record.particleBuffer = &buffer;
        record.modules = &scene->system->GetModules();
        // The particle count is rounded up to a multiple of four, then given four vertices of 36
        // bytes each. For 100,000 that is 14,400,000 bytes; 100,001 would take room for 100,004.
        scene->vertices.resize(((kParticles + 3) & ~size_t(3)) * 4 * 36);
        return scene;
    }();
    return *s_Scene;
}

void BillboardOurs(benchmark::State& state)
{
    BillboardScene& scene = GetBillboardScene();
    for (auto _ : state)
    {
        // The job takes a pointer to a record it may modify, so it gets a copy and the scene's
        // record stays unchanged.
        ParticleGeometryJobData record = scene.record;
        // The capacity is given in vertices, not bytes: 14,400,000 / 36 = 400,000.
        GeometryJobDescriptor entry{scene.vertices.data(), nullptr, int32_t(scene.vertices.size() / 36), 0, 36};
        ParticleGeometryJob(&record, &entry);
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// Overwrites the same vertex array as BillboardOurs, so neither benchmark pays for allocation
// inside its loop.
void BillboardLoop(benchmark::State& state)
{
    BillboardScene& scene = GetBillboardScene();
    const ParticleBuffer& buffer = scene.system->GetParticles();
    for (auto _ : state)
    {
        float* out = reinterpret_cast<float*>(scene.vertices.data());
        for (size_t i = 0; i < buffer.Count(); ++i)
        {
            const float x = buffer.position[0][i], y = buffer.position[1][i], z = buffer.position[2][i];
            const float h = 0.5f * buffer.size[0][i];
            const ColorRGBA32 color = buffer.color[i];
            // Each row holds the x and y offset from the centre and then u and v, going top left,
            // top right, bottom right, bottom left. With size 1, h is 0.5 and the quad is one unit
            // wide.
            const float corners[4][4] = {{-h, h, 0, 1}, {h, h, 1, 1}, {h, -h, 1, 0}, {-h, -h, 0, 0}};
            for (const float* c : corners)
            {
                out[0] = x + c[0], out[1] = y + c[1], out[2] = z;
                out[3] = 0.0f, out[4] = 0.0f, out[5] = 1.0f;
                // The colour is four bytes sharing the stride with floats. Copying the bytes keeps
                // their pattern; assigning to out[6] would convert a value to float instead.
                std::memcpy(out + 6, &color, 4);
                out[7] = c[2], out[8] = c[3];
                // Nine floats make up the 36-byte vertex: position, normal, packed colour and UV.
                out += 9;
            }
        }
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

const bool s_BillboardRegistered = []
{
    const std::string billboards = "Particle billboards: geometry of 100,000 particles for one camera";
    Bench::Register(billboards, Bench::kOurs, &BillboardOurs);
    Bench::Register(billboards, "a plain loop writing the same quads", &BillboardLoop, "<= 0.4");
    // One renderer's quads are shared out over the job system's workers.
    Bench::MarkParallel(billboards);
    return true;
}();
} // namespace

// Size by speed over 100,000 particles: the module's vector path against a
// scalar loop doing the same lookups per particle (speed, curve time, the
// particle's random value, both curves' two-segment cubics).
namespace
{
struct SizeBySpeedScene
{
    // Filled by hand without a particle system, since size by speed is run here on a bare buffer.
    ParticleBuffer* buffer = nullptr;
    SizeBySpeedModule module;
    std::vector<float> sizes;
};

SizeBySpeedScene& GetSizeBySpeedScene()
{
    static SizeBySpeedScene* s_Scene = []
    {
        GetScene();
        SizeBySpeedScene* scene = new SizeBySpeedScene;
        scene->buffer = ParticleBuffer::Create();
        ParticleBuffer& buffer = *scene->buffer;
        buffer.Reserve(kParticles);
        buffer.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                // Speeds run from about 0.58 to 3.00, which nearly fills the module's range of 0.5
                // to 3. Particle 0 has velocity (0, 0.26, 0.52) and so a speed of about 0.581.
                buffer.velocity[a][i] = float((i * 7 + size_t(a) * 13) % 100) * 0.02f;
                // Set explicitly because the speed is taken from the sum of both velocities.
                buffer.animatedVelocity[a][i] = 0.0f;
            }
            // The multiplier is odd, so after the cut to 32 bits the 100,000 seeds are still all
            // different.
            buffer.randomSeed[i] = uint32_t(i * 2654435761u);
        }
        MinMaxCurve& curve = scene->module.curve;
        curve.minMaxState = MinMaxCurve::kCurveModeTwoCurves;
        AnimationCurve low, high;
        // Three keys make two segments, the most that a TwoSegmentCurve can hold. The high curve
        // has two keys and needs just one segment.
        low.AddKey(Keyframe(0.0f, 0.5f));
        low.AddKey(Keyframe(0.5f, 1.0f));
        low.AddKey(Keyframe(1.0f, 0.75f));
        high.AddKey(Keyframe(0.0f, 1.0f));
        high.AddKey(Keyframe(1.0f, 2.0f));
        curve.minCurve = low;
        curve.maxCurve = high;
        // Must follow the assignment of both curves, because the forms are built from them. The
        // scalar loop reads minForm and maxForm too, so both benchmarks depend on this call.
        curve.BuildFastForm();
        scene->module.range = Vector2f(0.5f, 3.0f);
        scene->sizes.assign(kParticles, 1.0f);
        return scene;
    }();
    return *s_Scene;
}

void SizeBySpeedOurs(benchmark::State& state)
{
    SizeBySpeedScene& scene = GetSizeBySpeedScene();
    // Without the fast form the timing would not be that of the path this benchmark is meant to
    // compare.
    if (!scene.module.curve.fastFormValid)
        Bench::Fail(state, "the curves have no fast form");
    // All three axes point at one array, so a single size per particle is computed, as in the
    // scalar loop.
    float* const sizes[3] = {scene.sizes.data(), scene.sizes.data(), scene.sizes.data()};
    for (auto _ : state)
    {
        // Sizes are scaled in place, so without this reset they would compound from one iteration
        // to the next. Both benchmarks do it inside the timed loop and so bear the same cost.
        std::fill(scene.sizes.begin(), scene.sizes.end(), 1.0f);
        scene.module.UpdateSizes(*scene.buffer, sizes);
        benchmark::DoNotOptimize(scene.sizes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The second segment takes time measured from the split, the first from zero. With a split at 0.5,
// t = 0.75 evaluates segment1 at 0.25, while t = 0.5 itself still belongs to segment0.
float PlainSegments(const TwoSegmentCurve& form, float t)
{
    return form.split < t ? EvaluateCubic(form.segment1, t - form.split) : EvaluateCubic(form.segment0, t);
}

void SizeBySpeedScalar(benchmark::State& state)
{
    SizeBySpeedScene& scene = GetSizeBySpeedScene();
    const ParticleBuffer& buffer = *scene.buffer;
    const MinMaxCurve& curve = scene.module.curve;
    const Vector2f range = scene.module.range;
    // Turns the division into one multiply and one add per particle. For the range 0.5 to 3 the
    // scale is 0.4 and the offset -0.2, so a speed of 1.5 gives t = 0.4. The two ends of the range
    // must differ, or this divides by zero.
    const float scale = float(1.0 / (double(range.y) - double(range.x))), offset = -range.x * scale;
    for (auto _ : state)
    {
        std::fill(scene.sizes.begin(), scene.sizes.end(), 1.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            float v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = buffer.velocity[a][i] + buffer.animatedVelocity[a][i];
            const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // Speeds outside the range take the value at the nearer end of the curve.
            const float t = std::clamp(speed * scale + offset, 0.0f, 1.0f);
            // Depends only on the particle's seed and a constant, so a particle keeps its place
            // between the two curves in every iteration.
            const float r = ParticleRandom01(buffer.randomSeed[i], SizeBySpeedModule::kRandomOffset);
            const float lo = PlainSegments(curve.minForm, t), hi = PlainSegments(curve.maxForm, t);
            // At t = 1 the curves give 0.75 and 2, so r = 0.5 yields a factor of 1.375. The lower
            // bound of 0 stops a curve that dips below zero from producing a negative size.
            scene.sizes[i] *= std::max(0.0f, lo + (hi - lo) * r);
        }
        benchmark::DoNotOptimize(scene.sizes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

const bool s_SizeBySpeedRegistered = []
{
    const std::string bySpeed = "Particle size by speed: 100,000 particles, two curves";
    Bench::Register(bySpeed, Bench::kOurs, &SizeBySpeedOurs);
    Bench::Register(bySpeed, "a scalar loop doing the same curve lookups", &SizeBySpeedScalar, "<= 0.5");
    return true;
}();
} // namespace
