/*
 * Sizes an agent from its game object's mesh bounds, or from a radius of 0.5 and a height of 2
 * without a mesh, sets the base offset from the same bounds and picks the best fitting agent type.
 */
#include "Runtime/Navigation/System/NavMeshAgent.h"

#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/GameObjectMeshBounds.h"
#include "Runtime/Objects/Transform/Transform.h"

void NavMeshAgent::FitToGameObject()
{
    float radius = 0.5f, height = 2.0f;
    m_BaseOffset = 0.0f;
    AABB bounds;
    if (GetGameObjectMeshBounds(GetGameObject(), bounds))
    {
        const Vector3f top = bounds.m_Center + bounds.m_Extent;
        radius = std::max(top.x, top.z);
        height = 2.0f * top.y;
        m_BaseOffset = top.y;
    }
    MoveTransformToSlot();

    // The agent type nearest in size (the scaled mesh against each type's
    // radius and height); the first of equals wins.
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // Mirrored scales count by size alone and the wider horizontal axis wins: scale (-2, 1, 3) and
    // radius 0.5 give 1.5.
    const float scaledRadius = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float scaledHeight = height * std::fabs(s.y);
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    const int32_t count = project != nullptr ? project->GetSettingsCount() : 0;
    m_AgentTypeID = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const NavMeshBuildSettings* type = project->GetSettingsByIndex(i);
        const float r = type->agentRadius - scaledRadius;
        // A mesh of radius 0.5 and height 2 against a type of 0.75 and 1 costs 0.0625 + 1 =
        // 1.0625.
        const float cost = r * r + std::fabs(type->agentHeight - scaledHeight);
        // The first type has to seed best, since no cost could beat its initial 0.
        if (i == 0 || cost < best)
        {
            best = cost;
            m_AgentTypeID = type->agentTypeID;
        }
    }
}
