/*
 * Brings finished canvas batches to the screen in one of two ways. Overlay canvases are drawn
 * straight to the graphics device by RenderCanvasOverlays, while world and camera canvases become
 * intermediate renderers that a camera sorts with its other content. Both ways wait for the batch
 * jobs, upload the geometry and then walk the canvas's groups in order, going down into the next
 * child canvas wherever a group stands for a nested one. The depth test mode is a global shader
 * property, so each entry point sets it before handling its canvases.
 */
#include "Runtime/UserInterface/CanvasRendering.h"

#include <limits>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasUtility.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;
// Overlays pass the depth test everywhere and so stay on top of the scene. Canvases given to
// cameras use the less-or-equal test, so nearer geometry can hide them.
constexpr float kZTestAlways = 8.0f;
constexpr float kZTestLessEqual = 4.0f;

// Kept by id: the object teardown destroys them with every other object.
int32_t s_DefaultMaterial = 0;
int32_t s_ETC1Material = 0;

Material* MakeCanvasMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // A missing shader, or a missing mapper, still gives a material, one with the error shader.
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

// Returns null while there is no format manager, so callers have to test the result.
MeshVertexFormat* CanvasVertexFormat()
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    return manager != nullptr
               ? manager->GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(kCanvasVertexChannels))
               : nullptr;
}

void SetGUIZTestMode(float mode)
{
    static FastPropertyName name;
    // The property name is set up once, as a side effect of initialising this static; later calls
    // go straight to setting the value.
    static const bool initialised = (name.Init("sorvi_GUIZTestMode"), true);
    (void)initialised;
    GetGlobalProperties().SetFloat(name, mode);
}

DrawBuffersRange DrawRangeOf(const CanvasDrawRecord& record)
{
    DrawBuffersRange range;
    range.topology = record.topology;
    range.firstIndexByte = record.firstIndexByte;
    range.indexCount = record.indexCount;
    range.baseVertex = record.baseVertex;
    range.firstVertex = record.firstVertex;
    range.vertexCount = record.vertexCount;
    return range;
}

// Draws the records of one group once per material pass. The caller must have checked that both
// device buffers exist, since they are used here without a test. A group whose material no longer
// resolves is skipped.
void DrawGroup(GfxDevice& device, const CanvasBatchData& data, const CanvasBatchGroup& group)
{
    Material* material = ObjectCast<Material>(ResolvePPtr(group.material));
    ShaderGlobalState* global = GetShaderGlobalState();
    MeshVertexFormat* format = CanvasVertexFormat();
    if (material == nullptr || global == nullptr || format == nullptr)
        return;
    const VertexStreamSource stream{data.deviceVertices->buffer, sizeof(CanvasVertex)};
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // The pass answers the channels its program reads; the attributes follow them.
        const int channels = material->SetPass(pass, *global);
        if (channels < 0)
            continue;
        const uint32_t used = uint32_t(channels) & kCanvasVertexChannels;
        // The vertex declaration has to match the channels the pass really reads, so it is fetched
        // anew for each pass and limited to what a canvas vertex contains.
        VertexDeclaration* declaration = format->GetVertexDeclaration(used);
        for (int i = 0; i < group.drawRecordCount; ++i)
        {
            const CanvasDrawRecord& record = data.drawRecords[size_t(group.firstDrawRecord + i)];
            // The record's properties go on top of the state set by SetPass, so they must be
            // applied after it and before the draw.
            if (record.sheet != nullptr)
                device.ApplyShaderProperties(record.sheet);
            const DrawBuffersRange range = DrawRangeOf(record);
            device.DrawBuffers(data.deviceIndices->buffer, &stream, 1, &range, 1, declaration, used);
        }
    }
}

void DrawOverlay(Canvas& canvas, const Vector2f& size)
{
    CanvasBatchData& data = canvas.GetBatchData();
    // The jobs fill the batch data, so neither the upload nor the groups may be touched before
    // they are done.
    WaitForCanvasBatches(data);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    UploadCanvasGeometry(data);
    const DynamicArray<Canvas*>& children = canvas.GetChildCanvases();
    size_t child = 0;
    // A canvas without groups of its own can still have children with content, so these are drawn
    // before returning.
    if (data.groups.Empty())
    {
        for (Canvas* nested : children)
            DrawOverlay(*nested, size);
        return;
    }
    Matrix4x4f ortho;
    // Maps world x from 0 to size.x and y from 0 to size.y onto the viewport. For a size of 1920
    // by 1080 the world point (960, 540) lands in the centre. The root canvas's matrix is folded
    // in here, which is why view and world stay identity below.
    ortho.SetOrtho(0, size.x, 0, size.y, -1000, 1000);
    const Transform* rootTransform = canvas.GetRootCanvas().GetTransform();
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, rootTransform != nullptr ? rootTransform->GetLocalToWorldMatrix() : IdentityMatrix4x4(),
                        projection);
    const Matrix4x4f identity = IdentityMatrix4x4();
    for (const CanvasBatchGroup& group : data.groups)
    {
        // A nested group holds no draw data; it marks the place in the drawing order where the
        // next child canvas belongs. The index check keeps more markers than children from reading
        // past the list.
        if (group.nestedCanvas)
        {
            if (child < children.Size())
                DrawOverlay(*children[child++], size);
            continue;
        }
        device->SetProjectionMatrix(&projection);
        device->SetViewMatrix(&identity);
        device->SetWorldMatrix(&identity);
        if (data.deviceVertices != nullptr && data.deviceIndices != nullptr)
            DrawGroup(*device, data, group);
    }
}
// One intermediate renderer of a camera for the group, sorted by the sorting canvas's layer and order.
void SubmitGroup(Canvas& canvas, const CanvasBatchGroup& group, const Matrix4x4f& matrix, int layer, Camera& camera,
                 uint16_t order)
{
    const MinMaxAABB bounds = canvas.GetSortingCanvasBounds();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // A minimum of plus infinity or a maximum of minus infinity on all axes means the bounds
    // enclose nothing, so there is nothing to submit.
    if ((bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
        (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf))
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    MeshVertexFormat* format = CanvasVertexFormat();
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kCanvasVertexChannels) : nullptr;
    CanvasBatchIntermediateRenderer* renderer = CreateCanvasBatchIntermediateRenderer(
        &data.users, data.deviceVertices, sizeof(CanvasVertex), declaration, data.deviceIndices, matrix, order,
        bounds.ToAABB(), group.material, layer, 0, false, &camera);
    if (renderer == nullptr)
        return;
    const Canvas& sorting = canvas.GetSortingCanvas();
    const TagManager* tags = GetTagManager();
    // Sorting uses the layer's value, not its id. Without a tag manager the value is 0.
    const int layerValue =
        tags != nullptr ? int16_t(tags->SortingLayerValueFromId(uint32_t(sorting.GetSortingLayerID()))) : 0;
    RendererNodeData& node = renderer->GetNodeData();
    // Layer value in the upper half, sorting order in the lower, so the layer decides first.
    // Adding 32768 turns the signed values into unsigned ones that keep their order: -1 becomes
    // 32767 and 0 becomes 32768. Layer value 0 with order 5 gives 0x80008005. Only the low 16 bits
    // of each value take part.
    node.sortingKey = (uint32_t(uint16_t(int16_t(layerValue) + 32768)) << 16) |
                      uint32_t(uint16_t(int16_t(sorting.GetSortingOrder()) + 32768));
    node.sortingGroupWord = kNoSortingGroupWord;
    for (int i = 0; i < group.drawRecordCount; ++i)
    {
        const CanvasDrawRecord& record = data.drawRecords[size_t(group.firstDrawRecord + i)];
        renderer->AddSubBatch(DrawRangeOf(record), record.sheet);
    }
}

void SubmitToCamera(Canvas& canvas, Camera& camera, uint16_t& counter, bool force)
{
    CanvasBatchData& data = canvas.GetBatchData();
    WaitForCanvasBatches(data);
    UploadCanvasGeometry(data);
    // The geometry is uploaded by now even if this camera is turned away. The force argument lets
    // a camera that is not in the manager be used.
    if (!force && !camera.IsAddedToManager())
        return;
    const Transform* rootTransform = canvas.GetRootCanvas().GetTransform();
    const Matrix4x4f matrix = rootTransform != nullptr ? rootTransform->GetLocalToWorldMatrix() : IdentityMatrix4x4();
    const int layer = canvas.GetGameObject() != nullptr ? int(canvas.GetGameObject()->GetLayer()) : 0;
    const DynamicArray<Canvas*>& children = canvas.GetChildCanvases();
    size_t child = 0;
    if (data.groups.Empty())
    {
        for (Canvas* nested : children)
            SubmitToCamera(*nested, camera, counter, force);
        return;
    }
    for (const CanvasBatchGroup& group : data.groups)
    {
        if (group.nestedCanvas)
        {
            if (child < children.Size())
                SubmitToCamera(*children[child++], camera, counter, force);
            continue;
        }
        // The counter is shared with nested canvases, which keeps groups in drawing order. One
        // group, a nested canvas with two groups and one more group get 1, 2, 3 and 4. A number is
        // used up even when SubmitGroup submits nothing, and the count wraps after 65535.
        counter = uint16_t(counter + 1);
        SubmitGroup(canvas, group, matrix, layer, camera, counter);
    }
}

// A world canvas goes to every camera of the list, a camera canvas only to its own camera.
void SubmitToCameraList(const std::vector<int32_t>& cameraIds, uint16_t& counter)
{
    // The caller has already made sure that the manager exists.
    CanvasManager* manager = GetCanvasManager();
    DynamicArray<Canvas*> canvases(kMemTempAlloc);
    // The loop runs over a copy, so a change to the manager's list during submission cannot
    // disturb it.
    canvases.Assign(manager->GetCanvases().Data(), manager->GetCanvases().Size());
    for (Canvas* canvas : canvases)
    {
        if (canvas->GetEffectiveRenderMode() == Canvas::kRenderModeOverlay)
            continue;
        // Cameras are listed by id and resolved for each canvas, so one that no longer exists is
        // simply skipped.
        for (int32_t id : cameraIds)
        {
            Camera* camera = ObjectCast<Camera>(ResolvePPtr(id));
            if (camera != nullptr && IsCanvasDrawnByCamera(*canvas, *camera))
                SubmitToCamera(*canvas, *camera, counter, false);
        }
    }
}
} // namespace

// An overlay canvas is drawn by no camera. A camera canvas must resolve to exactly this one.
bool IsCanvasDrawnByCamera(const Canvas& canvas, const Camera& camera)
{
    const int mode = canvas.GetEffectiveRenderMode();
    return mode == Canvas::kRenderModeWorld ||
           (mode == Canvas::kRenderModeCamera && canvas.ResolveWorldCamera() == &camera);
}

// Bit 2 of kinds selects the offscreen cameras and bit 1 the onscreen ones; 3 handles both,
// offscreen first. One counter runs through both lists, so the second continues the numbering of
// the first.
void SubmitCanvasesToCameras(int kinds)
{
    CameraRegistry* registry = GetCameraRegistry();
    if (GetCanvasManager() == nullptr || registry == nullptr)
        return;
    SetGUIZTestMode(kZTestLessEqual);
    uint16_t counter = 0;
    if (kinds & 2)
        SubmitToCameraList(registry->GetOffscreenCameraIDs(), counter);
    if (kinds & 1)
        SubmitToCameraList(registry->GetOnscreenCameraIDs(), counter);
}

void SubmitCanvasesToCamera(Camera& camera)
{
    CanvasManager* manager = GetCanvasManager();
    if (manager == nullptr)
        return;
    SetGUIZTestMode(kZTestLessEqual);
    uint16_t counter = 0;
    DynamicArray<Canvas*> canvases(kMemTempAlloc);
    canvases.Assign(manager->GetCanvases().Data(), manager->GetCanvases().Size());
    for (Canvas* canvas : canvases)
    {
        // Passing true for force skips the test for being in the manager, so this also works for a
        // camera that was never added to it.
        if (IsCanvasDrawnByCamera(*canvas, camera))
            SubmitToCamera(*canvas, camera, counter, true);
    }
}

// Returns the material stored under the id, or makes a new one when the id is 0 or its object is
// gone. A failed attempt stores 0, so the next call tries again.
static Material* CachedCanvasMaterial(int32_t& id, const char* shaderName, const char* materialName)
{
    if (Material* material = id != 0 ? ObjectCast<Material>(FindInstanceIDInMap(id)) : nullptr)
        return material;
    Material* material = MakeCanvasMaterial(shaderName, materialName);
    id = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Material* GetDefaultCanvasMaterial()
{
    return CachedCanvasMaterial(s_DefaultMaterial, "UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    return CachedCanvasMaterial(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

void RenderCanvasOverlays(int display)
{
    CanvasManager* manager = GetCanvasManager();
    GfxDevice* device = GetGfxDevice();
    if (manager == nullptr || device == nullptr)
        return;
    const Vector2f size = GetTargetDisplaySize(display);
    RectInt viewport;
    viewport.x = 0;
    viewport.y = 0;
    viewport.width = int32_t(size.x);
    viewport.height = int32_t(size.y);
    device->SetViewport(&viewport);
    int32_t screenParams = -1;
    // Both sizes must be above zero because they are divided by below. For 1920 by 1080 the last
    // two components are about 1.00052 and 1.00093.
    if (FindBuiltinVector("_ScreenParams", &screenParams) && size.x > 0 && size.y > 0)
        device->GetBuiltinParamValues().vectors[screenParams] =
            Vector4f(size.x, size.y, 1.0f + 1.0f / size.x, 1.0f + 1.0f / size.y);
    SetGUIZTestMode(kZTestAlways);
    for (Canvas* canvas : manager->GetCanvases())
    {
        // Canvases for other displays are passed over, so this has to be called once for each
        // display that shows overlays.
        if (canvas->GetTargetDisplay() == display && canvas->GetEffectiveRenderMode() == Canvas::kRenderModeOverlay)
            DrawOverlay(*canvas, size);
    }
}
