#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class BillboardRenderer;
class Camera;
class Material;
class PropertyValueSheet;
class TypeRegistry;

// The shape and views of a billboard, shared by its asset and the render
// nodes that draw it (reference counted; a change while shared copies it).
struct BillboardData
{
    float width = 0.0f;
    float height = 0.0f;
    // The height of the lower edge above the pivot.
    float bottom = 0.0f;
    // One rectangle per view (corner, size); a negative size marks a view
    // stored rotated in the texture.
    TransferVector<Vector4f> imageTexCoords;
    TransferVector<Vector2f> vertices;
    TransferVector<uint16_t> indices;

    void Retain() { m_Refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRefCount() const { return m_Refs.load(std::memory_order_acquire); }
    BillboardData* Copy() const;

private:
    std::atomic<int32_t> m_Refs{1};
};

// A renderer's link in its asset's list of users.
struct BillboardUserNode : ListNode
{
    BillboardRenderer* owner = nullptr;
};

// The image and geometry of a billboard and the material it is drawn with.
// Registered as "BillboardAsset", 226. Serialized (version 2): m_Name,
// width, bottom, height, imageTexCoords, vertices, indices, material.
class BillboardAsset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    BillboardAsset(MemoryLabel label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Reset() override;

    float GetWidth() const { return m_Data->width; }
    float GetHeight() const { return m_Data->height; }
    float GetBottom() const { return m_Data->bottom; }
    // A new value makes the data private and tells the users (their bounds follow).
    void SetWidth(float value);
    void SetHeight(float value);
    void SetBottom(float value);
    int32_t GetImageCount() const { return static_cast<int32_t>(m_Data->imageTexCoords.size()); }
    int32_t GetVertexCount() const { return static_cast<int32_t>(m_Data->vertices.size()); }
    int32_t GetIndexCount() const { return static_cast<int32_t>(m_Data->indices.size()); }
    const std::vector<Vector4f>& GetImageTexCoords() const { return m_Data->imageTexCoords; }
    const std::vector<Vector2f>& GetVertices() const { return m_Data->vertices; }
    const std::vector<uint16_t>& GetIndices() const { return m_Data->indices; }
    // Replace the arrays (the data made private first; the users are not told).
    void SetImageTexCoords(const std::vector<Vector4f>& rectangles);
    void SetVertices(const std::vector<Vector2f>& vertices);
    void SetIndices(const std::vector<uint16_t>& indices);
    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(const PPtr<Material>& material) { m_Material = material; }

    // The shared data (null only after destruction); a node takes its own reference.
    BillboardData* GetData() const { return m_Data; }
    // Copies the data when a render node still holds it.
    void MakeDataPrivate();
    void NotifyUsersChanged();
    // Clears the block and fills it with the asset's values and the camera's facing vectors.
    void MakeMaterialProperties(PropertyValueSheet& block, const Camera& camera) const;

    void AddUser(BillboardUserNode& node) { node.InsertBefore(m_Users); }

private:
    void SetDimension(float BillboardData::*field, float value);

    BillboardData* m_Data;
    PPtr<Material> m_Material;
    ListNode m_Users;
};

// The asset's values as the billboard shader reads them:
// "sorvi_BillboardInfo" (view count, view count / 2 pi, 0, 0),
// "sorvi_BillboardSize" (width, height, bottom, 0) and
// "sorvi_BillboardImageTexCoords".
void SetBillboardAssetProperties(PropertyValueSheet& block, const BillboardData& data);
