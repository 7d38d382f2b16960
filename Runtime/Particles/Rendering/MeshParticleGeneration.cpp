// Mesh particles: one copy of a mesh per particle, transformed by the
// particle's position, rotation and size, tinted by its colour, with 16-bit
// indices in at most eight batches. The vertex loop is one of sixteen
// kernels picked by the sheet, normal, colour and tangent switches.
#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

// Writes a transformed, tinted copy of a mesh for the particles of a buffer, with indices rebased
// onto each copy. Both entry points lead to GenerateMeshes, which stages the custom vertex
// streams, walks the particles in drawing order, builds a matrix for each and passes a KernelArgs
// to one compiled vertex kernel. The kernels read the mesh through ChannelReader and push bytes
// through one shared output cursor, so the order of their writes is the vertex layout. The mesh
// choice and the batch breaks must stay the same as in PrepareMeshBatches, which sizes the buffers
// from them.
int ChooseParticleMesh(uint32_t seed, int count)
{
    // The number depends on the seed alone, so the sizing pass and the generator agree on the mesh
    // of a particle.
    const float r = ParticleRandom01(seed, uint32_t(-0x43ADB1A1));
    // Equal shares of 0 to 1 with both ends included, so a value on a border goes to the lower
    // index: with four meshes the step is 0.25, and 0.5 already lies in 0.25 to 0.5, giving mesh
    // 1. A value that fits no share falls back to mesh 0.
    const float step = float(1.0 / double(count));
    for (int i = 0; i < count; ++i)
        if (float(float(i) * step) <= r && r <= float(float(i + 1) * step))
            return i;
    return 0;
}

namespace
{
// One channel of a mesh read as floats through its format; a missing
// channel reads its default.
struct ChannelReader
{
    // Null marks a missing channel; Read then hands out the fallback and looks at no other field.
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    uint8_t format = kChannelFormatFloat;
    uint8_t dimension = 0;
    float fallback[4] = {0, 0, 0, 0};

    // Fills count floats, four at most because the fallback holds four. A component past the
    // channel's dimension comes from the fallback too, so a two-component position read as three
    // gets z = 0.
    void Read(uint32_t vertex, float* out, int count) const
    {
        if (pointer == nullptr)
        {
            std::memcpy(out, fallback, size_t(count) * 4);
            return;
        }
        const uint8_t* at = pointer + size_t(vertex) * stride;
        for (int k = 0; k < count; ++k)
        {
            // Colour bytes are divided by 255 and signed bytes by 127, so 127 gives 1 and -128
            // gives slightly less than -1. Floats are copied bytewise, which needs no alignment of
            // the vertex data. A format with no case here reads as the fallback.
            if (k >= dimension)
                out[k] = fallback[k];
            else if (format == kChannelFormatFloat)
                std::memcpy(&out[k], at + 4 * k, 4);
            else if (format == kChannelFormatColor)
                out[k] = float(at[k]) / 255.0f;
            else if (format == kChannelFormatByte)
                out[k] = float(int8_t(at[k])) / 127.0f;
            else
                out[k] = fallback[k];
        }
    }
};

// The reader borrows the vertex data and must not outlive it. The list is copied whole into four
// floats, so it may hold four values at most.
ChannelReader MakeReader(const VertexData& data, int channel, std::initializer_list<float> fallback)
{
    ChannelReader r;
    std::copy(fallback.begin(), fallback.end(), r.fallback);
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.IsValid() && data.GetDataPtr() != nullptr)
    {
        r.pointer = data.GetChannelPointer(channel);
        r.stride = data.GetChannelStride(channel);
        r.format = info.format;
        r.dimension = info.dimension;
    }
    return r;
}

// The inputs of one particle's kernel call. Most are references to locals of GenerateMeshes, so
// the struct must not be kept after the call.
struct KernelArgs
{
    const ParticleMeshEntry& mesh;
    size_t p;
    const ParticleGeometryJobData& record;
    const ParticleRenderScratch& scratch;
    ColorRGBA32 color;
    const ParticleRendererSettings& settings;
    const Matrix4x4f& transform;
    const Matrix3x3f& rotation;
    Vector3f pivot;
    const ParticleBuffer& buffer;
    // Bytes from one particle's staged record to the next; it is also the size of the block copied
    // into each vertex.
    size_t q;
    const ParticleStreamSlots& slots;
    const uint8_t* staging;
    // A reference to the caller's cursor: the kernel leaves it where the next particle's vertices
    // begin.
    uint8_t*& out;
};

// Appends n floats and moves the cursor past them. The bytewise copy works whatever the cursor's
// alignment.
void Put(uint8_t*& at, const float* v, size_t n)
{
    std::memcpy(at, v, n * 4);
    at += n * 4;
}

// The switches are template parameters, so the loop does not test them per vertex. A vertex is
// written as position, normal, colour, UV sets or custom block, then tangent; moving a step
// changes the layout the draw has to declare.
template <bool Sheet, bool Normal, bool Color, bool Tangent> void TransformMeshVertices(KernelArgs& a)
{
    const VertexData& data = a.mesh.shared->vertexData;
    const ChannelReader positions = MakeReader(data, kShaderChannelPosition, {0, 0, 0, 1});
    const ChannelReader normals = MakeReader(data, kShaderChannelNormal, {0, 0, 0, 0});
    const ChannelReader tangents = MakeReader(data, kShaderChannelTangent, {0, 0, 0, 0});
    ChannelReader colors = MakeReader(data, kShaderChannelColor, {1, 1, 1, 1});
    ChannelReader uvs[4];
    for (int k = 0; k < 4; ++k)
        uvs[k] = MakeReader(data, kShaderChannelTexCoord0 + k, {0, 0, 0, 0});
    const bool custom = a.settings.m_UseCustomVertexStreams != 0;
    // Staged records are indexed by the particle's place in the buffer, not by its place in the
    // drawing order.
    const size_t recordOffset = a.p * a.q;
    const uint8_t* recordBase = a.staging;
    // Gives null for a stream that has no slot, so the result is tested before a write.
    auto field = [&](int kind) -> float*
    { return a.slots.slot[kind] != nullptr ? reinterpret_cast<float*>(a.slots.slot[kind] + recordOffset) : nullptr; };
    // These values are the same for the whole particle: they go into its staged record once and
    // reach the vertices through the block copy in the loop.
    if (custom)
    {
        const Vector3f center = a.transform.GetPosition();
        if (float* f = field(kVertexStreamCenter))
            f[0] = center.x, f[1] = center.y, f[2] = center.z;
        const ParticleBuffer& b = a.buffer;
        const Vector3f v(b.velocity[0][a.p] + b.animatedVelocity[0][a.p],
                         b.velocity[1][a.p] + b.animatedVelocity[1][a.p],
                         b.velocity[2][a.p] + b.animatedVelocity[2][a.p]);
        // This matrix was taken before the size was multiplied in, so the speed below does not
        // depend on the particle's size.
        const Vector3f rv = a.rotation.MultiplyVector3(v);
        if (float* f = field(kVertexStreamVelocity))
            f[0] = rv.x, f[1] = rv.y, f[2] = rv.z;
        if (float* f = field(kVertexStreamSpeed))
            f[0] = float(std::sqrt(double(Dot(rv, rv))));
    }
    // At least 1, because the tile number is divided by it below.
    const uint32_t tilesX = std::max<uint32_t>(a.record.sheetFlags & kSheetTilesXMask, 1);
    const ColorRGBA32 c = a.color;
    const uint32_t count = data.GetVertexCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        float p[4];
        positions.Read(i, p, 3);
        // The pivot is added in mesh space, so the matrix turns and scales it along with the
        // vertex.
        const Vector3f pos = a.transform.MultiplyPoint3(Vector3f(p[0], p[1], p[2]) + a.pivot);
        Put(a.out, &pos.x, 3);
        if constexpr (Normal)
        {
            float n[3];
            normals.Read(i, n, 3);
            const Vector3f rn = a.rotation.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
            Put(a.out, &rn.x, 3);
        }
        if constexpr (Color)
        {
            // White is the default for a mesh without colours: (255 + 1) * c >> 8 is c, which
            // leaves the particle's colour unchanged.
            uint8_t m[4] = {255, 255, 255, 255};
            if (colors.pointer != nullptr && colors.format == kChannelFormatColor)
                std::memcpy(m, colors.pointer + size_t(i) * colors.stride, 4);
            else if (colors.pointer != nullptr)
            {
                float f[4];
                colors.Read(i, f, 4);
                // Clamping comes first so that the conversion to a byte stays in range; adding 0.5
                // rounds, so 0.5 becomes 128.
                for (int k = 0; k < 4; ++k)
                    m[k] = uint8_t(std::clamp(f[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
            const uint8_t pc[4] = {c.r, c.g, c.b, c.a};
            // An integer product that needs no division: a mesh byte of 128 with a particle byte
            // of 200 gives 129 * 200 >> 8 = 100.
            for (int k = 0; k < 4; ++k)
                *a.out++ = uint8_t(((uint32_t(m[k]) + 1) * pc[k]) >> 8);
        }
        float blend = 0.0f, frameValue = 0.0f;
        bool animated1 = false;
        for (int k = 0; k < a.settings.uvStreamCount && k < 4; ++k)
        {
            float uv[2];
            uvs[k].Read(i, uv, 2);
            if constexpr (Sheet)
            {
                if ((a.record.sheetFlags >> (kSheetUVMaskShift + k)) & 1)
                {
                    // Maps the mesh's UV into one tile, counting rows from the top (v = 1). On a 4
                    // by 2 sheet a frame of 0.7 gives f = 5.6, so tile 5, row 1, column 1: u lands
                    // in 0.25 to 0.5 and v in 0 to 0.5, and 0.6 is left as the blend towards the
                    // next tile.
                    const float f = float(double(a.scratch.sheetFrames[a.p]) * double(a.record.sheetFrameCount));
                    const int tile = int(f);
                    const int row = tile / int(tilesX), column = tile - row * int(tilesX);
                    const double tx = a.record.sheetTileSize[0], ty = a.record.sheetTileSize[1];
                    uv[0] = float(double(float(column * tx)) + uv[0] * tx);
                    uv[1] = float(double(float(double(float(1.0 - ty)) - row * ty)) + uv[1] * ty);
                    if (k == 1)
                    {
                        animated1 = true;
                        blend = float(double(f) - tile);
                        frameValue = f;
                    }
                }
            }
            if (custom)
            {
                // Overwrites the record for this vertex, so it has to come before the block is
                // copied out below.
                if (float* f = field(kVertexStreamUV0 + k))
                    f[0] = uv[0], f[1] = uv[1];
            }
            else
            {
                Put(a.out, uv, 2);
                if (k == 1)
                {
                    // The second UV set is four floats wide: the blend and the frame value follow
                    // it, as zeros when the sheet did not touch this set, so the stride stays
                    // constant.
                    const float extra[2] = {animated1 ? blend : 0.0f, animated1 ? frameValue : 0.0f};
                    Put(a.out, extra, 2);
                }
            }
        }
        if (custom && a.q != 0 && recordBase != nullptr)
        {
            if (float* f = field(kVertexStreamCornerIndex))
                f[0] = float(i);
            std::memcpy(a.out, recordBase + recordOffset, a.q);
            a.out += a.q;
        }
        if constexpr (Tangent)
        {
            float t[4];
            tangents.Read(i, t, 4);
            // Just the direction is turned; the fourth component passes through unchanged.
            const Vector3f rt = a.rotation.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float o[4] = {rt.x, rt.y, rt.z, t[3]};
            Put(a.out, o, 4);
        }
    }
}

using MeshKernel = void (*)(KernelArgs&);
// Bit 8 is the sheet, 4 the normal, 2 the colour and 1 the tangent. SelectMeshVertexKernel builds
// its index from the same bits, so the two change together: sheet with colour is kernel 10.
template <int Bits> constexpr MeshKernel KernelOf()
{
    return &TransformMeshVertices<(Bits & 8) != 0, (Bits & 4) != 0, (Bits & 2) != 0, (Bits & 1) != 0>;
}
template <int... I> constexpr auto MakeKernelTable(std::integer_sequence<int, I...>)
{
    return std::array<MeshKernel, sizeof...(I)>{KernelOf<I>()...};
}
constexpr auto kMeshKernels = MakeKernelTable(std::make_integer_sequence<int, 16>());

void SelectMeshVertexKernel(KernelArgs& a, bool sheet, bool normal, bool color, bool tangent)
{
    kMeshKernels[(sheet ? 8 : 0) | (normal ? 4 : 0) | (color ? 2 : 0) | (tangent ? 1 : 0)](a);
}

// Vertices and indices are written front to back without gaps, in the order the draw's batch ends
// assume. Collapsed particles keep their place for that reason.
void GenerateMeshes(const ParticleMeshBatches& batches, const ParticleGeometryJobData& record,
                    const ParticleBuffer& buffer, const ParticleRenderScratch& scratch,
                    const ParticleRendererSettings& settings, uint8_t* vertices, uint16_t* indices,
                    bool meshScaleDisabled, bool multi)
{
    const size_t n = buffer.Count();
    if (vertices == nullptr || batches.meshCount == 0)
        return;
    // Swaps y and z and negates the new y: a pivot of (1, 2, 3) becomes (1, -3, 2).
    const Vector3f pivot(settings.m_Pivot.x, -settings.m_Pivot.z, settings.m_Pivot.y);
    const bool custom = settings.m_UseCustomVertexStreams != 0;
    const size_t q = custom ? settings.customBlockStride : 1;
    DynamicArray<uint8_t> staging(kMemTempAlloc);
    // Room for whole groups of four records: 5 particles take 8.
    const size_t bytes = ((n + 3) / 4) * q * 4;
    if (custom && bytes > 0)
        staging.Resize(bytes);
    ParticleStreamSlots slots;
    WriteParticleVertexStreams(settings.activeStreams, custom ? staging.Data() : nullptr, q, buffer.usesRotation3D,
                               record, scratch, buffer, slots);
    const bool sheet = (record.sheetFlags & kSheetFramesPresent) != 0 && scratch.sheetFrames != nullptr;
    const bool normal = slots.Has(kVertexStreamNormal), color = slots.Has(kVertexStreamColor),
               tangent = slots.Has(kVertexStreamTangent);
    uint32_t baseVertex = 0;
    int batchCount = 0;
    uint8_t* out = vertices;
    for (size_t k = 0; k < n; ++k)
    {
        const size_t p = size_t(DrawnParticle(scratch, k));
        Vector3f size = buffer.usesSize3D ? Vector3f(scratch.sizeX[p], scratch.sizeY[p], scratch.sizeZ[p])
                                          : Vector3f(scratch.sizeX[p], scratch.sizeX[p], scratch.sizeX[p]);
        // An expired particle shrinks to a point instead of being skipped, so its vertices and
        // indices still fill the room counted for it.
        if (buffer.agePercent[p] >= 100.0f)
            size = Vector3f(0, 0, 0);
        const Vector3f pivotOffset(size.x * pivot.x, size.y * pivot.y, size.z * pivot.z);
        Quaternionf rotation;
        if (buffer.usesRotation3D)
            rotation =
                EulerToQuaternion(Vector3f(buffer.rotation[0][p], buffer.rotation[1][p], buffer.rotation[2][p]), 4);
        else
        {
            // Without three-axis rotation the particle turns about its own axis, or about y when
            // it has none or one too short to normalise.
            Vector3f axis(0, 1, 0);
            if (buffer.usesAxisOfRotation)
            {
                const Vector3f a(buffer.axisOfRotation[0][p], buffer.axisOfRotation[1][p], buffer.axisOfRotation[2][p]);
                const float length = std::sqrt(Dot(a, a));
                if (length > 1e-5f)
                    axis = a / length;
            }
            const float half = buffer.rotation[2][p] * 0.5f;
            const float s = std::sin(half);
            rotation = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
        }
        const Vector3f position(buffer.position[0][p], buffer.position[1][p], buffer.position[2][p]);
        Matrix4x4f M;
        M.SetTR(position, rotation);
        // Copied before the sizes go into M, so that normals and tangents are turned but not
        // stretched.
        Matrix3x3f turn;
        turn.FromMatrix4x4(M);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                M.Get(row, col) *= size[col];
        if (!meshScaleDisabled)
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 4; ++row)
                    M.Get(row, col) *= record.emitterScale[col];
        const ParticleMeshEntry& mesh =
            batches.meshes[multi ? ChooseParticleMesh(buffer.randomSeed[p], batches.meshCount) : 0];
        if (mesh.shared == nullptr)
            continue;
        const uint32_t meshVertices = mesh.shared->vertexData.GetVertexCount();
        // Indices have 16 bits, so they restart at 0 before they would run out. With 1000 vertices
        // per mesh, 65 particles reach 65000 and the next one opens a new batch. The test must
        // match the one in PrepareMeshBatches.
        if (baseVertex + meshVertices >= 65535)
        {
            baseVertex = 0;
            if (++batchCount >= ParticleMeshBatches::kMaxBatches)
                return;
        }
        KernelArgs args{mesh,        p,      record, scratch, scratch.colors[p], settings, M, turn,
                        pivotOffset, buffer, q,      slots,   staging.Data(),    out};
        SelectMeshVertexKernel(args, sheet, normal, color, tangent);
        // An incomplete last triangle is dropped; its slots repeat the base vertex.
        const int32_t c = mesh.indexCount;
        for (int32_t t = 0; t < c; ++t)
            indices[t] = uint16_t(t < c / 3 * 3 ? mesh.indices[t] + baseVertex : baseVertex);
        indices += c;
        baseVertex += meshVertices;
    }
}
} // namespace

// The form for a single mesh: it takes entry 0 without looking at the seeds.
void GenerateMeshParticles(const ParticleMeshBatches& batches, const ParticleGeometryJobData& record,
                           const ParticleBuffer& buffer, const ParticleRenderScratch& scratch,
                           const ParticleRendererSettings& settings, uint8_t* vertices, uint16_t* indices,
                           bool meshScaleDisabled)
{
    GenerateMeshes(batches, record, buffer, scratch, settings, vertices, indices, meshScaleDisabled, false);
}

// The form for several meshes: each particle's random seed picks its entry.
void GenerateMeshParticlesMultiMesh(const ParticleMeshBatches& batches, const ParticleGeometryJobData& record,
                                    const ParticleBuffer& buffer, const ParticleRenderScratch& scratch,
                                    const ParticleRendererSettings& settings, uint8_t* vertices, uint16_t* indices,
                                    bool meshScaleDisabled)
{
    GenerateMeshes(batches, record, buffer, scratch, settings, vertices, indices, meshScaleDisabled, true);
}
