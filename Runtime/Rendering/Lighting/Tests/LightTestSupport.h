/*
 * Gives the light tests a ready camera, culling data and factories for lights and textures. SetUp
 * builds the cull data and the frustum planes from one projection, and tests pass both to the
 * light culling. What the factories make is recorded in two vectors, which TearDown empties into
 * destruction before it removes a light list the fixture made.
 */
#pragma once

#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// The texture classes come from the texture tests of the same program.
inline void RegisterLightTestClasses(TypeRegistry& registry)
{
    // More than one test file hands this function over for registration, so a class that is
    // already present is skipped.
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByName("GameManager") == nullptr)
        GameManager::RegisterClass(registry);
    for (auto [name, add] :
         {std::pair{"Light", &Light::RegisterClass}, {"RenderSettings", &RenderSettings::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}

// A camera at the origin looking down -z (60 degrees, square, near 1, far 100)
// with the light list present; lights and textures made by a test are destroyed at its end.
class LightingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A list that exists already belongs to someone else; the flag makes TearDown destroy just
        // a list created here.
        if (GetLightList() == nullptr)
        {
            CreateLightList();
            m_OwnsList = true;
        }
        ShadowCullCamera camera;
        camera.cameraToWorld.SetIdentity();
        camera.worldToCamera.SetIdentity();
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
        camera.worldToClip = projection;
        camera.eyeViewProjections[0] = projection;
        camera.eyeViewProjections[1] = projection;
        camera.nearClip = camera.projectionNear = 1.0f;
        camera.farClip = camera.projectionFar = 100.0f;
        camera.pixelWidth = camera.pixelHeight = 100.0f;
        SetupShadowCullData(camera, nullptr, 50.0f, false, m_Cull);
        ExtractProjectionPlanes(projection, m_Planes);
    }

    void TearDown() override
    {
        // Lights go before the list, since an enabled light is still a member of it. Assets follow
        // the game objects whose lights may refer to them.
        DestroyTestObjects(m_Objects);
        for (Object* o : m_Assets)
            DestroyObjectInstance(o);
        if (m_OwnsList)
            DestroyLightList();
    }

    Light* MakeLight(int32_t type, const Vector3f& position, bool active = true)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        transform->SetPosition(position);
        m_Objects.push_back(go);
        Light* light = Object::Produce<Light>();
        light->Reset();
        go->AttachComponent(*light);
        light->SetType(type);
        if (active)
            go->Activate();
        // Called by hand once the transform, type and activation are in place, so the light starts
        // from its final position and state. An inactive object's light stays out of the list.
        light->OnCreatedOrLoaded(kAwakeModeDefault);
        return light;
    }

    template <class T> T* MakeTexture(int width, int height)
    {
        T* texture = Object::Produce<T>();
        texture->Reset();
        // A cube map needs six faces, other textures one image.
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, std::is_same_v<T, Cubemap> ? 6 : 1, 1);
        m_Assets.push_back(texture);
        return texture;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
    ShadowCullData m_Cull;
    Plane m_Planes[6];
    bool m_OwnsList = false;
};
