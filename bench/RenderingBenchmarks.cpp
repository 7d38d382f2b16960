// One frame of a scene of 2,000 cubes with 20 unlit materials, rendered by a
// camera through the player's display rendering (culling, the forward loop,
// its draw jobs and the per-job draw state) on the null graphics device: the
// CPU time of a frame, with the draws per second in the program's log. For
// reference, the same frame with the camera turned away from every cube
// (culling and the loop's fixed cost only).

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Lighting/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/RendererSet.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kCubeCount = 2000;
constexpr int kMaterialCount = 20;
constexpr int kColumns = 50; // 50 x 40 cubes, 1.5 apart, facing the camera

// The scene, made once for the program; the device is null unless a check
// frame counts the draws.
class CubeScene
{
public:
    CubeScene()
    {
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                Behaviour::RegisterType(registry);
                GameManager::RegisterClass(registry);
                TagManager::RegisterClass(registry);
                GraphicsSettings::RegisterClass(registry);
                Camera::RegisterClass(registry);
                Shader::RegisterClass(registry);
                Material::RegisterClass(registry);
                Mesh::RegisterClass(registry);
                Renderer::RegisterClass(registry);
                MeshFilter::RegisterClass(registry);
                MeshRenderer::RegisterClass(registry);
                BuildSettings::RegisterClass(registry);
            });
        RunDeferredCreates();
        BuildBuiltinShaderParamNames();
        CreateScreenManager();
        GetScreenManager()->screen.width = 1280;
        GetScreenManager()->screen.height = 720;
        SetGfxDeviceForThread(&m_Null);
        CreateShaderGlobalState(false);
        CreateRendererSet();
        CreateCameraRegistry();
        m_Tags = Object::Produce<TagManager>();
        m_Tags->Reset();
        GlobalManagerSlots::SetManager(kTagManagerSlot, m_Tags);
        m_Settings = Object::Produce<GraphicsSettings>();
        m_Settings->Reset();
        m_Settings->PostReset();
        GlobalManagerSlots::SetManager(kGraphicsSettingsSlot, m_Settings);
        m_Build = Object::Produce<BuildSettings>();
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        if (!Build())
            error = "the cube scene could not be made";
        else if (!PlayerFrameRenderingSeam().IsInstalled())
            error = "the player's frame renders no cameras";
    }

    // One frame of display 0 on the given device, closed as the player's
    // loop closes it (the frame's end starts the next frame of the dynamic
    // geometry that batches fill, at present or in the device's end of frame).
    void RenderFrame(GfxDevice& device)
    {
        SetGfxDeviceForThread(&device);
        device.BeginFrame();
        PlayerFrameRenderingSeam()->RenderDisplayCameras(0);
        device.EndFrame();
        // What the player's present does for a device that recycles there
        // (the null device), else what its end of frame does.
        device.DynamicBatchFlush();
        if (device.RecycleAtPresent())
        {
            device.ReleasePendingObjects();
            device.SetDynamicGeometryFrame(GfxDeviceModuleSeam()->AdvanceRenderFrame());
        }
        else
            GfxDeviceEndOfFrame();
        SetGfxDeviceForThread(&m_Null);
    }
    // Turns the camera towards the cubes or away from them.
    void Face(bool cubes)
    {
        m_Camera->GetGameObject()->GetTransform()->SetLocalRotation(cubes ? Quaternionf(0, 0, 0, 1)
                                                                          : Quaternionf(0, 1, 0, 0));
    }
    GfxDevice& NullDevice() { return m_Null; }
    // The build setting that lets the forward loop batch small meshes.
    void BatchDynamically(bool on) { m_Build->enableDynamicBatching = on; }

    std::string error;

private:
    bool Build()
    {
        Shader* shader = LoadShader(MakeUnlitColorShaderText("Bench/Unlit Color"));
        if (shader == nullptr)
            return false;
        std::vector<Material*> materials;
        for (int i = 0; i < kMaterialCount; ++i)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            material->SetColor(FastPropertyName{GetPropertyIDFromString("_Color")},
                               ColorRGBA(float(i) / kMaterialCount, 0.5f, 1.0f - float(i) / kMaterialCount, 1));
            materials.push_back(material);
        }
        Mesh* cube = Object::Produce<Mesh>();
        if (!BuildBuiltinPrimitiveMesh("Cube.fbx", *cube))
            return false;
        static const char* const kCubeClasses[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* object = CreateEngineGameObject(("Cube " + std::to_string(i)).c_str(), kCubeClasses);
            if (object == nullptr)
                return false;
            const float x = (float(i % kColumns) - kColumns * 0.5f) * 1.5f;
            const float y = (float(i / kColumns) - float(kCubeCount / kColumns) * 0.5f) * 1.5f;
            object->GetTransform()->SetLocalPosition(Vector3f(x, y, 60.0f));
            object->FindComponent<MeshFilter>()->SetSharedMesh(cube);
            MeshRenderer* renderer = object->FindComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAtIndex(materials[size_t(i % kMaterialCount)]->GetInstanceID(), 0);
        }
        static const char* const kCameraClasses[] = {"Transform", "Camera", nullptr};
        GameObject* camera = CreateEngineGameObject("Camera", kCameraClasses);
        if (camera == nullptr)
            return false;
        m_Camera = camera->FindComponent<Camera>();
        m_Camera->SetClearFlags(2);
        GetCameraRegistry()->ProcessPendingCameras();
        return true;
    }

    static Shader* LoadShader(const ShaderText& text)
    {
        Shader* shader = Object::Produce<Shader>();
        const std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
        DynamicArray<uint8_t> buffer(kMemSerialization);
        buffer.Assign(data.data(), data.size());
        if (!ReadObjectFromBuffer(*shader, buffer, 0))
            return nullptr;
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        return shader;
    }

    NullGfxDevice m_Null{kMemGfxDevice};
    TagManager* m_Tags = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    BuildSettings* m_Build = nullptr;
    Camera* m_Camera = nullptr;
};

CubeScene& Scene()
{
    static CubeScene scene;
    return scene;
}

void RenderCubes(benchmark::State& state, bool facing, bool batching = true)
{
    CubeScene& scene = Scene();
    if (!scene.error.empty())
        return bench::Fail(state, scene.error);
    scene.Face(facing);
    scene.BatchDynamically(batching);
    // A check frame: the cubes in view are drawn, each once, alone or as one
    // mesh of a dynamic batch.
    LoggingGfxDevice counter(&scene.NullDevice());
    scene.RenderFrame(counter);
    const int cubes = counter.CountCalls(kGfxOp_DrawBuffers) + counter.CountCalls(kGfxOp_DynamicBatchMesh);
    if (facing && cubes < kCubeCount)
        return bench::Fail(state, "a frame drew " + std::to_string(cubes) + " of the 2000 cubes");
    const int draws = counter.CountCalls(kGfxOp_DrawBuffers) + counter.CountCalls(kGfxOp_EndDynamicBatching);
    for (auto _ : state)
        scene.RenderFrame(scene.NullDevice());
    // The table prints time per item where a case counts items, so the frame
    // counts none: its time is per frame. Draws per second go to the log.
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * draws, benchmark::Counter::kIsRate);
}

const bool s_Registered = []
{
    const std::string name = "render a frame of 2000 cubes, 20 materials (null device)";
    bench::Register(name, bench::kOurs, [](benchmark::State& state) { RenderCubes(state, true); });
    bench::Register(name, "the same frame with no cube in view",
                    [](benchmark::State& state) { RenderCubes(state, false); });
    // Batching the small cubes must pay for itself.
    bench::Register(
        name, "the same frame without dynamic batching",
        [](benchmark::State& state) { RenderCubes(state, true, false); }, "<= 1.0");
    return true;
}();
} // namespace
