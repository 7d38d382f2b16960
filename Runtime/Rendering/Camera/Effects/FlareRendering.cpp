// Lens-flare visibility (screen test and raycast, in jobs of 10) and drawing
// (geometry jobs, one draw per run of flares sharing a texture).
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GeometryJobBlock.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
constexpr int kFlaresPerVisibilityJob = 10;
// A directional source has no distance of its own, so its ray gets this fixed length.
constexpr float kDirectionalRayLength = 10000.0f;

// The entry is a copy, but fade points into the camera's list in the manager. Each item has a slot
// of its own, so jobs can write without a lock, as long as that list is not resized while they
// run.
struct FlareVisibilityItem
{
    FlareEntry entry;
    float* fade;
    Vector3f viewportPoint;
};

struct FlareVisibilityJob
{
    FlareVisibilityItem* items;
    int count;
    float farPlane;
    Vector3f cameraPosition;
    float dt;
};

// The screen edges themselves count as outside. The far plane limits only flares with a position.
bool IsFlareOnScreen(const FlareVisibilityItem& item, float farPlane)
{
    const Vector3f& v = item.viewportPoint;
    const bool inside = v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
    // A source behind the camera projects onto the screen mirrored: it is not seen.
    return inside && v.z > 0.0f && (item.entry.directional || v.z < farPlane);
}

// 1 when nothing between the camera and the flare is hit (always without a raycast service).
float FlareTarget(const FlareVisibilityItem& item, const Vector3f& eye)
{
    RaycastInterface* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return 1.0f;
    Vector3f direction = -item.entry.position;
    float length = kDirectionalRayLength;
    if (!item.entry.directional)
    {
        // A flare exactly at the eye has length 0; the fixed direction avoids dividing by it.
        const Vector3f toFlare = item.entry.position - eye;
        length = Magnitude(toFlare);
        direction = length > 0.0f ? toFlare / length : Vector3f(0, 0, 1);
    }
    RaycastHit hit;
    // Layers set in ignoreMask do not block the flare, hence the complement. With the default of
    // all bits set, the mask passed on is 0.
    return raycast->Raycast(eye, direction, length, ~item.entry.ignoreMask, 0, &hit) ? 0.0f : 1.0f;
}

void RunFlareVisibilityJob(void* data)
{
    const FlareVisibilityJob& job = *static_cast<const FlareVisibilityJob*>(data);
    for (int i = 0; i < job.count; ++i)
    {
        const FlareVisibilityItem& item = job.items[i];
        // A flare off the screen gets target 0 without the cost of a raycast. It still fades out
        // step by step instead of vanishing at once.
        const float target = IsFlareOnScreen(item, job.farPlane) ? FlareTarget(item, job.cameraPosition) : 0.0f;
        *item.fade = AdvanceFlareFade(*item.fade, target, item.entry.fadeSpeed, job.dt);
    }
}

Vector3f ViewportPoint(const Camera& camera, const FlareEntry& entry, const Vector3f& eye)
{
    const Vector3f world = entry.directional ? eye + entry.position : entry.position;
    const Vector3f screen = camera.WorldToScreenPoint(world);
    const Rectf rect = camera.GetPixelRect();
    // Taking off the camera's pixel rectangle makes 0..1 span its own viewport: with x 100 and
    // width 800, screen x 500 becomes 0.5. The depth in z passes through unchanged for the far
    // plane test.
    return Vector3f((screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z);
}

Vector3f CameraPosition(const Camera& camera)
{
    const Transform* transform = camera.GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Columns right and up of a basis looking along forward (identity when neither up works).
void FacingBasis(const Vector3f& forward, const Vector3f& up, const Vector3f& fallbackUp, Vector3f& right,
                 Vector3f& basisUp)
{
    Matrix3x3f basis;
    if (!LookRotationToMatrix(forward, up, basis) && !LookRotationToMatrix(forward, fallbackUp, basis))
        basis.SetIdentity();
    right = Vector3f(basis.Get(0, 0), basis.Get(1, 0), basis.Get(2, 0));
    basisUp = Vector3f(basis.Get(0, 1), basis.Get(1, 1), basis.Get(2, 1));
}

// Builds the stereo form of a quad, in world space and turned towards the eye position taken from
// inverseView. Rotated sprites use the world's up axis as reference, with the x axis as fallback
// when looking along it; the others use the camera's up. The corners follow the same ex and ey
// pattern as the view-space quads in BuildFlareVertices.
void BuildFacingQuad(const Vector3f& c, float ex, float ey, const FlareLayoutRect& r, ColorRGBA32 color,
                     const Matrix4x4f& inverseView, bool rotate, SpriteVertex* out)
{
    const Vector3f eye = inverseView.GetPosition();
    const Vector3f cameraUp(inverseView.Get(0, 1), inverseView.Get(1, 1), inverseView.Get(2, 1));
    Vector3f right, up;
    FacingBasis(eye - c, rotate ? Vector3f(0, 1, 0) : cameraUp, rotate ? Vector3f(1, 0, 0) : cameraUp, right, up);
    const Vector3f corners[4] = {c - right * ex - up * ey, c + right * ey - up * ex, c + right * ex + up * ey,
                                 c - right * ey + up * ex};
    const float uvs[4][2] = {{r.u0, 1 - r.w0}, {r.u1, 1 - r.w0}, {r.u1, 1 - r.w1}, {r.u0, 1 - r.w1}};
    for (int k = 0; k < 4; ++k)
        out[k] = {corners[k].x, corners[k].y, corners[k].z, color, uvs[k][0], uvs[k][1]};
}

// Here f is the brightness after conversion to gamma space. It scales alpha as well as the colour.
// m_Fade matters only for elements that take the light's colour; the others are scaled by f
// whatever m_Fade says.
ColorRGBA32 ElementColor(const FlareElement& element, const ColorRGBA& source, float f)
{
    ColorRGBA c = element.m_Color;
    if (element.m_UseLightColor)
    {
        c = ColorRGBA(source.r * c.r, source.g * c.g, source.b * c.b, source.a * c.a);
        if (element.m_Fade)
            c = ColorRGBA(c.r * f, c.g * f, c.b * f, c.a * f);
    }
    else
        c = ColorRGBA(c.r * f, c.g * f, c.b * f, c.a * f);
    return SpriteVertexColor(c.r, c.g, c.b, c.a);
}

// The input holds its own element list, so the job does not read the Flare asset.
struct FlareGeometryJob
{
    FlareGeometryInput input;
};

void RunFlareGeometryJob(void* data, GeometryJobDescriptor* descriptor)
{
    // Without a destination there is nowhere to write, and the job does nothing.
    if (descriptor->vertexDestination != nullptr)
        BuildFlareVertices(static_cast<FlareGeometryJob*>(data)->input,
                           static_cast<SpriteVertex*>(descriptor->vertexDestination));
}

using FlareJobBlock = GeometryJobBlock<FlareGeometryJob>;

// The callback gets only the block's data array; FromData leads back to the block that is to be
// released.
void FreeFlareJobMemory(void** data)
{
    FlareJobBlock::Release(FlareJobBlock::FromData(data));
}

FastPropertyName FlareTextureName()
{
    static FastPropertyName name;
    // A static local is initialized once, so Init runs on the first call only, before the name is
    // returned.
    [[maybe_unused]] static const bool named = (name.Init("_FlareTexture"), true);
    return name;
}

// The slot leads back to the flare's entry in the manager; the fade is the value after this
// frame's visibility update.
struct CollectedFlare
{
    const Flare* flare;
    Texture* texture;
    float fade;
    int32_t slot;
};
} // namespace

// Layout 0 has image 0 across the upper half and cells of 0.5 x 0.25 below it: image 4 gives c 1
// and r 1, so u 0.5..1 and w 0.75..1. Layout 1 also starts with the upper half, puts images 1 and
// 2 in the lower left quarter and fills the lower right with cells of 0.25 x 0.125. There image 10
// gives c 1 and r 3, so u 0.75..1 and w 0.875..1. These ranges are before the half-texel inset.
FlareLayoutRect GetFlareLayoutRect(uint32_t i, int32_t layout, float hu, float hw)
{
    if (layout == 0)
    {
        if (i == 0)
            return {hu, hw, 1 - hu, 0.5f - hw};
        const float c = float((i - 1) % 2);
        const float r = float((i - 1) / 2);
        return {hu + 0.5f * c, hw + 0.5f + 0.25f * r, 0.5f * (c + 1) - hu, 0.5f + 0.25f * (r + 1) - hw};
    }
    if (layout == 1)
    {
        if (i == 0)
            return {0, 0, 1 - hu, 0.5f - hw};
        if (i == 1)
            return {0, 0.5f, 0.5f - hu, 0.75f - hw};
        if (i == 2)
            return {0, 0.75f, 0.5f - hu, 1 - hw};
        const float c = float((i - 3) % 2);
        const float r = float((i - 3) / 2);
        return {hu + 0.5f + 0.25f * c, hw + 0.5f + 0.125f * r, 0.5f + 0.25f * (c + 1) - hu,
                0.5f + 0.125f * (r + 1) - hw};
    }
    // Other layouts are square grids of layout - 1 cells a side, at least one. Layout 4 gives a 3
    // x 3 grid, where image 5 is in column 2, row 1.
    const uint32_t g = uint32_t(std::max(layout - 1, 1));
    const float cell = 1.0f / float(g);
    const float column = float(i % g);
    const float row = float(i / g);
    return {hu + column * cell, hw + row * cell, (column + 1) * cell - hu, (row + 1) * cell - hw};
}

void BuildFlareVertices(const FlareGeometryInput& in, SpriteVertex* out)
{
    // A directional source is transformed as a vector, without the camera's translation, so moving
    // the camera does not shift its flare.
    const Vector3f c =
        in.directional ? in.view.MultiplyVector3(-in.position * in.planeDistance) : in.view.MultiplyPoint3(in.position);
    // The unit direction from the view centre to the flare, which rotated sprites follow. At the
    // centre there is none, and (1, 0) stands in to avoid dividing by zero.
    float dx = 1.0f, dy = 0.0f;
    const float length = std::sqrt(c.x * c.x + c.y * c.y);
    if (length > 0.00001f)
    {
        dx = c.x / length;
        dy = c.y / length;
    }
    float b = in.brightness;
    // Squared exponential fog: density 0.05 at depth 10 gives exp(-0.25), about 0.78. The square
    // makes the sign of c.z irrelevant, and density 0 leaves b unchanged.
    if (in.useFog)
        b *= std::exp(-(in.fogDensity * c.z) * (in.fogDensity * c.z));
    const float f = LinearToGammaSpace(b);
    for (const FlareElement& element : in.elements)
    {
        const FlareLayoutRect r =
            GetFlareLayoutRect(element.m_ImageIndex, in.textureLayout, in.halfTexelU, in.halfTexelV);
        // Scaling by depth cancels the shrinking of a perspective view, so the size on screen does
        // not depend on distance. Size 0.5 at depth 10 gives 0.05; with m_Zoom and b 0.5 it gives
        // 0.025. The result keeps the sign of c.z.
        const float h = element.m_Size * c.z * (element.m_Zoom ? 0.01f * b : 0.01f);
        // The corners are (-ex, -ey), (ey, -ex), (ex, ey) and (-ey, ex), each the one before
        // turned by 90 degrees. Equal values give an upright square. For a rotated sprite (ex, ey)
        // points along the flare direction, and 1.4, close to the square root of 2, keeps the
        // diagonal almost the same.
        const float ex = element.m_Rotate ? dx * 1.4f * h : h;
        const float ey = element.m_Rotate ? dy * 1.4f * h : h;
        const ColorRGBA32 color = ElementColor(element, in.color, f);
        // Position 0 stays on the flare, 1 lands on the view centre and 2 is mirrored to the far
        // side. The depth stays that of the flare.
        const float x = (1 - element.m_Position) * c.x;
        const float y = (1 - element.m_Position) * c.y;
        if (in.stereo)
            BuildFacingQuad(in.inverseView.MultiplyPoint3(Vector3f(x, y, c.z)), ex, ey, r, color, in.inverseView,
                            element.m_Rotate, out);
        else
        {
            // With c.z negative, ex and ey of an unrotated sprite are negative too. This corner is
            // then the upper right one and takes u1 and 1 - w0, the right end of the image's upper
            // edge.
            out[0] = {x - ex, y - ey, c.z, color, r.u1, 1 - r.w0};
            out[1] = {x + ey, y - ex, c.z, color, r.u0, 1 - r.w0};
            out[2] = {x + ex, y + ey, c.z, color, r.u0, 1 - r.w1};
            out[3] = {x - ey, y + ex, c.z, color, r.u1, 1 - r.w1};
        }
        out += 4;
    }
}

void FlareManager::UpdateVisibility()
{
    CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    std::vector<float>* fades = GetFades(camera);
    if (camera == nullptr || fades == nullptr)
        return;
    const Vector3f eye = CameraPosition(*camera);
    const TimeManager* time = GetTimeManager();
    // Outside play a whole second is assumed, so a flare with the default fade speed of 3 appears
    // or disappears in one step.
    const float dt = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    std::vector<FlareVisibilityItem> items;
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (m_Flares[i].used)
            items.push_back({m_Flares[i], &(*fades)[i], ViewportPoint(*camera, m_Flares[i], eye)});
    std::vector<FlareVisibilityJob> jobs;
    // 23 flares give jobs of 10, 10 and 3. This runs after items is complete, because growing the
    // vector would invalidate the pointers into it; entries is filled after jobs for the same
    // reason.
    for (size_t first = 0; first < items.size(); first += kFlaresPerVisibilityJob)
        jobs.push_back({&items[first], int(std::min<size_t>(kFlaresPerVisibilityJob, items.size() - first)),
                        camera->GetFar(), eye, dt});
    std::vector<JobArrayEntry> entries;
    for (FlareVisibilityJob& job : jobs)
        entries.push_back({&RunFlareVisibilityJob, &job});
    JobGroupHandle fence;
    SubmitJobArray(fence, entries.data(), int(entries.size()));
    // The jobs use items and jobs, which are locals, so they must finish before this returns.
    // Callers can then read the new fades at once.
    WaitForJobGroup(fence);
}

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera, ShaderGlobalState& context)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    EnsureShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader, &m_Material, 1);
    Shader* shader = m_Material != nullptr ? m_Material->GetShader() : nullptr;
    CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevice();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    const int subShader = shader->GetParsedForm() != nullptr ? shader->GetParsedForm()->GetActiveSubShaderIndex() : 0;
    Matrix4x4f inverseView;
    InvertMatrix4x4Full(worldToCamera, inverseView);
    const RenderSettings* render = GetRenderSettings();
    const float fogDensity = render != nullptr && render->m_Fog ? render->m_FogDensity : 0.0f;
    // Twice the near distance keeps directional flares from being cut off by the near plane.
    const float planeDistance = 2.0f * camera->GetNear();

    // Must come before the flares are collected, since the fades it writes decide which are drawn.
    UpdateVisibility();
    const std::vector<float>* fades = GetFades(camera);
    if (fades == nullptr)
        return;
    std::vector<CollectedFlare> collected;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        // A flare that is now hidden is still drawn until its fade reaches 0. Slots whose asset or
        // texture does not resolve are left out.
        const Flare* flare = entry.used && (*fades)[i] > 0.0f ? ObjectCast<Flare>(ResolvePPtr(entry.flare)) : nullptr;
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        collected.push_back({flare, texture, (*fades)[i], int32_t(i)});
    }
    if (collected.empty())
        return;

    const bool stereo = camera->IsStereoEnabled();
    const int count = int(collected.size());
    FlareJobBlock* block = FlareJobBlock::Create(count);
    if (block == nullptr)
        return;
    for (int k = 0; k < count; ++k)
    {
        const CollectedFlare& c = collected[size_t(k)];
        const FlareEntry& entry = m_Flares[size_t(c.slot)];
        const Vector2f texel = c.texture->GetTexelSize();
        block->Add().input = FlareGeometryInput{worldToCamera,
                                                inverseView,
                                                c.fade * entry.brightness,
                                                entry.color,
                                                c.flare->GetTextureLayout(),
                                                fogDensity,
                                                planeDistance,
                                                entry.directional,
                                                c.flare->GetUseFog(),
                                                entry.position,
                                                texel.x * 0.5f,
                                                texel.y * 0.5f,
                                                stereo,
                                                c.flare->GetElements()};
        // The vertex count must equal what BuildFlareVertices writes, four per element. The
        // descriptors follow the order of collected, on which the draw ranges below depend.
        block->descriptors[k] = GeometryJobDescriptor{nullptr, nullptr, 4 * int32_t(c.flare->GetElements().size()), 0,
                                                      int32_t(sizeof(SpriteVertex))};
    }
    JobGroupHandle fence;
    device->ScheduleGeometryJobs(&RunFlareGeometryJob, &FreeFlareJobMemory, block->data, block->descriptors, count,
                                 kTopologyQuads, &fence);
    // The draws read the chunk once its jobs are done and it is released
    // (the threaded client's buffer sends it to the worker at release).
    const DynamicGeometryChunkHandle chunk = device->GetPendingGeometryChunk();
    device->CompletePendingGeometryJobs();
    if (chunk.vertexData == nullptr)
        return;

    // The vertices are in view space, or in world space for stereo, so the scope is told which.
    const ViewSpaceDrawScope scope(*device, stereo);
    const Texture* current = nullptr;
    int channels = -1;
    int first = 0;
    int pending = 0;
    // Draws the vertices gathered since the last call, with 6 indices for each 4 vertices: 24
    // vertices need 36. first advances even when a negative channels value skips the draw, so
    // later ranges still start at their own vertices.
    const auto flush = [&]
    {
        if (pending > 0 && channels >= 0)
            DrawSpriteRange(*device, chunk, uint32_t(channels), first, pending, pending / 4 * 6);
        first += pending;
        pending = 0;
    };
    for (const CollectedFlare& c : collected)
    {
        if (c.texture != current)
        {
            // The waiting vertices belong to the previous texture and must be drawn before the new
            // one is set. Only neighbours share a draw: textures A, A, B, A take three.
            flush();
            current = c.texture;
            context.properties.SetTexture(FlareTextureName(), c.texture);
            channels = m_Material->SetPass(0, context, subShader);
        }
        pending += 4 * int(c.flare->GetElements().size());
    }
    flush();
}
