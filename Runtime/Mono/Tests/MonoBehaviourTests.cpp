/*
 * Drives scripted behaviours in a small test world and compares the managed calls they record, in
 * order, with an expected list. Most tests add a behaviour by class name, run frames or switch its
 * state, and then read RecordedCalls(), which keeps growing until it is cleared, so a later
 * expectation repeats the earlier calls unless a clear comes between. Exceptions thrown by scripts
 * reach a file-level list through a recorder that the fixture installs. Other tests question
 * script caches, execution orders, curve bindings and method lookups directly. Tests that swap a
 * process-wide interface or list a new script undo that themselves, because such state outlives
 * the fixture.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Behaviours/BehaviourEnabledBinding.h"
#include "Runtime/Mono/Behaviours/ExecutionOrder.h"
#include "Runtime/Mono/Behaviours/ImageFilters.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Behaviours/ScriptMessagesByName.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Shell/Objects/AddComponent.h"

namespace
{
using Calls = std::vector<std::string>;

// The message is an owned string, but the context is a borrowed pointer: it may outlive its
// object, so compare it by address and do not follow it once the object may be gone.
struct LoggedException
{
    std::string message;
    const Object* context;
};
// Filled by the recorder and emptied in SetUp, so a test can expect an exact number of entries.
std::vector<LoggedException> s_Exceptions;

class ExceptionRecorder final : public ScriptingExceptionLogInterface
{
public:
    void Log(const LogEntry& entry) override { s_Exceptions.push_back({entry.message, entry.context}); }
};

// The world member is constructed before SetUp runs, so anything thrown during its construction
// does not reach the recorder.
class MonoBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Exceptions.clear();
        // The optional delays the install until here. The seam receives the address of m_Recorder,
        // which therefore has to outlive the install.
        m_RecorderInstall.emplace(ScriptingExceptionLogSeam(), &m_Recorder);
    }
    void TearDown() override { m_RecorderInstall.reset(); }

    BehaviourTestWorld world;
    ExceptionRecorder m_Recorder;
    // Declared after m_Recorder on purpose to keep: members are destroyed in reverse order, so the
    // install ends before the recorder it points at, even without TearDown.
    std::optional<ScopedSeamInstall<ScriptingExceptionLogInterface>> m_RecorderInstall;
};

// A rect transform made, then deactivated, raises the managed
// RectTransform.reapplyDrivenProperties event with itself, through what the
// scripting area's registration installed.
TEST_F(MonoBehaviourTest, RectTransformsRaiseTheManagedDrivenPropertiesEvent)
{
    MonoBehaviour* listener = world.Add("DrivenPropertiesListener");
    ASSERT_NE(listener->GetInstance(), nullptr);
    RecordedCalls().clear();
    const char* const components[] = {"RectTransform", nullptr};
    GameObject* panel = CreateEngineGameObject("Panel", components);
    ASSERT_NE(panel, nullptr);
    // Its creation tells the managed side at least once.
    const size_t made = RecordedCalls().size();
    // The number of events raised by creation is not fixed, so it is measured and used as the
    // base. Calls(made, ...) with round brackets builds that many equal entries: if creation
    // raised 2, the deactivation below must bring the list to exactly 3.
    EXPECT_GE(made, 1u);
    EXPECT_EQ(RecordedCalls(), Calls(made, "Reapply Panel"));
    panel->GetTransform()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(RecordedCalls(), Calls(made + 1, "Reapply Panel"));
    DestroyObjectHierarchy(*panel);
}

TEST_F(MonoBehaviourTest, ActiveEnabledBehaviourGetsAwakeOnEnableThenStartOnceBeforeUpdate)
{
    MonoBehaviour* behaviour = world.Add("Lifecycle");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // The extra brackets around the braced list are needed: the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnEnable"}));
    world.Frame();
    world.Frame();
    // Start appears in the first frame only, ahead of FixedUpdate: 2 calls from adding, 4 from the
    // first frame and 3 from the second make 9.
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate",
                                      "FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_TRUE(behaviour->DidStart());

    RecordedCalls().clear();
    // The frame run while disabled must add nothing, and enabling again brings OnEnable without a
    // second Awake.
    behaviour->SetEnabled(false);
    world.Frame();
    behaviour->SetEnabled(true);
    EXPECT_EQ(RecordedCalls(), (Calls{"OnDisable", "OnEnable"}));

    RecordedCalls().clear();
    behaviour->GetGameObject()->SendMessage(kOnApplicationQuit);
    EXPECT_EQ(RecordedCalls(), (Calls{"OnApplicationQuit"}));
    // A message without the enabled-only option reaches a disabled behaviour.
    behaviour->SetEnabled(false);
    RecordedCalls().clear();
    behaviour->GetGameObject()->SendMessage(kOnApplicationQuit);
    EXPECT_EQ(RecordedCalls(), (Calls{"OnApplicationQuit"}));
    // Enabled again so that the destruction below has an OnDisable to deliver before OnDestroy.
    behaviour->SetEnabled(true);

    RecordedCalls().clear();
    // The behaviour goes with its game object, so the pointer must not be used after this. The
    // frame that follows checks that no update is still delivered for it.
    DestroyObjectHierarchy(*behaviour->GetGameObject());
    EXPECT_EQ(RecordedCalls(), (Calls{"OnDisable", "OnDestroy"}));
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"OnDisable", "OnDestroy"}));
}

TEST_F(MonoBehaviourTest, StartRunsAtTheNextDelayedCallPointWithoutAnUpdate)
{
    world.Add("CoroutineStart");
    EXPECT_TRUE(RecordedCalls().empty());
    // Only the delayed calls are run here, not a whole frame, which shows that Start does not
    // depend on an update to trigger it.
    GetDelayedCallManager()->Update(DelayedCallManager::kRunStartupFrame);
    EXPECT_EQ(RecordedCalls(), (Calls{"Start.1"}));
    // A Start returning an enumerator runs as a coroutine: the rest next frame.
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Start.1", "Start.2"}));
}

TEST_F(MonoBehaviourTest, DisabledBehaviourGetsAwakeOnly)
{
    // Added disabled: Awake still runs, while OnEnable and Start wait until the behaviour is first
    // enabled.
    MonoBehaviour* behaviour = world.Add("Lifecycle", false);
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake"}));
    EXPECT_FALSE(behaviour->DidStart());
    behaviour->SetEnabled(true);
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(MonoBehaviourTest, InactiveGameObjectDefersAwakeUntilActivation)
{
    // Enabled, but on an inactive game object: here even Awake is held back, unlike for a disabled
    // behaviour on an active one.
    MonoBehaviour* behaviour = world.Add("Lifecycle", true, false);
    world.Frame();
    EXPECT_TRUE(RecordedCalls().empty());
    // Activation delivers both calls at once; no frame is needed in between.
    behaviour->GetGameObject()->SetActive(true);
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnEnable"}));
}

TEST_F(MonoBehaviourTest, ExceptionInAwakeLeavesTheBehaviourDisabled)
{
    MonoBehaviour* behaviour = world.Add("ThrowingAwake");
    world.Frame();
    // The call is recorded before the throw. Neither OnEnable nor any update follows, although the
    // behaviour was added enabled and a frame has run.
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    ASSERT_EQ(s_Exceptions.size(), 1u);
    // Only a part of the message is matched, so the text around it may change without breaking the
    // test.
    EXPECT_NE(s_Exceptions[0].message.find("awake failed"), std::string::npos) << s_Exceptions[0].message;
    EXPECT_EQ(s_Exceptions[0].context, behaviour);
}

TEST_F(MonoBehaviourTest, UpdateOrderFollowsDefaultExecutionOrder)
{
    // Added in the reverse of the expected order, so running them in the order of their addition
    // would fail. The orders are 10, 0 and -5, and the lowest runs first.
    world.Add("RunsLate");
    world.Add("RunsDefault");
    world.Add("RunsEarly");
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"RunsEarly", "RunsDefault", "RunsLate"}));
    EXPECT_EQ(world.Script("RunsEarly")->GetScriptCache()->executionOrder, -5);
    EXPECT_EQ(world.Script("RunsDefault")->GetScriptCache()->executionOrder, 0);
}

// Components compare by execution order: a behaviour's script order, a native
// component's type order (0 unless set).
TEST_F(MonoBehaviourTest, ComponentsCompareByTheirExecutionOrder)
{
    MonoBehaviour* late = world.Add("RunsLate");
    MonoBehaviour* early = world.Add("RunsEarly");
    MonoBehaviour* plain = world.Add("RunsDefault");
    const Object* transform = plain->GetGameObject()->GetTransform();
    // The comparison is a strict "less than": -5 comes before 10, and the transform with its 0
    // falls between them. Equal orders must answer false both ways, as a sort requires of its
    // predicate.
    EXPECT_TRUE(CompareExecutionOrder(early, late));
    EXPECT_FALSE(CompareExecutionOrder(late, early));
    EXPECT_TRUE(CompareExecutionOrder(early, transform));
    EXPECT_TRUE(CompareExecutionOrder(transform, late));
    EXPECT_FALSE(CompareExecutionOrder(plain, transform)) << "equal orders are not less";
    EXPECT_FALSE(CompareExecutionOrder(plain, plain));
}

TEST_F(MonoBehaviourTest, StoredExecutionOrderOverridesTheAttribute)
{
    MonoScript* script = world.Script("RunsLate");
    // The cached order is read only after Rebuild, which is what carries the stored value into the
    // cache. Here -50 wins over the attribute's 10.
    script->SetExecutionOrder(-50);
    script->Rebuild();
    EXPECT_EQ(script->GetScriptCache()->executionOrder, -50);
    // A stored 0 counts as no stored order, so the attribute's 10 returns. A script with the
    // attribute therefore cannot be brought to order 0 this way.
    script->SetExecutionOrder(0);
    script->Rebuild();
    EXPECT_EQ(script->GetScriptCache()->executionOrder, 10);
}

TEST_F(MonoBehaviourTest, InvalidMessageSignaturesAreReportedOnceAndNeverCalled)
{
    MonoBehaviour* behaviour = nullptr;
    std::vector<std::string> errors;
    {
        LogCapture log;
        behaviour = world.Add("Foo");
        // The messages are copied out because the capture ends with this block; it covers just the
        // adding of the behaviour, when the signatures are reported.
        errors = log.Messages();
    }
    const std::vector<std::string> expected = {
        "Script error (Foo): Update() can not take parameters.",
        "Script error (Foo): Awake() can not be a coroutine.",
        "Script error (Foo): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
        "ignored.",
    };
    // Whole messages are compared, each expected exactly once. Further messages in the log do not
    // fail the test.
    for (const std::string& text : expected)
        EXPECT_EQ(std::count(errors.begin(), errors.end(), text), 1) << text;
    world.Frame();
    world.Frame();
    // Only the valid LateUpdate runs.
    EXPECT_EQ(RecordedCalls(), (Calls{"LateUpdate", "LateUpdate"}));
    // A refused method leaves its slot empty, so the cache answers as if the class did not have
    // that method.
    const MonoScriptCache* cache = behaviour->GetScriptCache();
    EXPECT_FALSE(cache->HasMethod(kSlotUpdate));
    EXPECT_FALSE(cache->HasMethod(kSlotAwake));
    EXPECT_FALSE(cache->HasMethod(kSlotRenderImageFilter));
}

TEST_F(MonoBehaviourTest, MethodTableRules)
{
    // Start returning an enumerator: slot 5 empty, slot 11 holds it.
    const MonoScriptCache* coroutine = world.Script("CoroutineStart")->GetScriptCache();
    EXPECT_FALSE(coroutine->HasMethod(kSlotStart));
    EXPECT_TRUE(coroutine->HasMethod(kSlotCoroutineStart));
    // (object, RenderTexture) is accepted.
    EXPECT_TRUE(world.Script("FilterWithObject")->GetScriptCache()->HasMethod(kSlotRenderImageFilter));
    // The derived override wins; a static FixedUpdate is ignored silently.
    LogCapture log;
    world.Add("DerivedUpdate");
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"DerivedUpdate"}));
    EXPECT_TRUE(log.Messages().empty());
}

// The image filter joins its camera (through the seam the rendering area
// fills) with the flags of its method's attributes while the behaviour is
// enabled, and its callback runs Start before OnRenderImage.
TEST_F(MonoBehaviourTest, AnImageFilterIsRegisteredWhileEnabled)
{
    // The recorder is declared before the install that points at it and so is destroyed after it;
    // the seam does not keep the address of a dead object.
    struct Recorder final : ImageFilterInterface
    {
        void AddImageFilter(MonoBehaviour& behaviour, bool toLDR, bool opaque) override
        {
            // The flags are appended in a fixed order, "ldr" before "opaque", and the expected
            // strings depend on it.
            calls.push_back(std::string("add ") + behaviour.GetScriptClassName().CStr() + (toLDR ? " ldr" : "") +
                            (opaque ? " opaque" : ""));
        }
        void RemoveImageFilter(MonoBehaviour& behaviour) override
        {
            calls.push_back(std::string("remove ") + behaviour.GetScriptClassName().CStr());
        }
        Calls calls;
    } recorder;
    ScopedSeamInstall<ImageFilterInterface> install(ImageFilterSeam(), &recorder);
    world.Add("DerivedUpdate");
    EXPECT_TRUE(recorder.calls.empty()) << "a script without OnRenderImage is no filter";
    MonoBehaviour* filter = world.Add("OpaqueLDRFilter");
    EXPECT_EQ(recorder.calls, (Calls{"add OpaqueLDRFilter ldr opaque"}));
    // Switching off and on must give one removal and one new addition with the same flags, since a
    // filter that was not removed would be listed twice.
    filter->SetEnabled(false);
    filter->SetEnabled(true);
    EXPECT_EQ(recorder.calls,
              (Calls{"add OpaqueLDRFilter ldr opaque", "remove OpaqueLDRFilter", "add OpaqueLDRFilter ldr opaque"}));
    RecordedCalls().clear();
    // No frame has run since the filter was added, so Start is still due. The first callback runs
    // it and the second does not repeat it.
    filter->RenderImageCallback(nullptr, nullptr);
    filter->RenderImageCallback(nullptr, nullptr);
    EXPECT_EQ(RecordedCalls(), (Calls{"Start", "OnRenderImage True True", "OnRenderImage True True"}));
}

TEST_F(MonoBehaviourTest, MissingClassGivesNoInstance)
{
    MonoScript* script = world.Script("NoSuchClass");
    // A script object exists even though its class cannot be found; the failure is kept as its
    // kind.
    EXPECT_EQ(script->GetScriptKind(), kScriptKindNoClass);
    EXPECT_EQ(GetScriptKindMessage(kScriptKindNoClass, "X"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(GetScriptKindMessage(kScriptKindAbstract, ""),
              "The class named 'Unknown' is abstract. The script class can't be abstract!");
    // The behaviour itself is still created, only without a managed instance, so code that takes a
    // behaviour from here has to allow for a null GetInstance(). The frame passes over it without
    // a call.
    MonoBehaviour* behaviour = world.Add("NoSuchClass");
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    world.Frame();
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, EnabledCurveValuesAroundTheThreshold)
{
    MonoBehaviour* behaviour = world.Add("Lifecycle");
    const BehaviourEnabledBinding binding;
    // A binding names its property by the CRC32 of the name and not by the string, so the hashed
    // text has to match exactly.
    const CurveBinding enabled{0, ComputeCRC32OfString("m_Enabled")};
    BoundCurve bound;
    // The returned type tells what is animated, here a bool, even though values go in and out as
    // floats. Success also fills in the bound curve that the steps below use, hence the assert.
    ASSERT_EQ(binding.BindValue(behaviour, enabled, bound), TypeOf<bool>());
    EXPECT_EQ(bound.targetObject, behaviour);
    struct Case
    {
        float value;
        bool enabled;
    };
    // The size of the value decides, not its sign: -0.002 enables just as 0.002 does, while 0.0005
    // does not. The behaviour starts enabled and the cases alternate, so every step has to change
    // the state and none can pass by leaving it alone.
    for (const Case& c : {Case{0.0005f, false}, Case{0.002f, true}, Case{0.0f, false}, Case{-0.002f, true}})
    {
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        // Reading gives the state back and not the float that was written: after 0.002 the answer
        // is 1.0.
        EXPECT_EQ(binding.GetFloatValue(bound), c.enabled ? 1.0f : 0.0f);
    }
    CurveBinding generated;
    EXPECT_TRUE(binding.GenerateBinding(String("m_Enabled"), false, generated));
    EXPECT_EQ(generated.attribute, enabled.attribute);
    // The same name is refused when the second argument is true, so the name alone does not
    // decide.
    EXPECT_FALSE(binding.GenerateBinding(String("m_Enabled"), true, generated));
    EXPECT_FALSE(binding.GenerateBinding(String("m_Speed"), false, generated));
    // A hash that matches no known property gives a null type, which callers have to check before
    // using the bound curve.
    EXPECT_EQ(binding.BindValue(behaviour, CurveBinding{0, ComputeCRC32OfString("m_Speed")}, bound), nullptr);
    // The animation area's start-up installed the animation module's
    // interface, so the class made its binding.
    EXPECT_EQ(GetBehaviourEnabledBinding() != nullptr, GetAnimationInterface() != nullptr);
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, MethodCacheTellsNamesWithEqualHashesApart)
{
    MonoBehaviour* behaviour = world.Add("SameHash");
    ScriptingClassPtr klass = behaviour->GetClass();
    // Both names give the same hash, so a cache that compared hashes alone would return the first
    // method for the second name.
    const ScriptingMethod first = FindMethodCached(klass, "M80580");
    const ScriptingMethod second = FindMethodCached(klass, "M278083");
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    EXPECT_NE(first.method, second.method);
    // Asked again after the second lookup, to show that the colliding entry has not replaced the
    // first.
    EXPECT_EQ(FindMethodCached(klass, "M80580").method, first.method);
    EXPECT_TRUE(FindMethodCached(klass, "Missing").IsNull());
    // Sending by name has to tell the two apart as well: the one looked up second must be the one
    // that runs.
    EXPECT_TRUE(SendScriptMessage(*behaviour->GetGameObject(), "M278083", nullptr));
    EXPECT_EQ(RecordedCalls(), (Calls{"M278083"}));
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, RequiredComponentsComeFromTheAttributes)
{
    MonoBehaviour* behaviour = world.Add("NeedsSingle");
    ScriptingArrayPtr required = behaviour->GetRequiredComponents();
    ASSERT_NE(required, nullptr);
    ASSERT_EQ(ScriptingArrayLength(required), 1u);
    // The array holds managed type objects, which have to be turned into classes before they can
    // be compared with a class pointer.
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingArrayGetRef(required, 0)),
              GetScriptingType("Game.dll", "GameCode", "Single"));
    // A class without required components gives null and not an empty array, so test for null
    // before asking for the length.
    EXPECT_EQ(MonoBehaviour::GetRequiredComponents(world.Script("Lifecycle")->GetClass()), nullptr);
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, OnGUIWithoutTheGUIModuleIsReportedAtEachJoin)
{
    // The module stripped for this test: its interface is away.
    struct WithoutGUIModule
    {
        // The member initializer runs before the constructor's body, so the real interface is
        // saved before it is set to null. The destructor puts it back however the test is left.
        IMGUIInterface* previous = GetIMGUIInterface();
        WithoutGUIModule() { SetIMGUIInterface(nullptr); }
        ~WithoutGUIModule() { SetIMGUIInterface(previous); }
    } stripped;
    testing::internal::CaptureStdout();
    MonoBehaviour* behaviour = world.Add("HasGUI");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    world.Frame();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string line =
        "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.";
    // One line for the join when the behaviour is added and one for the join when it is enabled
    // again; disabling it and running a frame add none.
    EXPECT_EQ(CountLines(printed, line), 2) << printed;
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, ScriptableObjectScriptCannotRunOnAGameObject)
{
    // The component is created, but the script is not kept on it: GetScript() is null too, unlike
    // a script that is merely of a kind that cannot run.
    MonoBehaviour* behaviour = world.Add("Settings");
    EXPECT_EQ(behaviour->GetScript(), nullptr);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, DestroyingItsGameObjectInAwakeStopsTheRest)
{
    LogCapture log;
    // The returned pointer is not kept, because Awake destroys the object it refers to. OnEnable
    // never ran, so no OnDisable comes before OnDestroy, and the frame brings no Start.
    world.Add("SelfDestroying");
    world.Frame();
    EXPECT_EQ(RecordedCalls(), (Calls{"Awake", "OnDestroy"}));
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, InvokeByNameCallsTheInstanceMethodAndAlwaysAnswersOne)
{
    MonoBehaviour* behaviour = world.Add("Lifecycle");
    RecordedCalls().clear();
    // The answer of 1 says nothing about whether a method ran: an unknown name, a null name and a
    // null behaviour give it as well. Only the recorded calls show the difference.
    EXPECT_EQ(InvokeBehaviourMethodByName(behaviour, "LateUpdate"), 1);
    EXPECT_EQ(RecordedCalls(), (Calls{"LateUpdate"}));
    EXPECT_EQ(InvokeBehaviourMethodByName(behaviour, "NoSuchMethod"), 1);
    EXPECT_EQ(InvokeBehaviourMethodByName(behaviour, nullptr), 1);
    EXPECT_EQ(RecordedCalls(), (Calls{"LateUpdate"}));

    // No managed instance: the handle is empty and nothing is called.
    MonoBehaviour* missing = world.Add("NoSuchClass");
    ASSERT_TRUE(missing->GetScriptingHandle().IsEmpty());
    EXPECT_EQ(InvokeBehaviourMethodByName(missing, "LateUpdate"), 1);
    EXPECT_EQ(InvokeBehaviourMethodByName(nullptr, "LateUpdate"), 1);
    EXPECT_EQ(RecordedCalls(), (Calls{"LateUpdate"}));
}

// Never reset, so the test compares it with a value read just before the clear. Its static storage
// is what lets the captureless callback below reach it.
int s_LookupClears = 0;

TEST(ScriptingLookupsTest, ClearingRunsTheModuleClearsThenZeroesTheRecord)
{
    // The table of callbacks only grows: the counting one joins it once per
    // process, so that the test can run again.
    static const bool registered = (RegisterScriptingClassCacheCallbacks(nullptr, [] { ++s_LookupClears; }), true);
    (void)registered;
    ScriptingClassCache cache;
    // Made-up addresses that the test never follows; they only need to be non-null so that the
    // clearing can be seen.
    cache.Single = reinterpret_cast<ScriptingClassPtr>(uintptr_t(0x10));
    cache.engineImage = reinterpret_cast<ScriptingImagePtr>(uintptr_t(0x20));
    const int before = s_LookupClears;
    // The record passed in is a local one, yet the callbacks registered for the whole process run
    // too, which is why the counter rises by one.
    ClearCachedScriptingLookups(cache);
    EXPECT_EQ(s_LookupClears, before + 1);
    EXPECT_EQ(cache.Single, nullptr);
    EXPECT_EQ(cache.engineImage, nullptr);
    EXPECT_EQ(cache.SingleArray, nullptr);
    // The other modules' caches come back for the tests that follow.
    RebuildScriptingClassCaches();
}

// A class without a stored script gets one script, made on the first
// component and found for every later one.
TEST_F(MonoBehaviourTest, ComponentsAddedFromAClassShareTheOneScriptMadeForIt)
{
    MonoManager& manager = *GetMonoManager();
    ScriptingClassPtr klass = manager.GetScriptingClass("Game.dll", "GameCode", "FilterWithObject");
    ASSERT_NE(klass, nullptr);
    // A precondition: no script for this class may remain from an earlier test. MethodTableRules
    // asks for a script of the same class, so its clean-up matters here.
    ASSERT_EQ(FindMonoScriptForClass(klass), nullptr);
    const size_t listed = manager.GetScripts().size();
    GameObject* first = CreateGameObjectWithTransform("First");
    GameObject* second = CreateGameObjectWithTransform("Second");
    // Only the class is given, not a script. The cast is valid because a MonoBehaviour was asked
    // for, and a null result stays null for the asserts below.
    auto* a = static_cast<MonoBehaviour*>(AddComponent(*first, TypeOf<MonoBehaviour>(), klass, nullptr));
    auto* b = static_cast<MonoBehaviour*>(AddComponent(*second, TypeOf<MonoBehaviour>(), klass, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    MonoScript* script = FindMonoScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "FilterWithObject");
    EXPECT_EQ(a->GetScript(), script);
    EXPECT_EQ(b->GetScript(), script);
    EXPECT_EQ(a->GetClass(), klass);
    // Two components, but only one more script in the manager's list.
    EXPECT_EQ(manager.GetScripts().size(), listed + 1);
    // These objects were made without the world, so the test destroys them itself. The components
    // go first, then the list entry and the script last, so that neither a behaviour nor the
    // manager is left referring to a destroyed script.
    DestroyObjectHierarchy(*first);
    DestroyObjectHierarchy(*second);
    MonoManager::ScriptSet& scripts = manager.GetScripts();
    // std::remove only moves the entries to keep to the front; erase then cuts off the rest.
    scripts.erase(std::remove(scripts.begin(), scripts.end(), PPtr<MonoScript>(script)), scripts.end());
    DestroyObjectInstance(script);
}
} // namespace
