#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// Twelve floats stored column by column (row r, column c at 3c + r),
// serialized row by row as e00 .. e23.
struct LightProbeMatrix3x4
{
    float m[12] = {};

    float& Get(int row, int column) { return m[3 * column + row]; }
    float Get(int row, int column) const { return m[3 * column + row]; }
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One cell of the probe tetrahedralization: four probes (indices[3] negative
// for an outer hull cell: -1 cubic, else quadratic), the cells across its
// faces and its barycentric matrix or hull polynomial.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    LightProbeMatrix3x4 matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(Tetrahedron) == 80);

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(ProbeSetIndex) == 24);

struct ProbeSetTetrahedralization
{
    TransferVector<Tetrahedron> m_Tetrahedra;
    TransferVector<Vector3f> m_HullRays;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct ProbeSetMapEntry
{
    Hash128 first;
    int32_t second = 0;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
// Kept in ascending key order (first 64-bit word, then the second, unsigned).
class ProbeSetIndexMap : public TransferVector<ProbeSetMapEntry>
{
};
template <> struct SerializeTraits<ProbeSetIndexMap> : SerializeTraits<TransferVector<ProbeSetMapEntry>>
{
    static const char* GetTypeString() { return "map"; }
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    TransferVector<ProbeSetIndex> m_ProbeSets;
    TransferVector<Vector3f> m_Positions;
    ProbeSetIndexMap m_NonTetrahedralizedProbeSetIndexMap;

    static const char* GetTypeString() { return "LightProbeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The occlusion of up to four lights at a probe.
struct LightProbeOcclusion
{
    int32_t m_ProbeOcclusionLightIndex[4] = {-1, -1, -1, -1};
    float m_Occlusion[4] = {1, 1, 1, 1};
    int8_t m_ShadowMaskChannel[4] = {-1, -1, -1, -1};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(LightProbeOcclusion) == 36);

struct TetrahedronWeights
{
    float weights[4] = {0, 0, 0, 0};
    float t = 0;
    int32_t tetrahedronIndex = -1;
};

// Orders probe-set keys: the first 64-bit word, then the second, unsigned.
inline bool ProbeSetKeyLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

// The baked light probes of the loaded scenes (registered as "LightProbes",
// 258): probe positions with their SH and occlusion, and a tetrahedralization
// that places any position in a cell with barycentric weights.
class LightProbes : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    // Finds the cell holding the position; start holds the last cell visited on return.
    void FindTetrahedron(const Vector3f& position, int32_t& start, TetrahedronWeights& out) const;
    void SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, size_t count);
    // Accepted when the count is the probe count (null only without probes).
    bool SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients);
    // The realtime GI's probe output: attached as by SetRealtimeCoefficients;
    // null detaches it whatever the probe count, since the array's owner is
    // going or replaces it and the probes must not keep reading it.
    static bool SetRealtimeProbeOutput(LightProbes& probes, const std::vector<SphericalHarmonicsL2>* output);
    void RebuildProbeSetLookup();
    int32_t FindProbeSetOffset(const Hash128& hash) const;
    // (first probe, probe count); (-1, 0) when the hash is not mapped.
    std::pair<int32_t, int32_t> GetNonTetrahedralizedProbeSetRange(const Hash128& hash) const;

    // The blend of the cell's probes: baked SH plus realtime SH times the
    // indirect output scale; zero outside the cells.
    void BlendProbes(const TetrahedronWeights& weights, float indirectOutputScale, SphericalHarmonicsL2& out) const;
    // The blended visibility of the light with this probe-occlusion index.
    float BlendOcclusion(const TetrahedronWeights& weights, int32_t lightIndex) const;

    size_t GetProbeCount() const { return m_Data.m_Positions.size(); }
    size_t GetCellCount() const { return m_Data.m_Tetrahedralization.m_Tetrahedra.size(); }
    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }
    const TransferVector<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    TransferVector<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    // The checks of data read from a file: every cell's vertex and
    // neighbour index in range, occlusion and probe sets consistent. A
    // failing asset keeps no cells (one error), so consumers use the ambient probe.
    bool ValidateLoadedData();
    // The cells' probe indices packed four by four, for the sampling of the
    // render loops; rebuilt on the main thread before they sample.
    const std::vector<int32_t>& UpdatePackedCellIndices();
    const std::vector<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

private:
    void StoreRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients);
    void ComputeHullCellWeights(const Tetrahedron& cell, const Vector3f& position, TetrahedronWeights& out) const;

    LightProbeData m_Data;
    TransferVector<SphericalHarmonicsL2> m_BakedCoefficients;
    TransferVector<LightProbeOcclusion> m_BakedLightOcclusion;
    std::vector<std::pair<Hash128, ProbeSetIndex>> m_ProbeSetLookup;
    const std::vector<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
    std::vector<int32_t> m_PackedIndices;
};

// The real roots of t^3 + a t^2 + b t + c (one or three), ascending.
int SolveCubic(double a, double b, double c, double roots[3]);
