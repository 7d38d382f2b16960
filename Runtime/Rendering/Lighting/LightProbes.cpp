/*
 * Loads, checks and samples light probe data. Transfer moves the data and, on reading, has
 * ValidateLoadedData drop cells and probe sets it cannot trust before listeners hear of the
 * change. Sampling takes two steps: FindTetrahedron walks the cells to one holding the position
 * and gives its weights, then BlendProbes and BlendOcclusion turn those weights into lighting or
 * visibility. The sampling code indexes positions and hull rays without range checks, so cell data
 * must pass validation first. Probe sets are found by binary search, which needs arrays sorted by
 * ProbeSetKeyLess.
 */
#include "Runtime/Rendering/Lighting/LightProbes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

template <class TransferFunction> void LightProbeMatrix3x4::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[3][4] = {
        {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
    // Walks the rows in the outer loop although storage is by columns: e01 is the second value
    // transferred but sits in m[3]. Changing the loop order would change the order of the
    // serialized fields.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(Get(r, c), kNames[r][c]);
}

template <class TransferFunction> void Tetrahedron::Transfer(TransferFunction& transfer)
{
    // The array elements travel as separately named fields, so the serialized cell is eight
    // integers followed by the matrix. Their names and order belong to the data format.
    static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndices[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighbors[i]);
    transfer.Transfer(matrix, "matrix");
}

template <class TransferFunction> void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction> void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}

template <class TransferFunction> void ProbeSetMapEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// These members refer to one another by index: cells and probe sets point into m_Positions, and
// the map's values point into m_ProbeSets. Replacing one without the others breaks the links that
// ValidateLoadedData checks.
template <class TransferFunction> void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

namespace
{
// A fixed four-element "staticvector".
template <class TransferFunction, class T>
void TransferFour(TransferFunction& transfer, T (&values)[4], const char* name)
{
    DynamicArray<T> stored(kMemTempAlloc);
    // The array is filled only when not reading; when reading it starts empty, so its size
    // afterwards tells how many elements arrived.
    if constexpr (!TransferFunction::IsReading())
        stored.Assign(values, 4);
    transfer.TransferWithTypeString(stored, name, "staticvector");
    // Slots with no stored element keep their present value, and elements past the fourth are
    // dropped. With two stored light indices, slots 2 and 3 of a fresh LightProbeOcclusion stay at
    // -1.
    if constexpr (TransferFunction::IsReading())
        for (size_t i = 0; i < 4; ++i)
            values[i] = i < stored.Size() ? stored[i] : values[i];
}

float ProbeDot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3f ProbeCross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Area ratios in the coordinate plane that drops the largest normal component.
void TriangleBarycentric(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& p, float& b0,
                         float& b1)
{
    // Only the normal's direction matters here. Dropping its largest component projects the
    // triangle onto the plane where it keeps the most area, which keeps the division below well
    // conditioned.
    const Vector3f n =
        ProbeCross(Vector3f(v1.x - v0.x, v1.y - v0.y, v1.z - v0.z), Vector3f(v2.x - v0.x, v2.y - v0.y, v2.z - v0.z));
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    auto project = [&](const Vector3f& v, float& u, float& w)
    {
        if (ax >= ay && ax >= az)
            u = v.y, w = v.z;
        else if (ay >= az)
            u = v.x, w = v.z;
        else
            u = v.x, w = v.y;
    };
    float x0, y0, x1, y1, x2, y2, px, py;
    project(v0, x0, y0);
    project(v1, x1, y1);
    project(v2, x2, y2);
    project(p, px, py);
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // A triangle without area has no ratios. Both results become 0, so the caller, which derives
    // the third weight as 1 - b0 - b1, puts the full weight on v2.
    if (area == 0)
    {
        b0 = b1 = 0;
        return;
    }
    // Each weight is the signed area opposite its vertex over the whole area, so the winding
    // cancels out and a point outside gets a negative weight. For (0,0), (1,0), (0,1) and p =
    // (0.25, 0.5), area is 1, b0 = 0.375 - 0.125 = 0.25 and b1 = 0.125 + 0.125 = 0.25, leaving 0.5
    // for v2.
    b0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
    b1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
}
} // namespace

template <class TransferFunction> void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    TransferFour(transfer, m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex");
    TransferFour(transfer, m_Occlusion, "m_Occlusion");
    TransferFour(transfer, m_ShadowMaskChannel, "m_ShadowMaskChannel");
}

template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    // Validation comes before the callback so that listeners never see cells with bad indices.
    if constexpr (TransferFunction::IsReading())
        ValidateLoadedData();
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

void LightProbes::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbes>(registry, {258, "LightProbes"});
}

// Gathers one verdict over all the data and reports a single error at the end. The && chains test
// valid first, so after one failure the remaining index tests are skipped.
bool LightProbes::ValidateLoadedData()
{
    const size_t positions = m_Data.m_Positions.size();
    const size_t rays = m_Data.m_Tetrahedralization.m_HullRays.size();
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    bool valid = true;
    for (const Tetrahedron& cell : cells)
    {
        // A hull cell has only three probes; its negative fourth index is a marker, not a vertex.
        // Its probe indices also select hull rays, so they must lie within both arrays.
        const bool outer = cell.indices[3] < 0;
        for (int i = 0; i < (outer ? 3 : 4); ++i)
            valid = valid && cell.indices[i] >= 0 && size_t(cell.indices[i]) < positions &&
                    (!outer || size_t(cell.indices[i]) < rays);
        // Hull cells too need four neighbours in range: the fourth is the way back inside when the
        // position lies behind the hull face.
        for (int i = 0; i < 4; ++i)
            valid = valid && cell.neighbors[i] >= 0 && size_t(cell.neighbors[i]) < cells.size();
    }
    // Occlusion may be missing altogether, in which case BlendOcclusion returns 1, but if present
    // it must cover every probe.
    if (!m_BakedLightOcclusion.empty() && m_BakedLightOcclusion.size() < positions)
        valid = false;
    // The sum is taken in 64 bits because two large int32 values would overflow. Offset 8 with
    // size 4 needs at least 12 positions.
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        valid =
            valid && set.m_Offset >= 0 && set.m_Size >= 0 && uint64_t(set.m_Offset) + uint64_t(set.m_Size) <= positions;
    for (const ProbeSetMapEntry& entry : m_Data.m_NonTetrahedralizedProbeSetIndexMap)
        valid = valid && entry.second >= 0 && size_t(entry.second) < m_Data.m_ProbeSets.size();
    if (valid)
        return true;
    ErrorStringObject("Light probe data is corrupt and is ignored", this);
    // Without cells FindTetrahedron returns index -1, which both blend functions handle. Positions
    // and baked coefficients stay, so GetProbeCount is unchanged.
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    m_Data.m_ProbeSets.clear();
    m_BakedLightOcclusion.clear();
    return false;
}

int SolveCubic(double a, double b, double c, double roots[3])
{
    // Depressed form x^3 + p x + q with t = x - a / 3.
    const double shift = a / 3.0;
    const double p = b - a * a / 3.0;
    const double q = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;
    // A positive discriminant means one real root, given directly by Cardano's formula; only
    // roots[0] is written then.
    if (discriminant > 0)
    {
        const double s = std::sqrt(discriminant);
        roots[0] = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) - shift;
        return 1;
    }
    // With the discriminant not positive, p = 0 forces q = 0, a triple root. Handling it here also
    // avoids dividing by p * r = 0 below.
    if (p == 0)
    {
        roots[0] = roots[1] = roots[2] = -shift;
        return 3;
    }
    // Three real roots, by the trigonometric form; p is negative here. The clamp keeps rounding
    // from pushing the acos argument past 1 and giving NaN. For a = -6, b = 11, c = -6: shift =
    // -2, p = -1, q = 0, the angle is 30 degrees, and the roots come out as 3, 2, 1 before
    // sorting.
    const double r = 2.0 * std::sqrt(-p / 3.0);
    const double angle = std::acos(std::clamp(3.0 * q / (p * r), -1.0, 1.0)) / 3.0;
    for (int k = 0; k < 3; ++k)
        roots[k] = r * std::cos(angle - 2.0 * M_PI * k / 3.0) - shift;
    std::sort(roots, roots + 3);
    return 3;
}

// Weights a position outside the hull by sliding the face's three vertices along their rays by a
// common t until the triangle's plane contains the position, then taking barycentric weights in
// that moved triangle.
void LightProbes::ComputeHullCellWeights(const Tetrahedron& cell, const Vector3f& position,
                                         TetrahedronWeights& out) const
{
    const std::vector<Vector3f>& positions = m_Data.m_Positions;
    const std::vector<Vector3f>& rays = m_Data.m_Tetrahedralization.m_HullRays;
    const Vector3f& v0 = positions[size_t(cell.indices[0])];
    const Vector3f& v1 = positions[size_t(cell.indices[1])];
    const Vector3f& v2 = positions[size_t(cell.indices[2])];
    const Vector3f d(position.x - v0.x, position.y - v0.y, position.z - v0.z);
    const float s = ProbeDot(d, ProbeCross(Vector3f(v2.x - v0.x, v2.y - v0.y, v2.z - v0.z),
                                           Vector3f(v1.x - v0.x, v1.y - v0.y, v1.z - v0.z)));
    // The position is behind the face, on the inner side. Making weights[3] the only negative
    // weight sends FindTetrahedron through neighbors[3]. Here out.t holds s, not a distance along
    // the rays.
    if (s < 0)
    {
        out.weights[0] = out.weights[1] = out.weights[2] = 0;
        out.weights[3] = -1;
        out.t = s;
        return;
    }
    const LightProbeMatrix3x4& m = cell.matrix;
    auto row = [&](int r)
    { return m.Get(r, 0) * position.x + m.Get(r, 1) * position.y + m.Get(r, 2) * position.z + m.Get(r, 3); };
    // The coefficients of t squared, t and 1 at this position. The cubic has an implied leading 1;
    // the quadratic has no cubed term. Unlike in inner cells, the matrix's fourth column is used.
    const float a = row(0), b = row(1), c = row(2);
    float t = 0;
    if (cell.indices[3] == -1)
    {
        double roots[3];
        const int count = SolveCubic(a, b, c, roots);
        t = float(roots[0]);
        if (count == 3)
        {
            // Takes the smallest root that is not negative, or the largest if all are negative.
            // Roots -2, 1, 4 give 1; roots -3, -2, -1 give -1. The ascending order from SolveCubic
            // makes the first match the smallest.
            t = float(roots[2]);
            for (int k = 0; k < 3; ++k)
                if (roots[k] >= 0)
                {
                    t = float(roots[k]);
                    break;
                }
        }
    }
    else if (std::fabs(a) < 1e-5f)
        t = std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    else
    {
        const float discriminant = b * b - 4 * a * c;
        // The root with the positive square root. For a = 1, b = 1, c = -6 the discriminant is 25
        // and t = (5 - 1) * 0.5 = 2.
        t = discriminant < 0 ? 0.0f : (std::sqrt(discriminant) - b) * (0.5f / a);
    }
    const Vector3f& r0 = rays[size_t(cell.indices[0])];
    const Vector3f& r1 = rays[size_t(cell.indices[1])];
    const Vector3f& r2 = rays[size_t(cell.indices[2])];
    const Vector3f w0(v0.x + t * r0.x, v0.y + t * r0.y, v0.z + t * r0.z);
    const Vector3f w1(v1.x + t * r1.x, v1.y + t * r1.y, v1.z + t * r1.z);
    const Vector3f w2(v2.x + t * r2.x, v2.y + t * r2.y, v2.z + t * r2.z);
    float b0 = 0, b1 = 0;
    TriangleBarycentric(w0, w1, w2, position, b0, b1);
    out.weights[0] = b0;
    out.weights[1] = b1;
    out.weights[2] = 1 - b0 - b1;
    // Zero keeps the fourth weight from failing the inside test, so a further step normally goes
    // to a neighbouring hull cell through a negative weight among the first three.
    out.weights[3] = 0;
    out.t = t;
}

// Walks from cell to cell, crossing the face opposite the most negative weight. Passing the
// previous result back as start makes lookups for nearby positions short. On an early stop the
// weights of the last visited cell are returned and may be negative.
void LightProbes::FindTetrahedron(const Vector3f& position, int32_t& start, TetrahedronWeights& out) const
{
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    const int32_t count = int32_t(cells.size());
    out = TetrahedronWeights();
    if (count == 0)
        return;
    // A start left over from other probe data is accepted and replaced by the first cell.
    if (start < 0 || start >= count)
        start = 0;
    int32_t previous = -1, twoAgo = -1;
    int32_t current = start;
    // Visiting at most as many cells as exist guarantees an end even if the neighbour links form a
    // loop.
    for (int32_t step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = cells[size_t(current)];
        if (cell.indices[3] >= 0)
        {
            const Vector3f& p3 = m_Data.m_Positions[size_t(cell.indices[3])];
            const Vector3f d(position.x - p3.x, position.y - p3.y, position.z - p3.z);
            const LightProbeMatrix3x4& m = cell.matrix;
            // For an inner cell the matrix maps the offset from the fourth probe to the first
            // three weights; the fourth follows because they sum to 1.
            out.weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            out.weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            out.weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            out.weights[3] = 1 - out.weights[0] - out.weights[1] - out.weights[2];
            out.t = 0;
        }
        else
            ComputeHullCellWeights(cell, position, out);
        out.tetrahedronIndex = current;
        start = current;
        const float* w = out.weights;
        // A NaN weight counts as negative.
        if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0)
            return;
        // Catches bouncing between two cells that each point to the other, as rounding on a shared
        // face can cause: for A, B, A the walk stops at the second visit to A.
        if (current == twoAgo)
            return;
        twoAgo = previous;
        previous = current;
        int next;
        // Picks the smallest weight; ties go to the later index, so -1, -1, 0.5, 2.5 crosses face
        // 1.
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            next = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            next = 1;
        else if (w[2] < w[3])
            next = 2;
        else
            next = 3;
        current = cell.neighbors[next];
        if (current < 0 || current >= count)
            return;
    }
}

void LightProbes::BlendProbes(const TetrahedronWeights& weights, float indirectOutputScale,
                              SphericalHarmonicsL2& out) const
{
    out.Clear();
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    if (weights.tetrahedronIndex < 0 || size_t(weights.tetrahedronIndex) >= cells.size())
        return;
    const Tetrahedron& cell = cells[size_t(weights.tetrahedronIndex)];
    const int vertices = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < vertices; ++i)
    {
        const size_t probe = size_t(cell.indices[i]);
        // The two coefficient arrays are checked separately because neither size is tested by
        // ValidateLoadedData. A probe beyond an array adds nothing from it.
        if (probe < m_BakedCoefficients.size())
            out.AddWeighted(m_BakedCoefficients[probe], weights.weights[i]);
        if (m_RealtimeCoefficients != nullptr && probe < m_RealtimeCoefficients->size())
            out.AddWeighted((*m_RealtimeCoefficients)[probe], weights.weights[i] * indirectOutputScale);
    }
}

float LightProbes::BlendOcclusion(const TetrahedronWeights& weights, int32_t lightIndex) const
{
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    // A negative light index must be refused here, since unused occlusion slots hold -1 and would
    // match it.
    if (lightIndex < 0 || m_BakedLightOcclusion.empty() || weights.tetrahedronIndex < 0 ||
        size_t(weights.tetrahedronIndex) >= cells.size())
        return 1.0f;
    const Tetrahedron& cell = cells[size_t(weights.tetrahedronIndex)];
    const int vertices = cell.indices[3] < 0 ? 3 : 4;
    float sum = 0;
    for (int i = 0; i < vertices; ++i)
    {
        const size_t probe = size_t(cell.indices[i]);
        // A probe that does not list the light counts as fully visible. With four weights of 0.25
        // and one probe listing the light at 0.2, the result is 0.05 + 0.75 = 0.8.
        float value = 1.0f;
        if (probe < m_BakedLightOcclusion.size())
            for (int slot = 0; slot < 4; ++slot)
                if (m_BakedLightOcclusion[probe].m_ProbeOcclusionLightIndex[slot] == lightIndex)
                {
                    value = m_BakedLightOcclusion[probe].m_Occlusion[slot];
                    break;
                }
        sum += weights.weights[i] * value;
    }
    return sum;
}

void LightProbes::SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, size_t count)
{
    m_BakedCoefficients.assign(coefficients, coefficients + count);
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

// Keeps the pointer, not a copy, so the array must outlive its use here or be detached through
// SetRealtimeProbeOutput. A refused array leaves the current one attached.
bool LightProbes::SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients)
{
    const size_t probes = GetProbeCount();
    if (coefficients == nullptr ? probes != 0 : coefficients->size() != probes)
        return false;
    StoreRealtimeCoefficients(coefficients);
    return true;
}

bool LightProbes::SetRealtimeProbeOutput(LightProbes& probes, const std::vector<SphericalHarmonicsL2>* output)
{
    if (output != nullptr)
        return probes.SetRealtimeCoefficients(output);
    // Bypasses the count check, which would refuse null while probes exist.
    probes.StoreRealtimeCoefficients(nullptr);
    return true;
}

void LightProbes::StoreRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients)
{
    if (GfxDevice* device = GetGfxDevice())
        device->ReleasePendingObjects();
    m_RealtimeCoefficients = coefficients;
    // Runs after the pointer is stored, so listeners that read it get the new array.
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

// The lookup holds copies of the probe sets, so changes to m_ProbeSets reach FindProbeSetOffset
// only after this has run again.
void LightProbes::RebuildProbeSetLookup()
{
    m_ProbeSetLookup.clear();
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        m_ProbeSetLookup.emplace_back(set.m_Hash, set);
    std::sort(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(),
              [](const auto& a, const auto& b) { return ProbeSetKeyLess(a.first, b.first); });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    auto found =
        std::lower_bound(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(), hash,
                         [](const auto& record, const Hash128& key) { return ProbeSetKeyLess(record.first, key); });
    // lower_bound gives the first key not less than the hash, which may be a different key, hence
    // the equality test.
    return found != m_ProbeSetLookup.end() && found->first == hash ? found->second.m_Offset : -1;
}

std::pair<int32_t, int32_t> LightProbes::GetNonTetrahedralizedProbeSetRange(const Hash128& hash) const
{
    const ProbeSetIndexMap& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    auto found = std::lower_bound(map.begin(), map.end(), hash,
                                  [](const ProbeSetMapEntry& entry, const Hash128& key)
                                  { return ProbeSetKeyLess(entry.first, key); });
    // The mapped value is checked again because GetData lets callers change the data after
    // loading. A hash mapped to set 1 with offset 8 and size 4 returns (8, 4).
    if (found == map.end() || found->first != hash || found->second < 0 ||
        size_t(found->second) >= m_Data.m_ProbeSets.size())
        return {-1, 0};
    const ProbeSetIndex& set = m_Data.m_ProbeSets[size_t(found->second)];
    return {set.m_Offset, set.m_Size};
}

const std::vector<int32_t>& LightProbes::UpdatePackedCellIndices()
{
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    m_PackedIndices.resize(cells.size() * 4);
    // Cell i fills entries 4i to 4i + 3, so cell 2 takes 8 to 11. Hull cells keep their negative
    // fourth index, which readers must not use as a probe. The returned reference is to a member
    // that the next call overwrites.
    for (size_t i = 0; i < cells.size(); ++i)
        std::copy(cells[i].indices, cells[i].indices + 4, m_PackedIndices.begin() + ptrdiff_t(i * 4));
    return m_PackedIndices;
}
