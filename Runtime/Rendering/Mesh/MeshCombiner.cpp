/*
 * Builds one mesh out of several: vertex data is appended instance after instance, then each
 * instance's triangles are shifted to where its vertices landed. CombineMeshes screens the inputs
 * and runs both halves, while the static batching functions run them as two separate calls.
 * Nothing stored links the halves, so they agree only if both get the same instances in the same
 * order. The vertex half must come first, because it clears the target. It makes one pass to size
 * the target and choose its channels and another to write, so both passes must skip the same
 * instances.
 */
#include "Runtime/Rendering/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// Vertices 16-bit indices can address.
constexpr uint64_t kMaxCombinedVertices = 65536;

bool IsIdentityScaleOffset(const Vector4f& v)
{
    // Exact comparison is enough: (1, 1, 0, 0) is the default in CombineInstance, and a value only
    // close to it still goes through the scaling.
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// The mesh whose channel feeds the target: the additional streams when they have it.
const Mesh& SourceFor(const CombineInstance& instance, int channel)
{
    // The choice is made per channel, so one instance can take positions from its mesh and texture
    // coordinates from the additional streams.
    if (instance.additionalVertexStreams != nullptr &&
        instance.additionalVertexStreams->GetVertexData().HasChannel(channel))
        return *instance.additionalVertexStreams;
    return *instance.mesh;
}

uint32_t UnionChannels(const CombineInstance& instance)
{
    // A channel counts if either mesh has it, which matches SourceFor: whatever is in this mask
    // can be read from one of the two.
    uint32_t mask = instance.mesh->GetChannelMask();
    if (instance.additionalVertexStreams != nullptr)
        mask |= instance.additionalVertexStreams->GetChannelMask();
    return mask;
}

void WriteFloats(VertexData& data, int channel, uint32_t firstVertex, uint32_t count, int sourceDimension,
                 const float* values)
{
    // A null base means the target does not hold the channel, and nothing is written.
    uint8_t* base = data.GetChannelPointer(channel);
    if (base == nullptr)
        return;
    const uint32_t stride = data.GetChannelStride(channel);
    const int dimension = data.GetChannel(channel).dimension;
    for (uint32_t v = 0; v < count; ++v)
    {
        // The target interleaves its channels, so each vertex is reached by stride. With
        // firstVertex 100 and stride 32, the first write lands 3200 bytes past the channel's
        // start.
        float* out = reinterpret_cast<float*>(base + size_t(firstVertex + v) * stride);
        // The target's dimension decides how many floats are written. Two source floats in a
        // four-float channel give (u, v, 0, 0), surplus source floats are dropped, and null values
        // write zeros throughout.
        for (int k = 0; k < dimension; ++k)
            out[k] = k < sourceDimension && values != nullptr ? values[size_t(v) * sourceDimension + k] : 0.0f;
    }
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    // Vectors of length 0.00001 or less become a default Vector3f instead of being divided by
    // almost nothing, which would give huge or NaN components.
    const float length = std::sqrt(SqrMagnitude(v));
    return length > 0.00001f ? v / length : Vector3f();
}

// Transforms count vectors of dimension floats (xyz changed, the rest kept).
void TransformVectors(DynamicArray<float>& values, int dimension, const Matrix3x3f& m, bool normalize)
{
    // Needs dimension to be at least 3. The fourth float of a tangent is stepped over, so its sign
    // survives the transform.
    for (size_t i = 0; i + dimension <= values.Size(); i += dimension)
    {
        Vector3f v = m.MultiplyVector3(Vector3f(values[i], values[i + 1], values[i + 2]));
        if (normalize)
            v = NormalizeOrZero(v);
        values[i] = v.x, values[i + 1] = v.y, values[i + 2] = v.z;
    }
}

// Appends one instance's normals or tangents at offset. It runs whenever any instance has the
// channel, so an instance without it must still fill its own range.
void CombineNormalsOrTangents(const CombineInstance& instance, int channel, bool useMatrices, uint32_t offset,
                              VertexData& target)
{
    const int dimension = channel == kShaderChannelNormal ? 3 : 4;
    const Mesh& source = SourceFor(instance, channel);
    const uint32_t count = instance.mesh->GetVertexCount();
    DynamicArray<float> values(kMemTempAlloc);
    ReadChannelAsFloats(source.GetVertexData(), channel, dimension, values);
    // Without source data every normal becomes (0, 1, 0) and every tangent (1, 0, 0, 1). These
    // defaults are not transformed, since the matrix branch is the else of this one.
    if (values.Empty())
    {
        const float fill[4] = {channel == kShaderChannelNormal ? 0.0f : 1.0f,
                               channel == kShaderChannelNormal ? 1.0f : 0.0f, 0.0f, 1.0f};
        values.Resize(size_t(count) * dimension);
        for (uint32_t v = 0; v < count; ++v)
            memcpy(&values[size_t(v) * dimension], fill, sizeof(float) * dimension);
    }
    else if (useMatrices)
    {
        Matrix3x3f m;
        m.FromMatrix4x4(instance.transform);
        // Case 1 removes the scale by dividing the matrix once; case 2 normalizes each vector
        // after the transform; otherwise the matrix is used as it is.
        const int scale = instance.transform.ClassifyScale(0.00001f);
        if (scale == 1)
        {
            // One length serves the whole matrix. If the first three elements are (2, 0, 0), the
            // length is 2 and every element is halved, so unit vectors stay unit length without a
            // square root per vertex.
            const float length = std::sqrt(SqrMagnitude(Vector3f(m[0], m[1], m[2])));
            for (float& e : m.m_Data)
                e /= length;
        }
        // Normals need the inverse transpose to stay perpendicular to a surface stretched
        // unevenly. Tangents lie along the surface, so they keep the plain matrix.
        if (scale == 2 && channel == kShaderChannelNormal)
            m.InvertTranspose();
        TransformVectors(values, dimension, m, scale == 2);
    }
    WriteFloats(target, channel, offset, count, dimension, values.Data());
}

void CombineTexCoords(const CombineInstance& instance, int set, uint32_t offset, VertexData& target)
{
    const int channel = kShaderChannelTexCoord0 + set;
    const uint32_t count = instance.mesh->GetVertexCount();
    const Mesh& source = SourceFor(instance, channel);
    int from = set;
    // A missing set borrows the nearest lower one: set 2 tries 2, then 1, then 0. If none exists,
    // from ends at -1 and zeros are written.
    while (from >= 0 && !source.GetVertexData().HasChannel(kShaderChannelTexCoord0 + from))
        --from;
    DynamicArray<float> values(kMemTempAlloc);
    int sourceDimension = 0;
    if (from >= 0)
    {
        const ChannelInfo& info = source.GetVertexData().GetChannel(kShaderChannelTexCoord0 + from);
        // Only float coordinates are read. For another format sourceDimension stays 0, and the
        // instance gets zeros.
        if (info.format == kChannelFormatFloat)
        {
            sourceDimension = info.dimension;
            ReadChannelAsFloats(source.GetVertexData(), kShaderChannelTexCoord0 + from, sourceDimension, values);
        }
    }
    WriteFloats(target, channel, offset, count, sourceDimension, values.Empty() ? nullptr : values.Data());
    const Vector4f* scaleOffset = set == 1   ? &instance.lightmapScaleOffset
                                  : set == 2 ? &instance.realtimeLightmapScaleOffset
                                             : nullptr;
    // The scaling below touches two floats per vertex, so a channel with fewer must not reach it.
    if (scaleOffset == nullptr || IsIdentityScaleOffset(*scaleOffset) || target.GetChannel(channel).dimension < 2)
        return;
    uint8_t* base = target.GetChannelPointer(channel);
    const uint32_t stride = target.GetChannelStride(channel);
    for (uint32_t v = 0; v < count; ++v)
    {
        float* uv = reinterpret_cast<float*>(base + size_t(offset + v) * stride);
        // Runs on the coordinates just written, leaving the source mesh untouched. With
        // scale-offset (0.5, 0.5, 0.25, 0), the coordinate (1, 1) becomes (0.75, 0.5).
        uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
        uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
    }
}

void CombineColors(const CombineInstance& instance, uint32_t offset, VertexData& target)
{
    const uint32_t count = instance.mesh->GetVertexCount();
    const Mesh& source = SourceFor(instance, kShaderChannelColor);
    DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
    source.GetColors32(colors);
    uint8_t* base = target.GetChannelPointer(kShaderChannelColor);
    if (base == nullptr)
        return;
    const uint32_t stride = target.GetChannelStride(kShaderChannelColor);
    for (uint32_t v = 0; v < count; ++v)
    {
        // Vertices without a colour become opaque white. All four bytes are 255, so this value is
        // the same in any byte order.
        const uint32_t packed = v < colors.Size() ? colors[v].GetPacked() : 0xFFFFFFFFu;
        memcpy(base + size_t(offset + v) * stride, &packed, 4);
    }
}
} // namespace

bool IsValidCombineInstance(const CombineInstance& instance)
{
    // The sizing, writing and skin passes all skip instances by this one test. If one of them used
    // another rule, its offsets would drift from those of the others.
    const Mesh* mesh = instance.mesh;
    if (mesh == nullptr || !mesh->HasVertexData() || instance.sourceSubmesh < 0 ||
        static_cast<size_t>(instance.sourceSubmesh) >= mesh->GetSubMeshCount())
        return false;
    return instance.additionalVertexStreams == nullptr ||
           instance.additionalVertexStreams->GetVertexCount() == mesh->GetVertexCount();
}

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.IsReadable())
    {
        ErrorStringObject(FormatString("Cannot combine into mesh that does not allow access: %s", target.GetName()),
                          &target);
        return;
    }
    // Without merging, submesh numbers follow this filtered list and not the caller's array. If
    // the second of three inputs is dropped, the third becomes submesh 1; if the second is null it
    // keeps its place, and the third stays submesh 2.
    DynamicArray<CombineInstance> used(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
        {
            // Kept as an empty place: without merging it still owns a submesh.
            WarningStringObject(FormatString("Combine mesh instance %zu is null.", i), &target);
            used.PushBack(instance);
            continue;
        }
        // The vertex half clears the target before it reads the sources, so a target that is also
        // an input would lose its data. The whole call stops here, with the target still
        // untouched.
        if (mesh == &target)
        {
            ErrorStringObject(FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                           target.GetName()),
                              &target);
            return;
        }
        if (instance.sourceSubmesh < 0 || static_cast<size_t>(instance.sourceSubmesh) >= mesh->GetSubMeshCount())
        {
            WarningStringObject(
                FormatString("Submesh index %d is invalid for mesh %s.", instance.sourceSubmesh, mesh->GetName()),
                mesh);
            continue;
        }
        if (!mesh->IsReadable())
        {
            WarningStringObject(FormatString("Cannot combine mesh that does not allow access: %s", mesh->GetName()),
                                mesh);
            continue;
        }
        // A mesh without vertices is dropped silently and gets no submesh.
        if (mesh->GetVertexCount() == 0)
            continue;
        // The submesh index has already been checked, so what fails here is missing vertex data or
        // additional streams with a different vertex count.
        if (!IsValidCombineInstance(instance))
        {
            WarningStringObject(FormatString("Cannot combine mesh: %s", mesh->GetName()), mesh);
            continue;
        }
        used.PushBack(instance);
    }
    // The name is copied because CombineMeshVertices clears the target and then sets its name, so
    // the argument should not point into the target itself.
    String name(target.GetName(), kMemTempAlloc);
    if (!CombineMeshVertices(used.Data(), used.Size(), name.CStr(), target, useMatrices))
        return;
    CombineMeshIndices(used.Data(), used.Size(), target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.FormatVerticesForDevice();
}

bool CombineMeshVertices(const CombineInstance* instances, size_t count, const char* name, Mesh& target,
                         bool useMatrices)
{
    // The sum is 64 bits wide so that many large meshes cannot wrap it past the limit check.
    uint64_t totalVertices = 0;
    size_t totalBindPoses = 0;
    bool hasSkin = false;
    uint32_t channels = 1u << kShaderChannelPosition;
    int uvDimensions[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!IsValidCombineInstance(instance))
            continue;
        totalVertices += instance.mesh->GetVertexCount();
        // Bind poses are counted for every valid instance, skinned or not, because CombineMeshSkin
        // advances its bone offset in the same way.
        totalBindPoses += instance.mesh->GetBindPoses().Size();
        // One mesh with both skin and bind poses makes the whole target skinned.
        hasSkin |= !instance.mesh->GetSkin().Empty() && !instance.mesh->GetBindPoses().Empty();
        uint32_t mask = UnionChannels(instance);
        const uint32_t uv0 = 1u << kShaderChannelTexCoord0;
        // A lightmap scale-offset needs a channel of its own to be written into. An instance with
        // only set 0 therefore gets set 1 added, filled from set 0 by CombineTexCoords and then
        // scaled, which leaves set 0 as it was.
        if ((mask & uv0) && !(mask & (uv0 << 1)) && !IsIdentityScaleOffset(instance.lightmapScaleOffset))
            mask |= uv0 << 1;
        if ((mask & uv0) && !(mask & (uv0 << 2)) && !IsIdentityScaleOffset(instance.realtimeLightmapScaleOffset))
            mask |= uv0 << 2;
        channels |= mask;
        for (int set = 0; set < 4; ++set)
        {
            const int channel = kShaderChannelTexCoord0 + set;
            if (!(mask & (1u << channel)))
                continue;
            const Mesh& source = SourceFor(instance, channel);
            const int own = source.GetVertexData().GetChannel(channel).dimension;
            // A set added just above has dimension 0 in its source, so it takes the width of set
            // 0, which it will be copied from.
            const int dimension = own != 0 ? own
                                           : SourceFor(instance, kShaderChannelTexCoord0)
                                                 .GetVertexData()
                                                 .GetChannel(kShaderChannelTexCoord0)
                                                 .dimension;
            uvDimensions[set] = std::max(uvDimensions[set], dimension);
        }
    }
    // Exactly 65536 vertices pass, since the highest index is then 65535. The check has to stay
    // ahead of target.Clear for a refusal to leave the target as it was.
    if (totalVertices > kMaxCombinedVertices)
    {
        ErrorStringObject(FormatString("Cannot combine meshes into %s: the result would have %llu vertices, more than "
                                       "16-bit indices can address (65536).",
                                       name, static_cast<unsigned long long>(totalVertices)),
                          &target);
        return false;
    }
    // Each set is made at least as wide as the one below, because an instance lacking it borrows
    // from there. Widths 4, 2, 0, 0 become 4, 4, 4, 4; sets absent from channels are still not
    // written.
    for (int set = 1; set < 4; ++set)
        uvDimensions[set] = std::max(uvDimensions[set], uvDimensions[set - 1]);
    VertexFormatPair formats[kShaderChannelCount];
    memcpy(formats, GetDefaultChannelFormats(), sizeof(formats));
    for (int set = 0; set < 4; ++set)
        if (uvDimensions[set] != 0)
            formats[kShaderChannelTexCoord0 + set].dimension = static_cast<uint8_t>(std::min(uvDimensions[set], 4));

    target.Clear(true);
    uint32_t streams[kMaxVertexStreams];
    target.GetStreamsLayout(streams);
    target.ResizeVertices(static_cast<uint32_t>(totalVertices), channels, channels, formats, streams);
    target.SetName(name);
    // The colours written below are in plain GetPacked order, so the flag must not claim they are
    // swizzled already. SwizzleColorsForDevice runs once, after the last instance.
    target.SetMeshFlags(target.GetMeshFlags() & ~kMeshColorsSwizzled);
    MeshSharedState& shared = target.GetSharedState();
    if (hasSkin)
    {
        // Only sizes are set here; CombineMeshSkin fills the arrays at the end and limits its
        // loops by these sizes.
        shared.skin.Resize(static_cast<size_t>(totalVertices));
        shared.bindPoses.Resize(totalBindPoses);
        target.GetBoneNameHashes().Resize(totalBindPoses);
    }
    VertexData& data = target.GetVertexDataForWriting();
    uint32_t offset = 0;
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!IsValidCombineInstance(instance))
            continue;
        const uint32_t vertexCount = instance.mesh->GetVertexCount();
        // The array is reused between instances, and the transform changes this copy and not the
        // source mesh.
        SourceFor(instance, kShaderChannelPosition).ExtractPositions(positions);
        if (useMatrices)
            for (Vector3f& p : positions)
                p = instance.transform.MultiplyPoint3(p);
        WriteFloats(data, kShaderChannelPosition, offset, vertexCount, 3,
                    positions.Empty() ? nullptr : &positions[0].x);
        // The test uses the union over all instances, so those without the channel still write
        // their defaults.
        if (channels & (1u << kShaderChannelNormal))
            CombineNormalsOrTangents(instance, kShaderChannelNormal, useMatrices, offset, data);
        if (channels & (1u << kShaderChannelTangent))
            CombineNormalsOrTangents(instance, kShaderChannelTangent, useMatrices, offset, data);
        for (int set = 0; set < 4; ++set)
            if (channels & (1u << (kShaderChannelTexCoord0 + set)))
                CombineTexCoords(instance, set, offset, data);
        if (channels & (1u << kShaderChannelColor))
            CombineColors(instance, offset, data);
        offset += vertexCount;
    }
    target.SwizzleColorsForDevice(true);
    if (hasSkin)
        CombineMeshSkin(instances, count, target);
    return true;
}

// Appends skin, bind poses and bone hashes in the instance order of the vertex pass. The target
// arrays must already be sized, because the loops stop at their ends and do not grow them.
void CombineMeshSkin(const CombineInstance* instances, size_t count, Mesh& target)
{
    MeshSharedState& shared = target.GetSharedState();
    DynamicArray<uint32_t>& hashes = target.GetBoneNameHashes();
    size_t vertexOffset = 0, boneOffset = 0;
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!IsValidCombineInstance(instance))
            continue;
        Mesh& mesh = *instance.mesh;
        const size_t vertices = mesh.GetVertexCount();
        const size_t bones = mesh.GetBindPoses().Size();
        for (size_t v = 0; v < vertices && vertexOffset + v < shared.skin.Size(); ++v)
        {
            BoneInfluence influence;
            if (v < mesh.GetSkin().Size())
            {
                influence = mesh.GetSkin()[v];
                // Bone indices are local to each mesh and move by the bind poses placed before
                // them. After a mesh with 20 bones, index 3 becomes 23.
                for (int32_t& index : influence.boneIndex)
                    index += static_cast<int32_t>(boneOffset);
            }
            shared.skin[vertexOffset + v] = influence;
        }
        for (size_t b = 0; b < bones && boneOffset + b < shared.bindPoses.Size(); ++b)
        {
            shared.bindPoses[boneOffset + b] = mesh.GetBindPoses()[b];
            // Hashes are used only when there is one per bind pose; otherwise each of this mesh's
            // bones gets 0.
            hashes[boneOffset + b] = mesh.GetBoneNameHashes().Size() == bones ? mesh.GetBoneNameHashes()[b] : 0;
        }
        // A mesh has a single root bone, so the first valid instance supplies it.
        if (first)
            target.SetRootBoneNameHash(mesh.GetRootBoneNameHash());
        first = false;
        vertexOffset += vertices;
        boneOffset += bones;
    }
}

size_t AppendInstanceIndices(const CombineInstance& instance, bool useVertexOffsets, uint32_t& runningOffset,
                             DynamicArray<uint32_t>& output)
{
    const Mesh& mesh = *instance.mesh;
    // Returning before runningOffset moves matches the vertex pass, which gives such an instance
    // no vertices.
    if (instance.sourceSubmesh < 0 || static_cast<size_t>(instance.sourceSubmesh) >= mesh.GetSubMeshCount())
        return 0;
    const uint32_t base = useVertexOffsets ? static_cast<uint32_t>(instance.baseVertex) : runningOffset;
    // The whole mesh is counted even though one submesh is used, because the vertex half copies
    // all of its vertices.
    runningOffset += mesh.GetVertexCount();
    DynamicArray<uint32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles, static_cast<size_t>(instance.sourceSubmesh));
    const Matrix4x4f& m = instance.transform;
    const Vector3f c0(m[0], m[1], m[2]), c1(m[4], m[5], m[6]), c2(m[8], m[9], m[10]);
    // A negative determinant means the transform mirrors. With axes (-1, 0, 0), (0, 1, 0) and (0,
    // 0, 1) it is -1.
    const bool mirrored = Dot(Cross(c0, c1), c2) < 0.0f;
    const size_t start = output.Size();
    output.Resize(start + triangles.Size());
    // Reading the list backwards flips the winding of each triangle and also reverses their order.
    // With base 10, the indices 0 1 2 3 4 5 become 15 14 13 12 11 10.
    for (size_t i = 0; i < triangles.Size(); ++i)
        output[start + i] = base + triangles[mirrored ? triangles.Size() - 1 - i : i];
    return triangles.Size();
}

void CombineMeshIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes,
                        bool useVertexOffsets)
{
    // The running offset carries on across instances even when each one gets its own submesh,
    // since all of them share one vertex buffer.
    uint32_t running = 0;
    DynamicArray<uint32_t> scratch(kMemTempAlloc);
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1, false);
        for (size_t i = 0; i < count; ++i)
            if (instances[i].mesh != nullptr)
                AppendInstanceIndices(instances[i], useVertexOffsets, running, scratch);
        target.SetIndices32(scratch.Data(), scratch.Size(), 0, kPrimitiveTriangles, true);
        return;
    }
    target.SetSubMeshCount(count, false);
    for (size_t i = 0; i < count; ++i)
    {
        // The submesh of a null mesh is left without indices, so later instances keep their own
        // numbers.
        if (instances[i].mesh == nullptr)
            continue;
        scratch.Clear();
        AppendInstanceIndices(instances[i], useVertexOffsets, running, scratch);
        target.SetIndices32(scratch.Data(), scratch.Size(), static_cast<int>(i), kPrimitiveTriangles, true);
    }
}

Mesh* StaticBatchingCombineVertices(const CombineInstance* instances, size_t count, const char* name)
{
    Mesh* mesh = Object::Produce<Mesh>(0, kMemBaseObject);
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->OnCreatedOrLoaded(kAwakeModeDefault);
    // A refused combine destroys the new mesh here, so the caller has nothing to free.
    if (!CombineMeshVertices(instances, count, name, *mesh, true))
    {
        DestroyObjectInstance(mesh);
        return nullptr;
    }
    return mesh;
}

void StaticBatchingCombineIndices(const CombineInstance* instances, size_t count, Mesh& target)
{
    // Each baseVertex is taken as given, so it must equal the position the vertex half gave that
    // mesh: after meshes of 24 and 36 vertices, the third needs 60. Neither static half calls
    // RecalculateBounds or FormatVerticesForDevice, as CombineMeshes does at its end.
    CombineMeshIndices(instances, count, target, false, true);
}
