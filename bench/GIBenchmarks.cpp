// Realtime GI against plain loops doing the same work. An unchanged frame:
// 64 settled systems in the update manager and 32 realtime lights, whose
// keys the manager hashes into its sorted light set and compares with the
// registered one before the update finds no system with work left; the
// plain loop hashes the same lights into an array and compares it with the
// last one. A solver update: one bounce of 4,096 clusters with 32 form
// factors each, through the kit's system, against a plain sparse
// matrix-vector loop over the same rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GI/Realtime/GILights.h"
#include "Runtime/GI/RadiosityKit/CpuSystem.h"
#include "Runtime/GI/RadiosityKit/GeoStream.h"
#include "Runtime/GI/RadiosityKit/UpdateManager.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Tools/GI/GIDataWriter.h"
#include "bench/BenchSupport.h"

namespace
{
// These counts are also spelled out as literal text in the benchmark names registered at the end,
// so changing one means editing the name with it.
constexpr int kSystems = 64, kLights = 32;
// kFactorsPerRow is an upper limit, since a system with too few clusters gets shorter rows. At the
// full size the two give 4,096 x 32 = 131,072 form factors per bounce.
constexpr uint32_t kClusters = 4096, kFactorsPerRow = 32;

// Installs the static allocator only when the kit has none yet, so one set elsewhere stays in
// place. SolverBlocks calls this before its first read.
Geo::IGeoMemoryAllocator& KitAllocator()
{
    static Geo::AnsiAllocator allocator;
    if (!Geo::GetMemoryAllocator())
        Geo::SetMemoryAllocator(&allocator);
    return *Geo::GetMemoryAllocator();
}

// Copies the object's bytes as they lie in memory, so field order, padding and byte order go into
// the block unchanged. T has to be a plain type without pointers of its own, and the order of
// calls is the layout of the block.
template <typename T> void Put(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The blocks of one system: clusters in a row, each row of form factors
// reaching kFactorsPerRow pseudo-random clusters, one grey material with a
// little emission, a one-pixel output.
struct SolverBlocks
{
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;

    explicit SolverBlocks(uint32_t clusters)
    {
        KitAllocator();
        std::vector<uint8_t> header(Enlighten::kInputWorkspaceHeaderSize, 0), clusterBytes;
        std::memcpy(header.data(), &clusters, 4);
        for (uint32_t c = 0; c < clusters; ++c)
            Put(clusterBytes, Enlighten::Cluster{{float(c), 0, 0}, {0, 1, 0}, 1.0f, 0.0f});
        Read(GIDataWriter::Frame(Enlighten::kInputWorkspaceVersion, header, {{1, clusterBytes}}), workspace,
             [](Geo::IGeoInputStream& s) { return Enlighten::ReadInputWorkspace(s, Enlighten::kAllBlocks); });

        // The fixed seed gives both solver benchmarks the same rows, so they do the same work.
        Bench::Random random(77);
        std::vector<uint8_t> solve;
        // A row never refers to its own cluster, so it has at most clusters - 1 factors: 32 for
        // 4,096 clusters, 15 for 16. One cluster gives 0, which also keeps the remainder by
        // clusters - 1 below from dividing by zero.
        const uint32_t factors = clusters > 1 ? std::min(kFactorsPerRow, clusters - 1) : 0;
        // One offset more than there are rows: row c covers entries offsets[c] up to offsets[c +
        // 1]. With 32 factors the offsets run 0, 32, 64 and end at 131,072.
        for (uint32_t c = 0; c <= clusters; ++c)
            Put(solve, c * factors);
        for (uint32_t c = 0; c < clusters; ++c)
            for (uint32_t f = 0; f < factors; ++f)
            {
                // The remainder is 0 to clusters - 2, so the target lies 1 to clusters - 1 places
                // after c, wrapping round, and is never c itself. With 16 clusters and c = 15,
                // remainder 0 gives cluster 0 and remainder 14 gives cluster 14. A row may name
                // the same cluster twice.
                Put(solve, uint32_t((c + 1 + random.Next() % (clusters - 1)) % clusters));
                // With Unit between 0 and 1, a row sums to at most 0.5. Times the albedo of 0.5, a
                // bounce passes on at most a quarter of the light, so repeated bounces settle
                // instead of growing without limit.
                Put(solve, 0.5f / float(factors) * random.Unit());
            }
        Put(solve, uint32_t(0)); // no pixels: one pixel-row offset
        std::vector<uint8_t> coreHeader(Enlighten::kRadSystemCoreHeaderSize, 0);
        const int32_t counts[4] = {1, 1, int32_t(clusters), 0};
        std::memcpy(coreHeader.data(), counts, sizeof(counts));
        Read(GIDataWriter::Frame(Enlighten::kRadSystemCoreVersion, coreHeader, {{2, solve}}), core,
             [](Geo::IGeoInputStream& s) { return Enlighten::ReadRadSystemCore(s, Enlighten::kAllBlocks); });

        std::vector<uint8_t> materialHeader(Enlighten::kMaterialDataHeaderSize, 0), materialBytes, clusterMaterials;
        const int32_t materialCounts[2] = {int32_t(clusters), 1};
        std::memcpy(materialHeader.data(), materialCounts, sizeof(materialCounts));
        // The plain solver loop fills its albedo and emission arrays with these same 0.5 and 0.1;
        // change them together.
        Put(materialBytes, Enlighten::Material{{}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.1f, 0.1f}});
        // Every cluster uses index 0, the single material above.
        for (uint32_t c = 0; c < clusters; ++c)
            Put(clusterMaterials, uint32_t(0));
        Read(GIDataWriter::Frame(Enlighten::kMaterialDataVersion, materialHeader,
                                 {{1, materialBytes}, {2, clusterMaterials}}),
             materials, [](Geo::IGeoInputStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
    }
    // The blocks belong to this object, so whatever is built on them has to go first. The
    // benchmarks declare their manager or system after the blocks, and locals are destroyed in
    // reverse order.
    ~SolverBlocks()
    {
        Enlighten::FreeInputWorkspace(workspace);
        Enlighten::FreeRadSystemCore(core);
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materials);
    }
    // The constructor returns nothing, so a failed read shows only as a null pointer here. Callers
    // check this before using the blocks.
    bool Valid() const { return workspace && core && materials; }

    // The callers pass a temporary vector that is gone once the call's statement ends, so what the
    // reader returns has to stand without these bytes.
    template <typename T, typename Reader> static void Read(const std::vector<uint8_t>& bytes, T*& out, Reader reader)
    {
        Geo::MemoryInputStream stream(bytes.data(), bytes.size());
        out = reader(stream);
    }
};

// 32 point and spot lights placed apart.
struct Lights
{
    std::vector<SharedLightData*> lights;
    Lights()
    {
        for (int i = 0; i < kLights; ++i)
        {
            auto* light = new SharedLightData(kMemDefault, 1);
            light->m_Type = i % 2 ? kLightSpot : kLightPoint;
            // x and the intensity both grow with i, so no two lights are alike: light 0 is a point
            // light at (0, 2, 0) with intensity 1.0, light 31 a spot light at (31, 2, 1) with 4.1.
            light->localToWorld.SetTranslate(Vector3f(float(i), 2.0f, float(i % 5)));
            light->m_Intensity = 1.0f + 0.1f * float(i);
            lights.push_back(light);
        }
    }
    ~Lights()
    {
        for (SharedLightData* light : lights)
            light->Release();
    }
};

void UnchangedFrameOurs(benchmark::State& state)
{
    SolverBlocks blocks(16);
    Lights lights;
    if (!blocks.Valid())
        return Bench::Fail(state, "the system blocks did not read");
    Enlighten::MultithreadCpuUpdateManager manager(Enlighten::UpdateManagerProperties(), nullptr);
    // All the systems share one set of blocks and differ only in their ids, 1 to 64.
    for (int s = 0; s < kSystems; ++s)
        manager.AddSystem(nullptr, uint64_t(s + 1), blocks.workspace, blocks.core, blocks.materials);
    // Settles the systems before timing starts; otherwise the first timed frames would include
    // solving and fail the check in the loop.
    while (manager.HasWorkLeft())
        manager.Update();
    GILightList registered;
    // Built with the same flags and zero fields as the list in the timed loop, so the two differ
    // only if a light's hash does.
    for (SharedLightData* light : lights.lights)
        registered.Insert(GILightEntry{ComputeGILightHash(*light, false, false), 0, 0});
    std::vector<GILightEntry> added, removed;
    for (auto _ : state)
    {
        GILightList selected;
        for (SharedLightData* light : lights.lights)
            selected.Insert(GILightEntry{ComputeGILightHash(*light, false, false), 0, 0});
        // Clearing keeps the capacity, so the vectors need not grow again every frame.
        added.clear(), removed.clear();
        // Ends the run as failed if a frame finds any change, so that a time is reported only for
        // frames that were really unchanged.
        if (DiffHashSets(registered, selected, added, removed) != 0 || manager.HasWorkLeft())
            return Bench::Fail(state, "an unchanged frame found changes");
        manager.Update();
    }
}

void UnchangedFramePlain(benchmark::State& state)
{
    Lights lights;
    std::vector<Hash128> last, current(kLights);
    for (SharedLightData* light : lights.lights)
        last.push_back(ComputeGILightHash(*light, false, false));
    for (auto _ : state)
    {
        for (int i = 0; i < kLights; ++i)
            current[size_t(i)] = ComputeGILightHash(*lights.lights[size_t(i)], false, false);
        // A bytewise comparison by position is enough without sorting, because both arrays follow
        // the order of lights.lights.
        const bool same = std::memcmp(current.data(), last.data(), sizeof(Hash128) * kLights) == 0;
        benchmark::DoNotOptimize(same);
    }
}

void SolverUpdateOurs(benchmark::State& state)
{
    SolverBlocks blocks(kClusters);
    if (!blocks.Valid())
        return Bench::Fail(state, "the system blocks did not read");
    Enlighten::CpuSystem system(blocks.workspace, blocks.core, blocks.materials, 0);
    // Runs once outside the loop, so the timing covers Solve alone.
    system.GatherDirect(nullptr, 0, nullptr);
    Enlighten::SolveSettings settings;
    settings.temporalThreshold = 0.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(system.Solve(settings));
    state.SetItemsProcessed(int64_t(state.iterations()) * kClusters);
}

void SolverUpdatePlain(benchmark::State& state)
{
    SolverBlocks blocks(kClusters);
    if (!blocks.Valid())
        return Bench::Fail(state, "the system blocks did not read");
    const Enlighten::SparseRows<Enlighten::FormFactor>& rows = blocks.core->clusterRows;
    // Three floats per cluster, one per colour channel. Radiosity starts at zero, so the first
    // pass yields just the emission, 0.1, and later passes add the gathered light.
    std::vector<float> radiosity(3 * kClusters, 0.0f), next(3 * kClusters), emission(3 * kClusters, 0.1f),
        albedo(3 * kClusters, 0.5f);
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < kClusters; ++c)
        {
            float gathered[3] = {0, 0, 0};
            for (uint32_t e = rows.offsets[c]; e < rows.offsets[c + 1]; ++e)
                for (int i = 0; i < 3; ++i)
                    gathered[i] += rows.entries[e].factor * radiosity[3 * rows.entries[e].cluster + i];
            for (int i = 0; i < 3; ++i)
                next[3 * c + i] = emission[3 * c + i] + albedo[3 * c + i] * gathered[i];
        }
        // Each pass reads only the previous pass's values and overwrites all of next, so swapping
        // the buffers is enough and nothing is copied or cleared.
        radiosity.swap(next);
        benchmark::DoNotOptimize(radiosity.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kClusters);
}

// Six 64 x 64 faces of random float texels.
constexpr int kFaceSize = 64;
struct SkyFaces
{
    std::vector<float> texels[6];
    GIFaceImage images[6];
    SkyFaces()
    {
        Bench::Random random(5);
        for (int face = 0; face < 6; ++face)
        {
            // The size has to be final before the image below takes the data pointer, as a later
            // resize could move the texels. Each face holds 64 x 64 x 4 = 16,384 floats.
            texels[face].resize(size_t(kFaceSize) * kFaceSize * 4);
            for (float& value : texels[face])
                value = random.Unit();
            images[face] = GIFaceImage{texels[face].data(), true};
        }
    }
};

void SkyboxProjectionOurs(benchmark::State& state)
{
    SkyFaces faces;
    for (auto _ : state)
    {
        SphericalHarmonicsL2 sh;
        // Every iteration starts from zero, like the plain loop's coefficients.
        sh.Clear();
        ProjectFacesToAmbientProbe(faces.images, kFaceSize, false, sh);
        benchmark::DoNotOptimize(sh);
    }
}

// The same weights and basis over the same texels in one triple loop.
void SkyboxProjectionPlain(benchmark::State& state)
{
    SkyFaces faces;
    constexpr int n = kFaceSize;
    for (auto _ : state)
    {
        float coefficients[3][9] = {};
        for (int face = 0; face < 6; ++face)
        {
            const float(*axes)[3] = kGIEnvironmentFaceAxes[face];
            double sums[3][9] = {}, weight = 0.0;
            const float* texel = faces.texels[face].data();
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i, texel += 4)
                {
                    // Coordinates of the texel's centre on a face spanning -1 to 1: with n = 64, i
                    // = 0 gives -0.984375 and i = 63 gives 0.984375.
                    const float u = float(2 * i + 1) / float(n) - 1.0f, v = float(2 * j + 1) / float(n) - 1.0f;
                    // Texels towards the corners cover less of the sphere, so the weight falls
                    // from about 4 at the centre to about 0.79 at a corner. The factor 4 cancels
                    // out when the sums are divided by the total weight.
                    const float w = 4.0f / std::pow(1.0f + u * u + v * v, 1.5f);
                    float d[3];
                    for (int a = 0; a < 3; ++a)
                        d[a] = -axes[2][a] + axes[0][a] * u + axes[1][a] * v;
                    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    const float x = d[0] / length, y = d[1] / length, z = d[2] / length;
                    const float basis[9] = {0.2820948f,
                                            -0.4886025f * y,
                                            0.4886025f * z,
                                            -0.4886025f * x,
                                            1.0925485f * x * y,
                                            -1.0925485f * y * z,
                                            0.9461747f * (z * z - 1.0f / 3.0f),
                                            -1.0925485f * x * z,
                                            0.5462742f * (x * x - y * y)};
                    for (int c = 0; c < 3; ++c)
                        for (int k = 0; k < 9; ++k)
                            sums[c][k] += double(texel[c] * w * basis[k]);
                    weight += w;
                }
            // Scales each face's weights to a sixth of the sphere, 4 pi / 6 or about 2.094,
            // whatever the resolution. Six faces of constant 1 would give a first coefficient of
            // 0.2820948 x 4 pi, about 3.545.
            const double scale = 4.0 * 3.14159265358979323846 / weight / 6.0;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    coefficients[c][k] += float(sums[c][k] * scale);
        }
        benchmark::DoNotOptimize(coefficients);
    }
}

// Initialising this constant runs the lambda at program start, so the benchmarks register without
// being called from elsewhere. Both sides of a comparison are registered under the same name
// string.
const bool s_Registered = []
{
    const std::string frame = "GI unchanged frame: 64 systems, 32 lights";
    Bench::Register(frame, Bench::kOurs, &UnchangedFrameOurs);
    Bench::Register(frame, "plain loop hashing the same lights", &UnchangedFramePlain, "<= 1.5");
    const std::string solve = "GI solver update: 4,096 clusters, 32 form factors each";
    Bench::Register(solve, Bench::kOurs, &SolverUpdateOurs);
    Bench::Register(solve, "plain sparse matrix-vector loop", &SolverUpdatePlain, "<= 1.3");
    const std::string sky = "ComputeSkyboxAmbientProbe projection: six 64x64 faces";
    Bench::Register(sky, Bench::kOurs, &SkyboxProjectionOurs);
    Bench::Register(sky, "plain triple loop of the same weights and basis", &SkyboxProjectionPlain, "<= 1.2");
    return true;
}();
} // namespace
