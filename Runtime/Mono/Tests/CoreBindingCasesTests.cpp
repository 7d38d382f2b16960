/*
 * Runs test cases that are written in managed code, and checks that the engine assembly's internal
 * calls are bound. The parameterized test takes a class name, collects its cases by walking the
 * class's methods, and invokes each one. A case reports through its return value: text is a
 * failure message, except for the log: form, which names a line the engine must have logged. The
 * last test walks the type table of the engine image instead and asks Mono for the native function
 * behind each internal call.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The static methods of a case class of Game.dll, in declaration order.
std::vector<MonoMethod*> CasesOf(const char* className)
{
    // Stays empty for an unknown class, which the test turns into a failure instead of a pass with
    // nothing run.
    std::vector<MonoMethod*> cases;
    ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", className);
    if (klass == nullptr)
        return cases;
    // Mono keeps its position in this pointer. It must start as null, and the walk ends when the
    // call returns null.
    void* iterator = nullptr;
    // Names starting with < or a dot, such as .ctor and .cctor, are not cases. What passes is
    // invoked without an instance, so a parameterless method of a case class has to be static.
    while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
        if (SORVI_MONO.mono_signature_get_param_count(SORVI_MONO.mono_method_signature(method)) == 0 &&
            std::string("<.").find(SORVI_MONO.mono_method_get_name(method)[0]) == std::string::npos)
            cases.push_back(method);
    return cases;
}

class CoreBindingCasesTest : public ::testing::TestWithParam<const char*>
{
protected:
    // A fatal failure here makes the test framework skip the test body, which would need the
    // runtime.
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
};

// Every case of the class holds; a case answering "log:<text>" holds when
// the engine logged that text while it ran.
TEST_P(CoreBindingCasesTest, EveryCaseHolds)
{
    const std::vector<MonoMethod*> cases = CasesOf(GetParam());
    ASSERT_FALSE(cases.empty()) << GetParam();
    for (MonoMethod* method : cases)
    {
        const std::string name = SORVI_MONO.mono_method_get_name(method);
        // Fresh for each case, so a line logged by an earlier case cannot satisfy this one.
        LogCapture log;
        ScriptingMethod staticMethod;
        staticMethod.method = method;
        ManagedCall call(staticMethod);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        // An exception ends the loop and leaves the remaining cases unrun, while a failed
        // expectation below lets them go on.
        ASSERT_EQ(exception, nullptr) << name;
        std::string text = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
        // For "log:Null" the text after the four-character prefix, "Null", is looked up in the
        // log. The text is then cleared so that the final check judges only the other answers.
        if (text.rfind("log:", 0) == 0)
        {
            EXPECT_GE(log.Count(text.substr(4).c_str()), 1u) << name;
            text.clear();
        }
        EXPECT_EQ(text, "") << name;
    }
}

// A new case method in a listed class is picked up by itself; a new class has to be added here.
INSTANTIATE_TEST_SUITE_P(Parts, CoreBindingCasesTest,
                         ::testing::Values("FrameBindingCases", "ObjectBindingCases", "ObjectQueryCases",
                                           "BehaviourBindingCases", "TransformBindingCases", "SceneBindingCases",
                                           "ValueHolderCases", "EventBindingCases"));

// Every internal call the engine assembly declares has a native function
// once the bindings are registered.
TEST(CoreBindingDeclarationsTest, EveryInternalCallOfTheEngineAssemblyResolves)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    using GetFlags = uint32_t (*)(MonoMethod*, uint32_t*);
    using Lookup = void* (*)(MonoMethod*);
    // Looked up among the symbols already loaded into the process; dlsym gives null if Mono does
    // not export the name there, hence the checks below.
    const auto getFlags = reinterpret_cast<GetFlags>(dlsym(RTLD_DEFAULT, "mono_method_get_flags"));
    const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_DEFAULT, "mono_lookup_internal_call"));
    ASSERT_NE(getFlags, nullptr);
    ASSERT_NE(lookup, nullptr);
    MonoImage* image = GetMonoTestRuntime().manager->GetEngineImage();
    ASSERT_NE(image, nullptr);
    constexpr int kTypeDefinitionTable = 2;
    constexpr uint32_t kTypeDefinitionToken = 0x02000000;
    constexpr uint32_t kInternalCallFlag = 0x1000;
    int internalCalls = 0;
    const int rows = SORVI_MONO.mono_image_get_table_rows(image, kTypeDefinitionTable);
    // Tokens count rows from 1, so row 1 here becomes token 0x02000002 and the last one equals the
    // row count. The skipped first row is the <Module> pseudo-type.
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = SORVI_MONO.mono_class_get(image, kTypeDefinitionToken | static_cast<uint32_t>(row + 1));
        if (klass == nullptr)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            // The return value holds the ordinary method flags; the internal-call bit is in the
            // implementation flags, written through the second argument.
            getFlags(method, &implementationFlags);
            if ((implementationFlags & kInternalCallFlag) == 0)
                continue;
            ++internalCalls;
            EXPECT_NE(lookup(method), nullptr)
                << SORVI_MONO.mono_class_get_namespace(klass) << "." << SORVI_MONO.mono_class_get_name(klass)
                << "::" << SORVI_MONO.mono_method_get_name(method);
        }
    }
    // Keeps the test from passing on an empty walk, where no lookup would have been made at all.
    EXPECT_GT(internalCalls, 400);
}
} // namespace
