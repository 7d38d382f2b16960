/*
 * Builds each file's bytes in memory first and leaves disk access to WriteFile. BuildSystem and
 * BuildProbeSet both start from MakeClusters, so a cluster index means the same in the tables of
 * both, provided they get the same quads in the same order. Sparse rows are gathered as raw bytes,
 * packed by PutRows and wrapped by Frame, while the fixed headers carry the counts needed to split
 * the blocks again. Nothing is kept between calls.
 */
#include "Tools/GI/GIDataWriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"

namespace GIDataWriter
{
namespace
{
constexpr int kSubSamples = 4;
constexpr float kPi = 3.14159265358979f;

struct Point
{
    float position[3];
    float normal[3];
};

struct ClusterGeometry
{
    Point centre;
    float corner[3], edgeU[3], edgeV[3]; // the cluster's own parallelogram
    float area;
    // Index of the source quad. One material is written per quad, so it doubles as the material
    // index.
    uint32_t material;
};

// Appends the object's bytes in the machine's own order. T must be trivially copyable, and its
// size sets the field width in the file.
template <typename T> void Put(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void QuadPoint(const Quad& quad, float u, float v, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = quad.corner[i] + u * quad.edgeU[i] + v * quad.edgeV[i];
}

// Emits clusters quad by quad, with edgeV as the outer loop and edgeU as the inner one.
// BuildSystem computes indices from this order: in a 4 x 4 quad whose first cluster is 16, the
// cluster at u = 1, v = 2 is 16 + 2 * 4 + 1 = 25.
std::vector<ClusterGeometry> MakeClusters(const std::vector<Quad>& quads)
{
    std::vector<ClusterGeometry> clusters;
    for (uint32_t q = 0; q < quads.size(); ++q)
    {
        const Quad& quad = quads[q];
        float normal[3];
        Cross(quad.edgeU, quad.edgeV, normal);
        float area = std::sqrt(Dot(normal, normal));
        for (float& n : normal)
            n /= area;
        for (int v = 0; v < quad.clustersV; ++v)
            for (int u = 0; u < quad.clustersU; ++u)
            {
                ClusterGeometry c{};
                QuadPoint(quad, float(u) / quad.clustersU, float(v) / quad.clustersV, c.corner);
                for (int i = 0; i < 3; ++i)
                {
                    c.edgeU[i] = quad.edgeU[i] / float(quad.clustersU);
                    c.edgeV[i] = quad.edgeV[i] / float(quad.clustersV);
                    c.centre.position[i] = c.corner[i] + 0.5f * (c.edgeU[i] + c.edgeV[i]);
                    c.centre.normal[i] = normal[i];
                }
                c.area = area / float(quad.clustersU * quad.clustersV);
                c.material = q;
                clusters.push_back(c);
            }
    }
    return clusters;
}

// The form factor from a point to a cluster, summed over sub-patches with
// the point-to-disc form of each.
float FormFactor(const Point& from, const ClusterGeometry& to, float direction[3])
{
    float total = 0.0f, weighted[3] = {0, 0, 0};
    float subArea = to.area / float(kSubSamples * kSubSamples);
    for (int v = 0; v < kSubSamples; ++v)
        for (int u = 0; u < kSubSamples; ++u)
        {
            float d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = to.corner[i] + (u + 0.5f) / kSubSamples * to.edgeU[i] + (v + 0.5f) / kSubSamples * to.edgeV[i] -
                       from.position[i];
            float r2 = Dot(d, d);
            // A sample on the receiving point has no direction, and r is a divisor below.
            if (r2 <= 1e-12f)
                continue;
            float r = std::sqrt(r2);
            float cosFrom = Dot(d, from.normal) / r, cosTo = -Dot(d, to.centre.normal) / r;
            // Both sides must face each other. Clusters of the receiver's own quad share its
            // normal, so the two cosines have opposite signs and a pixel takes nothing from its
            // own quad.
            if (cosFrom <= 0.0f || cosTo <= 0.0f)
                continue;
            // subArea in the divisor keeps the term bounded: as r2 falls to 0, f tends to cosFrom
            // * cosTo instead of growing without limit.
            float f = subArea * cosFrom * cosTo / (kPi * r2 + subArea);
            total += f;
            for (int i = 0; i < 3; ++i)
                weighted[i] += f * d[i] / r;
        }
    float length = std::sqrt(Dot(weighted, weighted));
    for (int i = 0; i < 3; ++i)
        direction[i] = length > 0.0f ? weighted[i] / length : 0.0f;
    return total;
}

// Writes a table of rows + 1 offsets, then the entries end to end. Offsets count entries, not
// bytes, and row i runs from offset i up to offset i + 1: rows of 2, 0 and 3 entries give 0, 2, 2,
// 5. entrySize must match what the caller put per entry: 8 for index and weight, 20 with a
// direction added.
void PutRows(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& rows, size_t entrySize)
{
    uint32_t offset = 0;
    Put(out, offset);
    for (const auto& row : rows)
    {
        offset += uint32_t(row.size() / entrySize);
        Put(out, offset);
    }
    for (const auto& row : rows)
        out.insert(out.end(), row.begin(), row.end());
}
} // namespace

// The header goes out without a length, so callers size it with the constant for that kind of
// file. Each block has an 8-byte prefix of type (2), zero (2) and byte count (4), and the count
// covers the payload alone.
std::vector<uint8_t> Frame(uint32_t version, const std::vector<uint8_t>& header, const std::vector<Block>& blocks)
{
    std::vector<uint8_t> out;
    Put(out, Enlighten::kBlockMagic);
    Put(out, version);
    out.insert(out.end(), header.begin(), header.end());
    for (const Block& block : blocks)
    {
        Put(out, block.type);
        Put(out, uint16_t(0));
        Put(out, uint32_t(block.bytes.size()));
        out.insert(out.end(), block.bytes.begin(), block.bytes.end());
    }
    return out;
}

SystemFiles BuildSystem(const std::vector<Quad>& quads, const Hash128& inputSystemHash)
{
    SystemFiles files;
    std::vector<ClusterGeometry> clusters = MakeClusters(quads);
    uint32_t clusterCount = uint32_t(clusters.size());
    for (const Quad& quad : quads)
    {
        files.outputWidth += quad.outputWidth;
        files.outputHeight = std::max(files.outputHeight, quad.outputHeight);
    }

    std::vector<uint8_t> header(Enlighten::kInputWorkspaceHeaderSize, 0), clusterBytes;
    std::memcpy(header.data(), &clusterCount, 4);
    for (const ClusterGeometry& c : clusters)
    {
        Enlighten::Cluster record{};
        std::memcpy(record.position, c.centre.position, 12);
        std::memcpy(record.normal, c.centre.normal, 12);
        record.area = c.area;
        record.skyVisibility = quads[c.material].skyVisibility;
        Put(clusterBytes, record);
    }
    files.inputWorkspace = Frame(Enlighten::kInputWorkspaceVersion, header, {{1, clusterBytes}});

    // Cluster-to-cluster rows, then the output pixels and their rows.
    std::vector<std::vector<uint8_t>> clusterRows(clusterCount), pixelRows;
    for (uint32_t i = 0; i < clusterCount; ++i)
        for (uint32_t j = 0; j < clusterCount; ++j)
        {
            float direction[3];
            // The diagonal is skipped, and the direction is discarded because cluster entries hold
            // just index and weight.
            float f = i == j ? 0.0f : FormFactor(clusters[i].centre, clusters[j], direction);
            if (f > 0.0f)
            {
                Put(clusterRows[i], j);
                Put(clusterRows[i], f);
            }
        }
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> clusterMap(size_t(files.outputWidth) * size_t(files.outputHeight), 0);
    int32_t atlasX = 0;
    uint32_t firstCluster = 0;
    for (const Quad& quad : quads)
    {
        for (int32_t y = 0; y < quad.outputHeight; ++y)
            for (int32_t x = 0; x < quad.outputWidth; ++x)
            {
                float u = (x + 0.5f) / quad.outputWidth, v = (y + 0.5f) / quad.outputHeight;
                // Mirrored before v is used, so the sampled position and the cluster lookup below
                // agree: with a height of 4, row 0 moves from 0.125 to 0.875.
                if (quad.flipOutputV)
                    v = 1.0f - v;
                Point p{};
                QuadPoint(quad, u, v, p.position);
                // A quad is flat, so its first cluster's normal holds for all its pixels.
                std::memcpy(p.normal, clusters[firstCluster].centre.normal, 12);
                Put(pixels, uint32_t(atlasX + x));
                Put(pixels, uint32_t(y));
                std::vector<uint8_t> row;
                for (uint32_t j = 0; j < clusterCount; ++j)
                {
                    float direction[3];
                    float f = FormFactor(p, clusters[j], direction);
                    if (f <= 0.0f)
                        continue;
                    Put(row, j);
                    Put(row, f);
                    for (float d : direction)
                        Put(row, d);
                }
                // Pushed even when empty, because row n has to belong to the nth coordinate pair
                // in pixels.
                pixelRows.push_back(row);
                // Truncation picks the cluster containing the point; the clamp covers a product
                // that rounds up to clustersU.
                int cu = std::min(int(u * quad.clustersU), quad.clustersU - 1);
                int cv = std::min(int(v * quad.clustersV), quad.clustersV - 1);
                clusterMap[size_t(y) * files.outputWidth + atlasX + x] =
                    firstCluster + uint32_t(cv * quad.clustersU + cu);
            }
        atlasX += quad.outputWidth;
        // Follows the order of MakeClusters, so a quad without output pixels must advance it as
        // well.
        firstCluster += uint32_t(quad.clustersU * quad.clustersV);
    }
    // Layout: cluster offsets and entries, x and y per pixel, then pixel offsets and entries. The
    // block has no counts of its own; they are in the core header.
    std::vector<uint8_t> solve;
    PutRows(solve, clusterRows, 8);
    solve.insert(solve.end(), pixels.begin(), pixels.end());
    PutRows(solve, pixelRows, 20);
    std::vector<uint8_t> coreHeader(Enlighten::kRadSystemCoreHeaderSize, 0);
    int32_t counts[4] = {files.outputWidth, files.outputHeight, int32_t(clusterCount), int32_t(pixelRows.size())};
    std::memcpy(coreHeader.data(), counts, sizeof(counts));
    std::memcpy(coreHeader.data() + sizeof(counts), inputSystemHash.bytes, sizeof(inputSystemHash.bytes));
    files.systemCore = Frame(Enlighten::kRadSystemCoreVersion, coreHeader, {{0, {1, 2, 3}}, {2, solve}});

    std::vector<uint8_t> materialHeader(Enlighten::kMaterialDataHeaderSize, 0), materials, clusterMaterials;
    int32_t materialCounts[2] = {int32_t(clusterCount), int32_t(quads.size())};
    std::memcpy(materialHeader.data(), materialCounts, sizeof(materialCounts));
    for (const Quad& quad : quads)
    {
        Enlighten::Material m{};
        std::memcpy(m.guid, quad.materialGuid, 16);
        std::memcpy(m.albedo, quad.albedo, 12);
        std::memcpy(m.emission, quad.emission, 12);
        Put(materials, m);
    }
    for (const ClusterGeometry& c : clusters)
        Put(clusterMaterials, c.material);
    files.materialData =
        Frame(Enlighten::kMaterialDataVersion, materialHeader, {{1, materials}, {2, clusterMaterials}});

    Put(files.visibility, uint32_t(0));
    Put(files.rgbx, files.outputWidth);
    Put(files.rgbx, files.outputHeight);
    files.rgbx.resize(files.rgbx.size() + clusterMap.size() * 4, 0xFF);
    Put(files.clusterMap, files.outputWidth);
    Put(files.clusterMap, files.outputHeight);
    for (uint32_t entry : clusterMap)
        Put(files.clusterMap, entry);
    return files;
}

// Treats each cluster as one point at its centre, unlike the sub-samples of FormFactor. A probe
// has no normal, so the cluster's cosine alone counts, and clusters facing away leave no entry.
ProbeSetFiles BuildProbeSet(const std::vector<Quad>& quads, const std::vector<std::vector<float>>& probePositions,
                            const Hash128& sourceSystem, const Hash128& probeSetHash)
{
    ProbeSetFiles files;
    std::vector<ClusterGeometry> clusters = MakeClusters(quads);
    std::vector<std::vector<uint8_t>> rows;
    for (const auto& position : probePositions)
    {
        std::vector<uint8_t> row;
        for (uint32_t j = 0; j < clusters.size(); ++j)
        {
            float d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = clusters[j].centre.position[i] - position[i];
            float r2 = Dot(d, d), r = std::sqrt(r2);
            // A probe exactly on the cluster centre gets cosTo = 0 and is skipped, which keeps the
            // division by r below away from zero.
            float cosTo = r > 0.0f ? -Dot(d, clusters[j].centre.normal) / r : 0.0f;
            if (cosTo <= 0.0f)
                continue;
            Put(row, j);
            // The floor on r2 caps the weight close to a cluster. An area of 0.0625 seen straight
            // on from distance 2 weighs 0.0625 / 4 = 0.015625.
            Put(row, float(clusters[j].area * cosTo / std::max(r2, 1e-6f)));
            for (float v : d)
                Put(row, v / r);
        }
        rows.push_back(row);
    }
    std::vector<uint8_t> header(Enlighten::kRadProbeSetCoreHeaderSize, 0), block;
    int32_t counts[2] = {int32_t(probePositions.size()), int32_t(clusters.size())};
    std::memcpy(header.data(), counts, sizeof(counts));
    std::memcpy(header.data() + sizeof(counts), sourceSystem.bytes, sizeof(sourceSystem.bytes));
    std::memcpy(header.data() + sizeof(counts) + 16, probeSetHash.bytes, sizeof(probeSetHash.bytes));
    PutRows(block, rows, 20);
    files.core = Frame(Enlighten::kRadProbeSetCoreVersion, header, {{1, block}});
    Put(files.positions, int32_t(probePositions.size()));
    // Each position becomes four floats: {1, 2, 3} is written as 1, 2, 3, 1.
    for (const auto& position : probePositions)
        for (int i = 0; i < 4; ++i)
            Put(files.positions, i < int(position.size()) ? position[i] : (i == 3 ? 1.0f : 0.0f));
    return files;
}

// Two digits per byte, high half first, so a hash starting with byte 0xAB lands in folder "ab" and
// its file name still begins with "ab".
std::string FileName(const Hash128& hash, const std::string& extension)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : hash.bytes)
    {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex.substr(0, 2) + "/" + hex + (extension.empty() ? "" : "." + extension);
}

// Replaces an existing file. The directory error is not examined, since a missing folder makes the
// open fail and the stream then tests false.
bool WriteFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Stops at the first failure; files written before it stay on disk.
bool WriteSystem(const std::string& folder, const Hash128& hash, const SystemFiles& files)
{
    return WriteFile(folder, FileName(hash, "iws.sse"), files.inputWorkspace) &&
           WriteFile(folder, FileName(hash, "vis"), files.visibility) &&
           WriteFile(folder, FileName(hash, "rsc.sse"), files.systemCore) &&
           WriteFile(folder, FileName(hash, "caw"), files.materialData) &&
           WriteFile(folder, FileName(hash, "rgb"), files.rgbx) &&
           WriteFile(folder, FileName(hash, "ecm"), files.clusterMap);
}

bool WriteProbeSet(const std::string& folder, const Hash128& hash, const ProbeSetFiles& files)
{
    return WriteFile(folder, FileName(hash, "rpc.sse"), files.core) &&
           WriteFile(folder, FileName(hash, "pos"), files.positions);
}
} // namespace GIDataWriter
