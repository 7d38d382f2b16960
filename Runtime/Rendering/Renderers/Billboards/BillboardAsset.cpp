/*
 * Keeps a billboard's size, image rectangles and mesh in reference-counted data that is copied
 * before a write when shared, and turns them into shader properties. Setters go through
 * MakeDataPrivate first, so other holders of the data keep their values. The renderers using the
 * asset hang in a linked list; they are told to update their bounds after a load or a change of
 * size, and to forget the asset before it goes. BeforeDestroy leaves the data pointer null, which
 * MakeMaterialProperties and the destructor allow for.
 */
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardFacing.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// The list is a ring closed by the sentinel, so an empty one ends at once. The next node is read
// before the call because the callback may unlink the current one.
template <class F> void ForEachUser(ListNode& users, F f)
{
    for (ListNode* node = users.next; node != &users;)
    {
        ListNode* next = node->next;
        f(*static_cast<BillboardUserNode*>(node)->owner);
        node = next;
    }
}
} // namespace

// A field added to BillboardData has to be copied here too, or it is lost when shared data is
// first written to. The reference count is not carried over.
BillboardData* BillboardData::Copy() const
{
    BillboardData* copy = new BillboardData();
    copy->width = width;
    copy->height = height;
    copy->bottom = bottom;
    copy->imageTexCoords = imageTexCoords;
    copy->vertices = vertices;
    copy->indices = indices;
    return copy;
}

void SetBillboardAssetProperties(PropertyValueSheet& block, const BillboardData& data)
{
    const float views = float(data.imageTexCoords.size());
    // The second component is views per radian: 8 views give 8 / 6.2831855, about 1.273.
    block.SetVector(PropertyName("sorvi_BillboardInfo"), Vector4f(views, views / kTwoPi, 0.0f, 0.0f));
    block.SetVector(PropertyName("sorvi_BillboardSize"), Vector4f(data.width, data.height, data.bottom, 0.0f));
    // Without views no array is set, so a block used again must be cleared first, as
    // MakeMaterialProperties does.
    if (!data.imageTexCoords.empty())
        block.SetArray(PropertyName("sorvi_BillboardImageTexCoords"), kShaderPropVector, data.imageTexCoords.data(),
                       sizeof(Vector4f), data.imageTexCoords.size());
}

template <class TransferFunction> void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading overwrites the fields, so shared data is split off first; writing can leave it
    // shared. The reference below must be taken afterwards, since this may replace m_Data.
    if (transfer.IsReading())
        MakeDataPrivate();
    BillboardData& data = *m_Data;
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.bottom, "bottom");
    transfer.Transfer(data.height, "height");
    transfer.Transfer(data.imageTexCoords, "imageTexCoords");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Older data flags the rotated views apart, one bool a view.
            DynamicArray<bool> rotated(kMemTempAlloc);
            transfer.Transfer(rotated, "rotated");
            // The two arrays may differ in length: with 3 flags and 8 rectangles, just the first 3
            // are looked at.
            const size_t n = std::min(rotated.Size(), data.imageTexCoords.size());
            for (size_t i = 0; i < n; ++i)
                if (rotated[i])
                {
                    // A rotated view is marked by a negative size: (0.5, 0, 0.25, 0.5) becomes
                    // (0.5, 0, -0.25, -0.5).
                    data.imageTexCoords[i].z = -data.imageTexCoords[i].z;
                    data.imageTexCoords[i].w = -data.imageTexCoords[i].w;
                }
        }
    }
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    // Indices take two bytes, so an odd count ends off a four-byte boundary.
    transfer.Align();
    transfer.Transfer(m_Material, "material");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)

BillboardAsset::BillboardAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(new BillboardData())
{
    m_Users.InitSentinel();
}

// After BeforeDestroy the list is empty and the data null, so nothing is left to do here;
// otherwise this does the same clean-up.
BillboardAsset::~BillboardAsset()
{
    ForEachUser(m_Users, [](BillboardRenderer& user) { user.ForgetBillboard(); });
    if (m_Data != nullptr)
        m_Data->Release();
}

void BillboardAsset::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BillboardAsset>(registry, {226, "BillboardAsset"});
}

void BillboardAsset::BeforeDestroy()
{
    ForEachUser(m_Users, [](BillboardRenderer& user) { user.ForgetBillboard(); });
    // Emptied so that the destructor's walk finds no users; the null pointer below likewise
    // prevents a second release.
    m_Users.InitSentinel();
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    Super::BeforeDestroy();
}

void BillboardAsset::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    NotifyUsersChanged();
}

void BillboardAsset::Reset()
{
    Super::Reset();
    // Clearing shared data in place would empty it for its other holders as well.
    MakeDataPrivate();
    m_Data->width = m_Data->height = m_Data->bottom = 0.0f;
    m_Data->imageTexCoords.clear();
    m_Data->vertices.clear();
    m_Data->indices.clear();
}

void BillboardAsset::MakeDataPrivate()
{
    if (m_Data == nullptr)
        m_Data = new BillboardData();
    else if (m_Data->GetRefCount() > 1)
    {
        // Copied before the release, while this asset's own reference still keeps the data alive.
        // With a count of 2, the old data stays with its other holder at 1.
        BillboardData* copy = m_Data->Copy();
        m_Data->Release();
        m_Data = copy;
    }
}

void BillboardAsset::NotifyUsersChanged()
{
    ForEachUser(m_Users, [](BillboardRenderer& user) { user.UpdateLocalBounds(); });
}

void BillboardAsset::SetDimension(float BillboardData::*field, float value)
{
    // Comes before the comparison because it also creates the data when there is none. An equal
    // value then returns without bothering the renderers.
    MakeDataPrivate();
    if (m_Data->*field == value)
        return;
    m_Data->*field = value;
    NotifyUsersChanged();
}

void BillboardAsset::SetWidth(float value)
{
    SetDimension(&BillboardData::width, value);
}

void BillboardAsset::SetHeight(float value)
{
    SetDimension(&BillboardData::height, value);
}

void BillboardAsset::SetBottom(float value)
{
    SetDimension(&BillboardData::bottom, value);
}

void BillboardAsset::SetImageTexCoords(const std::vector<Vector4f>& rectangles)
{
    MakeDataPrivate();
    m_Data->imageTexCoords.assign(rectangles.begin(), rectangles.end());
}

void BillboardAsset::SetVertices(const std::vector<Vector2f>& vertices)
{
    MakeDataPrivate();
    m_Data->vertices.assign(vertices.begin(), vertices.end());
}

void BillboardAsset::SetIndices(const std::vector<uint16_t>& indices)
{
    MakeDataPrivate();
    m_Data->indices.assign(indices.begin(), indices.end());
}

void BillboardAsset::MakeMaterialProperties(PropertyValueSheet& block, const Camera& camera) const
{
    // Cleared before the null check, so a destroyed asset yields an empty block and not the values
    // of an earlier call.
    block.Clear();
    if (m_Data == nullptr)
        return;
    SetBillboardAssetProperties(block, *m_Data);
    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    Transform* transform = cameras.GetTransform(camera);
    // A camera without a transform is taken to be at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const BillboardFacingVectors facing =
        CalculateBillboardFacingVectors(cameras.GetWorldToCameraMatrix(camera), position);
    block.SetVector(PropertyName("sorvi_BillboardTangent"), facing.tangent);
    block.SetVector(PropertyName("sorvi_BillboardNormal"), facing.normal);
    block.SetVector(PropertyName("sorvi_BillboardCameraParams"), facing.cameraParams);
}
