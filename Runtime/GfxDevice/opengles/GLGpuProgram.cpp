// GLSL programs: stage extraction, the per-level text rules, compile and link
// with fixed attribute locations, and the post-link queries.
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBuffers.h"
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"
#include "Runtime/GfxDevice/opengles/GLProgramBinaryCache.h"

namespace
{
struct AttributeName
{
    const char* name;
    // Bit number in the reported input mask, not the attribute location; two or more names can
    // share one channel.
    int channel;
};
// Attribute names in binding order with the vertex channel each feeds.
const AttributeName kGLVertexAttributeNames[18] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7}};

// GLSL wants #version ahead of other code, so extra lines go in behind the split-off header. The
// line must bring its own newline, because the three pieces are joined as they are.
std::string InsertAfterHeader(const std::string& text, const char* line)
{
    std::string header, body;
    SplitGLSLHeader(text, header, body);
    return header + line + body;
}

const char* NameOrUnknown(const char* name)
{
    return name != nullptr ? name : "<unknown>";
}

// Turns the input primitive GL reports for a linked geometry shader into the engine's topology
// number. Adjacency inputs have no counterpart and give -1, on which QueryAfterLink rejects the
// program.
int EngineTopologyOfGeometryInput(GLint type)
{
    switch (type)
    {
    case GL_POINTS:
        return 5;
    case GL_LINES:
        return 3;
    case GL_LINE_STRIP:
        return 4;
    case GL_TRIANGLES:
        return 0;
    case GL_TRIANGLE_STRIP:
        return 1;
    default:
        return -1;
    }
}
} // namespace

namespace
{
// Linked programs that can be shared, found by their complete source text. Each key is a view into
// the source string of the record it maps to, so that string must not change while the entry is in
// use, and the entry must go before the record is deleted.
struct LinkedProgramTable
{
    // Guards the map and also the user counts of the records, which change as programs join and
    // leave.
    std::mutex lock;
    std::unordered_map<std::string_view, GLLinkedProgram*> programs;
};

// The table is allocated once and never destroyed, so a program released during static destruction
// still finds it.
LinkedProgramTable& TheLinkedPrograms()
{
    static LinkedProgramTable* table = new LinkedProgramTable();
    return *table;
}

// Gives up one use of a record; the last user destroys the GL objects and the record. Once the
// count is zero and the entry is gone no other thread can reach the record, so the GL calls can
// run after the lock is dropped.
void ReleaseLinkedProgram(GLLinkedProgram* linked)
{
    LinkedProgramTable& table = TheLinkedPrograms();
    {
        std::lock_guard<std::mutex> hold(table.lock);
        if (--linked->users > 0)
            return;
        // An empty source marks a record that is not in the table: its creation failed, another
        // thread's copy was kept, or the table was forgotten. The erase has to precede the delete,
        // since the key points into this string.
        if (!linked->source.empty())
            table.programs.erase(std::string_view(linked->source));
    }
    if (GLApi* api = GetGLApi())
    {
        for (GLuint& shader : linked->shaders)
            api->DeleteShader(shader);
        api->DeleteProgram(linked->program);
    }
    delete linked;
}
} // namespace

// Makes later creations link afresh while existing programs keep their records and counts.
// Clearing each source matters: if the same text is linked again and gets a new entry, the release
// of an old record must not erase that entry.
void ForgetSharedGLPrograms()
{
    LinkedProgramTable& table = TheLinkedPrograms();
    std::lock_guard<std::mutex> hold(table.lock);
    for (auto& entry : table.programs)
        entry.second->source.clear();
    table.programs.clear();
}

GLenum GetGLShaderType(int kind)
{
    static const GLenum kTypes[kGLShaderKindCount] = {GL_VERTEX_SHADER,          GL_TESS_CONTROL_SHADER,
                                                      GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                                      GL_FRAGMENT_SHADER,        GL_COMPUTE_SHADER};
    // A kind outside the table gives 0, which is no GL shader type.
    return kind >= 0 && kind < kGLShaderKindCount ? kTypes[kind] : 0;
}

const char* GetGLShaderKindName(int kind)
{
    static const char* const kNames[kGLShaderKindCount] = {"vertex shader",
                                                           "tessellation control shader",
                                                           "tessellation evaluation shader",
                                                           "geometry evaluation shader",
                                                           "fragment evaluation shader",
                                                           "compute evaluation shader"};
    return kind >= 0 && kind < kGLShaderKindCount ? kNames[kind] : "unknown shader";
}

// Hands out locations in table order, packed without gaps, to the names that occur in the text. A
// text with only in_POSITION0 and in_TEXCOORD0 gets locations 0 and 1, while the mask gets channel
// bits 0 and 3, that is 0x9. So a location depends on which other names are present and can't be
// taken for the channel number.
bool BindVertexAttributeLocations(GLApi& api, const std::string& vertexText, GLuint program, uint32_t* mask)
{
    int maximum = GetGraphicsCaps().gl.maxVertexAttribs;
    if (maximum > GLApi::kMaxVertexAttribs)
        maximum = GLApi::kMaxVertexAttribs;
    uint32_t bits = 0;
    int bound = 0;
    for (const AttributeName& row : kGLVertexAttributeNames)
    {
        if (vertexText.find(row.name) == std::string::npos)
            continue;
        // Tested only once a further name is found, so a text using exactly the maximum still
        // passes.
        if (bound >= maximum)
        {
            char text[128];
            snprintf(text, sizeof(text), "Shader uses too many vertex attributes for this platform (max is %i)",
                     maximum);
            ErrorString(text);
            return false;
        }
        api.glBindAttribLocation(program, GLuint(bound), row.name);
        bits |= 1u << row.channel;
        ++bound;
    }
    // Written only on success; after the early return the caller's value stands.
    if (mask != nullptr)
        *mask = bits;
    return true;
}

// ---------------------------------------------------------------------------

GLGpuProgram::GLGpuProgram(int32_t, const char* source, size_t size, const GLProgramCreationContext& context)
    : m_Linked(new GLLinkedProgram())
{
    kind = kGLGpuProgramKind;
    if (source == nullptr || size == 0)
        return;
    // Unsupported until the last check passes, so the early return on failure needs no flag
    // handling of its own.
    notSupported = 1;
    // All channels count as used unless the shared record or program creation supplies a narrower
    // mask.
    uint32_t inputMask = 0xFFFFFFFFu;
    const bool joined = ShareLinkedProgram(source, size, &inputMask);
    if (!joined)
    {
        const GLProgramStages stages = ExtractGLProgramStages(source, size, &m_Linked->clipMask);
        if (!CreateLinkedProgram(stages, &inputMask))
        {
            PrintfConsole("Note: Creation of internal variant of shader '%s' failed.\n",
                          NameOrUnknown(context.shaderName));
            return;
        }
        // Reached only after a successful creation, so a failing text is never shared and each
        // attempt with it starts over.
        KeepLinkedProgram(source, size, inputMask);
    }
    if (context.vertexInputMask != nullptr)
        *context.vertexInputMask = inputMask;

    GLApi* api = GetGLApi();
    GLDeviceState* state = GetGLDeviceState();
    if (state != nullptr)
        state->SetProgram(m_Linked->program, HasTessellation(), m_Linked->patchVertices, 0);
    int textureCount = 0;
    if (context.parameters != nullptr && api != nullptr)
    {
        // Runs for joined programs too: the parameters belong to this creation's context, even
        // where the linked program is shared.
        DiscoverProgramParameters(*api, m_Linked->program, *context.parameters, context.names);
        if (state != nullptr && state->constantBuffers != nullptr)
            for (const ConstantBufferParameters& cb : context.parameters->constantBuffers)
                state->constantBuffers->FindOrCreate(cb.nameId, cb.size, nullptr);
        // The shadow holds what the shared program was last given; only its
        // first user lays it out (the text fixes the layout).
        if (!joined || m_Linked->shadow.offsets.Empty())
            BuildUniformValueCache(m_Linked->shadow, *context.parameters);
        // Stays 0 when there are no parameters or no GL API, and the unit check below then passes.
        textureCount = int(context.parameters->textures.Size());
    }
    // At most 32 units count, whatever the caps report. With 40 reported, a program with 32
    // textures is supported and one with 33 is not.
    int units = GetGraphicsCaps().maxTexUnits;
    if (units > 32)
        units = 32;
    if (textureCount <= units)
        notSupported = 0;
    else
        PrintfConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      NameOrUnknown(context.shaderName));
}

// A failed creation's own record may still hold compiled stages: they go
// with it.
GLGpuProgram::~GLGpuProgram()
{
    ReleaseLinkedProgram(m_Linked);
}

int GLGpuProgram::GetLinkedUsers() const
{
    // Other threads change the count under this lock as they join or release.
    std::lock_guard<std::mutex> hold(TheLinkedPrograms().lock);
    return m_Linked->users;
}

// Joins an already linked program with identical text. The count is raised under the same lock as
// the lookup, so the last user can't delete the record in between. Call it before anything is
// compiled into the program's own record, which is thrown away on a hit.
bool GLGpuProgram::ShareLinkedProgram(const char* source, size_t size, uint32_t* vertexInputMask)
{
    LinkedProgramTable& table = TheLinkedPrograms();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.programs.find(std::string_view(source, size));
    if (found == table.programs.end())
        return false;
    GLLinkedProgram& linked = *found->second;
    ++linked.users;
    // The program's own record is still empty.
    delete m_Linked;
    m_Linked = &linked;
    *vertexInputMask = linked.inputMask;
    return true;
}

void GLGpuProgram::KeepLinkedProgram(const char* source, size_t size, uint32_t inputMask)
{
    GLLinkedProgram* linked = m_Linked;
    linked->inputMask = inputMask;
    LinkedProgramTable& table = TheLinkedPrograms();
    std::lock_guard<std::mutex> hold(table.lock);
    // The key below views this copy, not the caller's buffer, so the text must be stored first. If
    // the insert fails, the source is emptied again; otherwise releasing this record would erase
    // the entry of the other one.
    linked->source.assign(source, size);
    // Two threads may have linked the same text at once: the first one kept
    // is the one shared, the other stays its creation's own.
    if (!table.programs.emplace(std::string_view(linked->source), linked).second)
        linked->source.clear();
}

// Tries the program binary cache first, then compiles and links from text; both routes end in
// QueryAfterLink. On failure, shaders compiled so far stay in the record and are deleted with it.
bool GLGpuProgram::CreateLinkedProgram(const GLProgramStages& stages, uint32_t* vertexInputMask)
{
    GLApi* api = GetGLApi();
    if (api == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLContextLevel level = caps.gl.level;

    // Stays empty without program binary support, which also turns off the save after linking.
    std::string cachePath;
    if (caps.gl.hasProgramBinary)
    {
        cachePath = GetProgramBinaryCachePath(stages);
        if (!cachePath.empty() && LoadCachedProgram(*this, stages.vertex, vertexInputMask, cachePath))
            return QueryAfterLink(stages);
    }

    std::string vertex = stages.vertex;
    std::string fragment = stages.fragment;
    if (IsGLESLevel(level))
    {
        if (vertex.find("#version") == std::string::npos)
            vertex = "#version 100\n" + vertex;
        if (fragment.find("#version") == std::string::npos)
            fragment = "#version 100\n" + fragment;
    }
    // Refused before any shader object is created.
    if ((!stages.geometry.empty() && !caps.gl.hasGeometryShaders) ||
        ((!stages.hull.empty() || !stages.domain.empty()) && !caps.gl.hasTessellation))
        return false;

    if (!vertex.empty())
    {
        if (!caps.gl.hasVertexTextures &&
            (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
        {
            const std::string text =
                caps.gl.isAdreno ? InsertAfterHeader(vertex, "#define SORVI_ADRENO_ES3 1\n") : vertex;
            m_Linked->shaders[1] = api->CompileShader(kGLShaderVertex, text.c_str());
        }
    }
    if (!fragment.empty())
    {
        std::string text = fragment;
        // GLSL ES has no default float precision in fragment shaders, so a text that sets none
        // would fail on plain float declarations. Highp is optional on some GLES levels, hence the
        // choice by caps.
        if (IsGLESLevel(level) && text.find("precision highp float") == std::string::npos &&
            text.find("precision mediump float") == std::string::npos)
            text = InsertAfterHeader(text, caps.gl.hasHighpFragmentFloat ? "precision highp float;\n"
                                                                         : "precision mediump float;\n");
        if (caps.gl.isAdreno)
            text = InsertAfterHeader(text, "#define SORVI_ADRENO_ES3 1\n");
        m_Linked->shaders[2] = api->CompileShader(kGLShaderFragment, text.c_str());
    }
    if (!stages.geometry.empty())
        m_Linked->shaders[3] = api->CompileShader(kGLShaderGeometry, stages.geometry.c_str());
    if (!stages.hull.empty())
        m_Linked->shaders[4] = api->CompileShader(kGLShaderTessControl, stages.hull.c_str());
    if (!stages.domain.empty())
        m_Linked->shaders[5] = api->CompileShader(kGLShaderTessEvaluation, stages.domain.c_str());
    // Status is read only after all stages have been submitted, which lets a driver compile them
    // side by side. A zero slot holds no shader and is skipped.
    for (int stage = 1; stage <= 5; ++stage)
        if (m_Linked->shaders[stage] != 0 && !api->CheckShaderCompile(m_Linked->shaders[stage]))
            return false;

    // Slots are 1 vertex, 2 fragment, 3 geometry, 4 tessellation control and 5 tessellation
    // evaluation, but the call takes pipeline order, hence 1, 4, 5, 3, 2. QueryAfterLink numbers
    // its stagePresent entries the same way.
    m_Linked->program = api->CreateProgramWithShaders(m_Linked->shaders[1], m_Linked->shaders[4], m_Linked->shaders[5],
                                                      m_Linked->shaders[3], m_Linked->shaders[2]);
    // Must come between creation and link: GL applies bound attribute locations only at the next
    // link.
    BindVertexAttributeLocations(*api, vertex, m_Linked->program, vertexInputMask);
    api->LinkProgram(m_Linked->program);
    if (!api->CheckProgramLink(m_Linked->program))
    {
        m_Linked->program = 0;
        return false;
    }
    // Saving ahead of the queries loses nothing, as a program loaded from the cache goes through
    // them again.
    if (!cachePath.empty())
        SaveProgramBinary(*this, cachePath);
    return QueryAfterLink(stages);
}

// Fills in what the record needs beyond the program handle. The caller must have made sure that a
// GL API exists, because the pointer is used unchecked here.
bool GLGpuProgram::QueryAfterLink(const GLProgramStages& stages)
{
    GLApi& api = *GetGLApi();
    m_Linked->stagePresent[1] = m_Linked->stagePresent[2] = true;
    m_Linked->stagePresent[3] = !stages.geometry.empty();
    m_Linked->stagePresent[4] = !stages.hull.empty();
    m_Linked->stagePresent[5] = !stages.domain.empty();
    // The patch size comes from the linked program: a control shader declaring layout(vertices =
    // 3) out gives 3. The constructor passes it on to the device state.
    if (m_Linked->stagePresent[4])
    {
        GLint vertices = 0;
        api.glGetProgramiv(m_Linked->program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_Linked->patchVertices = vertices;
    }
    if (m_Linked->stagePresent[3])
    {
        GLint type = 0;
        api.glGetProgramiv(m_Linked->program, GL_GEOMETRY_INPUT_TYPE, &type);
        const int topology = EngineTopologyOfGeometryInput(type);
        if (topology < 0)
        {
            LogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0, __FILE__,
                       __LINE__, kLogModeError | kLogModeDontExtractStacktrace);
            api.DeleteProgram(m_Linked->program);
            // The record is released later with this handle, so it must not keep naming a deleted
            // program.
            m_Linked->program = 0;
            return false;
        }
        m_Linked->geometryTopology = topology;
    }
    return true;
}

// The source must be zero-terminated, as its length is measured here; null counts as empty.
// Parameters are created on the holder only if it has none yet, and without a holder parameter
// discovery is skipped. Returns null if the program object can't be allocated.
GpuProgram* MakeGLGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder)
{
    if (holder != nullptr && holder->createdParameters == nullptr)
        CreateGpuProgramParameters(holder);
    GLProgramCreationContext context;
    context.parameters = holder != nullptr ? holder->createdParameters : nullptr;
    return new (std::nothrow) GLGpuProgram(type, source, source != nullptr ? strlen(source) : 0, context);
}
