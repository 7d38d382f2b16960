// The obstacle's fitting to its game object's mesh, apart from the rest: the
// mesh headers and the navigation query name different ray hits alike.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Navigation/System/GameObjectMeshBounds.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"

// Gives the bounds as the mesh holds them, without the object's scale, which callers apply
// themselves. On false, out is left as it was.
bool GetGameObjectMeshBounds(const GameObject* gameObject, AABB& out)
{
    const MeshFilter* filter = gameObject != nullptr ? gameObject->FindComponent<MeshFilter>() : nullptr;
    const Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    out = mesh->GetBounds();
    return true;
}

// An unknown shape is logged and leaves centre, extents and flags untouched.
void NavMeshObstacle::FitExtents()
{
    if (m_Shape != kObstacleShapeCapsule && m_Shape != kObstacleShapeBox)
    {
        ErrorStringObject("Unknown NavMeshObstacle shape", this);
        return;
    }
    AABB bounds;
    const bool hasMesh = GetGameObjectMeshBounds(GetGameObject(), bounds);
    if (!hasMesh)
    {
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
        m_Extents = m_Shape == kObstacleShapeCapsule ? Vector3f(0.5f, 1.0f, 0.5f) : Vector3f(0.5f, 0.5f, 0.5f);
    }
    else
    {
        // To the nearest thousandth, as an inspector would show them.
        const auto round = [](const Vector3f& v)
        {
            // Adding a half before floor rounds to the nearest step, for negative values too:
            // 0.1234 becomes 0.123 and -0.0016 becomes -0.002.
            const auto r = [](float f) { return std::floor(f / 0.001f + 0.5f) * 0.001f; };
            return Vector3f(r(v.x), r(v.y), r(v.z));
        };
        const Vector3f e = round(bounds.m_Extent);
        m_Center = round(bounds.m_Center);
        if (m_Shape == kObstacleShapeCapsule)
        {
            // The wider horizontal half serves as radius on both x and z, so the capsule encloses
            // the mesh's width along either axis.
            const float radius = round(Vector3f(std::max(e.x, e.z), 0.0f, 0.0f)).x;
            m_Extents = Vector3f(radius, e.y, radius);
        }
        else
            m_Extents = e;
    }
    // Raised here too, since this method is public and may run without SetShape.
    m_ChangeFlags |= kObstacleChangedSettings;
}
