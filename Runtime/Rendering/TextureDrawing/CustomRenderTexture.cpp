/*
 * Keeps the settings of a material-drawn render texture and turns its update zones into flat lists
 * ready for drawing. The drawing itself is left to the manager: setters either reregister the
 * texture there, mark the zones dirty or clear a checksum, while Update and Initialize only queue
 * requests. Zone edits take effect in the drawn lists when RebuildZonesIfDirty next runs, and a
 * change of double buffering when KeepSecondBufferInStep does. The texture owns its second buffer
 * and destroys it in BeforeDestroy.
 */
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTextureManager.h"

namespace
{
constexpr size_t kMaxZonesPerGroup = 16;
constexpr uint32_t kSecondBufferHideFlags = 61;
} // namespace

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CustomRenderTexture)

CustomRenderTexture::CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

CustomRenderTexture::~CustomRenderTexture() = default;

void CustomRenderTexture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{86, "CustomRenderTexture"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<CustomRenderTexture>(registry, info);
}

void CustomRenderTexture::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    // Set before the base class runs, so that it already sees a texture without depth.
    // Registration comes last, once the base has finished its part.
    SetDepthFormat(0);
    Super::OnCreatedOrLoaded(awakeMode);
    GetCustomRenderTextureManager().Register(*this);
}

void CustomRenderTexture::BeforeDestroy()
{
    // Unregistered before any teardown, so the manager no longer lists the texture while its
    // resources go away.
    GetCustomRenderTextureManager().Unregister(*this);
    Super::BeforeDestroy();
    if (m_SecondBuffer != nullptr)
    {
        m_SecondBuffer->Release();
        DestroyObjectInstance(m_SecondBuffer);
        m_SecondBuffer = nullptr;
    }
}

void CustomRenderTexture::CheckConsistency()
{
    GetCustomRenderTextureManager().Reregister(*this);
    if (m_UpdatePeriod < 0.0f)
        m_UpdatePeriod = 0.0f;
    m_ZonesDirty = true;
    // The zone values may have been loaded in one space while the setting names the other.
    // Comparing the two converts them once; when they agree the values must stay untouched, as a
    // second conversion would scale them again.
    if (m_CurrentUpdateZoneSpace != m_UpdateZoneSpace)
        ConvertZones(m_UpdateZoneSpace);
}

Material* CustomRenderTexture::GetMaterial() const
{
    return m_Material.Resolve();
}

Material* CustomRenderTexture::GetInitializationMaterial() const
{
    return m_InitMaterial.Resolve();
}

Texture* CustomRenderTexture::GetInitializationTexture() const
{
    return m_InitTexture.Resolve();
}

void CustomRenderTexture::SetMaterial(Material* material)
{
    // Instance ids are compared, so the check does not have to resolve the stored reference. The
    // same pattern guards the initialization material and texture.
    if (m_Material.GetInstanceID() == PPtr<Material>(material).GetInstanceID())
        return;
    m_Material = PPtr<Material>(material);
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetInitializationMaterial(Material* material)
{
    if (m_InitMaterial.GetInstanceID() == PPtr<Material>(material).GetInstanceID())
        return;
    m_InitMaterial = PPtr<Material>(material);
    // A material takes over from the other two sources, so the texture is cleared and the colour
    // goes back to white. Passing null leaves both as they are.
    if (material != nullptr)
    {
        SetInitializationTexture(nullptr);
        SetInitializationColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetInitializationTexture(Texture* texture)
{
    if (m_InitTexture.GetInstanceID() == PPtr<Texture>(texture).GetInstanceID())
        return;
    m_InitTexture = PPtr<Texture>(texture);
    m_MaterialChecksum = 0; // the next frame refreshes the dependencies and updates once
}

void CustomRenderTexture::SetInitializationColor(const ColorRGBA& color)
{
    if (m_InitColor == color)
        return;
    m_InitColor = color;
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetUpdateMode(int mode)
{
    if (m_UpdateMode == mode)
        return;
    m_UpdateMode = mode;
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetInitializationMode(int mode)
{
    if (m_InitializationMode == mode)
        return;
    m_InitializationMode = mode;
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetCubemapFaceMask(uint32_t mask)
{
    if (m_CubemapFaceMask == mask)
        return;
    m_CubemapFaceMask = mask;
    GetCustomRenderTextureManager().Reregister(*this);
}

void CustomRenderTexture::SetDoubleBuffered(bool doubleBuffered)
{
    // Only the flag changes here. The buffer itself is made or dropped by the next
    // KeepSecondBufferInStep, so GetSecondBuffer may lag behind the flag until then.
    m_DoubleBuffered = doubleBuffered;
}

void CustomRenderTexture::SetWrapUpdateZones(bool wrap)
{
    if (m_WrapUpdateZones == wrap)
        return;
    m_WrapUpdateZones = wrap;
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetUpdateZoneSpace(int space)
{
    if (m_UpdateZoneSpace == space)
        return;
    m_UpdateZoneSpace = space;
    // Existing zones are rescaled to keep covering the same area. Zones passed to SetUpdateZones
    // after this must already be in the new space.
    ConvertZones(space);
}

void CustomRenderTexture::SetShaderPass(uint32_t pass)
{
    if (m_ShaderPass == pass)
        return;
    Material* material = GetMaterial();
    // Without a material there is no pass count to check against, so any pass is accepted.
    // Comparing in 64 bits keeps a pass above 2147483647 from turning negative and slipping
    // through.
    if (material != nullptr && int64_t(pass) >= int64_t(material->GetPassCount()))
    {
        WarningStringObject(FormatString("Trying to set a non existing pass %d on material %s for Custom Texture %s. "
                                         "Setting pass to 0 instead.",
                                         int(pass), material->GetName(), GetName())
                                .CStr(),
                            this);
        m_ShaderPass = 0;
        return;
    }
    m_ShaderPass = pass;
}

void CustomRenderTexture::SetUpdateZones(const UpdateZoneInfo* zones, size_t count)
{
    // A null pointer counts as an empty list whatever count says; ClearUpdateZones relies on this.
    m_UpdateZones.assign(zones, zones + (zones != nullptr ? count : 0));
    m_ZonesDirty = true;
}

void CustomRenderTexture::Update(int count)
{
    if (m_UpdateMode != kCustomRenderTextureRealtime)
        GetCustomRenderTextureManager().QueueUpdate(*this, count);
}

void CustomRenderTexture::Initialize()
{
    if (m_InitializationMode != kCustomRenderTextureRealtime)
        GetCustomRenderTextureManager().QueueInitialize(*this);
}

// Scales centres and sizes by the texture's extent and leaves rotation alone. On a 256 x 128
// texture of depth 1, the normalized centre (0.25, 0.25, 0.5) becomes (64, 32, 0.5) in pixels, and
// dividing brings it back. The values must not be in toSpace already, which both callers check
// first.
void CustomRenderTexture::ConvertZones(int toSpace)
{
    const Vector3f extent{float(GetWidth()), float(GetHeight()), float(GetVolumeDepth())};
    for (UpdateZoneInfo& zone : m_UpdateZones)
    {
        for (Vector3f* v : {&zone.updateZoneCenter, &zone.updateZoneSize})
        {
            if (toSpace == kCustomRenderTextureZonePixel)
                *v = Vector3f(v->x * extent.x, v->y * extent.y, v->z * extent.z);
            else
                *v = Vector3f(v->x / extent.x, v->y / extent.y, v->z / extent.z);
        }
    }
    m_CurrentUpdateZoneSpace = toSpace;
    m_ZonesDirty = true;
}

// Adds shifted copies of a zone that crosses an edge, so that the part sticking out reappears on
// the opposite side. In normalized space, centre (0.95, 0.5) with size (0.2, 0.2) has a reach of
// about 0.14; 0.95 + 0.14 passes 1, so one copy is added at x = -0.05. Near a corner, as at (0.95,
// 0.95), there are three: one per axis and one diagonal.
void CustomRenderTexture::AppendWrappedCopies(const UpdateZoneInfo& zone, size_t index)
{
    const bool pixel = m_UpdateZoneSpace == kCustomRenderTextureZonePixel;
    const float width = pixel ? float(GetWidth()) : 1.0f;
    const float height = pixel ? float(GetHeight()) : 1.0f;
    const float u = zone.updateZoneCenter.x / width;
    const float v = zone.updateZoneCenter.y / height;
    // Half the diagonal reaches the zone's corners at any rotation, so a turned zone is never
    // judged too small. It can also add a copy that turns out to lie outside.
    const float r =
        0.5f * std::sqrt(zone.updateZoneSize.x * zone.updateZoneSize.x + zone.updateZoneSize.y * zone.updateZoneSize.y);
    int xs[2], ys[2];
    int xCount = 0, yCount = 0;
    if (u + r > 1.0f)
        xs[xCount++] = -1;
    if (u - r < 0.0f)
        xs[xCount++] = 1;
    if (v + r > 1.0f)
        ys[yCount++] = -1;
    if (v - r < 0.0f)
        ys[yCount++] = 1;
    const auto append = [&](int sx, int sy)
    {
        m_ZoneCenters.emplace_back(zone.updateZoneCenter.x + float(sx) * width,
                                   zone.updateZoneCenter.y + float(sy) * height, zone.updateZoneCenter.z, 0.0f);
        m_ZoneSizesAndRotations.emplace_back(zone.updateZoneSize.x, zone.updateZoneSize.y, zone.updateZoneSize.z,
                                             zone.rotation);
        // Copies carry the index of the zone they came from, so a shader sees them as the same
        // zone.
        m_ZonePrimitiveIDs.push_back(float(index));
        // Counts the copy into the last group, so this must run straight after the zone itself was
        // placed there and before another group is opened.
        m_ZoneGroups.back().zoneCount++;
    };
    for (int i = 0; i < xCount; ++i)
        append(xs[i], 0);
    for (int j = 0; j < yCount; ++j)
        append(0, ys[j]);
    for (int i = 0; i < xCount; ++i)
        for (int j = 0; j < yCount; ++j)
            append(xs[i], ys[j]);
}

void CustomRenderTexture::RebuildZonesIfDirty()
{
    if (!m_ZonesDirty)
        return;
    m_ZoneGroups.clear();
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    if (m_UpdateZones.empty())
    {
        const bool pixel = m_UpdateZoneSpace == kCustomRenderTextureZonePixel;
        const Vector3f size = pixel ? Vector3f(float(GetWidth()), float(GetHeight()), float(GetVolumeDepth()))
                                    : Vector3f(1.0f, 1.0f, 1.0f);
        m_ZoneCenters.emplace_back(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f, 0.0f);
        m_ZoneSizesAndRotations.emplace_back(size.x, size.y, size.z, 0.0f);
        m_ZonePrimitiveIDs.push_back(0.0f);
        // With no zones listed, one zone covers the whole texture. Its pass stays -1, whereas
        // listed zones have -1 replaced by m_ShaderPass below.
        m_ZoneGroups.push_back({-1, 1, false});
        m_ZonesDirty = false;
        return;
    }
    for (size_t i = 0; i < m_UpdateZones.size(); ++i)
    {
        const UpdateZoneInfo& zone = m_UpdateZones[i];
        const int32_t pass = zone.passIndex == -1 ? int32_t(m_ShaderPass) : zone.passIndex;
        m_ZoneCenters.emplace_back(zone.updateZoneCenter.x, zone.updateZoneCenter.y, zone.updateZoneCenter.z, 0.0f);
        m_ZoneSizesAndRotations.emplace_back(zone.updateZoneSize.x, zone.updateZoneSize.y, zone.updateZoneSize.z,
                                             zone.rotation);
        m_ZonePrimitiveIDs.push_back(float(i));
        // Only the last group can take a zone, which keeps the drawing order of the list: passes
        // 0, 0, 1, 0 give three groups of 2, 1 and 1 zones. A zone that needs a swap opens a group
        // of its own, though later zones without one may still join it.
        if (!m_ZoneGroups.empty() && m_ZoneGroups.back().pass == pass &&
            size_t(m_ZoneGroups.back().zoneCount) < kMaxZonesPerGroup && !zone.needSwap)
            m_ZoneGroups.back().zoneCount++;
        else
            m_ZoneGroups.push_back({pass, 1, zone.needSwap});
        if (m_WrapUpdateZones)
            AppendWrappedCopies(zone, i);
    }
    m_ZonesDirty = false;
}

void CustomRenderTexture::KeepSecondBufferInStep()
{
    if (!m_DoubleBuffered)
    {
        if (m_SecondBuffer != nullptr)
        {
            m_SecondBuffer->Release();
            DestroyObjectInstance(m_SecondBuffer);
            m_SecondBuffer = nullptr;
        }
        return;
    }
    RenderTexture* second = m_SecondBuffer;
    // These nine settings are the same nine copied to a new buffer below, and the two lists must
    // stay alike. One compared but not copied could differ on every call and rebuild the buffer
    // each time.
    if (second != nullptr && second->GetWidth() == GetWidth() && second->GetHeight() == GetHeight() &&
        second->GetVolumeDepth() == GetVolumeDepth() && second->GetColorFormat() == GetColorFormat() &&
        second->GetDimension() == GetDimension() && second->GetSRGBReadWrite() == GetSRGBReadWrite() &&
        second->GetMipMap() == GetMipMap() && second->GetAutoGenerateMips() == GetAutoGenerateMips() &&
        second->GetDepthFormat() == GetDepthFormat())
        return;
    if (second != nullptr)
    {
        second->Release();
        DestroyObjectInstance(second);
    }
    second = Object::Produce<RenderTexture>();
    second->SetHideFlags(kSecondBufferHideFlags);
    second->SetName(FormatString("%s_2", GetName()).CStr());
    second->SetWidth(GetWidth());
    second->SetHeight(GetHeight());
    second->SetVolumeDepth(GetVolumeDepth());
    second->SetColorFormat(GetColorFormat());
    second->SetDimension(GetDimension());
    second->SetSRGBReadWrite(GetSRGBReadWrite());
    second->SetMipMap(GetMipMap());
    second->SetAutoGenerateMips(GetAutoGenerateMips());
    second->SetDepthFormat(GetDepthFormat());
    // The buffer is produced in code rather than loaded, so its hook is called by hand, after the
    // settings are in place and before Create.
    second->OnCreatedOrLoaded(kAwakeModeDefault);
    second->Create();
    m_SecondBuffer = second;
}
