// Script bindings: Transform.position read and written from C# a million
// times, against a plain internal call copying the same 12 bytes in the same
// loop; Rigidbody.AddForce from C# a million times against a plain internal
// call taking the same arguments; and Physics2D.RaycastNonAlloc from C#
// along a row of 100 box colliders against the 2D adapter's own ray cast of
// the same world; and Animator.SetFloat by hash a million times on an Animator
// running a controller, against a plain internal call taking the same arguments;
// NavMesh.SamplePosition from C# on a floor of four quads against the query
// called natively; TerrainData.GetHeights of a 513 x 513 field from C#
// against as many floats copied into a new float[513, 513] from C#; ParticleSystem.GetParticles of
// 10,000 particles from C# against a plain copy of the same bytes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "modules/Physics/PhysicsServiceInterface.h"
#include "modules/IMGUI/IMGUIBindings.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "modules/Physics2D/Physics2DBindings.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"
#include "modules/AI/NavMeshScriptingClasses.h"
#include "modules/Terrain/TerrainBindings.h"
#include "bench/BenchSupport.h"
#include "bench/ScriptingNavigationFloor.h"

namespace
{
// Nearly everything hangs on GetScriptWorld, which on first use prepares a data folder, starts the
// scripting runtime, makes the engine objects and looks up the C# loop methods, then keeps them in
// one static ScriptWorld. RunScriptLoop invokes one such method per benchmark iteration and passes
// a count, so a single entry into managed code covers many binding calls. The Plain functions are
// the native ends of the peer loops and keep their state in statics here. Four other peers run
// entirely natively: the particle and height copies, the navigation samples and the 2D ray casts.
constexpr int kLoopCount = 1000000;

// The plain peer's value and its two internal calls.
Vector3f s_PlainValue(1.0f, 2.0f, 3.0f);
// The signature must agree with the C# declaration it is registered for. Registration casts the
// function to a bare pointer, so the compiler cannot notice a mismatch; this holds for every Plain
// function registered below.
void PlainGet(ScriptingObjectPtr, Vector3f* value)
{
    std::memcpy(value, &s_PlainValue, sizeof(Vector3f));
}
// Writes the value PlainGet reads, so a get after a set returns what was just stored.
void PlainSet(ScriptingObjectPtr, const Vector3f* value)
{
    std::memcpy(&s_PlainValue, value, sizeof(Vector3f));
}

// The plain peer of an event's type: one stored integer.
int32_t s_PlainEventType = 4;
int32_t PlainEventType(ScriptingObjectPtr)
{
    return s_PlainEventType;
}

// The plain peer of AddForce: the same arguments, the force accumulated.
Vector3f s_PlainForce;
int32_t s_PlainMode = 0;
// Both arguments are used, the force added and the mode stored, so neither is passed for nothing.
void PlainAddForce(ScriptingObjectPtr, const Vector3f* force, int32_t mode)
{
    s_PlainForce += *force;
    s_PlainMode = mode;
}

// Every ray runs along the whole row, so one iteration of 10,000 rays over 100 colliders comes to
// 1,000,000 hits.
constexpr int kRayCount = 10000;
constexpr int kRowColliders = 100;
constexpr int kSampleCount = 10000;
constexpr int kHeightReads = 10;
// One read is 513 x 513 = 263,169 floats, a little over 1 MB, and an iteration makes ten of them.
constexpr int kHeightmapSize = 513;

float s_PlainFloat = 0.0f;
// The id is taken but ignored; it is there so the call carries the same arguments as the real one.
void PlainSetFloatID(ScriptingObjectPtr, int32_t, float value)
{
    s_PlainFloat = value;
}

// Empty until GetScriptWorld has made the temporary folder, so the folder interface may be
// installed only after that.
std::string s_DataFolder;
String BenchDataFolder()
{
    return String(s_DataFolder.c_str());
}
// Answers the data folder itself; the other queries return false or pass on what the null
// implementation says.
class BenchFolders final : public ApplicationFolderInterface
{
public:
    String GetDataFolderPath() override { return BenchDataFolder(); }
    // Not built here: the answer of the null form.
    bool GetCompanyAndProductName(String&, String&) override { return false; }
    // Not built here: the answer of the null form.
    bool IsLowIntegrityProcess() override { return false; }
    // Not built here: the answer of the null form.
    String GetLocalLowFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetLocalLowFolder(); }
    // Not built here: the answer of the null form.
    String GetTempFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetTempFolder(); }
};
// A static object, because the seam is handed its address and may use it for the rest of the run.
BenchFolders s_Folders;

// Reading through rdbuf leaves the input's state flags alone, so good() still holds after a full
// copy. A source that cannot be opened, or is empty, inserts no characters; that sets the output's
// failbit and the result is false.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

struct ScriptWorld
{
    // Set only at the very end of the setup. Each early return leaves it false and puts the reason
    // in error, so the other members may be used only when this is true.
    bool ready = false;
    ScriptingMethod sampleLoop;
    ScriptingMethod heightsLoop;
    ScriptingMethod plainHeightsLoop;
    ScriptingObjectPtr terrainData = nullptr;
    std::string error;
    ScriptingObjectPtr transform = nullptr;
    ScriptingObjectPtr plain = nullptr;
    ScriptingMethod transformLoop;
    ScriptingMethod plainLoop;
    ScriptingObjectPtr rigidbody = nullptr;
    ScriptingObjectPtr plainForce = nullptr;
    ScriptingMethod addForceLoop;
    ScriptingMethod plainAddForceLoop;
    ScriptingMethod raycastLoop;
    ScriptingObjectPtr animator = nullptr;
    ScriptingObjectPtr plainAnimator = nullptr;
    ScriptingMethod animatorLoop;
    ScriptingMethod plainAnimatorLoop;
    ScriptingMethod eventTypeLoop;
    ScriptingMethod plainEventTypeLoop;
    ScriptingObjectPtr particleSystem = nullptr;
    ScriptingMethod particlesLoop;
};

constexpr int kParticleCount = 10000;
// An iteration reads 100 times 10,000 records of 120 bytes, which is 120 MB.
constexpr int kParticleReads = 100;

// A system of 10,000 live particles that neither moves nor emits.
ScriptingObjectPtr MakeParticleSystem()
{
    // Static because the seam receives its address, which must stay valid after this function
    // returns.
    static ParticleSystemManager manager{1};
    ParticleSystemManagerSeam().Install(&manager);
    // The list of class names ends with a null pointer.
    const char* classes[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Particles", true, 0, classes);
    ParticleSystem* system = gameObject != nullptr ? gameObject->FindComponent<ParticleSystem>() : nullptr;
    if (system == nullptr)
        return nullptr;
    ParticleSystemModules& modules = system->GetModules();
    // With emission off, the particles come only from the explicit EmitParticles call below. The
    // cap equals the number asked for, so all of them fit, and the very long lifetime keeps them
    // from expiring during the run.
    modules.EmissionModule_.enabled = false;
    modules.InitialModule_.maxNumParticles = kParticleCount;
    SetCurveScalar(modules.InitialModule_.startLifetime, 100000.0f);
    // A fixed seed gives the same particles in every run.
    system->SetRandomSeed(5);
    system->Play();
    ParticleUpdateContext context(*system, system->GetSettings(), system->GetState());
    ParticleSystem::EmitParticles(context, system->GetParticles(), 0.0f, 0.0f, 0.0f, 0, kParticleCount, 0.0f);
    // Taken out of the manager so that its updates no longer reach the system and the particle
    // count stays as it is.
    system->RemoveFromManager();
    // Anything but the exact count is a failure, since fewer particles would make the script's
    // reads cheaper than the plain copies they are compared with.
    return system->GetParticleCount() == size_t(kParticleCount) ? GetScriptingWrapper(system) : nullptr;
}

// The same 120-byte records copied as plain bytes into a new array, as many times.
void RunPlainParticleCopies(benchmark::State& state)
{
    const std::vector<uint8_t> source(size_t(kParticleCount) * sizeof(Particle), 1);
    for (auto _ : state)
    {
        // One target serves all 100 copies. The vector fills it with zeros, so its pages are
        // already mapped when the first copy starts.
        std::vector<uint8_t> target(source.size());
        for (int i = 0; i < kParticleReads; ++i)
        {
            std::memcpy(target.data(), source.data(), source.size());
            // Exposes the buffer, so the compiler cannot merge or drop the repeated copies.
            benchmark::DoNotOptimize(target.data());
        }
    }
    // An item is one read of all the particles, not one particle.
    state.SetItemsProcessed(state.iterations() * kParticleReads);
}

// A Rigidbody on a game object of the 3D world, and a row of box colliders
// of the 2D world along the x axis, one unit apart.
ScriptingObjectPtr MakePhysicsScene()
{
    PhysicsManager::InitializeClass();
    PhysicsManager* physics = Object::Produce<PhysicsManager>();
    GlobalManagerSlots::SetManager(kPhysicsManagerSlot, physics);
    InstallPhysics2DManager();
    // The 2D world has to exist before the colliders are added. Nothing here steps it, so the row
    // stays where it is placed.
    GetPhysics2DWorld()->CreateWorld(Vector2f(0.0f, -9.81f));
    for (int i = 0; i < kRowColliders; ++i)
    {
        GameObject* box = CreateGameObjectWithTransform("Box");
        // The boxes stand at x = 0 to 99 on y = 0, the line along which RunAdapterRaycasts sends
        // its rays.
        box->GetTransform()->SetPosition(Vector3f(float(i), 0.0f, 0.0f));
        String error;
        AddComponent(*box, TypeOf<BoxCollider2D>(), nullptr, &error);
    }
    GameObject* body = CreateGameObjectWithTransform("Body");
    String error;
    Component* rigidbody = AddComponent(*body, TypeOf<Rigidbody>(), nullptr, &error);
    // Null tells GetScriptWorld that the body could not be made, and the setup stops there.
    return rigidbody != nullptr ? GetScriptingWrapper(rigidbody) : nullptr;
}

// An Animator running a one-state controller with the float "Speed".
Animator* MakeAnimator()
{
    ComposedController description;
    description.name = "Bench";
    description.parameters = {{"Speed", 1, 0.0f}};
    ComposedControllerLayer layer;
    layer.states = {{"Idle", -1}};
    description.layers = {layer};
    AnimatorController* controller = BuildAnimatorController(description);
    GameObject* gameObject = CreateGameObjectWithTransform("Walker");
    if (controller == nullptr || gameObject == nullptr)
        return nullptr;
    // The controller is brought to its loaded state before the Animator gets it, and the Animator
    // is attached to its game object before its own call.
    controller->OnCreatedOrLoaded(kAwakeModeDefault);
    Animator* animator = Object::Produce<Animator>();
    gameObject->AttachComponent(*animator);
    animator->OnCreatedOrLoaded(kAwakeModeDefault);
    animator->SetRuntimeAnimatorController(controller);
    // An Animator that cannot initialize is reported as null, so the script loop never times calls
    // on one that is not running.
    return animator->EnsureInitialized() ? animator : nullptr;
}

// Declared early because RunNativeSamples needs it before its definition.
ScriptWorld& GetScriptWorld();

// The same samples through the navigation system directly.
void RunNativeSamples(benchmark::State& state)
{
    // The floor it samples is made during the script setup, so this native case needs that setup
    // as well, even when it runs alone.
    if (!GetScriptWorld().ready)
    {
        Bench::Fail(state, GetScriptWorld().error);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SampleBenchNavigationFloor(kSampleCount));
    state.SetItemsProcessed(state.iterations() * kSampleCount);
}

// A plain copy of as many floats into a new buffer, as many times (glibc
// hands the same freed block back, so no page is ever fresh).
void RunPlainHeightCopies(benchmark::State& state)
{
    const std::vector<float> source(size_t(kHeightmapSize) * kHeightmapSize, 0.25f);
    for (auto _ : state)
        for (int i = 0; i < kHeightReads; ++i)
        {
            // The copy is made and freed within each read, so allocation is part of the measured
            // time.
            std::vector<float> copy(source);
            benchmark::DoNotOptimize(copy.data());
        }
    state.SetItemsProcessed(state.iterations() * kHeightReads);
}

// The runtime with the engine assembly and the benchmark's assembly, a game
// object, and the two loops; started once.
ScriptWorld& GetScriptWorld()
{
    // The lambda runs once, whether it succeeds or not. A failed setup is not tried again; later
    // callers see the same error.
    static ScriptWorld world = []
    {
        ScriptWorld made;
        // The engine's type system, as the player builds it before scripting loads.
        if (!SetUpEngineTestTypeSystem().empty())
        {
            made.error = "the type system could not be set up";
            return made;
        }
        GlobalManagerSlots::FillSlotTypes();
        const char* temp = getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so the string must be writable and
        // afterwards holds the real folder name.
        std::string pattern = std::string(temp != nullptr ? temp : "/tmp") + "/sorvi-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            made.error = "no temporary folder";
            return made;
        }
        const std::string madeFolder = pattern;
        // Registered as soon as the folder exists, so it is also removed when a later step fails.
        // The lambda holds its own copy of the path because the local is gone by the time it runs.
        Bench::AtEnd([madeFolder] { DeleteFileOrDirectory(String(madeFolder.c_str())); });
        s_DataFolder = pattern + "/Bench_Data";
        CreateDirectoryRecursive(String((s_DataFolder + "/Managed").c_str()));
        CreateDirectoryRecursive(String((s_DataFolder + "/Mono").c_str()));
        if (!CopyFile(SORVI_BENCH_ENGINE_DLL, s_DataFolder + "/Managed/SorviEngine.dll") ||
            !CopyFile(SORVI_BENCH_SCRIPT_DLL, s_DataFolder + "/Managed/BindingBench.dll"))
        {
            made.error = "the assemblies could not be copied";
            return made;
        }
        // Needs s_DataFolder to be set, and comes before the runtime's paths are asked for.
        ApplicationFolderSeam().Install(&s_Folders);
        SetCurrentDirectory(String(s_DataFolder.c_str()));
        String library, runtimeFolder;
        GetMonoPaths(library, runtimeFolder);
        if (!LoadMono(GetMonoSearchPaths(runtimeFolder), GetMonoConfigFolder(runtimeFolder), library, nullptr, 0))
        {
            made.error = "the scripting runtime did not start";
            return made;
        }
        // Mono finds internal calls by name, as namespace, class and method, so these strings must
        // match the C# declarations exactly. They are added once the runtime is up and before a
        // loop calls them.
        ScriptingAddInternalCall("BenchCode.PlainValue::INTERNAL_get_value", reinterpret_cast<const void*>(&PlainGet));
        ScriptingAddInternalCall("BenchCode.PlainValue::INTERNAL_set_value", reinterpret_cast<const void*>(&PlainSet));
        ScriptingAddInternalCall("BenchCode.PlainForce::INTERNAL_CALL_AddForce",
                                 reinterpret_cast<const void*>(&PlainAddForce));
        RegisterPhysicsBindings();
        RegisterPhysics2DBindings();
        RegisterNavMeshQueryBindings();
        RegisterTerrainModuleBindings();
        ScriptingAddInternalCall("BenchCode.PlainAnimator::SetFloatID",
                                 reinterpret_cast<const void*>(&PlainSetFloatID));
        IMGUIModule::RegisterEventBindings();
        RegisterParticleBindings();
        ScriptingAddInternalCall("BenchCode.PlainEvent::get_type", reinterpret_cast<const void*>(&PlainEventType));
        MonoManager* manager = Object::Produce<MonoManager>();
        GlobalManagerSlots::SetManager(kMonoManagerSlot, manager);
        manager->SetAssemblyNames({"SorviEngine.dll", "", "BindingBench.dll"});
        // The class lookups below can succeed only once the assemblies are loaded here.
        manager->ReloadAllAssemblies();
        GameObject* gameObject = CreateGameObjectWithTransform("Bench");
        ScriptingClassPtr loops = GetScriptingType("BindingBench.dll", "BenchCode", "Loops");
        ScriptingClassPtr plainClass = GetScriptingType("BindingBench.dll", "BenchCode", "PlainValue");
        if (gameObject == nullptr || loops == nullptr || plainClass == nullptr)
        {
            made.error = "the benchmark's classes were not found";
            return made;
        }
        made.transform = GetScriptingWrapper(gameObject->GetTransform());
        // Called after the assemblies are loaded, because it ends by asking for the Rigidbody's
        // managed wrapper.
        made.rigidbody = MakePhysicsScene();
        ScriptingClassPtr forceClass = GetScriptingType("BindingBench.dll", "BenchCode", "PlainForce");
        made.plainForce = forceClass != nullptr ? ScriptingObjectNew(forceClass) : nullptr;
        if (made.rigidbody == nullptr || made.plainForce == nullptr)
        {
            made.error = "the physics objects were not made";
            return made;
        }
        // The handle keeps the object alive and, being pinned, at one address, which the raw
        // pointer in ScriptWorld relies on. It is not stored, since it is never given back.
        SORVI_MONO.mono_gchandle_new(made.plainForce, 1);
        // The number is the method's parameter count: 2 for loops that take an object and a count,
        // 1 for those that take only a count. It has to agree with what RunScriptLoop passes.
        made.addForceLoop = FindScriptingMethodByName(loops, "AddForce", 2);
        made.plainAddForceLoop = FindScriptingMethodByName(loops, "PlainAddForce", 2);
        made.raycastLoop = FindScriptingMethodByName(loops, "Raycast2D", 1);
        made.plain = ScriptingObjectNew(plainClass);
        // Kept alive for the whole program.
        SORVI_MONO.mono_gchandle_new(made.plain, 1);
        made.transformLoop = FindScriptingMethodByName(loops, "TransformPosition", 2);
        made.plainLoop = FindScriptingMethodByName(loops, "PlainCopy", 2);
        Animator* animator = MakeAnimator();
        ScriptingClassPtr plainAnimatorClass = GetScriptingType("BindingBench.dll", "BenchCode", "PlainAnimator");
        if (animator == nullptr || plainAnimatorClass == nullptr)
        {
            made.error = "the Animator could not be made";
            return made;
        }
        made.animator = GetScriptingWrapper(animator);
        made.plainAnimator = ScriptingObjectNew(plainAnimatorClass);
        SORVI_MONO.mono_gchandle_new(made.plainAnimator, 1);
        made.animatorLoop = FindScriptingMethodByName(loops, "AnimatorSetFloat", 2);
        made.plainAnimatorLoop = FindScriptingMethodByName(loops, "PlainSetFloat", 2);
        made.eventTypeLoop = FindScriptingMethodByName(loops, "EventType", 1);
        made.plainEventTypeLoop = FindScriptingMethodByName(loops, "PlainEventType", 1);
        // Shared by the script loop and RunNativeSamples, so both sample the same floor.
        if (!MakeBenchNavigationFloor())
        {
            made.error = "the navigation floor was not made";
            return made;
        }
        TerrainData* terrain = Object::Produce<TerrainData>();
        // The same constant sizes the native copy's source, which keeps the amounts of data equal.
        terrain->GetHeightmap().SetResolution(kHeightmapSize);
        made.terrainData = GetScriptingWrapper(terrain);
        made.sampleLoop = FindScriptingMethodByName(loops, "SamplePositions", 1);
        made.heightsLoop = FindScriptingMethodByName(loops, "TerrainHeights", 2);
        made.plainHeightsLoop = FindScriptingMethodByName(loops, "PlainHeightCopies", 1);
        made.particleSystem = MakeParticleSystem();
        made.particlesLoop = FindScriptingMethodByName(loops, "GetParticles", 2);
        if (made.particleSystem == nullptr)
        {
            made.error = "the particle system was not made";
            return made;
        }
        // The lookups above are not checked one by one. A single missing loop makes the whole
        // world unusable, and with it every case that asks for ready.
        made.ready = !made.particlesLoop.IsNull() && !made.eventTypeLoop.IsNull() &&
                     !made.plainEventTypeLoop.IsNull() && !made.sampleLoop.IsNull() && !made.heightsLoop.IsNull() &&
                     !made.plainHeightsLoop.IsNull() && !made.transformLoop.IsNull() && !made.plainLoop.IsNull() &&
                     !made.addForceLoop.IsNull() && !made.plainAddForceLoop.IsNull() && !made.raycastLoop.IsNull() &&
                     !made.animatorLoop.IsNull() && !made.plainAnimatorLoop.IsNull();
        if (!made.ready)
            made.error = "the loops were not found";
        return made;
    }();
    return world;
}

// One script loop per iteration: the method with its object (none when
// null) and the count.
void RunScriptLoop(benchmark::State& state, const ScriptingMethod& method, ScriptingObjectPtr object, int count)
{
    // The first call does the whole setup, here or while the caller's arguments are evaluated;
    // either way it is over before the timed loop starts. When it failed, method and object may be
    // null and are not touched.
    ScriptWorld& world = GetScriptWorld();
    if (!world.ready)
    {
        Bench::Fail(state, world.error);
        return;
    }
    for (auto _ : state)
    {
        ManagedCall call(method);
        // A null object means the loop has no such parameter, so nothing is added in its place.
        // The order matters: the object first, then the count.
        if (object != nullptr)
            call.AddObject(object);
        call.AddInt(count);
        ScriptingExceptionPtr exception = nullptr;
        benchmark::DoNotOptimize(call.Invoke(&exception));
        // A loop cut short by an exception would look fast, so it fails the case instead of giving
        // a time.
        if (exception != nullptr)
        {
            Bench::Fail(state, "the loop raised an exception");
            return;
        }
    }
    // An item is one pass of the C# loop, so the time per item is that of a single binding call or
    // pair of calls.
    state.SetItemsProcessed(state.iterations() * count);
}

void RunLoop(benchmark::State& state, bool ours)
{
    ScriptWorld& world = GetScriptWorld();
    // The method and its object are chosen by the same flag and must stay paired, as each loop
    // expects an object of its own class.
    RunScriptLoop(state, ours ? world.transformLoop : world.plainLoop, ours ? world.transform : world.plain,
                  kLoopCount);
}

// The adapter's own ray cast of the same row: every fixture on the ray is
// kept, as the script's query keeps every collider.
float CountHit(void* userData, b2Fixture*, const Vector2f&, const Vector2f&, float)
{
    ++*static_cast<int*>(userData);
    // Returning 1 tells Box2D to go on with the ray at full length; 0 would end it at the first
    // fixture, and the hit's fraction would shorten it.
    return 1.0f;
}

void RunAdapterRaycasts(benchmark::State& state)
{
    ScriptWorld& world = GetScriptWorld();
    if (!world.ready)
    {
        Bench::Fail(state, world.error);
        return;
    }
    b2World* box2d = GetPhysics2DWorld()->GetWorld();
    for (auto _ : state)
    {
        int hits = 0;
        // The ray starts one unit before the first box and ends far beyond the last, at x = 99, so
        // it crosses the whole row.
        for (int i = 0; i < kRayCount; ++i)
            Physics2DBox2D::RayCastWorld(box2d, Vector2f(-1.0f, 0.0f), Vector2f(999.0f, 0.0f), &CountHit, &hits);
        // Keeps the count in use, so the casts cannot be optimized away.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRayCount);
}

// Runs during static initialization and only registers. The lambdas call GetScriptWorld when their
// case runs, so the runtime is not started for cases that are not selected.
const bool s_Registered = []
{
    const char* name = "Transform.position get and set from C#, 1e6 times";
    Bench::Register(name, Bench::kOurs, [](benchmark::State& state) { RunLoop(state, true); });
    Bench::Register(
        name, "plain internal call copying 12 bytes", [](benchmark::State& state) { RunLoop(state, false); }, "<= 1.2");
    const char* force = "Rigidbody.AddForce from C#, 1e6 times";
    Bench::Register(force, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunScriptLoop(state, GetScriptWorld().addForceLoop, GetScriptWorld().rigidbody, kLoopCount); });
    Bench::Register(
        force, "plain internal call with the same arguments",
        [](benchmark::State& state)
        { RunScriptLoop(state, GetScriptWorld().plainAddForceLoop, GetScriptWorld().plainForce, kLoopCount); },
        "<= 1.2");
    const char* rays = "Physics2D.RaycastNonAlloc from C# over 100 colliders, 1e4 rays";
    Bench::Register(rays, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunScriptLoop(state, GetScriptWorld().raycastLoop, nullptr, kRayCount); });
    // Passed as a plain function because it checks the setup itself instead of going through
    // RunScriptLoop.
    Bench::Register(rays, "the 2D adapter's own ray cast", &RunAdapterRaycasts, "<= 1.2");
    const char* setFloat = "Animator.SetFloat by hash from C#, 1e6 times";
    Bench::Register(setFloat, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunScriptLoop(state, GetScriptWorld().animatorLoop, GetScriptWorld().animator, kLoopCount); });
    Bench::Register(
        setFloat, "plain internal call of the same arguments",
        [](benchmark::State& state)
        { RunScriptLoop(state, GetScriptWorld().plainAnimatorLoop, GetScriptWorld().plainAnimator, kLoopCount); },
        "<= 1.2");
    const char* eventType = "Event.type from C#, 1e6 times";
    Bench::Register(eventType, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunScriptLoop(state, GetScriptWorld().eventTypeLoop, nullptr, kLoopCount); });
    Bench::Register(
        eventType, "plain internal call answering an integer",
        [](benchmark::State& state) { RunScriptLoop(state, GetScriptWorld().plainEventTypeLoop, nullptr, kLoopCount); },
        "<= 1.2");
    const char* sample = "NavMesh.SamplePosition from C#, 1e4 samples";
    Bench::Register(sample, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunScriptLoop(state, GetScriptWorld().sampleLoop, nullptr, kSampleCount); });
    Bench::Register(sample, "the query called natively", &RunNativeSamples, "<= 1.2");
    const char* heights = "TerrainData.GetHeights of 513 x 513 from C#, 10 reads";
    Bench::Register(heights, Bench::kOurs,
                    [](benchmark::State& state) {
                        RunScriptLoop(state, GetScriptWorld().heightsLoop, GetScriptWorld().terrainData, kHeightReads);
                    });
    // The API answers a new array every call, so the peer with the bar pays
    // for a new managed array too; the copy into a reused native buffer
    // stays beside it for reference.
    Bench::Register(
        heights, "a plain copy of the floats into a new 513 x 513 array from C#",
        [](benchmark::State& state) { RunScriptLoop(state, GetScriptWorld().plainHeightsLoop, nullptr, kHeightReads); },
        "<= 1.5");
    Bench::Register(heights, "a plain native copy into a reused heap block", &RunPlainHeightCopies);
    const char* particles = "ParticleSystem.GetParticles of 10,000 from C#, 100 reads";
    Bench::Register(
        particles, Bench::kOurs,
        [](benchmark::State& state)
        { RunScriptLoop(state, GetScriptWorld().particlesLoop, GetScriptWorld().particleSystem, kParticleReads); });
    // This peer uses no part of the script setup, so it gives a time even when that setup failed.
    Bench::Register(particles, "a plain copy of the same bytes", &RunPlainParticleCopies, "<= 1.5");
    return true;
}();
} // namespace
