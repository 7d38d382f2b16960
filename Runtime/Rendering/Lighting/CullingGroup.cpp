#include "Runtime/Rendering/Lighting/CullingGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

void CullingGroupData::SetBoundingSpheres(Vector4f* spheres, int32_t capacity)
{
    m_Spheres = spheres;
    m_Capacity = spheres != nullptr ? std::max(capacity, 0) : 0;
    SetBoundingSphereCount(m_Capacity);
}

void CullingGroupData::SetBoundingSphereCount(int32_t n)
{
    if (n > m_Capacity || n < 0)
    {
        WarningString("Bounding sphere count must be less or equal to the bounding sphere array.");
        return;
    }
    m_CurrentStates.resize(size_t(n), 0);
    m_SentStates.resize(size_t(n), 0);
    m_Count = n;
}

void CullingGroupData::EraseSwapBack(int32_t index)
{
    if (index < 0 || index >= m_Count)
    {
        ErrorString("CullingGroup index is out of bounds");
        return;
    }
    --m_Count;
    m_Spheres[index] = m_Spheres[m_Count];
    m_CurrentStates[size_t(index)] = m_CurrentStates[size_t(m_Count)];
    m_SentStates[size_t(index)] = m_SentStates[size_t(m_Count)];
    m_CurrentStates.resize(size_t(m_Count));
    m_SentStates.resize(size_t(m_Count));
}

int32_t CullingGroupData::QueryIndices(bool visible, int32_t distanceIndex, int32_t options, int32_t* result,
                                       int32_t resultLength, int32_t firstIndex) const
{
    if (firstIndex < 0)
        return 0;
    const int32_t end =
        result != nullptr ? int32_t(std::min<int64_t>(int64_t(firstIndex) + resultLength, m_Count)) : m_Count;
    int32_t matches = 0;
    for (int32_t i = firstIndex; i < end; ++i)
    {
        const uint8_t state = m_CurrentStates[size_t(i)];
        const bool visibleMatch = (options & 1) != 0 || ((state & kCullingGroupVisible) != 0) == visible;
        const bool distanceMatch = (options & 2) != 0 || int32_t(state & 0x7F) == distanceIndex;
        if (visibleMatch && distanceMatch)
        {
            if (result != nullptr)
                result[matches] = i;
            ++matches;
        }
    }
    return matches;
}

bool CullingGroupData::SetBoundingDistances(const float* distances, int32_t count)
{
    if (distances == nullptr || count <= 0)
    {
        m_SquaredDistances.clear();
        m_LastDistanceInfinite = false;
        return true;
    }
    if (count > kCullingGroupMaxDistances)
    {
        ErrorString(
            FormatString("CullingGroup only supports a maximum of %i bounding distances.", kCullingGroupMaxDistances));
        return false;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        if (distances[i] > distances[i + 1])
        {
            ErrorString("CullingGroup bounding distances must be sorted in ascending order.");
            return false;
        }
    m_SquaredDistances.assign(size_t(count), 0.0f);
    for (int32_t i = 0; i < count; ++i)
        m_SquaredDistances[size_t(i)] = distances[i] * distances[i];
    m_LastDistanceInfinite = distances[count - 1] >= std::numeric_limits<float>::infinity();
    return true;
}

void CullingGroupData::Evaluate(int32_t cameraInstanceId, const Plane* planes, int planeCount,
                                const Vector3f& reference)
{
    if (m_Count == 0)
        return;
    const std::vector<Vector4f> spheres(m_Spheres, m_Spheres + m_Count);
    const bool withDistance = !m_SquaredDistances.empty();
    const bool withVisibility = cameraInstanceId != 0 && cameraInstanceId == m_TargetCamera;
    const size_t distanceCount = m_SquaredDistances.size();
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const Vector4f& s = spheres[size_t(i)];
        uint8_t& state = m_CurrentStates[size_t(i)];
        if (withDistance)
        {
            const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
            const float v = dx * dx + dy * dy + dz * dz - s.w * s.w;
            uint8_t band = 0;
            for (float d : m_SquaredDistances)
                band = uint8_t(band + (d < v ? 1 : 0));
            state = band;
        }
        if (withVisibility)
        {
            bool visible = true;
            for (int p = 0; p < planeCount && visible; ++p)
                visible = planes[p].GetDistanceToPoint(Vector3f(s.x, s.y, s.z)) > -s.w;
            state = uint8_t(visible ? (state | kCullingGroupVisible) : (state & ~kCullingGroupVisible));
        }
        else if (!withDistance)
            state = uint8_t(state & ~kCullingGroupVisible);
        if (withDistance && !m_LastDistanceInfinite && (state & 0x7F) >= distanceCount)
            state = uint8_t(state & ~kCullingGroupVisible);
    }
}

void CullingGroupData::DeliverEvents(std::vector<CullingGroupEvent>& first, std::vector<CullingGroupEvent>& second)
{
    first.clear();
    second.clear();
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < m_Count; ++i)
        {
            uint8_t& sent = m_SentStates[size_t(i)];
            const uint8_t current = m_CurrentStates[size_t(i)];
            if (current == sent || (pass == 0 && (current & kCullingGroupVisible) == 0))
                continue;
            CullingGroupEvent event;
            event.index = i;
            event.previousState = sent;
            event.currentState = current;
            (pass == 0 ? first : second).push_back(event);
            sent = current;
        }
}

int32_t CullingGroupJobCount(int32_t totalSpheres, int32_t workerCount)
{
    if (workerCount <= 0)
        return 1;
    return std::max(1, std::min({2 * workerCount + 2, (totalSpheres + 255) / 256, 16}));
}
