#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Renderer;
class TypeRegistry;
struct LODGroupParameters;

// One renderer reference of a level.
struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One level of detail: it ends where the group's share of the screen height
// drops below screenRelativeHeight.
struct LOD
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    TransferVector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The level-of-detail group of its renderers: up to 8 levels, each with the
// renderers that draw it; the LOD group manager picks a camera's levels.
// Registered as "LODGroup", 205. Serialized (version 2): the Component
// fields, m_LocalReferencePoint, m_Size, m_FadeMode, m_AnimateCrossFading,
// m_LODs, m_Enabled.
class LODGroup : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LODGroup, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;
    // Three levels at 0.6, 0.3 and 0.1 of the screen, no fade widths, no renderers.
    void ResetDefaults();

    bool GetEnabled() const override { return m_Enabled; }
    // Stores the flag and registers the group again when its game object is active.
    void SetEnabled(bool enabled) override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int32_t GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(int32_t mode);
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool animate);
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    int32_t GetLODCount() const { return static_cast<int32_t>(m_LODs.size()); }
    // Replaces the levels; a registered group registers again.
    void SetLODs(const std::vector<LOD>& lods);
    // Shows level `index` at any distance (negative: back to distances); an
    // index outside the levels, or an unregistered group, warns.
    void ForceLOD(int32_t index);
    // The reference point and size from the merged bounds of the listed renderers.
    void RecalculateBounds();

    // -1 unregistered, 0 registered while disabled, else the manager entry.
    int32_t GetLODGroupIndex() const { return m_Index; }
    // The manager moved the group's entry.
    void SetLODGroupIndex(int32_t index);
    // The group's index in the LOD group manager and the mask of the levels
    // whose lists hold the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& index, uint32_t& mask) const;
    // The renderer leaves the group's claimed renderers.
    void RemoveCachedRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    void OnTransformChanged(uint32_t changes);
    // What the manager reads of the levels.
    void FillParameters(LODGroupParameters& parameters) const;

private:
    static void InitializeClass();

    void AddToManager();
    void RemoveFromManager();
    void Reregister();
    bool IsRegistered() const { return m_Index >= 0; }
    void WorldPlacement(Vector3f& point, float& size) const;
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    void UpdateManagerEntry();
    bool IsActive() const;

    Vector3f m_LocalReferencePoint{0, 0, 0};
    float m_Size = 1.0f;
    int32_t m_FadeMode = 0;
    bool m_AnimateCrossFading = false;
    TransferVector<LOD> m_LODs;
    int32_t m_Index = -1;
    bool m_Enabled = true;
    std::vector<Renderer*> m_CachedRenderers;
};
