#pragma once

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoggingGfxDevice.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ProgramTestDevice.h"
#include "Runtime/Shell/ScreenManager.h"

inline void RegisterCameraTestClasses(TypeRegistry& registry)
{
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByName("GameManager") == nullptr)
        GameManager::RegisterClass(registry);
    for (auto [name, add] : {std::pair{"TagManager", &TagManager::RegisterClass},
                             {"Camera", &Camera::RegisterClass},
                             {"GraphicsSettings", &GraphicsSettings::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
inline const TypeSystemTestRegistration s_CameraTestRegistration(&RegisterCameraTestClasses);

// Cameras on game objects, an 800 x 600 screen, a logging device and a
// graphics settings manager; the renderer spine's objects meanwhile.
class CameraTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        RunDeferredCreates();
        BuildBuiltinShaderParamNames();
        CreateScreenManager();
        GetScreenManager()->screen.width = 800;
        GetScreenManager()->screen.height = 600;
        SetGfxDeviceForThread(&device);
        settings = Object::Produce<GraphicsSettings>();
        settings->Reset();
        settings->PostReset();
        GlobalManagerSlots::SetManager(kGraphicsSettingsSlot, settings);
    }
    void TearDown() override
    {
        RendererSpineTest::TearDown();
        GlobalManagerSlots::ClearManager(settings);
        DestroyObjectInstance(settings);
        SetGfxDeviceForThread(nullptr);
        DestroyScreenManager();
    }
    Camera* MakeCamera(bool active = true)
    {
        GameObject* go = MakeObject(active);
        return Add<Camera>(*go);
    }
    Vector4f BuiltinVector(const char* name)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
    }

    ProgramTestDevice device;
    GraphicsSettings* settings = nullptr;
};
