/*
 * Lets camera and render loop code run in tests without a real graphics device: calls go to a
 * logging device that forwards to a null device, and tests read back its log and parameter values.
 * The fixture's SetUp saves the graphics caps, then installs a screen, the device and a settings
 * manager, and TearDown takes these away again in an order that later steps depend on. Cameras,
 * shaders and managers come from its helpers, and objects placed in m_Owned are destroyed first. A
 * separate class swaps the render loop's passes for one function while it lives.
 */
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ScopedGLProgramKinds.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Tools/Shaders/ShaderWriter.h"

// Each class is added only if its name is not found, so this can run on a registry that other
// registration functions have partly filled.
inline void RegisterCameraTestClasses(TypeRegistry& registry)
{
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByName("GameManager") == nullptr)
        GameManager::RegisterClass(registry);
    // The first entry spells out std::pair so that the element type of the list can be deduced;
    // the other entries convert to it, so their register functions need the same signature.
    for (auto [name, add] : {std::pair{"TagManager", &TagManager::RegisterClass},
                             {"Camera", &Camera::RegisterClass},
                             {"GraphicsSettings", &GraphicsSettings::RegisterClass},
                             {"Shader", &Shader::RegisterClass},
                             {"Material", &Material::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
// Being inline, this is one object for the whole program however many test files include the
// header, so the registration is made once.
inline const TypeSystemTestRegistration s_CameraTestRegistration(&RegisterCameraTestClasses);

// A logging device of the OpenGL core kind over the null device: shaders
// choose their OpenGL programs, and surfaces and programs are the null device's.
class CameraTestDevice : public LoggingGfxDevice
{
public:
    explicit CameraTestDevice(GfxDevice* target) : LoggingGfxDevice(target) { m_Renderer = kGfxApiOpenGLCore; }
    // The program types of a desktop OpenGL device, and type 2 of the test shaders.
    ScopedGLProgramKinds programKinds{2, 6, 7, 8};
};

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
        // The copy is taken before the changes below. Tests may then alter the caps freely,
        // because TearDown puts the whole structure back.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 16384;
        caps.npot = caps.npotRenderTextureSupport = 2;
        caps.supportsRenderTextureFormat[0] = true;
        for (uint32_t& mask : caps.renderTextureSampleMask)
            mask = 0x2;
        for (uint32_t& mask : caps.depthSampleMask)
            mask = 0x2;
        // The screen manager has to exist before its size can be written through GetScreenManager.
        CreateScreenManager();
        GetScreenManager()->screen.width = 800;
        GetScreenManager()->screen.height = 600;
        SetGfxDeviceForThread(&device);
        // The settings get their defaults before they go into the slot, so code that looks the
        // manager up finds it filled in. It is kept out of m_Owned because TearDown has to clear
        // its slot first.
        settings = Object::Produce<GraphicsSettings>();
        settings->Reset();
        settings->PostReset();
        GlobalManagerSlots::SetManager(kGraphicsSettingsSlot, settings);
    }
    void TearDown() override
    {
        // Going backwards destroys an object before the older ones it may refer to. The device,
        // screen and settings are all still installed at this point, and they stay so while the
        // base fixture is torn down next.
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            DestroyObjectInstance(*it);
        RendererSpineTest::TearDown();
        // The slot is cleared before the object is destroyed, so it never points at a destroyed
        // manager.
        GlobalManagerSlots::ClearManager(settings);
        DestroyObjectInstance(settings);
        // The active render texture is reset while this thread still has its device; the device is
        // removed on the next line.
        RenderTexture::SetActive(nullptr);
        SetGfxDeviceForThread(nullptr);
        DestroyScreenManager();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The camera is not added to m_Owned: it sits on a game object made by the base fixture's
    // MakeObject, which also receives the active flag.
    Camera* MakeCamera(bool active = true)
    {
        GameObject* go = MakeObject(active);
        return Add<Camera>(*go);
    }
    Vector4f BuiltinVector(const char* name)
    {
        int32_t index = -1;
        // An unknown name fails the test with the name printed, but EXPECT does not stop it. The
        // index then stays -1, and the check below returns a default vector instead of indexing
        // with it.
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
    }

    // A loaded shader of one subshader with the given number of equal passes.
    Shader* ShaderWithPasses(const char* name, int passes, const char* vertex = "void main() {}\n",
                             const char* fragment = "void main() {}\n")
    {
        ShaderText text = MakeSimpleShaderText(name, vertex, fragment);
        // Copies of the first pass are appended until the count is reached, so a text that starts
        // with one pass gets two copies for passes = 3. Existing passes are never removed.
        while (static_cast<int>(text.subShaders[0].passes.size()) < passes)
            text.subShaders[0].passes.push_back(text.subShaders[0].passes[0]);
        return LoadShader(text);
    }
    Shader* LoadShader(const ShaderText& text)
    {
        Shader* shader = Object::Produce<Shader>();
        // The shader is listed for destruction before it is read, so it is cleaned up even if a
        // later step fails.
        m_Owned.push_back(shader);
        // The text is built, written out as object data and read back, so the shader takes the
        // path of a loaded object. That is why kAwakeModeLoaded is passed once the read is done.
        const std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
        DynamicArray<uint8_t> buffer(kMemSerialization);
        buffer.Assign(data.data(), data.size());
        EXPECT_TRUE(ReadObjectFromBuffer(*shader, buffer, 0));
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        return shader;
    }
    // A manager of the class with its defaults, in its slot and destroyed at
    // the end of the test (the test clears the slot).
    template <class T, class Slot> T* InstallManager(Slot slot)
    {
        // Owned objects are destroyed at the very start of TearDown, so a slot that still held
        // this manager would point at a destroyed object while the base fixture is torn down.
        T* manager = Own(Object::Produce<T>());
        manager->Reset();
        GlobalManagerSlots::SetManager(slot, manager);
        return manager;
    }
    // Destroyed at the end of the test, in reverse order.
    template <class T> T* Own(T* object)
    {
        // Returning the object lets a test create and hand it over in one expression. Add an
        // object once and do not destroy it in the test, since TearDown destroys each entry.
        m_Owned.push_back(object);
        return object;
    }

    std::vector<Object*> m_Owned;
    // Declared before the logging device, which takes its address. Members are destroyed in
    // reverse order, so the null device outlives the one that forwards to it.
    NullGfxDevice nullDevice{kMemGfxDevice};
    CameraTestDevice device{&nullDevice};
    GraphicsCaps m_SavedCaps;
    GraphicsSettings* settings = nullptr;
};

// Render loop passes that run the given function as the forward pass and
// draw nothing else; installed for a test's lifetime.
class ForwardOnlyRenderLoopPasses : public RenderLoopPassesInterface
{
public:
    using Forward = void (*)(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                             CullResults& cullResults, bool opaque, bool disableDynamicBatching, bool clearCameraTarget,
                             uint32_t renderFlags);
    // A plain function pointer cannot carry captures, so a test's function has to reach its state
    // through the arguments or through statics. It is called without a null check.
    explicit ForwardOnlyRenderLoopPasses(Forward forward) : m_Forward(forward) {}

    void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                              CullResults& cullResults, bool opaque, bool disableDynamicBatching,
                              bool clearCameraTarget, uint32_t renderFlags) override
    {
        m_Forward(context, objects, cullResults, opaque, disableDynamicBatching, clearCameraTarget, renderFlags);
    }
    // This pass and the other empty overrides issue no device calls, so what a test finds in the
    // device log for the passes comes from its forward function.
    void RenderCameraDepthOnly(CameraFrameShared&, const ReplacementShaderRecord&, bool, ShaderGlobalState&) override {}
    void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>&, CameraFrameShared&,
                                const ReplacementShaderRecord&, bool, ShaderGlobalState&) override
    {
    }
    void RenderCameraDepthNormals(CameraFrameShared&, Shader*, const char*, ShaderGlobalState&) override {}
    void RenderMotionVectors(RenderPassContext&, CullResults&) override {}

    Forward m_Forward;

private:
    // Declared after m_Forward, so the function is in place before this object is installed, and
    // the installation is undone first on destruction. The seam is given this object's address, so
    // the object must stay where it was constructed.
    ScopedSeamInstall<RenderLoopPassesInterface> m_Install{RenderLoopPassesSeam(), this};
};
