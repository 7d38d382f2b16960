/*
 * Keeps the process's list of halos and draws those visible to the current camera as one triangle
 * strip. Owners add an entry, fill it through its handle and remove it by the same handle. For a
 * draw, RenderHalos puts each entry into view space, copies the visible ones into batches and
 * schedules one geometry job per used batch; the jobs write the vertices through
 * BuildHaloVertices. The draw call comes after those jobs are complete. The list and the cached
 * material are shared without locking, while the jobs read only their own copies.
 */
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GeometryJobBlock.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
constexpr int kHalosPerBatch = 64;
// Must equal the number of vertices BuildHaloVertices writes, since it sets both the room asked
// for and each halo's offset. A full batch takes 64 * 21 = 1344 vertices.
constexpr int kVerticesPerHalo = 21;
constexpr float kCentreLift = 0.333f;

Material* s_HaloMaterial = nullptr;
HaloManager* s_HaloManager = nullptr;

// One geometry job's halos, copied so the job reads nothing shared.
struct HaloBatch
{
    HaloEntry entries[kHalosPerBatch];
    Vector3f cameraPosition;
    int count = 0;
    bool stereo = false;
};

// Fades from the full colour at depth 2 * size to nothing at depth size. With size 5, z = -10
// leaves the colour alone, z = -7.5 gives a = 128 and turns 255 into 255 * 129 >> 8 = 128, and z =
// -5 gives a = 0 and turns 255 into 0. Nearer halos would make a negative; IsHaloDrawn drops them
// before they get here.
ColorRGBA32 FadedHaloColor(const HaloEntry& entry)
{
    const float s = entry.size;
    const float z = entry.viewPosition.z;
    ColorRGBA32 c = entry.color;
    if (-2.0f * s < z)
    {
        const int a = int(std::floor(-z * 255.0f / s - 255.0f + 0.5f));
        c = ColorRGBA32(uint8_t((c.r * (a + 1)) >> 8), uint8_t((c.g * (a + 1)) >> 8), uint8_t((c.b * (a + 1)) >> 8),
                        uint8_t((c.a * (a + 1)) >> 8));
    }
    return SpriteVertexColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The centre and the ring R0..R8 of a halo.
void HaloPositionsViewSpace(const Vector3f& p, float s, Vector3f* m, Vector3f* ring)
{
    *m = Vector3f(p.x, p.y, p.z + kCentreLift * s);
    const float offsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
        ring[i] = Vector3f(p.x + offsets[i][0] * s, p.y + offsets[i][1] * s, p.z);
    // Repeats the first point so that the last triangle closes the ring.
    ring[8] = ring[0];
}

void HaloPositionsWorldSpace(const Vector3f& p, const Vector3f& eye, float s, Vector3f* m, Vector3f* ring)
{
    const Vector3f toCamera = eye - p;
    Matrix3x3f basis;
    // The second up axis covers a view direction that runs along the first, where the two span no
    // plane. Identity is the last resort, so the basis is set in every case.
    if (!LookRotationToMatrix(toCamera, Vector3f(0, 1, 0), basis) &&
        !LookRotationToMatrix(toCamera, Vector3f(1, 0, 0), basis))
        basis.SetIdentity();
    const Vector3f right = Vector3f(basis.Get(0, 0), basis.Get(1, 0), basis.Get(2, 0)) * s;
    const Vector3f up = Vector3f(basis.Get(0, 1), basis.Get(1, 1), basis.Get(2, 1)) * s;
    const Vector3f forward(basis.Get(0, 2), basis.Get(1, 2), basis.Get(2, 2));
    *m = p - forward * (kCentreLift * s);
    const Vector3f ringOffsets[8] = {-right, -right - up, -up, right - up, right, right + up, up, -right + up};
    for (int i = 0; i < 8; ++i)
        ring[i] = p + ringOffsets[i];
    ring[8] = ring[0];
}

// Writes only to its own descriptor's destination, where halo i starts at vertex i * 21.
void RunHaloGeometryJob(void* data, GeometryJobDescriptor* descriptor)
{
    const HaloBatch& batch = *static_cast<const HaloBatch*>(data);
    SpriteVertex* out = static_cast<SpriteVertex*>(descriptor->vertexDestination);
    if (out == nullptr)
        return;
    for (int i = 0; i < batch.count; ++i)
        BuildHaloVertices(batch.entries[i], batch.cameraPosition, batch.stereo, out + i * kVerticesPerHalo);
}

using HaloJobBlock = GeometryJobBlock<HaloBatch>;

// Given to the device as the clean-up callback, and called directly when nothing gets scheduled.
// The block is found again from its data array.
void FreeHaloJobMemory(void** data)
{
    HaloJobBlock::Release(HaloJobBlock::FromData(data));
}

// View space looks down negative z, so the halo must be at least its own size in front of the
// camera: with size 5, z = -4 is dropped and z = -5 is kept.
bool IsHaloDrawn(const HaloEntry& entry, uint32_t cullingMask)
{
    return entry.viewPosition.z <= -entry.size && (entry.layerMask & cullingMask) != 0;
}
} // namespace

void BuildHaloVertices(const HaloEntry& entry, const Vector3f& cameraPosition, bool stereo, SpriteVertex* out)
{
    const ColorRGBA32 color = FadedHaloColor(entry);
    Vector3f m;
    Vector3f ring[9];
    if (stereo)
        HaloPositionsWorldSpace(entry.position, cameraPosition, entry.size, &m, ring);
    else
        HaloPositionsViewSpace(entry.viewPosition, entry.size, &m, ring);
    const float ringUV[9][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
    const auto put = [&](int k, const Vector3f& p, float u, float v) { out[k] = {p.x, p.y, p.z, color, u, v}; };
    put(0, m, 0.5f, 0.5f);
    // The centre comes before each ring point, so the strip yields the eight triangles (R0, m, R1)
    // to (R7, m, R8). Those in between use the centre twice and cover no area.
    for (int i = 0; i < 9; ++i)
    {
        put(1 + 2 * i, m, 0.5f, 0.5f);
        put(2 + 2 * i, ring[i], ringUV[i][0], ringUV[i][1]);
    }
    // These two centres and the two that open the next halo make the joining triangles degenerate,
    // so many halos can share one strip.
    put(19, m, 0.5f, 0.5f);
    put(20, m, 0.5f, 0.5f);
}

int32_t HaloManager::AddHalo()
{
    HaloEntry entry;
    // Going one past the last handle keeps the list sorted. Gaps are not refilled, but the last
    // handle can come back: with 1, 2, 3 in the list, removing 2 makes the next one 4, while
    // removing 3 makes it 3 again.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size,
                             uint32_t layerMask)
{
    // The view position is left alone, because RenderHalos recomputes it before using it.
    for (HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::RemoveHalo(int32_t handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const HaloEntry& e) { return e.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

// The pointer leads into the vector, so adding or removing a halo can invalidate it.
const HaloEntry* HaloManager::FindHalo(int32_t handle) const
{
    for (const HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}

void HaloManager::RenderHalos(const Shader* replacementShader, ShaderGlobalState& context,
                              const Matrix4x4f& worldToCamera)
{
    if (m_Halos.empty() || replacementShader != nullptr)
        return;
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    // Has to come before the null check below, as it receives the address of the cached material
    // pointer and can set it.
    EnsureShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader, &s_HaloMaterial, 1);
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevice();
    if (s_HaloMaterial == nullptr || camera == nullptr || device == nullptr)
        return;
    const int subShader = s_HaloMaterial->GetShader() != nullptr && s_HaloMaterial->GetShader()->GetParsedForm()
                              ? s_HaloMaterial->GetShader()->GetParsedForm()->GetActiveSubShaderIndex()
                              : 0;

    // One block: the data array, the descriptors, then the batches.
    const int batchCount = int((m_Halos.size() + kHalosPerBatch - 1) / kHalosPerBatch);
    // Sized for the case that every halo is visible: 65 halos need (65 + 63) / 64 = 2 batches.
    HaloJobBlock* block = HaloJobBlock::Create(batchCount);
    if (block == nullptr)
        return;
    void** data = block->data;
    GeometryJobDescriptor* descriptors = block->descriptors;
    HaloBatch* batches = block->records;

    const uint32_t cullingMask = camera->GetCullingMask();
    const Transform* transform = camera->GetTransform();
    const Vector3f cameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const bool stereo = camera->IsStereoEnabled();
    int filled = 0;
    int vertexCount = 0;
    // Every batch gets the camera data now, since the number that will be filled is not yet known.
    for (int b = 0; b < batchCount; ++b)
    {
        HaloBatch& batch = block->Add();
        batch.cameraPosition = cameraPosition;
        batch.stereo = stereo;
    }
    for (HaloEntry& entry : m_Halos)
    {
        entry.viewPosition = worldToCamera.MultiplyPoint3(entry.position);
        if (!IsHaloDrawn(entry, cullingMask))
            continue;
        // Batches fill in order without gaps: the 65th visible halo (filled = 64) goes to batch 1,
        // and only the last used batch can be partly full.
        HaloBatch& batch = batches[filled / kHalosPerBatch];
        batch.entries[batch.count++] = entry;
        ++filled;
    }
    const int used = (filled + kHalosPerBatch - 1) / kHalosPerBatch;
    for (int b = 0; b < used; ++b)
    {
        descriptors[b] = GeometryJobDescriptor{nullptr, nullptr, batches[b].count * kVerticesPerHalo, 0,
                                               int32_t(sizeof(SpriteVertex))};
        vertexCount += descriptors[b].vertexCount;
    }
    // With no job scheduled, the clean-up callback would not run, so the block is released here.
    if (used == 0)
    {
        FreeHaloJobMemory(data);
        return;
    }
    JobGroupHandle fence;
    device->ScheduleGeometryJobs(&RunHaloGeometryJob, &FreeHaloJobMemory, data, descriptors, used,
                                 kTopologyTriangleStrip, &fence);
    // The draws read the chunk once its jobs are done and it is released
    // (the threaded client's buffer sends it to the worker at release).
    const DynamicGeometryChunkHandle chunk = device->GetPendingGeometryChunk();
    device->CompletePendingGeometryJobs();
    if (chunk.vertexData == nullptr)
        return;
    const ViewSpaceDrawScope scope(*device, stereo);
    const int channels = s_HaloMaterial->SetPass(0, context, subShader);
    // A negative result means there is no pass to draw with. Otherwise a single draw covers the
    // vertices of all used batches.
    if (channels >= 0)
        DrawSpriteRange(*device, chunk, uint32_t(channels), 0, vertexCount, 0);
}

HaloManager& GetHaloManager()
{
    CreateHaloManager();
    return *s_HaloManager;
}

void CreateHaloManager()
{
    if (s_HaloManager == nullptr)
        s_HaloManager = new HaloManager();
}

// Clearing the pointer lets a later GetHaloManager start a new, empty list. References taken
// earlier are dangling from here on.
void DestroyHaloManager()
{
    delete s_HaloManager;
    s_HaloManager = nullptr;
}
