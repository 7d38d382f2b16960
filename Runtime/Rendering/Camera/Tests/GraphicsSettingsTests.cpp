/*
 * Checks the graphics settings manager: its defaults, its script bindings, its stored form and
 * what cameras take from it. The tests change the fixture's settings object, which the bindings
 * and new cameras read as well, or produce a fresh manager to compare with. EnsureShaderMaterial,
 * which keeps a material slot in step with a shader, is tested here too.
 */
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"

namespace
{
using GraphicsSettingsTest = CameraTest;

TEST_F(GraphicsSettingsTest, AFreshManagerHasEveryModeOneAndNoShaders)
{
    GraphicsSettings* fresh = Object::Produce<GraphicsSettings>();
    Own(fresh);
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        EXPECT_EQ(fresh->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        EXPECT_EQ(fresh->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 0) << type;
    }
    // Comparing addresses shows that a type out of range yields the deferred entry itself and not
    // a copy of it.
    EXPECT_EQ(&fresh->GetBuiltinShaderSettings(42), &fresh->GetBuiltinShaderSettings(kBuiltinShaderDeferred));
    EXPECT_EQ(fresh->GetTransparencySortAxis().z, 1.0f);
    EXPECT_EQ(fresh->GetTierSettings(0).renderingPath, 0);
    EXPECT_FALSE(fresh->GetLightsUseCCT());
}

TEST_F(GraphicsSettingsTest, ScriptTypesOutsideTheEightRaiseAndTouchNothing)
{
    FakeLookup lookup;
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    EXPECT_TRUE(GraphicsSettingsBindings::SetShaderMode(kBuiltinShaderDepthNormals, 0));
    // Valid types run from 0 to 7, so 8 and -1 lie just outside on either side. The mode 7 is used
    // nowhere else and would stand out in the final loop if it had been stored.
    EXPECT_FALSE(GraphicsSettingsBindings::SetShaderMode(8, 7));
    EXPECT_FALSE(GraphicsSettingsBindings::SetShaderMode(-1, 7));
    // Reading a bad type through the binding raises as well and returns 0, unlike the manager's
    // own getter, which falls back to the deferred entry. This is the third exception counted
    // below.
    EXPECT_EQ(GraphicsSettingsBindings::GetShaderMode(42), 0);
    SetScriptingLookup(previous);
    EXPECT_EQ(lookup.argumentExceptions.size(), 3u);
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, type == kBuiltinShaderDepthNormals ? 0 : 1);
}

TEST_F(GraphicsSettingsTest, EnsureShaderMaterialWantsEnoughPassesAndKeepsItsMaterial)
{
    Shader* small = ShaderWithPasses("Test/Small", 1);
    Material* slot = nullptr;
    LogCapture log;
    // One pass where two are wanted: the slot stays null and a single message is logged.
    EnsureShaderMaterial(PPtr<Shader>(small), &slot, 2);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(log.Count("This custom render path shader needs to have at least 2 passes."), 1u);

    EnsureShaderMaterial(PPtr<Shader>(small), &slot, 1);
    ASSERT_NE(slot, nullptr);
    // EnsureShaderMaterial leaves the new material to the caller, so the fixture takes it over
    // here.
    Own(slot);
    EXPECT_EQ(slot->GetShader(), small);
    Material* first = slot;
    EnsureShaderMaterial(PPtr<Shader>(small), &slot, 1);
    EXPECT_EQ(slot, first);

    Shader* other = ShaderWithPasses("Test/Other", 3);
    // A different shader is put into the existing material, so pointers to that material held
    // elsewhere stay valid.
    EnsureShaderMaterial(PPtr<Shader>(other), &slot, 3);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(slot->GetShader(), other);
    // A missing shader leaves the slot without a message.
    EnsureShaderMaterial(PPtr<Shader>(), &slot, 1);
    EXPECT_EQ(slot->GetShader(), other);
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(GraphicsSettingsTest, TheStoredFormRoundTrips)
{
    // The values written differ from a fresh manager's defaults, so a field that is skipped on
    // either side shows up after loading.
    settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 0;
    settings->GetTierSettings(1).renderingPath = 3;
    settings->GetTierSettings(1).useHDR = true;
    settings->SetTransparencySortMode(2);
    settings->SetLightsUseCCT(true);
    DynamicArray<uint8_t> stream(kMemTempAlloc);
    {
        // The writer's scope ends before the stream's data and size are used for reading.
        BinaryWriteTransfer writer(stream, 0);
        settings->TransferBinaryWrite(writer);
    }
    GraphicsSettings* loaded = Object::Produce<GraphicsSettings>();
    Own(loaded);
    BinaryReadTransfer reader(stream.Data(), stream.Size(), 0, kMemBaseObject);
    loaded->TransferBinaryRead(reader);
    // Reading must use up exactly the bytes written; a field missing or sized differently on one
    // side would leave the position off.
    EXPECT_EQ(reader.GetPosition(), stream.Size());
    EXPECT_EQ(loaded->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode, 0);
    EXPECT_EQ(loaded->GetTierSettings(1).renderingPath, 3);
    EXPECT_TRUE(loaded->GetTierSettings(1).useHDR);
    EXPECT_EQ(loaded->GetTransparencySortMode(), 2);
    EXPECT_TRUE(loaded->GetLightsUseCCT());
    // This flag was never set, so it also shows that the CCT flag beside it was not loaded into
    // the wrong field.
    EXPECT_FALSE(loaded->GetLightsUseLinearIntensity());
}

TEST_F(GraphicsSettingsTest, CamerasTakeTheSortDefaultsAndTheTierPath)
{
    // The defaults are set before the camera is made, since it takes its sort mode and axis from
    // them.
    settings->SetTransparencySortMode(3);
    settings->SetTransparencySortAxis(Vector3f(0.0f, 1.0f, 0.0f));
    settings->GetTierSettings(0).renderingPath = 3;
    GetGraphicsCaps().hasDeferredShading = true;
    Camera* camera = MakeCamera();
    EXPECT_EQ(camera->GetTransparencySortMode(), 3);
    EXPECT_EQ(camera->GetTransparencySortAxis().y, 1.0f);
    // A camera without a path of its own reports the tier's path, 3. Once SetRenderingPath gives
    // it one, that value wins over the tier.
    EXPECT_EQ(camera->GetRenderingPath(), 3);
    camera->SetRenderingPath(1);
    EXPECT_EQ(camera->GetRenderingPath(), 1);
}
} // namespace
