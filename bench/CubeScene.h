#pragma once

// The cube-frame benchmarks' scene: 2,000 cubes of 20 unlit materials
// (50 x 40, 1.5 apart, facing the camera) and a camera, with the managers the
// player's display rendering reads. Its shader's programs are made by the
// device current while it is built: the null device, or the one given.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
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

namespace Bench
{
inline constexpr int kCubeCount = 2000;
inline constexpr int kMaterialCount = 20;
inline constexpr int kColumns = 50; // 50 x 40 cubes, 1.5 apart, facing the camera

// The scene, made once for a program; frames render on the device given to
// RenderFrame, between them the building device is current.
class CubeScene
{
public:
    explicit CubeScene(GfxDevice* device = nullptr) : m_Home(device != nullptr ? device : &m_Null)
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
        SetGfxDeviceForThread(m_Home);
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
    // With steps, the frame's camera loop takes them instead of the player's.
    void RenderFrame(GfxDevice& device, CameraFrameSteps* steps = nullptr)
    {
        SetGfxDeviceForThread(&device);
        device.BeginFrame();
        if (steps != nullptr)
            RenderDisplayCameras(0, *steps);
        else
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
        SetGfxDeviceForThread(m_Home);
    }
    // Turns the camera towards the cubes or away from them.
    void Face(bool cubes)
    {
        m_Camera->GetGameObject()->GetTransform()->SetLocalRotation(cubes ? Quaternionf(0, 0, 0, 1)
                                                                          : Quaternionf(0, 1, 0, 0));
    }
    GfxDevice& NullDevice() { return m_Null; }
    Mesh* CubeMesh() const { return m_Cube; }
    // Where cube i stands, and its material's colour.
    static Vector3f CubePosition(int i)
    {
        return Vector3f((float(i % kColumns) - kColumns * 0.5f) * 1.5f,
                        (float(i / kColumns) - float(kCubeCount / kColumns) * 0.5f) * 1.5f, 60.0f);
    }
    static ColorRGBA MaterialColor(int m)
    {
        return ColorRGBA(float(m) / kMaterialCount, 0.5f, 1.0f - float(m) / kMaterialCount, 1);
    }
    // The build setting that lets the forward loop batch small meshes.
    void BatchDynamically(bool on) { m_Build->enableDynamicBatching = on; }
    Camera* MainCamera() const { return m_Camera; }
    // Every cube's renderer, the scene's first, then those added.
    const std::vector<MeshRenderer*>& CubeRenderers() const { return m_Renderers; }
    // One more cube of the first material, standing at position; null when
    // it could not be made.
    MeshRenderer* AddCube(const Vector3f& position, const std::string& name)
    {
        static const char* const kCubeClasses[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        GameObject* object = m_Materials.empty() ? nullptr : CreateEngineGameObject(name.c_str(), kCubeClasses);
        if (object == nullptr)
            return nullptr;
        object->GetTransform()->SetLocalPosition(position);
        object->FindComponent<MeshFilter>()->SetSharedMesh(m_Cube);
        MeshRenderer* renderer = object->FindComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAtIndex(m_Materials[0]->GetInstanceID(), 0);
        m_Renderers.push_back(renderer);
        return renderer;
    }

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
            material->SetColor(FastPropertyName{GetPropertyIDFromString("_Color")}, MaterialColor(i));
            materials.push_back(material);
        }
        m_Materials = materials;
        Mesh* cube = Object::Produce<Mesh>();
        if (!BuildBuiltinPrimitiveMesh("Cube.fbx", *cube))
            return false;
        m_Cube = cube;
        static const char* const kCubeClasses[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* object = CreateEngineGameObject(("Cube " + std::to_string(i)).c_str(), kCubeClasses);
            if (object == nullptr)
                return false;
            object->GetTransform()->SetLocalPosition(CubePosition(i));
            object->FindComponent<MeshFilter>()->SetSharedMesh(cube);
            MeshRenderer* renderer = object->FindComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAtIndex(materials[size_t(i % kMaterialCount)]->GetInstanceID(), 0);
            m_Renderers.push_back(renderer);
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
    GfxDevice* m_Home;
    Mesh* m_Cube = nullptr;
    TagManager* m_Tags = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    BuildSettings* m_Build = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<MeshRenderer*> m_Renderers;
};
} // namespace Bench
