// GPU skinning on desktop OpenGL 4.0 and later: a vertex program blends the
// bones' 3 x 4 rows (uniform vectors) by the skin stream's weights and writes
// position, normal and tangent with transform feedback into the renderer's
// buffer; the other channels of the vertex stream are copied from the source
// first and left alone by the feedback (skipped components).
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Foundation/Files/LabelledObject.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/opengles/GLBuffers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// At most this many bones per renderer, fewer when the driver offers fewer
// uniform vectors.
constexpr int kMaxSkinningBones = 1024;
constexpr int kFloat = 0;
constexpr int kUnsignedInt = 4;

// Holds a CPU copy of one renderer's bones between UpdateSkinSourceData, which fills it, and
// SkinOnGpu, which uploads it. It owns no GL object, so it can be deleted without touching the
// context.
struct GLSkinningInfo final : GpuSkinningInfo
{
    int32_t GetBoneCount() const override { return boneCount; }

    int32_t boneCount = 0;
    // Three rows (x, y, z of the result) of each bone matrix.
    std::vector<float> rows;
    // Byte offsets inside one vertex. A negative value means the stream has no such channel:
    // FeedbackVaryings then leaves the output out and SkinOnGpu disables the matching attribute.
    int32_t normalOffset = -1;
    int32_t tangentOffset = -1;
};

DataBufferGLES* DataOfBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<GLBuffer*>(buffer)->GetData() : nullptr;
}

// Builds the vertex program for 1, 2 or 4 bones per vertex. It first sums the weighted bone rows
// and then transforms once by the blended matrix. Weights are used as they come, so they should
// add up to 1, as 0.75 and 0.25 do; the one-bone variant uses a fixed weight of 1. Normals and
// tangents get w = 0, which keeps the bones' translation out, and the tangent's own w passes
// through unchanged.
std::string SkinningProgramText(int bonesPerVertex, int maxBones)
{
    std::string text = "#version 400 core\n#define BONES " + std::to_string(bonesPerVertex) + "\n#define MAXBONES " +
                       std::to_string(maxBones) + "\n";
    text += R"(layout(location = 0) in vec3 sorvi_Position;
layout(location = 1) in vec3 sorvi_Normal;
layout(location = 2) in vec4 sorvi_Tangent;
#if BONES == 4
layout(location = 3) in vec4 sorvi_Weights;
layout(location = 4) in ivec4 sorvi_Indices;
#elif BONES == 2
layout(location = 3) in vec2 sorvi_Weights;
layout(location = 4) in ivec2 sorvi_Indices;
#else
layout(location = 4) in int sorvi_Indices;
#endif
uniform vec4 sorvi_Bones[3 * MAXBONES];
out vec3 sorvi_SkinnedPosition;
out vec3 sorvi_SkinnedNormal;
out vec4 sorvi_SkinnedTangent;
vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
void AddBone(int bone, float weight)
{
    r0 += weight * sorvi_Bones[3 * bone];
    r1 += weight * sorvi_Bones[3 * bone + 1];
    r2 += weight * sorvi_Bones[3 * bone + 2];
}
void main()
{
#if BONES == 4
    AddBone(sorvi_Indices.x, sorvi_Weights.x);
    AddBone(sorvi_Indices.y, sorvi_Weights.y);
    AddBone(sorvi_Indices.z, sorvi_Weights.z);
    AddBone(sorvi_Indices.w, sorvi_Weights.w);
#elif BONES == 2
    AddBone(sorvi_Indices.x, sorvi_Weights.x);
    AddBone(sorvi_Indices.y, sorvi_Weights.y);
#else
    AddBone(sorvi_Indices, 1.0);
#endif
    vec4 p = vec4(sorvi_Position, 1.0);
    vec4 n = vec4(sorvi_Normal, 0.0);
    vec4 t = vec4(sorvi_Tangent.xyz, 0.0);
    sorvi_SkinnedPosition = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
    sorvi_SkinnedNormal = vec3(dot(r0, n), dot(r1, n), dot(r2, n));
    sorvi_SkinnedTangent = vec4(dot(r0, t), dot(r1, t), dot(r2, t), sorvi_Tangent.w);
    gl_Position = vec4(0.0);
}
)";
    return text;
}

// The feedback varyings of a vertex stream: the skinned channels at their
// offsets, the gaps and the tail skipped. Empty when the layout cannot be
// written this way.
std::vector<std::string> FeedbackVaryings(int stride, int normalOffset, int tangentOffset)
{
    // Position is taken to start at byte 0 of each vertex. The offset comes first in the tuple, so
    // the sort below puts the channels in memory order.
    std::vector<std::tuple<int, const char*, int>> channels = {{0, "sorvi_SkinnedPosition", 3}};
    if (normalOffset >= 0)
        channels.emplace_back(normalOffset, "sorvi_SkinnedNormal", 3);
    if (tangentOffset >= 0)
        channels.emplace_back(tangentOffset, "sorvi_SkinnedTangent", 4);
    std::sort(channels.begin(), channels.end());
    std::vector<std::string> varyings;
    if (stride % 4 != 0)
        return {};
    int cursor = 0;
    // One skip name covers at most four components, so longer gaps are split: 6 components become
    // gl_SkipComponents4 and then gl_SkipComponents2.
    auto skip = [&](int components)
    {
        for (; components > 0; components -= std::min(components, 4))
            varyings.push_back("gl_SkipComponents" + std::to_string(std::min(components, 4)));
    };
    for (const auto& [offset, name, components] : channels)
    {
        // The cursor counts floats already covered. A channel that is not aligned to 4 bytes or
        // that overlaps the one before is refused: a normal at byte 8 is float 2, but position
        // ends at float 3.
        if (offset % 4 != 0 || offset / 4 < cursor)
            return {};
        // With stride 48, normal at 12 and tangent at 32, the cursor stands at 6 after the normal,
        // so 32 / 4 - 6 = 2 components are skipped. The tangent then ends at 12, which is the
        // whole stride, and no tail remains.
        skip(offset / 4 - cursor);
        varyings.push_back(name);
        cursor = offset / 4 + components;
    }
    if (cursor > stride / 4)
        return {};
    // The tail must be skipped too, because interleaved feedback takes its stride from the sum of
    // the varyings. Without it the second vertex would be written too early.
    skip(stride / 4 - cursor);
    return varyings;
}
} // namespace

// The programs by (bones per vertex, stride, normal offset, tangent offset).
struct GLSkinningPrograms
{
    struct Program
    {
        // Stays 0 when the layout is refused or the shader fails to compile or link; SkinOnGpu
        // then does nothing for that key.
        GLuint name = 0;
        GLint bones = -1;
    };
    std::map<std::tuple<int, int, int, int>, Program> programs;
    // Compiled into each program as the size of its uniform array, so it is settled before the
    // first program is built and stays the same for all of them.
    int maxBones = 0;
};

// Returns null when the context is below the 4.0 core level or lacks the feedback entry points, so
// callers must be ready for a null info.
GpuSkinningInfo* GfxDeviceGLES::CreateGpuSkinningInfo()
{
    if (m_Api.GetLevel() < kGLContextLevelCore40 || m_Api.glTransformFeedbackVaryings == nullptr ||
        m_Api.glBeginTransformFeedback == nullptr)
        return nullptr;
    return NewLabelled<GLSkinningInfo>(kMemGfxDevice);
}

void GfxDeviceGLES::DeleteGpuSkinningInfo(GpuSkinningInfo* info)
{
    DeleteLabelled(info, kMemGfxDevice);
}

// Copies the bone matrices into the info, so the source's memory is not needed afterwards. The
// release callback runs for any non-null source, even when there is no info or no matrices and
// nothing was copied.
void GfxDeviceGLES::UpdateSkinSourceData(GpuSkinningInfo* info, const SkinSourceData* source)
{
    if (source == nullptr)
        return;
    if (info != nullptr && source->boneMatrices != nullptr)
    {
        // The matrices may still be being written by jobs, so the wait has to come before the
        // first read.
        if (!source->matricesFence.IsEmpty())
            WaitForJobGroupNoClear(source->matricesFence);
        GLSkinningInfo& skinning = *static_cast<GLSkinningInfo*>(info);
        const int32_t count = std::max(source->boneCount, 0);
        skinning.boneCount = count;
        skinning.normalOffset = source->normalOffset;
        skinning.tangentOffset = source->tangentOffset;
        // Twelve floats per bone, row by row; the matrix's fourth row is dropped. Bone 2, row 1,
        // column 3 lands at 24 + 4 + 3 = 31.
        skinning.rows.resize(size_t(count) * 12);
        for (int32_t b = 0; b < count; ++b)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    skinning.rows[size_t(b) * 12 + size_t(r) * 4 + size_t(c)] = source->boneMatrices[b].Get(r, c);
    }
    // The matrices are read: the caller's reference goes.
    if (source->release != nullptr)
        source->release(source->owner);
}

// Clearing the pointer at the end makes a second call harmless and lets SkinOnGpu build a new
// cache on its next use.
void GfxDeviceGLES::DestroySkinningPrograms()
{
    if (m_SkinningPrograms == nullptr)
        return;
    for (auto& entry : m_SkinningPrograms->programs)
        m_Api.DeleteProgram(entry.second.name);
    DeleteLabelled(m_SkinningPrograms, kMemGfxDevice);
    m_SkinningPrograms = nullptr;
}

// Checks the inputs, finds or builds the program for this layout, copies the source vertices to
// the destination and then overwrites the skinned channels by feedback. Each failed check returns
// without drawing, and the checks before the copy leave the destination untouched.
void GfxDeviceGLES::SkinOnGpu(const SkinOnGpuSource* source, GfxBuffer* boneBuffer, GpuSkinningInfo* info,
                              GfxBuffer* destination, int32_t vertexCount, int32_t boneCount, int32_t bonesPerVertex,
                              bool)
{
    const GLSkinningInfo* skinning = static_cast<const GLSkinningInfo*>(info);
    DataBufferGLES* input = source != nullptr ? DataOfBuffer(source->vertexBuffer) : nullptr;
    DataBufferGLES* weights = DataOfBuffer(boneBuffer);
    if (skinning == nullptr || input == nullptr || weights == nullptr || destination == nullptr || vertexCount <= 0 ||
        boneCount <= 0 || boneCount > skinning->boneCount || skinning->rows.size() < size_t(boneCount) * 12 ||
        (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4))
        return;
    const int stride = int(source->stride);
    // Multiplied as size_t so that a large mesh does not overflow int. The smallest stride
    // accepted is 12, the size of a bare position.
    const size_t bytes = size_t(vertexCount) * size_t(stride);
    if (stride < 12 || input->GetSize() < bytes)
        return;

    if (m_SkinningPrograms == nullptr)
    {
        m_SkinningPrograms = NewLabelled<GLSkinningPrograms>(kMemGfxDevice);
        // Each bone takes three uniform vectors and eight vectors are held back. With 4096
        // components that is (1024 - 8) / 3 = 338 bones; with 16384 it would be 1362, which is
        // capped at 1024.
        m_SkinningPrograms->maxBones =
            std::min(kMaxSkinningBones, (m_Api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4 - 8) / 3);
    }
    if (boneCount > m_SkinningPrograms->maxBones)
        return;
    // Stride and offsets belong to the key because the feedback layout is fixed when a program is
    // linked; another layout needs another program even for the same bone count.
    const auto key = std::make_tuple(int(bonesPerVertex), stride, skinning->normalOffset, skinning->tangentOffset);
    auto found = m_SkinningPrograms->programs.find(key);
    if (found == m_SkinningPrograms->programs.end())
    {
        GLSkinningPrograms::Program program;
        const std::vector<std::string> varyings =
            FeedbackVaryings(stride, skinning->normalOffset, skinning->tangentOffset);
        if (!varyings.empty())
        {
            const std::string text = SkinningProgramText(bonesPerVertex, m_SkinningPrograms->maxBones);
            GLuint shader = m_Api.CompileShader(0, text.c_str());
            if (m_Api.CheckShaderCompile(shader))
            {
                program.name = m_Api.CreateProgramWithShaders(shader, 0, 0, 0, 0);
                std::vector<const char*> names;
                for (const std::string& v : varyings)
                    names.push_back(v.c_str());
                // The varyings take effect only at the next link, so this must come before
                // LinkProgram. The names point into the strings of varyings, which must stay alive
                // until the call returns.
                m_Api.glTransformFeedbackVaryings(program.name, GLsizei(names.size()), names.data(),
                                                  GL_INTERLEAVED_ATTRIBS);
                m_Api.LinkProgram(program.name);
                if (m_Api.CheckProgramLink(program.name))
                    program.bones = m_Api.glGetUniformLocation(program.name, "sorvi_Bones");
                else
                    program.name = 0;
                m_Api.DeleteShader(shader);
            }
        }
        // Failures are stored as well, so a layout that cannot be built is tried once and not
        // compiled again on every call.
        found = m_SkinningPrograms->programs.emplace(key, program).first;
    }
    const GLSkinningPrograms::Program& program = found->second;
    if (program.name == 0 || program.name == GLuint(-1) || program.bones < 0)
        return;

    // The channels skinning leaves alone come from the source.
    GLBuffer& target = *static_cast<GLBuffer*>(destination);
    target.EnsureStorage(bytes);
    DataBufferGLES* output = target.GetData();
    if (output == nullptr || output->GetSize() < bytes)
        return;
    // Must come before the feedback draw: copied afterwards, the source's unskinned positions
    // would replace the results.
    output->CopyFrom(*input, 0, 0, bytes);

    const GLuint previous = m_Api.GetProgram();
    m_Api.UseProgram(program.name, false);
    // The count is in vec4s, three per bone, so 50 bones send 150 vectors. glUniform4fv writes to
    // the program in use, hence the UseProgram just before.
    m_Api.glUniform4fv(program.bones, GLsizei(boneCount) * 3, skinning->rows.data());
    const GLuint vertices = input->GetName();
    m_Api.VertexAttribPointer(0, vertices, 0, 3, kFloat, stride, 0);
    if (skinning->normalOffset >= 0)
        m_Api.VertexAttribPointer(1, vertices, 0, 3, kFloat, stride, uintptr_t(skinning->normalOffset));
    else
        m_Api.DisableVertexAttrib(1);
    if (skinning->tangentOffset >= 0)
        m_Api.VertexAttribPointer(2, vertices, 0, 4, kFloat, stride, uintptr_t(skinning->tangentOffset));
    else
        m_Api.DisableVertexAttrib(2);
    // Skin records: {4 weights, 4 indices}, {2 weights, 2 indices} or one index.
    const GLuint skin = weights->GetName();
    const int recordBytes = bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4;
    if (bonesPerVertex > 1)
        m_Api.VertexAttribPointer(3, skin, 0, bonesPerVertex, kFloat, recordBytes, 0);
    else
        m_Api.DisableVertexAttrib(3);
    // The indices follow the weights inside a record: at byte 16 for four bones, at byte 8 for
    // two, and at 0 when the record is a single index.
    m_Api.VertexAttribPointer(4, skin, 2, bonesPerVertex, kUnsignedInt, recordBytes,
                              bonesPerVertex > 1 ? uintptr_t(bonesPerVertex * 4) : 0);
    // Arrays left enabled by earlier draws would otherwise still be fetched, perhaps from buffers
    // too short for this vertex count.
    for (int a = 5; a < GLApi::kMaxVertexAttribs; ++a)
        m_Api.DisableVertexAttrib(a);

    // Only the captured vertices matter, so nothing is rasterised and the constant gl_Position has
    // no effect.
    m_Api.glEnable(GL_RASTERIZER_DISCARD);
    m_Api.BindBufferBase(GLApi::kIndexedTransformFeedback, 0, output->GetName());
    // Points give one output vertex for each input vertex in the same order, so vertex i is
    // written at i * stride.
    m_Api.glBeginTransformFeedback(GL_POINTS);
    m_Api.glDrawArrays(GL_POINTS, 0, vertexCount);
    m_Api.glEndTransformFeedback();
    // Unbinds the feedback buffer so that later draws can read it as a vertex source without it
    // still being a feedback target.
    m_Api.BindBufferBase(GLApi::kIndexedTransformFeedback, 0, 0);
    m_Api.glDisable(GL_RASTERIZER_DISCARD);
    m_Api.UseProgram(previous, false);
    input->RecordUse();
    weights->RecordUse();
    output->RecordWrite();
}
