#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/Tests/BlitCopyShader.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Tests/ComposedSceneLoading.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"

// A composed scene loaded on the OpenGL device of a child scenario: the
// device, a fresh serialized-file registry, a script mapper holding the
// built-in copy shader (the copies into render textures go through it) and
// the scene's objects, composed into "<name>_Data" of a private temporary
// folder; everything is taken down again, and the folder removed, at the
// end of the scope.
class ComposedGLChildScene
{
public:
    ComposedGLChildScene(const std::string& name, const std::string& description)
    {
        if (m_GL.Get() == nullptr)
            return;
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        m_Mapper = Object::Produce<ScriptMapper>();
        m_Mapper->Reset();
        GlobalManagerSlots::SetManager(kScriptMapperSlot, m_Mapper);
        m_CopyShader = LoadBlitCopyShader();
        m_Mapper->AddShader(*m_CopyShader);
        std::vector<Object*> assets;
        m_Complaint =
            LoadComposedScene(description, (m_Folder.path / (name + "_Data")).string(), m_GameObjects, assets);
        for (Object* asset : assets)
            m_AssetIDs.push_back(asset->GetInstanceID());
    }
    ~ComposedGLChildScene()
    {
        if (m_GL.Get() == nullptr)
            return;
        DestroyTestObjects(m_GameObjects);
        // Some assets go with the game objects: those still there, last first.
        for (auto it = m_AssetIDs.rbegin(); it != m_AssetIDs.rend(); ++it)
            if (Object* asset = Object::FindByInstanceID(*it))
                DestroyObjectInstance(asset);
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        GlobalManagerSlots::ClearManager(m_Mapper);
        DestroyObjectInstance(m_Mapper);
        DestroyObjectInstance(m_CopyShader);
    }
    ComposedGLChildScene(const ComposedGLChildScene&) = delete;
    ComposedGLChildScene& operator=(const ComposedGLChildScene&) = delete;

    // Null when the device could not be made.
    GfxDevice* Device() const { return m_GL.Get(); }
    // The composer's or the load's complaint, empty when the scene loaded.
    const std::string& Complaint() const { return m_Complaint; }
    const std::vector<GameObject*>& GameObjects() const { return m_GameObjects; }

private:
    struct Folder
    {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("sorvi-gl-scene-" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    };
    Folder m_Folder;
    GLChildDevice m_GL;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_CopyShader = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<int32_t> m_AssetIDs;
    std::string m_Complaint;
};
