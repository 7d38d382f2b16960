// Script bindings: Transform.position read and written from C# a million
// times, against a plain internal call copying the same 12 bytes in the same
// loop; and Animator.SetFloat by hash a million times on an Animator running
// a controller, against a plain internal call taking the same arguments.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoLoader.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Tools/SerializedFile/AnimatorControllerWriter.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kLoopCount = 1000000;

// The plain peer's value and its two internal calls.
Vector3f s_PlainValue(1.0f, 2.0f, 3.0f);
void PlainGet(ScriptingObjectPtr, Vector3f* value)
{
    std::memcpy(value, &s_PlainValue, sizeof(Vector3f));
}
void PlainSet(ScriptingObjectPtr, const Vector3f* value)
{
    std::memcpy(&s_PlainValue, value, sizeof(Vector3f));
}

float s_PlainFloat = 0.0f;
void PlainSetFloatID(ScriptingObjectPtr, int32_t, float value)
{
    s_PlainFloat = value;
}

std::string s_DataFolder;
String BenchDataFolder()
{
    return String(s_DataFolder.c_str());
}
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
BenchFolders s_Folders;

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

struct ScriptWorld
{
    bool ready = false;
    std::string error;
    ScriptingObjectPtr transform = nullptr;
    ScriptingObjectPtr plain = nullptr;
    ScriptingMethod transformLoop;
    ScriptingMethod plainLoop;
    ScriptingObjectPtr animator = nullptr;
    ScriptingObjectPtr plainAnimator = nullptr;
    ScriptingMethod animatorLoop;
    ScriptingMethod plainAnimatorLoop;
};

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
    controller->OnCreatedOrLoaded(kAwakeModeDefault);
    Animator* animator = Object::Produce<Animator>();
    gameObject->AttachComponent(*animator);
    animator->OnCreatedOrLoaded(kAwakeModeDefault);
    animator->SetRuntimeAnimatorController(controller);
    return animator->EnsureInitialized() ? animator : nullptr;
}

// The runtime with the engine assembly and the benchmark's assembly, a game
// object, and the two loops; started once.
ScriptWorld& GetScriptWorld()
{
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
        std::string pattern = std::string(temp != nullptr ? temp : "/tmp") + "/sorvi-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            made.error = "no temporary folder";
            return made;
        }
        const std::string madeFolder = pattern;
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
        ApplicationFolderSeam().Install(&s_Folders);
        SetCurrentDirectory(String(s_DataFolder.c_str()));
        String library, runtimeFolder;
        GetMonoPaths(library, runtimeFolder);
        if (!LoadMono(GetMonoSearchPaths(runtimeFolder), GetMonoConfigFolder(runtimeFolder), library, nullptr, 0))
        {
            made.error = "the scripting runtime did not start";
            return made;
        }
        ScriptingAddInternalCall("BenchCode.PlainValue::INTERNAL_get_value", reinterpret_cast<const void*>(&PlainGet));
        ScriptingAddInternalCall("BenchCode.PlainValue::INTERNAL_set_value", reinterpret_cast<const void*>(&PlainSet));
        ScriptingAddInternalCall("BenchCode.PlainAnimator::SetFloatID",
                                 reinterpret_cast<const void*>(&PlainSetFloatID));
        MonoManager* manager = Object::Produce<MonoManager>();
        GlobalManagerSlots::SetManager(kMonoManagerSlot, manager);
        manager->SetAssemblyNames({"SorviEngine.dll", "", "BindingBench.dll"});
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
        made.ready = !made.transformLoop.IsNull() && !made.plainLoop.IsNull() && !made.animatorLoop.IsNull() &&
                     !made.plainAnimatorLoop.IsNull();
        if (!made.ready)
            made.error = "the loops were not found";
        return made;
    }();
    return world;
}

// The loop method on its object, a million times per iteration.
void RunLoop(benchmark::State& state, ScriptingMethod ScriptWorld::*loop, ScriptingObjectPtr ScriptWorld::*object)
{
    ScriptWorld& world = GetScriptWorld();
    if (!world.ready)
    {
        Bench::Fail(state, world.error);
        return;
    }
    for (auto _ : state)
    {
        ManagedCall call(world.*loop);
        call.AddObject(world.*object);
        call.AddInt(kLoopCount);
        ScriptingExceptionPtr exception = nullptr;
        benchmark::DoNotOptimize(call.Invoke(&exception));
        if (exception != nullptr)
        {
            Bench::Fail(state, "the loop raised an exception");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoopCount);
}

const bool s_Registered = []
{
    const char* name = "Transform.position get and set from C#, 1e6 times";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunLoop(state, &ScriptWorld::transformLoop, &ScriptWorld::transform); });
    Bench::Register(
        name, "plain internal call copying 12 bytes",
        [](benchmark::State& state) { RunLoop(state, &ScriptWorld::plainLoop, &ScriptWorld::plain); }, "<= 1.2");
    const char* setFloat = "Animator.SetFloat by hash from C#, 1e6 times";
    Bench::Register(setFloat, Bench::kOurs,
                    [](benchmark::State& state)
                    { RunLoop(state, &ScriptWorld::animatorLoop, &ScriptWorld::animator); });
    Bench::Register(
        setFloat, "plain internal call of the same arguments",
        [](benchmark::State& state) { RunLoop(state, &ScriptWorld::plainAnimatorLoop, &ScriptWorld::plainAnimator); },
        "<= 1.2");
    return true;
}();
} // namespace
