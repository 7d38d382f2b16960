/*
 * Keeps pointers to registered custom render textures in several lists and draws their
 * initialisations and updates. Registration and the queue methods only fill lists; FrameUpdate
 * works through them, refreshing dependencies first, then drawing initialisations, then updates in
 * dependency order. The list methods choose which faces or slices to draw and make each the active
 * target, and the single-slice methods then draw into whatever target is active, so the two must
 * run in that order. Links between textures are held as instance ids on the textures themselves
 * and looked up again at each use. The player loop drives all this through
 * UpdateCustomRenderTextures, and a device callback queues everything again.
 */
#include "Runtime/Rendering/TextureDrawing/CustomRenderTextureManager.h"

#include <algorithm>
#include <map>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/StaticInit/GlobalConstants.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// UpdateOne passes arrays of exactly this length to the material, whatever the zone count, and
// splits larger groups into several draws.
constexpr int kZoneArraySize = 16;
constexpr uint32_t kBlitMaterialHideFlags = 61;

struct PropertyIds
{
    FastPropertyName centers, sizesAndRotations, primitiveIDs, updateSpace, texcoordW, is3D, info, self2D, self3D,
        selfCube, color, mainTex;
};

const PropertyIds& Ids()
{
    // Built on the first call rather than at program start, so Init runs only once something needs
    // the ids.
    static const PropertyIds ids = []
    {
        PropertyIds p;
        // Pairs each member with its shader name. The pointers refer to the local p, so they may
        // be used only before it is returned.
        const std::pair<FastPropertyName*, const char*> names[] = {
            {&p.centers, "CustomRenderTextureCenters"},
            {&p.sizesAndRotations, "CustomRenderTextureSizesAndRotations"},
            {&p.primitiveIDs, "CustomRenderTexturePrimitiveIDs"},
            {&p.updateSpace, "CustomRenderTextureUpdateSpace"},
            {&p.texcoordW, "CustomRenderTexture3DTexcoordW"},
            {&p.is3D, "CustomRenderTextureIs3D"},
            {&p.info, "_CustomRenderTextureInfo"},
            {&p.self2D, "_SelfTexture2D"},
            {&p.self3D, "_SelfTexture3D"},
            {&p.selfCube, "_SelfTextureCube"},
            {&p.color, "_Color"},
            {&p.mainTex, "_MainTex"}};
        for (const auto& [id, name] : names)
            id->Init(name);
        return p;
    }();
    return ids;
}

// Takes out the first entry only. Where a texture was queued three times, two requests remain.
void RemoveOnce(CustomRenderTextureManager::List& list, const CustomRenderTexture* texture)
{
    auto it = std::find(list.begin(), list.end(), texture);
    if (it != list.end())
        list.erase(it);
}

// Removes every entry for the texture and keeps the order of the others, which matters for the
// sorted realtime list.
void RemoveAll(CustomRenderTextureManager::List& list, const CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

void AddIfAbsent(CustomRenderTextureManager::List& list, CustomRenderTexture* texture)
{
    if (std::find(list.begin(), list.end(), texture) == list.end())
        list.push_back(texture);
}

// Callers must expect null, since a stored id can outlive its texture, and they skip such entries.
CustomRenderTexture* CustomTextureOf(int32_t instanceID)
{
    return ObjectCast<CustomRenderTexture>(Object::FindByInstanceID(instanceID));
}

// These dimensions are drawn slice by slice through the depth-slice argument of SetActiveTarget,
// while a cube is addressed by face.
bool IsVolume(int dimension)
{
    return dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
}

// The length of the longest chain of dependencies below a texture.
int DependencyDepth(const CustomRenderTexture& texture, std::map<int32_t, int>& depths)
{
    const int32_t id = texture.GetInstanceID();
    // The map is shared by all comparisons of one sort, so each texture's dependencies are walked
    // once.
    if (auto it = depths.find(id); it != depths.end())
        return it->second;
    // The entry must exist before the recursion below, or two textures reading each other would
    // recurse without end.
    depths[id] = 0; // a cycle counts as no further depth
    int depth = 0;
    // If A reads B and B reads C, C gets 0, B gets 1 and A gets 2. Ids that no longer resolve to a
    // custom texture add nothing.
    for (int32_t dependency : texture.GetDependsOn())
        if (const CustomRenderTexture* other = CustomTextureOf(dependency))
            depth = std::max(depth, DependencyDepth(*other, depths) + 1);
    depths[id] = depth;
    return depth;
}

// A slice number from a zone's float bound, kept within one slice of the
// volume (also for infinite or missing values) before it is truncated.
int ClampedSlice(float value, int depth)
{
    const float low = -1.0f, high = float(depth) + 1.0f;
    // Written as a negated comparison because NaN fails every comparison and so also ends up here.
    // Converting NaN or a huge float to int directly would be undefined behaviour.
    if (!(value >= low))
        return int(low);
    // With a depth of 8 the result lies between -1 and 9: 2.9 gives 2, and 100.0 gives 9. The
    // caller does the final clamp to real slices.
    return value <= high ? int(value) : int(high);
}

void ForEachTextureProperty(Material* material, const auto& visit)
{
    if (material == nullptr)
        return;
    // A stale material builds its properties first, so that the walk below reads the built set.
    if (material->IsStale())
        material->BuildProperties();
    for (const auto& entry : material->GetSavedProperties().m_TexEnvs)
        visit(entry.second.m_Texture.Resolve());
}
} // namespace

CustomRenderTextureManager& GetCustomRenderTextureManager()
{
    static CustomRenderTextureManager s_Manager;
    return s_Manager;
}

// Compares addresses with a linear search through m_All.
bool CustomRenderTextureManager::IsRegistered(const CustomRenderTexture& texture) const
{
    return std::find(m_All.begin(), m_All.end(), &texture) != m_All.end();
}

// Adds a texture once; a second call returns early. A texture without a material is accepted, but
// one whose shader is unsupported is left out of every list, so FrameUpdate does not reach it.
void CustomRenderTextureManager::Register(CustomRenderTexture& texture)
{
    if (IsRegistered(texture))
        return;
    if (Material* material = texture.GetMaterial())
    {
        Shader* shader = material->GetShader();
        if (shader != nullptr && !shader->IsSupported())
        {
            if (material->IsStale())
                material->BuildProperties();
            return;
        }
    }
    // Dependencies are not worked out here but at the start of the next FrameUpdate that runs.
    m_PendingRefresh.push_back(&texture);
    m_All.push_back(&texture);
    // Must follow the insertion into m_All, because Reregister ignores textures it does not find
    // there.
    Reregister(texture);
}

void CustomRenderTextureManager::Unregister(CustomRenderTexture& texture)
{
    RemoveOnce(m_UpdateRequests, &texture);
    RemoveAll(m_InitRequests, &texture);
    RemoveAll(m_RealtimeUpdates, &texture);
    RemoveAll(m_RealtimeInits, &texture);
    RemoveAll(m_PendingRefresh, &texture);
    const int32_t id = texture.GetInstanceID();
    // Links are stored on both ends, so this texture's id is erased from the sets of its
    // neighbours. RefreshDependencies never links a texture to itself, so these loops do not erase
    // from the set they are walking.
    for (int32_t dependency : texture.m_DependsOn)
        if (CustomRenderTexture* other = CustomTextureOf(dependency))
            other->m_UsedBy.erase(id);
    for (int32_t user : texture.m_UsedBy)
        if (CustomRenderTexture* other = CustomTextureOf(user))
            other->m_DependsOn.erase(id);
    // Cleared only now, since the two loops above still needed the sets.
    texture.m_DependsOn.clear();
    texture.m_UsedBy.clear();
    RemoveAll(m_All, &texture);
}

// Sorts the texture into lists again after a change of mode. OnLoad modes become one-off requests
// and realtime modes go into the lists that last between frames; with other modes the texture
// waits for QueueUpdate or QueueInitialize.
void CustomRenderTextureManager::Reregister(CustomRenderTexture& texture)
{
    if (!IsRegistered(texture))
        return;
    if (texture.m_UpdateMode == kCustomRenderTextureRealtime)
        RemoveOnce(m_UpdateRequests, &texture);
    if (texture.m_InitializationMode == kCustomRenderTextureRealtime)
        RemoveOnce(m_InitRequests, &texture);
    // Removing first keeps repeated calls from listing the texture twice, and drops it from the
    // realtime lists when its mode is no longer realtime.
    RemoveAll(m_RealtimeUpdates, &texture);
    RemoveAll(m_RealtimeInits, &texture);
    if (texture.m_InitializationMode == kCustomRenderTextureOnLoad)
        AddIfAbsent(m_InitRequests, &texture);
    else if (texture.m_InitializationMode == kCustomRenderTextureRealtime)
        AddIfAbsent(m_RealtimeInits, &texture);
    if (texture.m_UpdateMode == kCustomRenderTextureOnLoad)
        AddIfAbsent(m_UpdateRequests, &texture);
    else if (texture.m_UpdateMode == kCustomRenderTextureRealtime)
    {
        m_RealtimeUpdates.push_back(&texture);
        // The new entry sits at the end regardless of what it reads, so the next FrameUpdate has
        // to sort the list.
        m_Resort = true;
    }
}

// One entry is added per requested update: a count of 3 makes UpdateList visit the texture three
// times in the same frame, and a count of 0 or less adds nothing.
void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture& texture, int count)
{
    for (int i = 0; i < count; ++i)
        m_UpdateRequests.push_back(&texture);
}

// Duplicates are kept, so a texture queued twice is initialised twice.
void CustomRenderTextureManager::QueueInitialize(CustomRenderTexture& texture)
{
    m_InitRequests.push_back(&texture);
}

// Runs on every frame update and creates only what is missing. If the shader cannot be found the
// id stays 0 and the next frame tries again.
void CustomRenderTextureManager::CreateDrawObjects()
{
    if (GetBlitMaterial() == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
        Material* material = shader != nullptr ? Material::CreateMaterial(shader, kBlitMaterialHideFlags) : nullptr;
        m_BlitMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    GfxDevice* device = GetGfxDevice();
    if (m_DepthState == nullptr && device != nullptr)
    {
        DepthStateDesc desc;
        // Zones are flat quads drawn over one another, so depth is neither written nor allowed to
        // reject them.
        desc.depthWrite = 0;
        desc.depthFunc = 8; // always
        m_DepthState = device->CreateDepthState(desc);
    }
}

void CustomRenderTextureManager::DestroyDrawObjects()
{
    // The lookup by id gives null if the material has already gone, which avoids destroying it a
    // second time.
    if (Material* material = GetBlitMaterial())
        DestroyObjectInstance(material);
    m_BlitMaterialID = 0;
    m_DepthState = nullptr; // owned by the device's state cache
}

void CustomRenderTextureManager::QueueAll()
{
    // The old objects must be dropped first, because CreateDrawObjects keeps any that still exist.
    DestroyDrawObjects();
    CreateDrawObjects();
    for (CustomRenderTexture* texture : m_All)
    {
        // Textures initialised every frame are drawn from m_RealtimeInits anyway, so a request
        // would repeat the work.
        if (texture->m_InitializationMode != kCustomRenderTextureRealtime)
            AddIfAbsent(m_InitRequests, texture);
        m_UpdateRequests.push_back(texture);
    }
}

// Rebuilds the texture's links from the textures it can read: its initialisation texture and the
// texture properties of both materials.
void CustomRenderTextureManager::RefreshDependencies(CustomRenderTexture& texture)
{
    Material* material = texture.GetMaterial();
    Material* initMaterial = texture.GetInitializationMaterial();
    // FrameUpdate compares against these values to notice material changes. A missing material
    // counts as 0, so adding or removing one normally shows up as a change too.
    texture.m_MaterialChecksum = material != nullptr ? material->ComputeCRC() : 0;
    texture.m_InitMaterialChecksum = initMaterial != nullptr ? initMaterial->ComputeCRC() : 0;
    const int32_t id = texture.GetInstanceID();
    // Old back links are removed before the set is cleared, otherwise former dependencies would
    // still list this texture as a user.
    for (int32_t dependency : texture.m_DependsOn)
        if (CustomRenderTexture* other = CustomTextureOf(dependency))
            other->m_UsedBy.erase(id);
    texture.m_DependsOn.clear();
    const auto add = [&](Texture* candidate)
    {
        CustomRenderTexture* other = ObjectCast<CustomRenderTexture>(candidate);
        // Ordinary textures need no ordering, and a texture reading itself is handled by double
        // buffering, not by a link.
        if (other == nullptr || other == &texture)
            return;
        texture.m_DependsOn.insert(other->GetInstanceID());
        other->m_UsedBy.insert(id);
    };
    add(texture.GetInitializationTexture());
    ForEachTextureProperty(material, add);
    ForEachTextureProperty(initMaterial, add);
}

// Sorts by dependency depth: if A reads B and B reads C, the list A, B, C becomes C, B, A. The
// sort is stable, so textures of equal depth, and repeated requests for one texture, keep their
// order.
void CustomRenderTextureManager::SortByDependencies(List& list)
{
    std::map<int32_t, int> depths;
    std::stable_sort(list.begin(), list.end(),
                     [&](CustomRenderTexture* a, CustomRenderTexture* b)
                     { return DependencyDepth(*a, depths) < DependencyDepth(*b, depths); });
}

void CustomRenderTextureManager::FrameUpdate(bool force)
{
    TimeManager* time = GetTimeManager();
    // Without a time manager each call counts as a new frame, so the check below does not hold it
    // back.
    const int32_t frame = time != nullptr ? time->GetFrameCount() : m_LastFrame + 1;
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    CreateDrawObjects();
    // Comes before the checksum comparison below, so that a newly registered texture already has
    // its checksums recorded and is not taken for a changed one.
    for (CustomRenderTexture* texture : m_PendingRefresh)
        RefreshDependencies(*texture);
    m_PendingRefresh.clear();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (CustomRenderTexture* texture : m_All)
    {
        // Time is added for every registered texture, whether or not it is drawn this frame;
        // UpdateList compares the sum with the update period.
        texture->m_TimeSinceUpdate += delta;
        texture->Create();
        texture->RebuildZonesIfDirty();
        texture->KeepSecondBufferInStep();
        Material* material = texture->GetMaterial();
        Material* initMaterial = texture->GetInitializationMaterial();
        const uint32_t checksum = material != nullptr ? material->ComputeCRC() : 0;
        const uint32_t initChecksum = initMaterial != nullptr ? initMaterial->ComputeCRC() : 0;
        // A changed material may read other textures, so the links are rebuilt before the sort,
        // and an update is queued whatever the texture's update mode.
        if (checksum != texture->m_MaterialChecksum || initChecksum != texture->m_InitMaterialChecksum)
        {
            RefreshDependencies(*texture);
            m_UpdateRequests.push_back(texture);
        }
    }
    // Initialisations go first so that an update in the same frame starts from the initialised
    // contents.
    InitializeList(m_InitRequests);
    InitializeList(m_RealtimeInits);
    UpdateList(m_UpdateRequests, true);
    // This list is sorted in place and survives the frame, so it needs sorting again only when
    // flagged. The request list is refilled each time and is therefore sorted on every run.
    UpdateList(m_RealtimeUpdates, m_Resort);
    m_UpdateRequests.clear();
    m_InitRequests.clear();
    m_Resort = false;
}

// Null means none was created or it has since been destroyed; CreateDrawObjects then makes a new
// one.
Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    return m_BlitMaterialID != 0 ? ObjectCast<Material>(Object::FindByInstanceID(m_BlitMaterialID)) : nullptr;
}

ShaderGlobalState* CustomRenderTextureManager::GetContext() const
{
    return GetShaderGlobalState();
}

// The index means a face for cubes and a depth slice for volumes. Index 3 selects face 3, slice 0
// of a cube, but face -1, slice 3 of a 3D texture; a 2D texture uses -1 and 0. The second buffer
// may be asked for only if it exists, which both callers check.
void CustomRenderTextureManager::SetActiveTarget(CustomRenderTexture& texture, bool secondBuffer, int index)
{
    RenderTexture* target = secondBuffer ? texture.m_SecondBuffer : &texture;
    const int dimension = texture.GetDimension();
    RenderTexture::SetActive(target, 0, dimension == kTexDimCube ? index : -1, IsVolume(dimension) ? index : 0);
}

void CustomRenderTextureManager::InitializeList(const List& list)
{
    if (list.empty())
        return;
    RenderTexture* previous = RenderTexture::GetActive(0);
    const List copy = list; // drawing may change the lists
    for (CustomRenderTexture* texture : copy)
    {
        const int dimension = texture->GetDimension();
        // One draw for a 2D texture, six faces for a cube, and one per slice otherwise.
        const int count = dimension == kTexDim2D ? 1 : (dimension == kTexDimCube ? 6 : texture->GetVolumeDepth());
        const bool doubleBuffered = texture->m_DoubleBuffered && texture->m_SecondBuffer != nullptr;
        for (int index = 0; index < count; ++index)
        {
            // Each face has one bit in the mask: a mask of 5 draws faces 0 and 2 only.
            if (dimension == kTexDimCube && (texture->m_CubemapFaceMask & (1u << index)) == 0)
                continue;
            SetActiveTarget(*texture, doubleBuffered, index);
            InitializeOne(*texture, index);
            // Both buffers get the initial contents. The next update copies the second buffer over
            // the texture, while other materials may read the texture before that.
            if (doubleBuffered)
            {
                SetActiveTarget(*texture, false, index);
                InitializeOne(*texture, index);
            }
        }
    }
    RenderTexture::SetActive(previous);
}

// Fills the active target from the first source found: the initialisation material, then the
// initialisation texture tinted with the colour, then the plain colour. The caller must have set
// the target.
void CustomRenderTextureManager::InitializeOne(CustomRenderTexture& texture, int index)
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* context = GetContext();
    if (device == nullptr)
        return;
    const float depth = float(texture.GetVolumeDepth());
    const Vector2f scale(1.0f, 1.0f), offset(0.0f, 0.0f);
    if (Material* initMaterial = texture.GetInitializationMaterial())
    {
        // Gives the shader the slice position as a fraction: slice 2 of 8 is passed as 0.25.
        initMaterial->SetFloat(Ids().texcoordW, float(index) / depth);
        initMaterial->SetVector(Ids().info,
                                Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), depth, float(index)));
        if (context != nullptr)
            Graphics::BlitMaterial(*context, nullptr, nullptr, initMaterial, 0, 0, -1, scale, offset);
        return;
    }
    Texture* initTexture = texture.GetInitializationTexture();
    if (initTexture == nullptr)
    {
        // A clear needs no shader, so a plain colour works even while the blit material is
        // missing.
        const ColorRGBA color = texture.GetInitializationColor();
        device->Clear(1, &color, 1.0f, 0);
        return;
    }
    Material* blit = GetBlitMaterial();
    if (blit == nullptr || context == nullptr)
        return;
    // The blit material is shared between textures, so both properties have to be set again for
    // each draw.
    blit->SetColor(Ids().color, texture.GetInitializationColor());
    blit->SetTexture(Ids().mainTex, initTexture);
    Graphics::BlitMaterial(*context, nullptr, nullptr, blit, 0, 0, -1, scale, offset);
}

void CustomRenderTextureManager::GetUpdateSliceRange(const CustomRenderTexture& texture, int& first, int& end)
{
    const int depth = texture.GetVolumeDepth();
    const auto& zones = texture.GetUpdateZones();
    first = 0;
    end = depth;
    // Without zones the whole depth is updated.
    if (zones.empty())
        return;
    // Normalised zones are given as fractions of the depth, other zones directly in slices.
    const float scale = texture.GetUpdateZoneSpace() == kCustomRenderTextureZoneNormalized ? float(depth) : 1.0f;
    int low = 0, high = 0;
    for (size_t i = 0; i < zones.size(); ++i)
    {
        // With a depth of 8, a normalised centre of 0.5 and a size of 0.25, the start is (0.5 -
        // 0.125) * 8 = 3 and the end is 3 + 2 = 5, so slices 3 and 4 are drawn.
        const float start = (zones[i].updateZoneCenter.z - zones[i].updateZoneSize.z * 0.5f) * scale;
        const int zoneStart = ClampedSlice(start, depth);
        const int zoneEnd = ClampedSlice(start + zones[i].updateZoneSize.z * scale, depth);
        // The first zone sets both bounds, so the initial zeros do not widen the range. Later
        // zones extend it, and slices lying between two separate zones are included.
        low = i == 0 ? zoneStart : std::min(low, zoneStart);
        high = i == 0 ? zoneEnd : std::max(high, zoneEnd);
    }
    // Zones reaching outside the volume update only the slices it has.
    first = std::clamp(low, 0, depth);
    // Using first as the lower limit keeps the range from running backwards. A zone from 9 to 11
    // in a depth of 8 ends up as [8, 8), which draws nothing.
    end = std::clamp(high, first, depth);
}

void CustomRenderTextureManager::UpdateList(List& list, bool sort)
{
    if (list.empty())
        return;
    // Sorting changes the caller's list and has to happen before the copy is taken.
    if (sort)
        SortByDependencies(list);
    RenderTexture* previous = RenderTexture::GetActive(0);
    const List copy = list;
    for (CustomRenderTexture* texture : copy)
    {
        // Only realtime textures wait for their period: at 0.5 s, a texture last drawn 0.4 s ago
        // is skipped and its time keeps adding up.
        if (texture->m_UpdateMode == kCustomRenderTextureRealtime &&
            texture->m_UpdatePeriod > texture->m_TimeSinceUpdate)
            continue;
        // Starts again from zero, so time beyond the period is not carried over. It also means
        // that a second entry for a realtime texture with a period above zero is skipped in this
        // pass.
        texture->m_TimeSinceUpdate = 0.0f;
        const bool doubleBuffered = texture->m_DoubleBuffered && texture->m_SecondBuffer != nullptr;
        // Draws go into the second buffer while the shader reads the texture itself, so the
        // previous result is brought over before drawing starts.
        if (doubleBuffered)
            CopyTexture_Full(texture->m_SecondBuffer, texture);
        const int dimension = texture->GetDimension();
        // The default range of one draw serves 2D textures.
        int first = 0, end = 1;
        if (dimension == kTexDimCube)
            end = 6;
        else if (IsVolume(dimension))
            GetUpdateSliceRange(*texture, first, end);
        for (int index = first; index < end; ++index)
        {
            if (dimension == kTexDimCube && (texture->m_CubemapFaceMask & (1u << index)) == 0)
                continue;
            SetActiveTarget(*texture, doubleBuffered, index);
            UpdateOne(*texture, index);
        }
    }
    RenderTexture::SetActive(previous, 0, -1, 0);
}

// Draws all update zones of one face or slice into the active target, group by group. Nothing is
// drawn when the material, device or shader state is missing.
void CustomRenderTextureManager::UpdateOne(CustomRenderTexture& texture, int index)
{
    Material* material = texture.GetMaterial();
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* context = GetContext();
    if (material == nullptr || device == nullptr || context == nullptr)
        return;
    // The zone groups and arrays read below must match the current zones.
    texture.RebuildZonesIfDirty();
    const RectInt viewport{0, 0, texture.GetWidth(), texture.GetHeight()};
    device->SetViewport(&viewport);
    const int dimension = texture.GetDimension();
    const float depth = float(texture.GetVolumeDepth());
    const PropertyIds& ids = Ids();
    material->SetFloat(ids.is3D, dimension == kTexDim3D ? 1.0f : 0.0f);
    // Same fraction as in InitializeOne: slice 2 of 8 gives 0.25.
    material->SetFloat(ids.texcoordW, float(index) / depth);
    material->SetFloat(ids.updateSpace, texture.GetUpdateZoneSpace() == kCustomRenderTextureZonePixel ? 1.0f : 0.0f);
    material->SetVector(ids.info, Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), depth, float(index)));
    const bool doubleBuffered = texture.m_DoubleBuffered;
    // Only the slot matching the dimension receives the texture, and only with double buffering.
    // Otherwise the shader would read the very texture it is drawing into, so the slots are set to
    // null.
    material->SetTexture(ids.self2D, doubleBuffered && dimension == kTexDim2D ? &texture : nullptr);
    material->SetTexture(ids.self3D, doubleBuffered && dimension == kTexDim3D ? &texture : nullptr);
    material->SetTexture(ids.selfCube, doubleBuffered && dimension == kTexDimCube ? &texture : nullptr);
    device->SetDepthState(m_DepthState);
    const auto& groups = texture.GetZoneGroups();
    // Runs on across all groups, because their zones lie one after another in the same arrays.
    size_t zone = 0;
    for (size_t k = 0; k < groups.size(); ++k)
    {
        const CustomRenderTextureZoneGroup& group = groups[k];
        // Lets this group read what earlier groups have drawn. The first group needs no copy here,
        // as UpdateList made one before drawing.
        if (k > 0 && group.needSwap && doubleBuffered && texture.m_SecondBuffer != nullptr)
            CopyTexture_Full(texture.m_SecondBuffer, &texture);
        // A pass of -1 stands for the texture's own shader pass.
        const int pass = group.pass == -1 ? int(texture.GetShaderPass()) : group.pass;
        // A group that wrapped copies grew past the shader arrays is drawn in parts.
        for (int done = 0; done < group.zoneCount;)
        {
            // A group of 40 zones is drawn as 16, 16 and 8.
            const int count = std::min(group.zoneCount - done, kZoneArraySize);
            // Zeroed for every part, so unused entries hold no values from the part before; the
            // arrays are passed at full length.
            Vector4f centers[kZoneArraySize] = {}, sizes[kZoneArraySize] = {};
            float ids16[kZoneArraySize] = {};
            // The second condition stops the copy if a group claims more zones than the arrays
            // hold.
            for (int i = 0; i < count && zone + size_t(i) < texture.GetZoneCenters().size(); ++i)
            {
                centers[i] = texture.GetZoneCenters()[zone + size_t(i)];
                sizes[i] = texture.GetZoneSizesAndRotations()[zone + size_t(i)];
                ids16[i] = texture.GetZonePrimitiveIDs()[zone + size_t(i)];
            }
            material->SetVectorArray(ids.centers, centers, kZoneArraySize);
            material->SetVectorArray(ids.sizesAndRotations, sizes, kZoneArraySize);
            material->SetFloatArray(ids.primitiveIDs, ids16, kZoneArraySize);
            // Has to follow the property changes above, so that the pass is applied with this
            // part's values.
            material->SetPass(pass, *context);
            // No vertex buffer is bound; each zone takes six vertices, two triangles, so 16 zones
            // make 96.
            device->DrawNullGeometry(0, 6 * count, 1);
            done += count;
            zone += size_t(count);
        }
    }
}

void CustomRenderTextureManager::Shutdown()
{
    DestroyDrawObjects();
    // Swapping with an empty temporary also frees the memory, which clear() would keep.
    for (List* list :
         {&m_All, &m_InitRequests, &m_RealtimeInits, &m_RealtimeUpdates, &m_UpdateRequests, &m_PendingRefresh})
        List().swap(*list);
    m_Resort = false;
    // Back to the starting value, so a later run is not mistaken for a frame already handled.
    m_LastFrame = -1;
}

// Runs unforced, so a second call within the same frame does nothing.
void UpdateCustomRenderTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !device->IsValidState())
        return;
    GetCustomRenderTextureManager().FrameUpdate(false);
}

namespace
{
// A plain function, because the callback list is given a function pointer.
void QueueAllCustomRenderTextures()
{
    GetCustomRenderTextureManager().QueueAll();
}
} // namespace

void InstallCustomRenderTextureUpdates()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kUpdateCustomRenderTextures, &UpdateCustomRenderTextures);
    GetStandaloneCallbackList(kCallbacksCustomRenderTexture).Register(&QueueAllCustomRenderTextures);
}

void ShutdownCustomRenderTextureManager()
{
    // The phase is cleared only while it still holds this function, so a replacement installed by
    // someone else stays in place.
    if (GetPlayerLoopPhase(PlayerLoopPhase::kUpdateCustomRenderTextures) == &UpdateCustomRenderTextures)
        SetPlayerLoopPhase(PlayerLoopPhase::kUpdateCustomRenderTextures, nullptr);
    GetStandaloneCallbackList(kCallbacksCustomRenderTexture).Unregister(&QueueAllCustomRenderTextures);
    // Comes last, once neither the player loop nor the callback list leads here any more.
    GetCustomRenderTextureManager().Shutdown();
}
