#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UserInterface/CanvasRenderInstruction.h"

class Canvas;
class Material;
class Texture;

// Dirty bits of a canvas renderer: what its canvas copies into its instructions.
enum : uint16_t
{
    kCanvasRendererDirtyBounds = 0x001,
    kCanvasRendererDirtyMatrix = 0x002,
    kCanvasRendererDirtyLocalBounds = 0x004,
    kCanvasRendererDirtyMaterials = 0x008,
    kCanvasRendererDirtyClipping = 0x010,
    kCanvasRendererDirtyMesh = 0x020,
    kCanvasRendererDirtyColor = 0x040,
    kCanvasRendererDirtyAlpha = 0x080,
    kCanvasRendererDirtyIndex = 0x100,
    kCanvasRendererDirtyCull = 0x200,
    kCanvasRendererSyncWhenInactive = 0x400,
    kCanvasRendererAffectsBatching = 0x800,
};

// Hands one piece of user-interface geometry to its canvas (registered as
// "CanvasRenderer" in "UI", 222). It never draws; changes become dirty bits
// that the canvas copies into the renderer's instructions when it updates.
class CanvasRenderer : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)

public:
    static void RegisterClass(TypeRegistry& registry);
    // Registers the transform, canvas-group and canvas-hierarchy handlers.
    static void InitializeClass();

    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void CheckConsistency() override;
    void OnGameObjectWillBeDestroyed() override { DetachFromCanvas(); }

    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void EnableRectClipping(const float rect[4]);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_Clipping; }
    void SetHasPopInstruction(bool value);
    // Up to 8 submeshes reach the canvas; null drops the geometry.
    void SetMesh(const Mesh* mesh);
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    int GetMaterialCount() const { return int(m_Materials.Size()); }
    int GetPopMaterialCount() const { return int(m_PopMaterials.Size()); }
    void SetMaterial(PPtr<Material> material, int index);
    void SetPopMaterial(PPtr<Material> material, int index);
    PPtr<Material> GetMaterial(int index) const;
    PPtr<Material> GetPopMaterial(int index) const;
    void SetTexture(const Texture* texture);
    void SetAlphaTexture(const Texture* texture);
    // Geometry, colour, materials and textures back to their defaults; clipping and cull stay.
    void Clear();

    // After a parent change: the canvas above; true when the renderer should mark itself dirty.
    bool FindCanvas();
    void OnTransformChanged(uint32_t mask);
    // The canvas's hierarchy changed (or the game object goes): the renderer leaves its canvas.
    void DetachFromCanvas();

    Canvas* GetCanvas() const { return m_Canvas; }
    void SetCanvas(Canvas* canvas);
    uint16_t GetDirtyWord() const { return m_Dirty; }
    const InstructionHandle& GetMainHandle() const { return m_MainHandle; }
    bool HasPopInstruction() const { return m_HasPopInstruction; }

    // The canvas side: copies the dirty state into the instructions.
    void SyncDirtyData(JobGroupHandle& fence);
    void AttachInstruction(JobGroupHandle& fence, Canvas& canvas, bool isPop);
    void UpdateGeometryCounts();
    void MarkDirty(uint16_t bits);
    // Set by the canvas's hierarchy walk; the next transform change reads and clears it.
    void SetCanvasHierarchyChanged(bool value) { m_CanvasHierarchyChanged = value; }

private:
    void SetMaterialIn(DynamicArray<PPtr<Material>>& materials, PPtr<Material> material, int index);
    void ResizeMaterials(DynamicArray<PPtr<Material>>& materials, int count);
    void CopyInto(CanvasRenderInstruction& instruction, uint16_t dirty, int32_t index);

    ColorRGBA m_Color{1, 1, 1, 1};
    MeshSharedState* m_MeshData = nullptr;
    MinMaxAABB m_LocalBounds;
    DynamicArray<SubMesh> m_SubMeshes{kMemDynamicArray};
    DynamicArray<PPtr<Material>> m_Materials{kMemDynamicArray};
    DynamicArray<PPtr<Material>> m_PopMaterials{kMemDynamicArray};
    int32_t m_MainTexture = 0;
    int32_t m_AlphaTexture = 0;
    float m_TextureParams[4] = {};
    bool m_AlphaFormat = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_Clipping = false;
    float m_ClipRect[4] = {};
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexCount = 0;
    int32_t m_IndexCount = 0;
    bool m_CanvasHierarchyChanged = false;
    InstructionHandle m_MainHandle;
    InstructionHandle m_PopHandle;
};

// The product of the enabled canvas groups' alphas from start up to, not
// including, stop, times x; a group that ignores its parents ends it without x.
float GroupAlphaProduct(Transform* start, Transform* stop, float x);
