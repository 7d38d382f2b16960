#include "Tools/DataFolder/OcclusionComposer.h"

#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Lighting/Occlusion/OcclusionCullingData.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
bool ReadCount(const std::string& word, uint32_t limit, uint32_t& out)
{
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<uint32_t>(std::stoul(word));
    return out <= limit;
}

// A scene's identity in the data: the path's bytes folded into four words.
GUID SceneIdentity(const std::string& path)
{
    GUID id;
    uint32_t hash = 2166136261u;
    for (int word = 0; word < 4; ++word)
    {
        for (char c : path)
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        id.data[word] = hash ^ static_cast<uint32_t>(word + 1);
    }
    return id;
}
} // namespace

bool IsOcclusionStatement(const std::string& word)
{
    return word == "occlusion-data";
}

bool ParseOcclusionStatement(const std::vector<std::string>& words, ComposedOcclusion* occlusion,
                             std::string& complaint)
{
    if (occlusion == nullptr)
    {
        complaint = "occlusion data before any scene";
        return false;
    }
    ComposedOcclusion read;
    read.present = true;
    size_t i = 1;
    for (; i + 1 < words.size() && words[i] != "static"; i += 2)
    {
        uint32_t value = 0;
        if (words[i] == "cells" && ReadCount(words[i + 1], 4096, value) && value > 0)
            read.cells = value;
        else if (words[i] == "gates" && ReadCount(words[i + 1], 65536, value))
            read.gates = value;
        else if (words[i] == "version" && ReadCount(words[i + 1], 65535, value))
            read.version = static_cast<uint16_t>(value);
        else
            break;
    }
    if (i < words.size() && words[i] == "static")
        read.staticObjects.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    else if (i != words.size())
    {
        complaint = "'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v> and static <object>...";
        return false;
    }
    if (occlusion->present)
    {
        complaint = "a second 'occlusion-data' in the scene";
        return false;
    }
    *occlusion = read;
    return true;
}

ComposedOcclusionObjects::~ComposedOcclusionObjects()
{
    if (m_Settings != nullptr)
        DestroyObjectInstance(m_Settings);
    if (m_Data != nullptr)
        DestroyObjectInstance(m_Data);
}

bool ComposedOcclusionObjects::Build(const ComposedOcclusion& occlusion, const std::string& scenePath,
                                     const std::vector<GameObject*>& made, const std::function<void(Object*)>& add,
                                     std::string& error)
{
    if (!occlusion.present)
        return true;
    std::vector<Renderer*> renderers;
    for (const std::string& name : occlusion.staticObjects)
    {
        Renderer* renderer = nullptr;
        for (GameObject* gameObject : made)
            if (name == gameObject->GetName())
                renderer = ObjectCast<Renderer>(gameObject->FindComponentOfType(TypeOf<Renderer>()));
        if (renderer == nullptr)
        {
            error = "occlusion data: no renderer on '" + name + "'";
            return false;
        }
        renderers.push_back(renderer);
    }
    VisibilityDataDescription description =
        DescribeCellRow(occlusion.cells, static_cast<uint32_t>(renderers.size()), occlusion.gates);
    description.version = occlusion.version;
    const std::vector<uint8_t> bytes = WriteVisibilityData(description);

    // Written as baked, not loaded: data the player discards is written too.
    m_Data = Object::Produce<OcclusionCullingData>();
    m_Data->SetName((scenePath + " Occlusion").c_str());
    m_Data->SetBakedBytes(bytes.data(), bytes.size());
    OcclusionScene scene;
    scene.sizeRenderers = static_cast<int32_t>(renderers.size());
    scene.scene = SceneIdentity(scenePath);
    m_Data->GetScenes().push_back(scene);
    add(m_Data);

    m_Settings = Object::Produce<OcclusionCullingSettings>();
    m_Settings->m_SceneGUID = scene.scene;
    m_Settings->m_OcclusionCullingData = PPtr<OcclusionCullingData>(m_Data);
    for (Renderer* renderer : renderers)
        m_Settings->m_StaticRenderers.push_back(PPtr<Renderer>(renderer));
    add(m_Settings);
    return true;
}
