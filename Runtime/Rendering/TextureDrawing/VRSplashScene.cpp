// The little scene of the VR splash: its camera, the root that floats in
// front of the viewer, the textured quad, and the first scene's load behind
// it. Game objects and textures travel as their instance ids, so that a
// handle outliving its object (a scene load may destroy the splash's
// objects) resolves to nothing.
#include <vector>

#include "Runtime/Devices/VR/VRSplashScreen.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Startup/PlayerMain.h"

namespace
{
// Hidden and never saved.
constexpr uint32_t kSplashHideFlags = 61;
// Solid colour.
constexpr uint32_t kClearSolidColor = 2;

// Stores the instance id in the pointer's bits, so the result must never be dereferenced. Widening
// through intptr_t keeps the sign, and a negative id such as -12 comes back as -12 in AsObject. A
// null object gives a null handle.
void* AsHandle(Object* object)
{
    return object != nullptr ? reinterpret_cast<void*>(static_cast<intptr_t>(object->GetInstanceID())) : nullptr;
}

// The lookup is repeated on each use instead of keeping the pointer, so callers must be ready for
// null even with a handle that worked before.
template <class T> T* AsObject(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    return ObjectCast<T>(Object::FindByInstanceID(int32_t(reinterpret_cast<intptr_t>(handle))));
}

// Gives null for a null or stale handle, which lets the pose functions and the parenting skip
// objects that are gone.
Transform* TransformOf(void* handle)
{
    GameObject* object = AsObject<GameObject>(handle);
    return object != nullptr ? object->GetTransform() : nullptr;
}

// Null both when there are no player settings and when they name no texture; GetSplashTexture then
// falls back to the built-in one.
Texture2D* SettingsSplashTexture()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->splashScreen.m_VirtualRealitySplashScreen.Resolve() : nullptr;
}

// The name is initialised once, on the first call, and handed out by value afterwards.
FastPropertyName MainTextureName()
{
    static FastPropertyName name;
    [[maybe_unused]] static const bool named = (name.Init("_MainTex"), true);
    return name;
}

// A copy of the built-in quad with every vertex coloured half grey; the
// built-in mesh itself stays as other users know it.
Mesh* MakeSplashQuadMesh()
{
    // A missing built-in mesh and a failed copy both end in a null result. Each call makes a new
    // copy.
    Mesh* quad = ObjectCast<Mesh>(GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), "Quad.fbx"));
    Mesh* mesh = quad != nullptr ? ObjectCast<Mesh>(CloneObject(quad)) : nullptr;
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(kSplashHideFlags);
    // Sized from the copy's own vertex count, so there is one colour for each vertex.
    const std::vector<ColorRGBA> colors(mesh->GetVertexCount(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    mesh->SetColors(colors.data(), colors.size());
    return mesh;
}

// Holds no fields: what it works on arrives through the handles and operation pointers its caller
// keeps. Functions that take an object handle do nothing, or give a default, once the object is
// gone; those that take an operation need a valid pointer.
class VRSplashScene final : public VRSplashSceneInterface
{
public:
    // The handle names the game object and not its Camera component, so SetCameraTargetEye looks
    // the component up again. The position is set on the transform even if no Camera is found.
    void* CreateCamera(const Vector3f& position, const ColorRGBA& background) override
    {
        // The component names form a variable argument list, and the closing nullptr marks its
        // end; leaving it out would make the call read past its arguments.
        GameObject* object = CreateGameObject("camera", "Transform", "Camera", nullptr);
        if (object == nullptr)
            return nullptr;
        object->GetTransform()->SetPosition(position);
        if (Camera* camera = object->FindComponent<Camera>())
        {
            camera->SetClearFlags(kClearSolidColor);
            camera->SetBackgroundColor(background);
        }
        return AsHandle(object);
    }
    void* CreateRoot(const Vector3f& position) override
    {
        GameObject* object = CreateGameObject("SplashRootObject", "Transform", nullptr);
        if (object == nullptr)
            return nullptr;
        object->GetTransform()->SetPosition(position);
        return AsHandle(object);
    }
    bool HasSplashTextureSetting() override { return SettingsSplashTexture() != nullptr; }
    // Tries the given texture first, then the one from the player settings, then the built-in
    // image. A stale handle counts as not given. Width and height are written only on success, so
    // with a null result the caller's values stay as they were.
    void* GetSplashTexture(void* given, int& width, int& height) override
    {
        Texture2D* texture = AsObject<Texture2D>(given);
        if (texture == nullptr)
            texture = SettingsSplashTexture();
        if (texture == nullptr)
            texture = ObjectCast<Texture2D>(
                GetBuiltinResourceManager().GetResource(TypeOf<Texture2D>(), "SorviSplash-cube.png"));
        if (texture == nullptr)
            return nullptr;
        width = texture->GetDataWidth();
        height = texture->GetDataHeight();
        return AsHandle(texture);
    }
    // Unlike the other results this is the texture's native pointer and not an id, so it must not
    // be passed back as a handle.
    void* GetNativeTexture(void* texture) override
    {
        Texture2D* own = AsObject<Texture2D>(texture);
        return own != nullptr ? own->GetNativeTexturePtr() : nullptr;
    }
    // No handle to the quad is returned. Parented to the root, it moves when SetPose moves the
    // root.
    void CreateQuad(void* root, void* texture, const Vector3f& localPosition, const Vector3f& localScale) override
    {
        GameObject* quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        if (quad == nullptr)
            return;
        if (MeshFilter* filter = quad->FindComponent<MeshFilter>())
            filter->SetSharedMesh(MakeSplashQuadMesh());
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
        // The shader may be null here when there is no mapper or the lookup fails; the material is
        // tested for null before it is used.
        Material* material = Material::CreateMaterial(shader, kSplashHideFlags);
        MeshRenderer* renderer = quad->FindComponent<MeshRenderer>();
        if (material != nullptr && renderer != nullptr)
        {
            material->SetTexture(MainTextureName(), AsObject<Texture2D>(texture));
            // The material slot has to exist before index 0 can be filled, so the count is set
            // first.
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAtIndex(material->GetInstanceID(), 0);
        }
        Transform* transform = quad->GetTransform();
        // Parenting comes before the local position and scale, because those are relative to the
        // parent. If the root is gone, the quad stays at the top level and the same values act in
        // world space.
        if (Transform* parent = TransformOf(root))
            transform->SetParent(parent, true);
        transform->SetLocalPosition(localPosition);
        transform->SetLocalScale(localScale);
    }
    void SetCameraTargetEye(void* camera, int eye) override
    {
        if (GameObject* object = AsObject<GameObject>(camera))
            if (Camera* own = object->FindComponent<Camera>())
                own->SetTargetEye(eye);
    }
    void Deactivate(void* object) override
    {
        if (GameObject* own = AsObject<GameObject>(object))
            own->Deactivate(kNormalDeactivate);
    }
    // Both outputs are written in every case. For a missing object they become the origin and (0,
    // 0, 0, 1), the rotation that turns nothing.
    void GetPose(void* object, Vector3f& position, Quaternionf& rotation) override
    {
        Transform* transform = TransformOf(object);
        position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void SetPose(void* object, const Vector3f& position, const Quaternionf& rotation) override
    {
        if (Transform* transform = TransformOf(object))
            transform->SetPositionAndRotation(position, rotation);
    }
    // The returned pointer is the operation itself and not an instance id. It may be null if no
    // load was started, and the functions below use it without a test, so the caller has to check.
    // A normal run polls IsLoadReady, calls AllowActivation, polls IsLoadDone and ends with
    // ReleaseLoad.
    void* StartFirstSceneLoad() override
    {
        AsyncOperation* operation = LoadFirstScene(true);
        // Holds the loaded scene back, so the splash stays up until AllowActivation lets the scene
        // in.
        if (operation != nullptr)
            operation->SetAllowSceneActivation(false);
        return operation;
    }
    bool IsLoadReady(void* operation) override
    {
        // Compares with >= because the operation may have moved past this state between two polls;
        // an equality test could miss it.
        return static_cast<AsyncOperation*>(operation)->GetState() >= AsyncOperation::kStateThreadedDone;
    }
    void AllowActivation(void* operation) override
    {
        static_cast<AsyncOperation*>(operation)->SetAllowSceneActivation(true);
    }
    bool IsLoadDone(void* operation) override { return static_cast<AsyncOperation*>(operation)->IsDone(); }
    // A splash that goes away early (the player quits) lets the held-back
    // scene in, so that nothing waits for it.
    void ReleaseLoad(void* operation) override
    {
        // Activation is allowed before the reference is given up, since the operation may no
        // longer exist after Release. The caller must not use the pointer again.
        AsyncOperation* own = static_cast<AsyncOperation*>(operation);
        own->SetAllowSceneActivation(true);
        own->Release();
    }
    // The path without a background load: unused assets are collected before the scene is loaded,
    // and no operation is handed back to wait for.
    void LoadFirstSceneNow() override
    {
        CollectUnusedAssets(true);
        LoadFirstScene(false);
    }
    void FirstSceneLoaded() override { ResendPauseAndFocus(); }
    double Now() override { return GetHighResolutionTime(); }
};

// One instance with static lifetime, so the address given to the seam stays valid while the player
// runs.
VRSplashScene s_VRSplashScene;
} // namespace

// The class is local to this file, so the seam is the only way for other code to reach it; this
// has to run before the VR splash asks the seam for its scene.
void InstallVRSplashScene()
{
    VRSplashSceneSeam().Install(&s_VRSplashScene);
}
