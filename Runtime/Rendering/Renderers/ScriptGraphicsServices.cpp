/*
 * Carries out graphics calls made by scripts: binding render targets, drawing a mesh at once,
 * combining meshes for static batching and reading mesh indices. Script data arrives as instance
 * ids, surfaces and raw array bytes, which small helpers turn into engine objects and matrices
 * before the engine is called. The simple target call collects pending surface actions and
 * forwards to the full one. Immediate drawing relies on the pass recorded by an earlier SetPass,
 * and it puts the device's view and world matrices back afterwards.
 */
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshCombiner.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// Sizes the local arrays below, so the buffer counts are clamped to it before they are indexed.
constexpr int kMaxScriptColorBuffers = 8;

// The object of an id, loaded when it is not in memory; none for 0.
Object* ObjectOfInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::FindByInstanceID(instanceID);
    // Loading is tried only after the lookup among objects in memory has failed.
    return object != nullptr ? object : Object::LoadByInstanceID(instanceID);
}

// Copies the bytes instead of casting the pointer, because an element may start at an address not
// aligned for T: with 108-byte elements the second one starts at byte 108, which is not a multiple
// of 8.
template <typename T> T ReadAt(const uint8_t* element, size_t offset)
{
    T value;
    memcpy(&value, element + offset, sizeof(T));
    return value;
}

Matrix4x4f ReadMatrix(const uint8_t* element, size_t offset)
{
    Matrix4x4f matrix;
    memcpy(matrix.m_Data, element + offset, sizeof(matrix.m_Data));
    return matrix;
}

Vector4f ReadVector(const uint8_t* element, size_t offset)
{
    Vector4f vector;
    memcpy(&vector.x, element + offset, sizeof(float) * 4);
    return vector;
}

// The camera's world-to-camera matrix: the inverse of its unscaled transform
// with the view direction turned to -z.
bool CurrentCameraWorldToCamera(Matrix4x4f& out)
{
    // The registry, the camera and its transform may each be missing; in that case the result is
    // false and out is left untouched.
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    Transform* transform = camera != nullptr ? CameraAccessSeam()->GetTransform(*camera) : nullptr;
    if (transform == nullptr)
        return false;
    out = transform->GetWorldToLocalMatrixNoScale();
    // Flips the third row, elements 2, 6, 10 and 14. A point 5 units in front of the camera has z
    // = 5 in the transform's space and -5 in the result.
    for (int column = 0; column < 4; ++column)
        out.m_Data[column * 4 + 2] = -out.m_Data[column * 4 + 2];
    return true;
}

} // namespace

// Fetches the mesh's buffers once for the requested channels, then issues one draw per submesh in
// the chosen range. Nothing is drawn when the buffers cannot be had or the mesh has no submeshes.
void DrawSubMeshes(GfxDevice& device, Mesh& mesh, int submesh, uint32_t channels)
{
    MeshDrawBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels, nullptr, false))
        return;
    const int count = int(mesh.GetSubMeshCount());
    if (count == 0)
        return;
    // Hull (4) or domain (5) programs draw strips and quads as triangles.
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    // With 3 submeshes, -1 gives 0 to 2, 1 gives just 1, and 7 is lowered to 2. A negative value
    // other than -1 draws submesh 0 alone.
    const int first = submesh < 0 ? 0 : std::min(submesh, count - 1);
    const int last = submesh == -1 ? count - 1 : first;
    for (int s = first; s <= last; ++s)
    {
        const DrawBuffersRange range = GetSubMeshDrawRange(mesh.GetSubMeshRange(size_t(s), tessellation));
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                           channels);
    }
}

// Builds one complete binding from the script's buffers and hands it over together with the render
// textures behind it. The colour surfaces and textures are kept in parallel, slot by slot.
bool SetRenderTargetFull(int colorCount, const ScriptRenderBuffer* colors, ScriptRenderBuffer depth, int mipLevel,
                         int cubeFace, int depthSlice, const int32_t* colorLoadActions,
                         const int32_t* colorStoreActions, int32_t depthLoadAction, int32_t depthStoreAction)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    RenderTargetBinding binding;
    RenderTexture* textures[kMaxScriptColorBuffers] = {};
    // At least one colour slot is bound: with no colours given, slot 0 takes the back buffer. A
    // count of 12 becomes 8.
    binding.colorCount = std::clamp(colors != nullptr ? colorCount : 0, 1, kMaxScriptColorBuffers);
    for (int i = 0; i < binding.colorCount; ++i)
    {
        // Slot 0 may exist only because of the lower clamp, so the script's arrays are not read
        // unless it really supplied that slot.
        const bool given = colors != nullptr && i < colorCount;
        textures[i] =
            given ? ObjectCast<RenderTexture>(ObjectOfInstanceID(colors[i].renderTextureInstanceID)) : nullptr;
        RenderSurface* surface = given ? colors[i].surface : nullptr;
        // A buffer without a surface stands for the back buffer, and the depth below follows the
        // same rule.
        binding.color[i] = surface != nullptr ? RenderSurfaceHandle{surface} : device->GetBackBufferColorSurface();
        binding.colorLoad[i] = given && colorLoadActions != nullptr ? colorLoadActions[i] : 0;
        binding.colorStore[i] = given && colorStoreActions != nullptr ? colorStoreActions[i] : 0;
    }
    binding.depth = depth.surface != nullptr ? RenderSurfaceHandle{depth.surface} : device->GetBackBufferDepthSurface();
    binding.depthLoad = depthLoadAction;
    binding.depthStore = depthStoreAction;
    binding.mipLevel = mipLevel;
    binding.cubeFace = cubeFace;
    binding.depthSlice = depthSlice;
    RenderTexture::BindTargets(binding, textures);
    return true;
}

// Takes the load and store actions from the surfaces themselves, then passes them on as explicit
// arrays.
bool SetRenderTargetSimple(int colorCount, const ScriptRenderBuffer* colors, ScriptRenderBuffer depth, int mipLevel,
                           int cubeFace, int depthSlice)
{
    int32_t loads[kMaxScriptColorBuffers] = {};
    int32_t stores[kMaxScriptColorBuffers] = {};
    // May be 0 here, unlike in the full call, which then adds the back buffer slot itself.
    const int count = colors != nullptr ? std::clamp(colorCount, 0, kMaxScriptColorBuffers) : 0;
    for (int i = 0; i < count; ++i)
    {
        if (RenderSurface* surface = colors[i].surface)
        {
            loads[i] = surface->loadAction;
            stores[i] = surface->storeAction;
            // Resetting makes the actions count for one binding. A surface listed in two slots
            // gives them to the first, and the second reads 0.
            surface->loadAction = 0;
            surface->storeAction = 0;
        }
    }
    int32_t depthLoad = 0;
    int32_t depthStore = 0;
    if (depth.surface != nullptr)
    {
        depthLoad = depth.surface->loadAction;
        depthStore = depth.surface->storeAction;
        depth.surface->loadAction = 0;
        depth.surface->storeAction = 0;
    }
    return SetRenderTargetFull(count, colors, depth, mipLevel, cubeFace, depthSlice, loads, stores, depthLoad,
                               depthStore);
}

// Needs a material whose pass was set beforehand, since the channels to draw come from that
// record. The view and world matrices are changed around the draw and then restored, so later
// draws see the state they had before.
void DrawMeshNow(Mesh* mesh, int submesh, const Matrix4x4f& matrix, int32_t generalMatrix)
{
    const LastSetPassRecord& record = GetLastSetPassRecord();
    // The stored reference may be set while its object no longer exists, so both the reference and
    // the object it resolves to are tested.
    if (record.material.IsNull() || static_cast<Material*>(record.material) == nullptr)
    {
        LogMessage("DrawMesh requires material.SetPass before!", 0, nullptr, __LINE__, kLogModeErrorEntry);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || mesh == nullptr)
        return;
    // The device returns a pointer, so the matrix is copied by value; the pointed-to matrix could
    // change with the set call below.
    const Matrix4x4f savedView = *device->GetViewMatrix();
    Matrix4x4f cameraView;
    // With no current camera the device's present view stays in use.
    if (CurrentCameraWorldToCamera(cameraView))
        device->SetViewMatrix(&cameraView);

    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    device->SetWorldMatrixAndType(&matrix, static_cast<uint32_t>(generalMatrix));
    DrawSubMeshes(*device, *mesh, submesh, static_cast<uint32_t>(record.channels));
    device->SetWorldMatrix(&savedWorld);
    device->SetViewMatrix(&savedView);
}

// Position and rotation only, with no scale.
Matrix4x4f DrawMeshNowMatrix(const float position[3], const float rotation[4])
{
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(position[0], position[1], position[2]),
                 Quaternionf{rotation[0], rotation[1], rotation[2], rotation[3]});
    return matrix;
}

// Decodes each 108-byte element into a CombineInstance. The fields read are the mesh id at 0, the
// id of the additional streams at 8, the matrix at 12 and the two lightmap vectors at 76 and 92:
// 12 + 64 = 76, 76 + 16 = 92 and 92 + 16 = 108.
Mesh* CombineVerticesForStaticBatching(const uint8_t* elements, size_t count)
{
    DynamicArray<CombineInstance> instances(kMemTempAlloc);
    // A null array is treated as empty whatever the count says, so the loop does not touch it.
    instances.Resize(elements != nullptr ? count : 0);
    for (size_t i = 0; i < instances.Size(); ++i)
    {
        const uint8_t* element = elements + i * kScriptVertexCombineElementSize;
        CombineInstance& instance = instances[i];
        instance.mesh = ObjectCast<Mesh>(ObjectOfInstanceID(ReadAt<int32_t>(element, 0)));
        instance.additionalVertexStreams = ObjectCast<Mesh>(ObjectOfInstanceID(ReadAt<int32_t>(element, 8)));
        instance.transform = ReadMatrix(element, 12);
        instance.lightmapScaleOffset = ReadVector(element, 76);
        instance.realtimeLightmapScaleOffset = ReadVector(element, 92);
    }
    return StaticBatchingCombineVertices(instances.Data(), instances.Size(), "");
}

// Decodes the 80-byte elements: mesh id at 0, base vertex at 4, source submesh at 12 and the
// matrix at 16, which ends at 80. These offsets differ from the vertex half, so the two layouts
// cannot share a reader.
void CombineIndicesForStaticBatching(const uint8_t* elements, size_t count, Mesh& target)
{
    DynamicArray<CombineInstance> instances(kMemTempAlloc);
    instances.Resize(elements != nullptr ? count : 0);
    for (size_t i = 0; i < instances.Size(); ++i)
    {
        const uint8_t* element = elements + i * kScriptIndexCombineElementSize;
        CombineInstance& instance = instances[i];
        instance.mesh = ObjectCast<Mesh>(ObjectOfInstanceID(ReadAt<int32_t>(element, 0)));
        instance.baseVertex = ReadAt<int32_t>(element, 4);
        instance.sourceSubmesh = ReadAt<int32_t>(element, 12);
        instance.transform = ReadMatrix(element, 16);
    }
    StaticBatchingCombineIndices(instances.Data(), instances.Size(), target);
    // Both flags are set before OnCreatedOrLoaded, so that call sees their final values.
    target.SetIsReadable(false);
    target.SetKeepIndices(true);
    target.OnCreatedOrLoaded(kAwakeModeDefault);
}

// The submesh parameter is unused; it is there to match MeshIndexAdapter.
void MeshAllTrianglesAdapter(const Mesh& mesh, int, DynamicArray<uint32_t>& output)
{
    mesh.GetAllTriangles(output);
}

void MeshSubMeshTrianglesAdapter(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output)
{
    // A negative index reads as out of bounds, which the mesh reports.
    mesh.GetSubMeshTriangles(output, size_t(int64_t(submesh)));
}

void MeshSubMeshIndicesAdapter(const Mesh& mesh, int submesh, DynamicArray<uint32_t>& output)
{
    // Widening through int64_t keeps the sign, so -1 becomes the largest size_t on a 64-bit
    // platform and lies beyond the submesh count.
    mesh.GetIndices(output, size_t(int64_t(submesh)));
}
