/*
 * Declares the settings, zone data and update requests of a render texture redrawn by a material.
 * The author's zones in m_UpdateZones are the source; the group, centre, size and id lists are
 * derived from them and rebuilt on demand. A reader calls RebuildZonesIfDirty and
 * KeepSecondBufferInStep before using the matching getters. Timing, checksums and dependency sets
 * are there for the manager, which is a friend.
 */
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

class Material;
class TypeRegistry;

// Used for both the update mode and the initialization mode. The values are serialized as
// integers, so existing ones must keep their numbers.
enum CustomRenderTextureUpdateMode
{
    kCustomRenderTextureOnLoad = 0,
    kCustomRenderTextureRealtime = 1,
    kCustomRenderTextureOnDemand = 2
};

enum CustomRenderTextureUpdateZoneSpace
{
    kCustomRenderTextureZoneNormalized = 0,
    kCustomRenderTextureZonePixel = 1
};

// One rectangle (box for volumes) redrawn at an update; pass -1 means the
// texture's shader pass.
struct UpdateZoneInfo
{
    // The defaults cover the whole texture only in normalized space; in pixel space they would be
    // a one-pixel zone.
    Vector3f updateZoneCenter{0.5f, 0.5f, 0.5f};
    Vector3f updateZoneSize{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    int32_t passIndex = -1;
    bool needSwap = false;

    static const char* GetTypeString() { return "UpdateZoneInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Names and order make up the stored form of a zone, so changing either affects data
        // already saved.
        transfer.Transfer(updateZoneCenter, "updateZoneCenter");
        transfer.Transfer(updateZoneSize, "updateZoneSize");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(passIndex, "passIndex");
        transfer.Transfer(needSwap, "needSwap");
        transfer.Align();
    }
};

// Zones drawn with one pass in one draw.
struct CustomRenderTextureZoneGroup
{
    int32_t pass = -1;
    // Number of consecutive entries in the centre, size and id lists, wrapped copies included. A
    // group starts where the previous one ends, so a reader walks the lists by adding up these
    // counts.
    int32_t zoneCount = 0;
    bool needSwap = false;
};

// A render texture whose contents a material draws: once at initialisation
// (from a colour, a texture or a material) and then over update zones at
// each update. Registered as "CustomRenderTexture", 86.
class CustomRenderTexture : public RenderTexture
{
    SORVI_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~CustomRenderTexture() override;

    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void CheckConsistency() override;

    Material* GetMaterial() const;
    Material* GetInitializationMaterial() const;
    Texture* GetInitializationTexture() const;
    void SetMaterial(Material* material);
    void SetInitializationMaterial(Material* material);
    void SetInitializationTexture(Texture* texture);
    void SetInitializationColor(const ColorRGBA& color);
    void SetUpdateMode(int mode);
    void SetInitializationMode(int mode);
    void SetCubemapFaceMask(uint32_t mask);
    void SetDoubleBuffered(bool doubleBuffered);
    void SetWrapUpdateZones(bool wrap);
    void SetUpdateZoneSpace(int space);
    // An out-of-range pass is reported and replaced by 0.
    void SetShaderPass(uint32_t pass);
    void SetUpdatePeriod(float period) { m_UpdatePeriod = period < 0.0f ? 0.0f : period; }
    void SetUpdateZones(const UpdateZoneInfo* zones, size_t count);
    void ClearUpdateZones() { SetUpdateZones(nullptr, 0); }

    const ColorRGBA& GetInitializationColor() const { return m_InitColor; }
    int GetUpdateMode() const { return m_UpdateMode; }
    int GetInitializationMode() const { return m_InitializationMode; }
    uint32_t GetCubemapFaceMask() const { return m_CubemapFaceMask; }
    bool GetDoubleBuffered() const { return m_DoubleBuffered; }
    bool GetWrapUpdateZones() const { return m_WrapUpdateZones; }
    int GetUpdateZoneSpace() const { return m_UpdateZoneSpace; }
    uint32_t GetShaderPass() const { return m_ShaderPass; }
    float GetUpdatePeriod() const { return m_UpdatePeriod; }
    const TransferVector<UpdateZoneInfo>& GetUpdateZones() const { return m_UpdateZones; }

    // Queues count updates (nothing in realtime mode); one initialisation
    // (nothing in realtime initialisation mode).
    void Update(int count);
    void Initialize();

    // The drawn zones, rebuilt from the zone list when dirty.
    void RebuildZonesIfDirty();
    // The three lists after this one run in parallel, one entry per drawn zone. They are refilled
    // in place by a rebuild, so do not hold on to elements across one.
    const std::vector<CustomRenderTextureZoneGroup>& GetZoneGroups() const { return m_ZoneGroups; }
    const std::vector<Vector4f>& GetZoneCenters() const { return m_ZoneCenters; }
    const std::vector<Vector4f>& GetZoneSizesAndRotations() const { return m_ZoneSizesAndRotations; }
    const std::vector<float>& GetZonePrimitiveIDs() const { return m_ZonePrimitiveIDs; }

    // Do not keep this pointer: KeepSecondBufferInStep may destroy the buffer and make another.
    RenderTexture* GetSecondBuffer() const { return m_SecondBuffer; }
    // Creates, replaces or drops the second buffer to match the texture.
    void KeepSecondBufferInStep();

    const std::set<int32_t>& GetDependsOn() const { return m_DependsOn; }
    const std::set<int32_t>& GetUsedBy() const { return m_UsedBy; }

private:
    friend class CustomRenderTextureManager;

    void ConvertZones(int toSpace);
    void AppendWrappedCopies(const UpdateZoneInfo& zone, size_t index);

    PPtr<Material> m_Material;
    uint32_t m_ShaderPass = 0;
    // Set to 0 to make the manager see the material as changed, as SetInitializationTexture does.
    uint32_t m_MaterialChecksum = 0;
    PPtr<Material> m_InitMaterial;
    uint32_t m_InitMaterialChecksum = 0;
    int32_t m_InitializationMode = kCustomRenderTextureOnDemand;
    ColorRGBA m_InitColor{1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = kCustomRenderTextureOnLoad;
    // Never negative: the setter and CheckConsistency both raise negative values to 0.
    float m_UpdatePeriod = 0.0f;
    float m_TimeSinceUpdate = 0.0f;
    int32_t m_UpdateZoneSpace = kCustomRenderTextureZoneNormalized;
    // The space the numbers in m_UpdateZones are really in, while m_UpdateZoneSpace is the one
    // asked for. ConvertZones brings the two together.
    int32_t m_CurrentUpdateZoneSpace = kCustomRenderTextureZoneNormalized;
    TransferVector<UpdateZoneInfo> m_UpdateZones;
    std::vector<CustomRenderTextureZoneGroup> m_ZoneGroups;
    std::vector<Vector4f> m_ZoneCenters;
    std::vector<Vector4f> m_ZoneSizesAndRotations;
    std::vector<float> m_ZonePrimitiveIDs;
    // Starts true so that the first rebuild fills the lists, even when no zone was ever set.
    bool m_ZonesDirty = true;
    // One bit per cube face; all bits set by default, so every face is included.
    uint32_t m_CubemapFaceMask = 0xFFFFFFFFu;
    bool m_DoubleBuffered = false;
    // Owned through a raw pointer, which the destructor does not free; BeforeDestroy has to run
    // first.
    RenderTexture* m_SecondBuffer = nullptr;
    bool m_WrapUpdateZones = false;
    std::set<int32_t> m_DependsOn;
    std::set<int32_t> m_UsedBy;
};

template <class TransferFunction> void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    transfer.Transfer(m_InitColor, "m_InitColor");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_InitializationMode, "m_InitializationMode");
    transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
    // Saved beside the requested space so that CheckConsistency can tell after loading whether the
    // zone values still need converting. The derived lists, the second buffer, the elapsed time
    // and the dependency sets are not saved.
    transfer.Transfer(m_CurrentUpdateZoneSpace, "m_CurrentUpdateZoneSpace");
    transfer.Transfer(m_UpdateZones, "m_UpdateZones");
    transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
    transfer.Align();
    transfer.Transfer(m_ShaderPass, "m_ShaderPass");
    transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
    transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
    transfer.Align();
    transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
    transfer.Align();
}
