#include "Runtime/Landscape/Terrain/Heightmap.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/TerrainCollider.h"

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner)
{
    m_Colliders.InitSentinel();
}

Heightmap::~Heightmap()
{
    while (m_Colliders.next != &m_Colliders)
        m_Colliders.next->RemoveFromList();
    ReleasePhysicsHeightField();
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

int16_t Heightmap::GetSample(int x, int y) const
{
    if (m_Heights.empty())
        return 0;
    x = std::clamp(x, 0, std::max(m_Width - 1, 0));
    y = std::clamp(y, 0, std::max(m_Height - 1, 0));
    const size_t index = std::min(size_t(y) + size_t(x) * size_t(m_Height), m_Heights.size() - 1);
    return m_Heights[index];
}

void Heightmap::SetSamples(int width, int height, std::vector<int16_t> samples, const Vector3f& scale)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Heights.assign(samples.begin(), samples.end());
    m_Scale = scale;
    CheckConsistency();
    RecreatePhysicsHeightField();
    RebuildColliders();
}

void Heightmap::CheckConsistency()
{
    const size_t count = size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    if (m_Heights.size() != count)
        m_Heights.assign(count, 0);
}

void Heightmap::ReleasePhysicsHeightField()
{
    if (m_PhysicsHeightField != nullptr)
        m_PhysicsHeightField->release();
    m_PhysicsHeightField = nullptr;
}

void Heightmap::CreatePhysicsHeightField()
{
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return;
    ReleasePhysicsHeightField();
    const size_t count = size_t(std::max(m_Width, 0)) * size_t(std::max(m_Height, 0));
    const long long bytes = (long long)count * 4;
    auto* samples = static_cast<PxHeightFieldSample*>(
        LabelAlloc(std::max<size_t>(count, 1) * sizeof(PxHeightFieldSample), 16, kMemTempAlloc,
                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (samples == nullptr)
    {
        ErrorStringObject(FormatString("Insufficient memory for allocating terrain physics data of %lld bytes", bytes),
                          m_Owner);
        return;
    }
    // Row x runs along the samples' storage order; every cell is tessellated
    // the same way and carries the one material.
    for (size_t i = 0; i < count; ++i)
    {
        samples[i].height = m_Heights[i];
        samples[i].materialIndex0 = 0x80;
        samples[i].materialIndex1 = 0;
    }
    PxHeightFieldDesc desc;
    desc.nbRows = uint32_t(std::max(m_Width, 0));
    desc.nbColumns = uint32_t(std::max(m_Height, 0));
    desc.format = PxHeightFieldFormat::eS16_TM;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(PxHeightFieldSample);
    desc.samples.count = uint32_t(count);
    m_PhysicsHeightField = count >= 4 ? physics->createHeightField(desc) : nullptr;
    LabelFree(samples, kMemTempAlloc);
}

void Heightmap::RecreatePhysicsHeightField()
{
    if (m_PhysicsHeightField != nullptr)
        CreatePhysicsHeightField();
}

PxHeightField* Heightmap::GetPhysicsHeightField()
{
    if (m_PhysicsHeightField == nullptr)
        CreatePhysicsHeightField();
    return m_PhysicsHeightField;
}

void Heightmap::RebuildColliders()
{
    // Rebuilding moves a collider within the list: take them all first.
    std::vector<TerrainCollider*> colliders;
    for (ListNode* node = m_Colliders.next; node != &m_Colliders; node = node->next)
        colliders.push_back(static_cast<TerrainColliderLink*>(node)->collider);
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}
