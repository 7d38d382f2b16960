/*
 * Fills a camera's motion vector texture and publishes it as a global shader texture.
 * RenderMotionVectors first covers the screen with the motion caused by the camera, then draws
 * over it the objects that moved or bring their own motion pass. Bit 4 of a camera's depth texture
 * mode asks for motion vectors, and bit 1 must be set too because the screen pass reads depth.
 * Apart from the drawing, a frame time step advances the renderer updater's stamp while an active
 * camera wants motion vectors.
 */
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr int kMotionVectorTextureType = 15;
constexpr int kRTFormatRGHalf = 13;
// Bit 9 of a node's flags, value 512; the shaders see it as _HasLastPositionData.
constexpr uint32_t kLastPositionDataFlag = 1u << 9;

// An instance ID instead of a pointer, so a material destroyed in the meantime is simply not
// found.
int32_t s_MotionMaterial = 0;

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// The first "MOTIONVECTORS" pass of the shader's active subshader (-1: none).
int FindMotionVectorPass(const Shader* shader)
{
    // Having no shader, no parsed form or no subshader ends in -1, before the active subshader is
    // looked up.
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return -1;
    return form->FindPassOfType(form->GetActiveSubShaderIndex(), kPassMotionVectors);
}

// Checks nothing: the index must come from FindMotionVectorPass on the same shader, whose active
// subshader has not changed since.
ShaderPass* PassAt(const Shader* shader, int pass)
{
    const ParsedShader* form = shader->GetParsedForm();
    return form->GetSubShader(form->GetActiveSubShaderIndex()).passes[size_t(pass)];
}

struct MotionIds
{
    FastPropertyName previousVP, nonJitteredVP, previousM, hasLast, forceNoMotion, depthBias, texture;
    MotionIds()
    {
        previousVP.Init("_PreviousVP");
        nonJitteredVP.Init("_NonJitteredVP");
        previousM.Init("_PreviousM");
        hasLast.Init("_HasLastPositionData");
        forceNoMotion.Init("_ForceNoMotion");
        depthBias.Init("_MotionVectorDepthBias");
        texture.Init("_CameraMotionVectorsTexture");
    }
};

const MotionIds& Ids()
{
    // Built on the first call, so the names are not registered during static initialisation, and
    // reused from then on.
    static const MotionIds ids;
    return ids;
}

// One object's motion draw: the shader and pass (its own, or the default
// pass of the motion material) and its previous world matrix.
struct MotionVectorRecord
{
    // Null means that the object draws with the material of its own slot.
    Material* material = nullptr;
    Shader* shader = nullptr;
    int pass = -1;
    // Index into the context's opaque objects; it also settles ties in the sort.
    size_t object = 0;
};
} // namespace

// The mode is tested first: 0 turns drawing off whatever else holds, while 2 forces a draw even
// for an object at rest, which then gets _ForceNoMotion. Last position data or an own motion pass
// also skips the matrix comparison.
bool NeedsMotionVectorDraw(int motionMode, bool hasLastPositionData, bool shaderHasMotionPass, const Matrix4x4f& world,
                           const Matrix4x4f& previousWorld)
{
    if (motionMode == 0)
        return false;
    if (hasLastPositionData || shaderHasMotionPass || motionMode == 2)
        return true;
    // Elements are compared one by one with a small tolerance. A shift from 1.0 to 1.001 counts as
    // motion, one of 0.000001 doesn't.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(world.m_Data[i] - previousWorld.m_Data[i]) > 1e-5f)
            return true;
    return false;
}

bool AnyCameraNeedsMotionVectors()
{
    const CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr)
        return false;
    // Disabled cameras don't count, and one match is enough.
    for (Camera* camera : registry->GetAllCameras())
        if (camera->GetEnabled() && (camera->GetDepthTextureMode() & 4) != 0)
            return true;
    return false;
}

bool MotionVectorsSupported()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    // Mode 0 switches motion vectors off in the settings, whatever shader is assigned.
    if (settings == nullptr || settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode == 0)
        return false;
    Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.Resolve();
    return shader != nullptr && shader->IsSupported() && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatRGHalf];
}

Material* GetMotionVectorMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr || settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode == 0)
        return nullptr;
    Shader* shader = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.Resolve();
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // The screen pass uses pass 1 or 2, so a shader with fewer than three passes is refused here.
    if (form == nullptr || !shader->IsSupported() || form->GetSubShaderCount() == 0 ||
        form->GetSubShader(form->GetActiveSubShaderIndex()).passes.size() <= 2)
        return nullptr;
    Material* kept = static_cast<Material*>(Object::FindByInstanceID(s_MotionMaterial));
    // The kept material is reused only while the settings still name its shader; after a change a
    // new one is made.
    if (kept != nullptr && kept->GetShader() == shader)
        return kept;
    Material* material = Material::CreateMaterial(shader, 61);
    // Storing 0 after a failure makes the next call try again.
    s_MotionMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Matrix4x4f GetNonJitteredViewProjection(const Camera& camera)
{
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    // Adapts the projection to the graphics API's clip space before it is combined with the view.
    if (GfxDevice* device = GetGfxDevice())
        device->CalculateDeviceProjectionMatrix(&projection, GetGraphicsCaps().usesOpenGLConventions, false);
    // The projection stands on the left, so a point goes through the view matrix first.
    return Multiply(projection, camera.GetWorldToCameraMatrix());
}

void RenderMotionVectors(RenderPassContext& context, CullResults&)
{
    Camera& camera = *context.camera;
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* global = GetShaderGlobalState();
    // Both bits are needed: a mode of 4 gives 4 & 5 = 4 and returns, while 5 or 7 gives 5 and goes
    // on.
    if (device == nullptr || global == nullptr || (camera.GetDepthTextureMode() & 5) != 5 || !MotionVectorsSupported())
        return;
    Material* material = GetMotionVectorMaterial();
    if (material == nullptr)
        return;
    Shader* motionShader = material->GetShader();
    const int defaultPass = FindMotionVectorPass(motionShader);
    if (defaultPass < 0)
        return;
    const MotionIds& ids = Ids();
    const Matrix4x4f previousVP = camera.GetDeviceWorldToClipMatrix();
    const Matrix4x4f nonJitteredVP = GetNonJitteredViewProjection(camera);

    RenderTexture* cameraTarget = camera.GetCurrentTargetTexture();
    // The motion texture can share the camera's depth surface only if there is a target without
    // multisampling, since attachments must agree in sample count. Otherwise it gets a 24-bit
    // depth buffer of its own.
    const bool ownDepth = cameraTarget == nullptr || cameraTarget->GetAntiAliasing() >= 2;
    RenderTexture* texture = TakeDeferredTemporary(kMotionVectorTextureType, -1, -1, ownDepth ? kDepthFormat24 : 0,
                                                   kRTFormatRGHalf, 0, 0, "Camera MotionVectors");
    if (texture == nullptr)
        return;
    RenderTexture* targets[1] = {texture};
    BindDeferredTargets(1, targets, ownDepth ? texture->GetDepthSurface() : GetActiveDepthSurface(cameraTarget), 0);
    const ColorRGBA zero(0, 0, 0, 0);
    // A borrowed depth surface must keep its contents, so depth is cleared only when it belongs to
    // the motion texture.
    device->Clear(ownDepth ? 3u : 1u, &zero, 1.0f, 0);

    // The camera's own motion over the whole screen, from the depth texture.
    {
        // The quad needs an orthographic projection; restoring the matrices afterwards lets the
        // objects draw with the camera's own.
        SavedDeviceMatrices saved;
        saved.Save(*device);
        LoadOrthoProjection(0.0f, camera.GetFar(), *device);
        material->SetMatrix(ids.previousVP, previousVP);
        material->SetMatrix(ids.nonJitteredVP, nonJitteredVP);
        // The shader pass follows the depth choice above: 2 with the texture's own depth buffer, 1
        // with the camera's.
        const int channels = material->SetPass(ownDepth ? 2 : 1, *global);
        DrawScreenQuadAllEyes(*device, camera, channels, Rectf(0, 0, 1, 1), camera.GetNear());
        saved.Restore();
    }

    // The objects that moved (or draw their own motion), front to back.
    RenderNodeQueue& queue = *context.nodeQueue;
    const DynamicArray<VisibleObjectEntry>& objects = context.opaqueObjects;
    DynamicArray<MotionVectorRecord> records(kMemTempAlloc);
    records.Reserve(objects.Size());
    for (size_t i = 0; i < objects.Size(); ++i)
    {
        const VisibleObjectEntry& object = objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const int mode =
            int((node.nodeData.flags & RendererFlags::kMotionVectorsMask) >> RendererFlags::kMotionVectorsShift);
        const int ownPass = FindMotionVectorPass(object.shader);
        if (!NeedsMotionVectorDraw(mode, (node.nodeData.flags & kLastPositionDataFlag) != 0, ownPass >= 0,
                                   node.nodeData.worldMatrix, node.nodeData.previousWorldMatrix))
            continue;
        MotionVectorRecord record;
        record.object = i;
        // An object's own motion pass goes before the default one. Shader, pass and material are
        // chosen together, since the pass index is valid only for that shader.
        record.shader = ownPass >= 0 ? object.shader : motionShader;
        record.pass = ownPass >= 0 ? ownPass : defaultPass;
        record.material = ownPass >= 0 ? nullptr : material;
        records.PushBack(record);
    }
    // The original indices are given to the comparison as well, so that equal objects keep a fixed
    // order from frame to frame.
    std::stable_sort(records.begin(), records.end(),
                     [&](const MotionVectorRecord& a, const MotionVectorRecord& b) {
                         return CompareMotionVectorObjects(objects[a.object], objects[b.object], int32_t(a.object),
                                                           int32_t(b.object));
                     });
    DrawState state;
    state.Init(*global, queue, false, false);
    device->SetViewMatrix(&camera.GetWorldToCameraMatrix());
    // Set globally, because an object's own motion shader doesn't get the values stored in the
    // motion material.
    global->properties.SetMatrix(ids.nonJitteredVP, nonJitteredVP);
    global->properties.SetMatrix(ids.previousVP, previousVP);
    global->properties.SetFloat(ids.depthBias, -0.001f);
    for (const MotionVectorRecord& record : records)
    {
        const VisibleObjectEntry& object = objects[record.object];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const int mode =
            int((node.nodeData.flags & RendererFlags::kMotionVectorsMask) >> RendererFlags::kMotionVectorsShift);
        // Either way a reference is held until the Release at the end of the loop body; an object
        // without a material is skipped.
        MaterialSharedState* shared = record.material != nullptr ? record.material->AcquireSharedMaterialData()
                                                                 : AcquireSlotState(node, object.materialIndex);
        if (shared == nullptr)
            continue;
        // Global properties last from one draw to the next, so these three are written for each
        // record, zeros included; otherwise an object would inherit the previous one's motion.
        global->properties.SetFloat(ids.hasLast, (node.nodeData.flags & kLastPositionDataFlag) != 0 ? 1.0f : 0.0f);
        global->properties.SetFloat(ids.forceNoMotion, mode == 2 ? 1.0f : 0.0f);
        global->properties.SetMatrix(ids.previousM, node.nodeData.previousWorldMatrix);
        state.SetLODFade(node.lodFade);
        SetPassKeywordsForNode(*global, node);
        state.DrawNodeNow(*global, *shared, record.shader, PassAt(record.shader, record.pass), record.pass,
                          object.nodeIndex, object.subMeshIndex, (node.nodeData.flags & kLastPositionDataFlag) != 0);
        shared->Release();
    }
    // The motion texture is unbound as a target before it is offered to shaders, since it can't be
    // written and sampled at once.
    RenderTexture::SetActive(cameraTarget);
    global->properties.SetTexture(ids.texture, texture);
}

// Advances the stamp at most once per call: the first enabled, active camera that wants motion
// vectors ends the search, so two such cameras don't advance it twice.
void AdvanceMotionVectorFrame()
{
    RendererUpdater* updater = GetRendererUpdater();
    if (updater == nullptr)
        return;
    for (Camera* camera : Camera::GetConstructedCameras())
    {
        GameObject* go = camera->GetGameObject();
        if ((camera->GetDepthTextureMode() & 4) != 0 && camera->GetEnabled() && go != nullptr &&
            go->IsActiveInHierarchy())
        {
            updater->AdvanceStamp();
            return;
        }
    }
}

namespace
{
class MotionVectorFrameStep final : public FrameTimeStepInterface
{
public:
    void OnFrameTimeStep() override { AdvanceMotionVectorFrame(); }
};
// A static object, because the seam is given its address and calls it after the install function
// has returned.
MotionVectorFrameStep s_MotionVectorFrameStep;
} // namespace

void InstallMotionVectorFrameStep()
{
    // Until this has run, time steps don't reach AdvanceMotionVectorFrame through this object.
    FrameTimeStepSeam().Install(&s_MotionVectorFrameStep);
}
