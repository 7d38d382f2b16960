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
ShaderText ProbeShaderText()
{
    ShaderText text = MakeSimpleShaderText("Test/Material Probe", "void main() {}", "void main() {}");
    text.properties = {MakeShaderProperty("_Glossiness", kSerializedPropFloat, 0.5f),
                       MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2)};
    text.subShaders[0].tags = {{"RenderType", "Opaque"}, {"Queue", "Geometry+5"}};
    text.subShaders[0].passes[0].state.m_Name = String("FORWARD");
    return text;
}

class MaterialBindingTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
};

TEST_P(MaterialBindingTest, CaseHolds)
{
    Shader* shader = LoadTestShader(ProbeShaderText());
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ShaderMaterialBindingCases"),
                                               GetParam(), 1));
    ASSERT_FALSE(call.method.IsNull()) << GetParam();
    call.AddObject(GetScriptingWrapper(shader));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");
    DestroyObjectInstance(shader);
}

INSTANTIATE_TEST_SUITE_P(Materials, MaterialBindingTest,
                         ::testing::Values("TextureTransformsKeepTheOtherHalf", "TagsAndPassesComeFromTheShader",
                                           "CopiesKeepSavedProperties"));
} // namespace

namespace
{
// Compute commands over a compute shader object: the kernel is checked before
// the buffer, and the commands are recorded.
TEST(ComputeCommandBindingTest, DispatchChecksTheKernel)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    ComputeShader* shader = Object::Produce<ComputeShader>();
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "CommandBufferBindingCases"),
                                               "DispatchChecksTheKernel", 1));
    call.AddObject(GetScriptingWrapper(shader));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");
    DestroyObjectInstance(shader);
}
} // namespace
