// Material bindings over a real shader: texture transforms, tags, passes and
// copies read what the shader declares.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// The property list is replaced outright, while the tags and the pass name are written into the
// first subshader and its first pass, so the helper's text must already hold both.
ShaderText ProbeShaderText()
{
    ShaderText text = MakeSimpleShaderText("Test/Material Probe", "void main() {}", "void main() {}");
    text.properties = {MakeShaderProperty("_Glossiness", kSerializedPropFloat, 0.5f),
                       MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2)};
    text.subShaders[0].tags = {{"RenderType", "Opaque"}, {"Queue", "Geometry+5"}};
    text.subShaders[0].passes[0].state.m_Name = String("FORWARD");
    return text;
}

// The parameter is the name of a script method, so each listed name runs as its own test.
class MaterialBindingTest : public ::testing::TestWithParam<const char*>
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no script call is tried without
    // a runtime.
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
};

// The script case takes the shader as its one argument and answers with a string: empty means it
// held, and other text shows up in the failed comparison.
TEST_P(MaterialBindingTest, CaseHolds)
{
    Shader* shader = LoadTestShader(ProbeShaderText());
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ShaderMaterialBindingCases"),
                                               GetParam(), 1));
    ASSERT_FALSE(call.method.IsNull()) << GetParam();
    call.AddObject(GetScriptingWrapper(shader));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // Non-fatal, so the result is still compared and the shader still destroyed when the script
    // throws.
    EXPECT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");
    DestroyObjectInstance(shader);
}

// Each name must match a one-parameter method of ShaderMaterialBindingCases, or its test stops at
// the IsNull check.
INSTANTIATE_TEST_SUITE_P(Materials, MaterialBindingTest,
                         ::testing::Values("TextureTransformsKeepTheOtherHalf", "TagsAndPassesComeFromTheShader",
                                           "CopiesKeepSavedProperties"));
} // namespace

namespace
{
// Compute shaders without kernels, and the compute commands over them: the
// kernel is checked before the buffer, and the commands are recorded.
class ComputeShaderBindingTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ComputeShaderBindingTest, CaseHolds)
{
    // The fixture has no SetUp, so the runtime is checked here before anything is produced.
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    // Produced and given no data, so a script looking up a kernel has none to find.
    ComputeShader* shader = Object::Produce<ComputeShader>();
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "CommandBufferBindingCases"),
                                               GetParam(), 1));
    ASSERT_FALSE(call.method.IsNull()) << GetParam();
    call.AddObject(GetScriptingWrapper(shader));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");
    DestroyObjectInstance(shader);
}

// These names are looked up in CommandBufferBindingCases, again with one parameter.
INSTANTIATE_TEST_SUITE_P(Compute, ComputeShaderBindingTest,
                         ::testing::Values("DispatchChecksTheKernel", "KernelsAreLookedUpByName"));
} // namespace
