#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

// The terrain tests' fixtures: terrain data assets made the way scripts make
// them, textures of one colour, and a component that records the change
// notifications its game object receives.

// What the probes heard, in order: "<object>:<flags>" for "OnTerrainChanged"
// and "terrain <object>:<flags>" for the terrain hook.
inline std::vector<std::string>& TerrainNotifications()
{
    static std::vector<std::string> heard;
    return heard;
}

class TerrainChangeProbe : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TerrainChangeProbe, Component)
    TerrainChangeProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass(TypeRegistry& registry)
    {
        ObjectClassInfo info{99701, "TerrainChangeProbe"};
        info.initCallback = &InitializeClass;
        RegisterObjectClass<TerrainChangeProbe>(registry, info);
    }
    static void InitializeClass()
    {
        GetMessageDispatchTable().SetMessageHandler(TypeOf<TerrainChangeProbe>(), kOnTerrainChanged, &Heard,
                                                    TypeOf<int>());
    }
    static void Heard(Object* receiver, int, MessagePayload& data)
    {
        TerrainNotifications().push_back(std::string(static_cast<Component*>(receiver)->GetGameObject()->GetName()) +
                                         ":" + std::to_string(data.GetInt()));
    }
};

// Reads stored bytes laid out by a type tree into an object, as a loader
// guided by the stored tree does; false when the reader found them corrupt.
inline bool ReadStoredObject(Object& object, TypeTreeBuilder& tree, const ByteWriter& data)
{
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    object.TransferTypeTreeRead(reader);
    return !reader.IsCorrupt();
}

// Terrain hooks of a test's own: the component type and flags handler it sets.
class TestTerrainHooks final : public TerrainComponentHooksInterface
{
public:
    const TypeDescriptor* GetTerrainType() override { return type; }
    void HandleFlags(Component& terrain, int flags) override
    {
        if (handleFlags)
            handleFlags(terrain, flags);
    }
    void TreeInstanceChanged(Component&, int) override {}

    const TypeDescriptor* type = nullptr;
    std::function<void(Component&, int)> handleFlags;
};

class TerrainDataTest : public ::testing::Test
{
protected:
    void SetUp() override { TerrainNotifications().clear(); }
    void TearDown() override
    {
        m_HooksInstall.reset();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyUser(*it);
    }

    // An asset as the script call creates it: the resolution set, then the after-load step.
    TerrainData& NewTerrainData(int resolution)
    {
        TerrainData* data = Object::Produce<TerrainData>();
        data->Reset();
        data->GetHeightmap().SetResolution(resolution);
        data->OnCreatedOrLoaded(kAwakeModeDefault);
        m_Objects.push_back(data);
        return *data;
    }
    // A square texture of one colour (format 4), with mip maps.
    Texture2D& SolidTexture(int size, ColorRGBA32 colour)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1);
        std::vector<ColorRGBA32> texels(size_t(size) * size_t(size), colour);
        texture->SetAllPixels32(0, texels.data(), int(texels.size()));
        texture->Apply(true, false);
        m_Objects.push_back(texture);
        return *texture;
    }
    // A user game object with a probe.
    GameObject& User(const char* name)
    {
        GameObject* user = CreateGameObject(name, "Transform", nullptr);
        AddComponent(*user, TypeOf<TerrainChangeProbe>(), nullptr, nullptr);
        m_GameObjects.push_back(user);
        return *user;
    }
    static void DestroyUser(GameObject* user)
    {
        while (user->GetComponentCount() != 0)
        {
            const size_t last = user->GetComponentCount() - 1;
            Component* component = user->GetComponentAtIndex(last);
            user->DetachComponentAt(last);
            DestroyObjectInstance(component);
        }
        DestroyObjectInstance(user);
    }
    // The terrain hooks the users' notifications take for the rest of the test.
    void SetTerrainHooks(const TypeDescriptor* type, std::function<void(Component&, int)> handleFlags)
    {
        m_Hooks.type = type;
        m_Hooks.handleFlags = std::move(handleFlags);
        if (!m_HooksInstall)
            m_HooksInstall.emplace(TerrainComponentHooksSeam(), &m_Hooks);
    }
    // Forgets an object the test destroyed itself.
    void Forget(Object* object) { std::erase(m_Objects, object); }

    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_GameObjects;
    TestTerrainHooks m_Hooks;
    std::optional<ScopedSeamInstall<TerrainComponentHooksInterface>> m_HooksInstall;
};

inline void RegisterTerrainTestClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"NamedObject", &NamedObject::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"Mesh", &Mesh::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"TerrainData", &TerrainData::RegisterClass},
                                          {"TerrainChangeProbe", &TerrainChangeProbe::RegisterClass}});
}
