// The quads of the four billboard render modes: one quad of four vertices
// per particle, corners 0-1-2 and 0-2-3 making its two triangles, written in
// the renderer's layout straight into the geometry chunk. The mode, the
// alignment kind, 3D rotation and pivot support are template choices, so
// that the per-particle loop holds no test on them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

namespace
{
enum BillboardKind
{
    kKindBillboard,
    kKindFacing,
    kKindStretch,
    kKindHorizontal,
    kKindVertical,
};

struct TexRect
{
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

TexRect SheetRect(int frame, int tilesX, float rX, const ParticleGeometryJobData& record)
{
    const int row = int(std::floor(float(frame) * rX));
    const int column = frame - tilesX * row;
    TexRect r;
    r.u0 = float(column) * record.sheetTileSize[0];
    r.v0 = (1.0f - record.sheetTileSize[1]) - float(row) * record.sheetTileSize[1];
    r.u1 = r.u0 + record.sheetTileSize[0];
    r.v1 = r.v0 + record.sheetTileSize[1];
    return r;
}

// The per-call state every quad reads.
struct QuadContext
{
    const ParticleGeometryJobData& record;
    const ParticleRendererSettings& settings;
    const ParticleBuffer& buffer;
    const ParticleRenderScratch& scratch;
    Vector3f C0, C1, C2;
    Matrix4x4f viewToWorld;
    Matrix4x4f worldToView;
    int tilesX = 1;
    float rX = 1.0f;
    float flipU = 0.0f, flipV = 0.0f;
    bool custom = false;
    uint8_t* staging = nullptr;
    size_t recordStride = 0;
    ParticleStreamSlots slots;
    uint32_t stride = 0;
};

// The corner offsets (world) of one particle; normals' source directions.
struct Quad
{
    Vector3f corner[4];
    Vector3f normalDir[2];
};

// sr and cr: sine and cosine of the particle's rotation about z, used by the
// camera-facing kinds without 3D rotation.
template <int Kind, bool Rotation3D, bool Pivot>
void BuildQuad(const QuadContext& q, size_t p, const Vector3f& c, float hx, float hy, float sX, float sY, float sr,
               float cr, Quad& out)
{
    const ParticleBuffer& b = q.buffer;
    const ParticleRendererSettings& s = q.settings;
    const float px = Pivot ? s.m_Pivot.x * sX : 0.0f, py = Pivot ? s.m_Pivot.y * sY : 0.0f,
                pz = Pivot ? s.m_Pivot.z * sX : 0.0f;
    if constexpr (Kind == kKindBillboard || Kind == kKindFacing)
    {
        Vector3f B0 = q.C0, B1 = q.C1, B2 = q.C2;
        if constexpr (Kind == kKindFacing)
        {
            const Vector3f d = c - q.record.cameraToWorld.GetPosition();
            const Vector3f F = Dot(d, d) > 0.00001f ? d / Magnitude(d) : Vector3f(0, 0, 1);
            const Vector3f up(q.record.cameraToWorld.Get(0, 1), q.record.cameraToWorld.Get(1, 1),
                              q.record.cameraToWorld.Get(2, 1));
            const Vector3f e = Cross(up, F);
            B0 = Dot(e, e) > 0.00001f ? e / Magnitude(e) : Vector3f(1, 0, 0);
            B1 = Cross(F, B0);
            B2 = F;
        }
        Vector3f X, Y, Z;
        if constexpr (Rotation3D)
        {
            float sx, cx, sy, cy, sz, cz;
            ParticleSinCos(-b.rotation[0][p], sx, cx);
            ParticleSinCos(-b.rotation[1][p], sy, cy);
            ParticleSinCos(-b.rotation[2][p], sz, cz);
            // R = Ry · Rx · Rz, columns applied to the basis.
            const float R[3][3] = {{cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx},
                                   {cx * sz, cx * cz, -sx},
                                   {-sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx}};
            X = B0 * R[0][0] + B1 * R[1][0] + B2 * R[2][0];
            Y = B0 * R[0][1] + B1 * R[1][1] + B2 * R[2][1];
            Z = B0 * R[0][2] + B1 * R[1][2] + B2 * R[2][2];
        }
        else
        {
            X = B0 * cr - B1 * sr;
            Y = B0 * sr + B1 * cr;
            Z = B2;
        }
        const float xl = -hx + px, xr = hx + px, yt = hy + py, yb = -hy + py;
        out.corner[0] = X * xl + Y * yt + Z * pz;
        out.corner[1] = X * xr + Y * yt + Z * pz;
        out.corner[2] = X * xr + Y * yb + Z * pz;
        out.corner[3] = X * xl + Y * yb + Z * pz;
        out.normalDir[0] = out.corner[0];
        out.normalDir[1] = out.corner[1];
    }
    else if constexpr (Kind == kKindStretch)
    {
        const Vector3f v(b.velocity[0][p] + b.animatedVelocity[0][p], b.velocity[1][p] + b.animatedVelocity[1][p],
                         b.velocity[2][p] + b.animatedVelocity[2][p]);
        const float scaleX = q.record.emitterScale.x;
        const Vector3f shift = q.record.cameraVelocity * (s.m_CameraVelocityScale * scaleX);
        const Vector3f w = q.record.simulationToView.MultiplyVector3(v) - shift;
        const float qq = Dot(w, w);
        const float inv = qq <= 0.00001f ? 0.0f : (1.0f / std::sqrt(qq)) * 1.0002443f;
        const float k = sY * s.m_LengthScale * scaleX * inv + s.m_VelocityScale * scaleX;
        const Vector3f S = w * k;
        Vector3f H = q.worldToView.MultiplyPoint3(c);
        if constexpr (Pivot)
            H = H + w * (inv * sY * s.m_Pivot.y);
        Vector3f T = H - S;
        const Vector3f e = Cross(T, H);
        const float len = std::sqrt(e.x * e.x + e.y * e.y);
        const Vector3f side = len > 0.0f ? Vector3f(e.x / len * hx, e.y / len * hx, 0) : Vector3f(0, 0, 0);
        if constexpr (Pivot)
        {
            H = H + side * (sX * s.m_Pivot.x);
            T = T + side * (sX * s.m_Pivot.x);
        }
        const Vector3f Hw = q.viewToWorld.MultiplyPoint3(H) - c, Tw = q.viewToWorld.MultiplyPoint3(T) - c;
        const Vector3f sidew = q.C0 * side.x + q.C1 * side.y;
        out.corner[0] = Hw + sidew;
        out.corner[1] = Tw + sidew;
        out.corner[2] = Tw - sidew;
        out.corner[3] = Hw - sidew;
        out.normalDir[0] = out.normalDir[1] = sidew;
    }
    else
    {
        const float r = b.rotation[2][p];
        float st, ct;
        ParticleSinCos(r + 0.7853982f, st, ct);
        const Vector3f& X = q.record.fixedAxisX;
        const Vector3f& Y = q.record.fixedAxisY;
        const Vector3f A = X * (ct * hx) + Y * (st * hy);
        const Vector3f D = Y * (ct * hy) - X * (st * hx);
        Vector3f P(0, 0, 0);
        if constexpr (Pivot)
        {
            float sr, cr;
            ParticleSinCos(r, sr, cr);
            const float ax = sX * s.m_Pivot.x, ay = sY * s.m_Pivot.y, az = sX * s.m_Pivot.z;
            P = Kind == kKindHorizontal ? Vector3f(ax, cr * az - sr * ay, sr * az + cr * ay)
                                        : Vector3f(cr * ax + sr * ay, -sr * ax + cr * ay, az);
        }
        auto basis = [&](const Vector3f& v) { return q.C0 * v.x + q.C1 * v.y + q.C2 * v.z; };
        out.corner[0] = basis(A + P);
        out.corner[1] = basis(D + P);
        out.corner[2] = basis(-A + P);
        out.corner[3] = basis(-D + P);
        out.normalDir[0] = basis(A);
        out.normalDir[1] = basis(D);
    }
}

void PutFloats(uint8_t*& at, const float* v, size_t n)
{
    std::memcpy(at, v, n * 4);
    at += n * 4;
}

// What one renderer's quads carry, decided once per call.
struct QuadFlags
{
    bool frames, flip, animate0, animate1, hasNormal, hasColor, hasTangent;

    explicit QuadFlags(const QuadContext& q)
    {
        const ParticleGeometryJobData& rec = q.record;
        frames = (rec.sheetFlags & kSheetFramesPresent) != 0 && q.scratch.sheetFrames != nullptr;
        flip = (rec.sheetFlags & kSheetRandomFlip) != 0;
        animate0 = (rec.sheetFlags >> kSheetUVMaskShift) & 1;
        animate1 = (rec.sheetFlags >> 25) & 1;
        hasNormal = !q.custom || q.slots.Has(kVertexStreamNormal);
        hasColor = !q.custom || q.slots.Has(kVertexStreamColor);
        hasTangent = q.custom && q.slots.Has(kVertexStreamTangent);
    }
};

// The corner slots of the four flip cases.
constexpr int kFlipSlots[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};

// The sheet frame particle p shows.
int SheetFrame(const QuadContext& q, size_t p)
{
    return int(std::floor(float(double(q.scratch.sheetFrames[p]) * q.record.sheetFrameCount)));
}

// Which of the four flip cases particle p draws.
int FlipIndex(const QuadContext& q, const QuadFlags& f, size_t p)
{
    if (!f.flip)
        return 0;
    const bool fu = ParticleRandom01(q.buffer.randomSeed[p], 0x294FB5C7u) < q.flipU;
    const bool fv = ParticleRandom01(q.buffer.randomSeed[p], 0x00D4CB82u) < q.flipV;
    return (fu ? 1 : 0) + (fv ? 2 : 0);
}

// The texture coordinates of each corner of lane j: the rectangle's slots
// in the flip case's order.
void SetLaneUV(PlainBillboardLanes& lanes, size_t j, const TexRect& r, int flipIndex)
{
    const float slotUV[4][2] = {{r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}, {r.u0, r.v0}};
    for (int corner = 0; corner < 4; ++corner)
    {
        const float* uv = slotUV[kFlipSlots[flipIndex][corner]];
        lanes.u[corner][j] = uv[0];
        lanes.v[corner][j] = uv[1];
    }
}

// The plain camera-facing quads of drawn positions [first, last) in the
// default layout, four particles at a time through the lane kernel.
void WritePlainBillboardRange(const QuadContext& q, const QuadFlags& f, uint8_t* out, size_t first, size_t last)
{
    const ParticleBuffer& b = q.buffer;
    const ParticleGeometryJobData& rec = q.record;
    PlainBillboardConstants k;
    std::memcpy(k.simulationToWorld, &rec.simulationToWorld.Get(0, 0), sizeof(k.simulationToWorld));
    std::memcpy(k.viewDepthRow, rec.viewDepthRow, sizeof(k.viewDepthRow));
    std::memcpy(k.perspectiveSizeLimits, rec.perspectiveSizeLimits, sizeof(k.perspectiveSizeLimits));
    std::memcpy(k.orthographicSizeLimits, rec.orthographicSizeLimits, sizeof(k.orthographicSizeLimits));
    k.C0 = q.C0, k.C1 = q.C1, k.C2 = q.C2;
    k.normalBendCos = rec.normalBendCos;
    k.normalBendVector = rec.normalBendVector;
    k.streamOut = b.Count() * 4 * PlainBillboardLanes::kVertexStride >= kStreamedQuadBytes;
    // Groups of four particles gathered, then written in one kernel call.
    constexpr size_t kLanes = PlainBillboardLanes::kLanes, kGroups = 16;
    PlainBillboardLanes groups[kGroups];
    const bool uvPerParticle = (f.frames && f.animate0) || f.flip;
    for (PlainBillboardLanes& lanes : groups)
        for (size_t j = 0; j < kLanes; ++j)
            SetLaneUV(lanes, j, TexRect(), 0);
    const size_t n = b.Count();
    for (size_t start = first; start < last; start += kGroups * kLanes)
    {
        const size_t count = std::min(kGroups, (last - start) / kLanes);
        for (size_t g = 0; g < count; ++g)
        {
            PlainBillboardLanes& lanes = groups[g];
            const size_t base = start + g * kLanes;
            if (q.scratch.sortRecords == nullptr && base + kLanes <= n)
            {
                // Four particles in buffer order: each channel's four values at once.
                const size_t bytes = kLanes * 4;
                std::memcpy(lanes.x, b.position[0].Data() + base, bytes);
                std::memcpy(lanes.y, b.position[1].Data() + base, bytes);
                std::memcpy(lanes.z, b.position[2].Data() + base, bytes);
                std::memcpy(lanes.sizeX, q.scratch.sizeX + base, bytes);
                std::memcpy(lanes.sizeY, q.scratch.sizeY + base, bytes);
                std::memcpy(lanes.agePercent, b.agePercent.Data() + base, bytes);
                std::memcpy(lanes.rotation, b.rotation[2].Data() + base, bytes);
                std::memcpy(lanes.color, q.scratch.colors + base, bytes);
            }
            else
                for (size_t j = 0; j < kLanes; ++j)
                {
                    const size_t p = size_t(DrawnParticle(q.scratch, std::min(base + j, n - 1)));
                    lanes.x[j] = b.position[0][p];
                    lanes.y[j] = b.position[1][p];
                    lanes.z[j] = b.position[2][p];
                    lanes.sizeX[j] = q.scratch.sizeX[p];
                    lanes.sizeY[j] = q.scratch.sizeY[p];
                    lanes.agePercent[j] = b.agePercent[p];
                    lanes.rotation[j] = b.rotation[2][p];
                    std::memcpy(&lanes.color[j], &q.scratch.colors[p], 4);
                }
            if (uvPerParticle)
                for (size_t j = 0; j < kLanes; ++j)
                {
                    const size_t p = size_t(DrawnParticle(q.scratch, std::min(base + j, n - 1)));
                    SetLaneUV(lanes, j,
                              f.frames && f.animate0 ? SheetRect(SheetFrame(q, p), q.tilesX, q.rX, rec) : TexRect(),
                              FlipIndex(q, f, p));
                }
        }
        WritePlainBillboardQuads(k, groups, count, out);
        out += count * PlainBillboardLanes::kBytes;
    }
}

// The four vertices of particle p's quad (centre c, corner offsets quad) in
// the renderer's layout; out advances past them. Without custom streams the
// layout is the default one (position, normal, colour, UV0), written
// without a test per field.
// normalized: the two normal directions already normalized, or null.
template <bool Custom>
[[gnu::always_inline]] inline void WriteQuad(const QuadContext& q, const QuadFlags& f, size_t p, const Vector3f& c,
                                             const Quad& quad, const Vector3f* normalized, uint8_t*& out)
{
    const ParticleBuffer& b = q.buffer;
    const ParticleGeometryJobData& rec = q.record;

    TexRect rect, second;
    if (f.frames)
    {
        const int frame = SheetFrame(q, p);
        if (f.animate0)
            rect = SheetRect(frame, q.tilesX, q.rX, rec);
        if (q.custom && f.animate1)
            second = SheetRect(frame + 1, q.tilesX, q.rX, rec);
    }
    const int flipIndex = FlipIndex(q, f, p);
    const float slotUV[4][2] = {{rect.u0, rect.v1}, {rect.u1, rect.v1}, {rect.u1, rect.v0}, {rect.u0, rect.v0}};
    const float secondUV[4][2] = {
        {second.u0, second.v1}, {second.u1, second.v1}, {second.u1, second.v0}, {second.u0, second.v0}};
    const Vector3f n0 = normalized != nullptr ? normalized[0] : NormalizeEstimate(quad.normalDir[0]);
    const Vector3f n1 = normalized != nullptr ? normalized[1] : NormalizeEstimate(quad.normalDir[1]);
    const Vector3f normals[4] = {
        n0 * rec.normalBendCos + rec.normalBendVector, n1 * rec.normalBendCos + rec.normalBendVector,
        -n0 * rec.normalBendCos + rec.normalBendVector, -n1 * rec.normalBendCos + rec.normalBendVector};
    uint8_t* record = nullptr;
    if (Custom && q.recordStride != 0)
    {
        record = q.staging + p * q.recordStride;
        const size_t offsetInRecord = size_t(record - q.staging);
        auto field = [&](int kind) { return q.slots.slot[kind] + offsetInRecord; };
        if (q.slots.Has(kVertexStreamCenter))
            StoreVector3Strided(field(kVertexStreamCenter), 0, 0, c.x, c.y, c.z);
        if (q.slots.Has(kVertexStreamVelocity) || q.slots.Has(kVertexStreamSpeed))
        {
            const Vector3f v(b.velocity[0][p] + b.animatedVelocity[0][p], b.velocity[1][p] + b.animatedVelocity[1][p],
                             b.velocity[2][p] + b.animatedVelocity[2][p]);
            const Vector3f wv = rec.simulationToWorld.MultiplyVector3(v);
            if (q.slots.Has(kVertexStreamVelocity))
                StoreVector3Strided(field(kVertexStreamVelocity), 0, 0, wv.x, wv.y, wv.z);
            if (q.slots.Has(kVertexStreamSpeed))
                *reinterpret_cast<float*>(field(kVertexStreamSpeed)) = Magnitude(wv);
        }
    }
    const Vector3f tangent = f.hasTangent ? NormalizeEstimate(quad.corner[1] - quad.corner[0]) : Vector3f(0, 0, 0);
    const ColorRGBA32 color = q.scratch.colors[p];
    for (int corner = 0; corner < 4; ++corner)
    {
        uint8_t* at = out;
        const Vector3f position = c + quad.corner[corner];
        PutFloats(at, &position.x, 3);
        if (!Custom || f.hasNormal)
            PutFloats(at, &normals[corner].x, 3);
        if (!Custom || f.hasColor)
        {
            std::memcpy(at, &color, 4);
            at += 4;
        }
        const int slot = kFlipSlots[flipIndex][corner];
        if constexpr (!Custom)
            PutFloats(at, slotUV[slot], 2);
        else if (record != nullptr)
        {
            const size_t offsetInRecord = size_t(record - q.staging);
            if (q.slots.Has(kVertexStreamUV0))
                std::memcpy(q.slots.slot[kVertexStreamUV0] + offsetInRecord, slotUV[slot], 8);
            if (q.slots.Has(kVertexStreamUV1))
                std::memcpy(q.slots.slot[kVertexStreamUV1] + offsetInRecord, secondUV[corner], 8);
            for (int extra : {kVertexStreamUV2, kVertexStreamUV3})
                if (q.slots.Has(extra))
                    std::memcpy(q.slots.slot[extra] + offsetInRecord, slotUV[slot], 8);
            if (q.slots.Has(kVertexStreamCornerIndex))
                *reinterpret_cast<float*>(q.slots.slot[kVertexStreamCornerIndex] + offsetInRecord) = float(corner);
            std::memcpy(at, record, q.recordStride);
            at += q.recordStride;
        }
        if (Custom && f.hasTangent)
        {
            const float t[4] = {tangent.x, tangent.y, tangent.z, -1.0f};
            PutFloats(at, t, 4);
        }
        out += q.stride;
    }
}

// Drawn positions of one block: the particle, its world centre and its
// quad half extents, worked out in plain loops over arrays (the centre and
// size loops vectorise); the rotation for the kinds that turn about z.
constexpr size_t kQuadBlock = 64;

struct QuadBlock
{
    size_t particle[kQuadBlock];
    float x[kQuadBlock], y[kQuadBlock], z[kQuadBlock];
    float cx[kQuadBlock], cy[kQuadBlock], cz[kQuadBlock];
    float sizeX[kQuadBlock], sizeY[kQuadBlock], alive[kQuadBlock];
    float hx[kQuadBlock], hy[kQuadBlock];
    float rotation[kQuadBlock], sin[kQuadBlock], cos[kQuadBlock];
    // Plain camera-facing billboards: the corner offsets and the two
    // normalized normal directions.
    Vector3f corner[4][kQuadBlock];
    Vector3f normal[2][kQuadBlock];
};

// The quads of a plain camera-facing billboard block (turned about z, no
// pivot, no 3D rotation) as BuildQuad makes them, lane by lane in array
// loops; then their normals.
void BuildPlainBillboardBlock(const QuadContext& q, QuadBlock& block)
{
    const Vector3f B0 = q.C0, B1 = q.C1, Z = q.C2;
    for (size_t j = 0; j < kQuadBlock; ++j)
    {
        const float sr = block.sin[j], cr = block.cos[j];
        const Vector3f X = B0 * cr - B1 * sr, Y = B0 * sr + B1 * cr;
        const float hx = block.hx[j], hy = block.hy[j];
        const float xl = -hx + 0.0f, xr = hx + 0.0f, yt = hy + 0.0f, yb = -hy + 0.0f;
        const Vector3f depth = Z * 0.0f;
        block.corner[0][j] = X * xl + Y * yt + depth;
        block.corner[1][j] = X * xr + Y * yt + depth;
        block.corner[2][j] = X * xr + Y * yb + depth;
        block.corner[3][j] = X * xl + Y * yb + depth;
    }
    for (int k = 0; k < 2; ++k)
        for (size_t j = 0; j < kQuadBlock; ++j)
            block.normal[k][j] = NormalizeEstimate(block.corner[k][j]);
}

// A short block repeats its last position, so that every loop runs the
// whole block (a fixed count the compiler vectorises without a remainder).
void GatherQuadBlock(const QuadContext& q, size_t base, size_t count, QuadBlock& block)
{
    const ParticleBuffer& b = q.buffer;
    const ParticleGeometryJobData& rec = q.record;
    const size_t n = b.Count();
    for (size_t j = 0; j < kQuadBlock; ++j)
    {
        const size_t p = size_t(DrawnParticle(q.scratch, std::min(base + std::min(j, count - 1), n - 1)));
        block.particle[j] = p;
        block.x[j] = b.position[0][p];
        block.y[j] = b.position[1][p];
        block.z[j] = b.position[2][p];
        block.sizeX[j] = q.scratch.sizeX[p];
        block.sizeY[j] = q.scratch.sizeY[p];
        block.alive[j] = b.agePercent[p] < 100.0f ? 1.0f : 0.0f;
        block.rotation[j] = b.rotation[2][p];
    }
    // The simulation-to-world transform as Matrix4x4f::MultiplyPoint3 does it.
    const float* m = &rec.simulationToWorld.Get(0, 0);
    for (size_t j = 0; j < kQuadBlock; ++j)
    {
        const double x = block.x[j], y = block.y[j], z = block.z[j];
        block.cx[j] = float(m[0] * x + m[4] * y + m[8] * z + m[12]);
        block.cy[j] = float(m[1] * x + m[5] * y + m[9] * z + m[13]);
        block.cz[j] = float(m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    // The on-screen size limits at the particle's depth.
    for (size_t j = 0; j < kQuadBlock; ++j)
    {
        const float z = rec.viewDepthRow[0] * block.x[j] + rec.viewDepthRow[1] * block.y[j] +
                        rec.viewDepthRow[2] * block.z[j] + rec.viewDepthRow[3];
        const float minSize = rec.perspectiveSizeLimits[0] * z + rec.orthographicSizeLimits[0];
        const float maxSize = rec.perspectiveSizeLimits[1] * z + rec.orthographicSizeLimits[1];
        const float sX = block.sizeX[j], sY = block.sizeY[j];
        const float largest = std::max(sX, sY);
        float h = minSize >= 0.0f ? 0.5f * std::max(largest, minSize) : 0.0f;
        h = maxSize >= 0.0f ? std::min(h, 0.5f * maxSize) : h;
        const float quotient = h / largest; // worked out for every lane: no branch
        const float ratio = largest != 0.0f ? quotient : 0.0f;
        block.hx[j] = block.alive[j] != 0.0f ? ratio * sX : 0.0f;
        block.hy[j] = block.alive[j] != 0.0f ? ratio * sY : 0.0f;
    }
}

// The quads of drawn positions [first, last) of the padded count, written
// from their own place in the chunk: ranges are independent of each other.
template <int Kind, bool Rotation3D, bool Pivot>
void WriteBillboardQuads(const QuadContext& q, uint8_t* chunk, size_t first, size_t last)
{
    uint8_t* out = chunk + first * 4 * q.stride;
    const QuadFlags flags(q);
    constexpr bool kTurnsAboutZ = (Kind == kKindBillboard || Kind == kKindFacing) && !Rotation3D;
    constexpr bool kPlain = Kind == kKindBillboard && !Rotation3D && !Pivot;
    if (kPlain && !q.custom && q.stride == PlainBillboardLanes::kVertexStride)
    {
        WritePlainBillboardRange(q, flags, out, first, last);
        return;
    }
    QuadBlock block;
    for (size_t base = first; base < last; base += kQuadBlock)
    {
        const size_t count = std::min(kQuadBlock, last - base);
        GatherQuadBlock(q, base, count, block);
        if constexpr (kTurnsAboutZ)
            for (size_t j = 0; j < kQuadBlock; ++j)
                ParticleSinCos(block.rotation[j], block.sin[j], block.cos[j]);
        if constexpr (kPlain)
            BuildPlainBillboardBlock(q, block);
        for (size_t j = 0; j < count; ++j)
        {
            const size_t p = block.particle[j];
            const Vector3f c(block.cx[j], block.cy[j], block.cz[j]);
            Quad quad;
            const Vector3f* normalized = nullptr;
            Vector3f normals[2];
            if constexpr (kPlain)
            {
                for (int k = 0; k < 4; ++k)
                    quad.corner[k] = block.corner[k][j];
                quad.normalDir[0] = quad.corner[0];
                quad.normalDir[1] = quad.corner[1];
                normals[0] = block.normal[0][j];
                normals[1] = block.normal[1][j];
                normalized = normals;
            }
            else
                BuildQuad<Kind, Rotation3D, Pivot>(q, p, c, block.hx[j], block.hy[j], q.scratch.sizeX[p],
                                                   q.scratch.sizeY[p], kTurnsAboutZ ? block.sin[j] : 0.0f,
                                                   kTurnsAboutZ ? block.cos[j] : 0.0f, quad);
            if (q.custom)
                WriteQuad<true>(q, flags, p, c, quad, normalized, out);
            else
                WriteQuad<false>(q, flags, p, c, quad, normalized, out);
        }
    }
}

using QuadWriter = void (*)(const QuadContext&, uint8_t*, size_t, size_t);

// Fewer 4-quad blocks than this are not worth a job.
constexpr int kMinimumQuadBlocksPerJob = 512;
// Drawn positions a job takes at a time (a multiple of 4, so that the
// padding repeats of the last particle stay in the claim that writes them).
// Small claims keep a worker that is held up from holding up the whole
// renderer: the other threads take what it has not claimed.
constexpr size_t kQuadsPerClaim = 1024;

// One renderer's quads shared out over the main queue's workers.
struct QuadClaims
{
    const QuadContext* q;
    QuadWriter writer;
    uint8_t* out;
    size_t padded;
    std::atomic<size_t> next{0};
};

void WriteQuadClaims(void* data, unsigned)
{
    QuadClaims& job = *static_cast<QuadClaims*>(data);
    for (;;)
    {
        const size_t first = job.next.fetch_add(kQuadsPerClaim, std::memory_order_relaxed);
        if (first >= job.padded)
            return;
        job.writer(*job.q, job.out, first, std::min(first + kQuadsPerClaim, job.padded));
    }
}

// All quads of the padded count: in several jobs when the job system has
// workers and the count is large enough, the caller claiming with them and
// then waiting until they are written; else on the calling thread. Each claim writes
// from its own place in the chunk, so the bytes do not depend on who wrote them.
void WriteAllQuads(const QuadContext& q, QuadWriter writer, uint8_t* out, size_t padded)
{
    const size_t blocks = padded / 4;
    const int jobCount = IsJobSystemCreated() && blocks <= size_t(INT32_MAX)
                             ? CalculateJobCount(int(blocks), kMinimumQuadBlocksPerJob)
                             : 1;
    if (jobCount <= 1)
    {
        writer(q, out, 0, padded);
        return;
    }
    QuadClaims job{&q, writer, out, padded};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &WriteQuadClaims, &job, jobCount - 1, nullptr, kJobStartNow);
    // The caller claims from the start rather than waiting for workers to wake.
    WriteQuadClaims(&job, 0);
    WaitForJobGroup(fence);
}

void GenerateBillboards(uint8_t* out, const ParticleGeometryJobData& record, const ParticleRendererSettings& settings,
                        const ParticleSystemModules* modules, const ParticleBuffer& buffer,
                        const ParticleRenderScratch& scratch, bool setA)
{
    const bool rotation3D = buffer.usesRotation3D;
    const bool facing = settings.m_RenderAlignment == kParticleAlignFacing;
    QuadWriter writer = nullptr;
    switch (settings.m_RenderMode)
    {
    case kParticleRenderBillboard:
        if (facing)
            writer = rotation3D ? &WriteBillboardQuads<kKindFacing, true, true>
                                : &WriteBillboardQuads<kKindFacing, false, true>;
        else if (rotation3D)
            writer = setA ? &WriteBillboardQuads<kKindBillboard, true, true>
                          : &WriteBillboardQuads<kKindBillboard, true, false>;
        else
            writer = setA ? &WriteBillboardQuads<kKindBillboard, false, true>
                          : &WriteBillboardQuads<kKindBillboard, false, false>;
        break;
    case kParticleRenderStretch:
        writer =
            setA ? &WriteBillboardQuads<kKindStretch, false, true> : &WriteBillboardQuads<kKindStretch, false, false>;
        break;
    case kParticleRenderHorizontalBillboard:
        writer = setA ? &WriteBillboardQuads<kKindHorizontal, false, true>
                      : &WriteBillboardQuads<kKindHorizontal, false, false>;
        break;
    case kParticleRenderVerticalBillboard:
        writer =
            setA ? &WriteBillboardQuads<kKindVertical, false, true> : &WriteBillboardQuads<kKindVertical, false, false>;
        break;
    default:
        return;
    }
    const size_t n = buffer.Count();
    if (n == 0 || out == nullptr)
        return;
    QuadContext q{record, settings, buffer, scratch, {}, {}, {}, {}, {}, 1, 1.0f, 0.0f, 0.0f, false, nullptr, 0, {}, 0};
    Matrix4x4f M;
    M.SetIdentity();
    const bool billboard = settings.m_RenderMode == kParticleRenderBillboard;
    if (billboard && settings.m_RenderAlignment == kParticleAlignLocal)
        M = record.localAlignmentMatrix;
    else if (!(billboard && settings.m_RenderAlignment == kParticleAlignWorld))
        M = record.cameraToWorld;
    // Rows scaled by the emitter scale in the order x, z, y.
    const float rowScale[3] = {record.emitterScale.x, record.emitterScale.z, record.emitterScale.y};
    Vector3f* columns[3] = {&q.C0, &q.C1, &q.C2};
    for (int col = 0; col < 3; ++col)
        *columns[col] = Vector3f(M.Get(0, col) * rowScale[0], M.Get(1, col) * rowScale[1], M.Get(2, col) * rowScale[2]);
    q.viewToWorld = record.cameraToWorld;
    if (!InvertMatrix4x4General3D(record.cameraToWorld, q.worldToView))
        q.worldToView = Matrix4x4f();
    q.tilesX = std::max(int(record.sheetFlags & kSheetTilesXMask), 1);
    q.rX = 1.0f / float(q.tilesX);
    if (modules != nullptr)
    {
        q.flipU = modules->UVModule_.flipU;
        q.flipV = modules->UVModule_.flipV;
    }
    q.stride = settings.vertexStride;
    q.custom = settings.m_UseCustomVertexStreams != 0;
    DynamicArray<uint8_t> staging(kMemTempAlloc);
    if (q.custom)
    {
        q.recordStride = settings.customBlockStride;
        const size_t bytes = ((n + 3) / 4) * q.recordStride * 4;
        if (bytes > 0)
        {
            staging.Resize(bytes);
            q.staging = staging.Data();
        }
        WriteParticleVertexStreams(settings.activeStreams, q.staging, q.recordStride, rotation3D, record, scratch,
                                   buffer, q.slots);
    }
    WriteAllQuads(q, writer, out, (n + 3) & ~size_t(3));
}
} // namespace

void GenerateBillboardParticlesA(uint8_t* out, const ParticleGeometryJobData& record,
                                 const ParticleRendererSettings& settings, const ParticleSystemModules* modules,
                                 const ParticleBuffer& buffer, const ParticleRenderScratch& scratch)
{
    GenerateBillboards(out, record, settings, modules, buffer, scratch, true);
}

void GenerateBillboardParticlesB(uint8_t* out, const ParticleGeometryJobData& record,
                                 const ParticleRendererSettings& settings, const ParticleSystemModules* modules,
                                 const ParticleBuffer& buffer, const ParticleRenderScratch& scratch)
{
    GenerateBillboards(out, record, settings, modules, buffer, scratch, false);
}
