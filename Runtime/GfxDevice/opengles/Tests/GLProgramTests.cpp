// GLSL programs, their parameters and uniforms, draws, compute and the
// program binary cache of the OpenGL device on Mesa's llvmpipe, each case in
// a child process of its own over EGL without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/Foundation/Hashing/MD5.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/ComputeKernelRecord.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/opengles/GLCompute.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLCallCounter.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"
#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// An unset variable reads as an empty string rather than null, so callers can build a std::string
// from the result or hand it to atoi, which then gives 0. The text belongs to the process
// environment and must not be freed.
const char* Env(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// The count is a running total, so a case calls GLCallCounter::Reset right before the step it
// measures and reads the entries right after it.
int64_t Calls(int entry)
{
    return GLCallCounter::g_Counts[entry];
}

// Property names of the test: ids from 1 in order of first use.
std::vector<std::string> g_Names;
// The id is the position in g_Names plus one, so the first name gets 1 and g_Names[id - 1] turns
// an id back into its text. Looking up an unknown name adds it. Entries must not be removed or
// reordered, since ids already handed to the device would then point at other names.
int32_t ResolveName(const char* name)
{
    for (size_t i = 0; i < g_Names.size(); ++i)
        if (g_Names[i] == name)
            return int32_t(i + 1);
    g_Names.push_back(name);
    return int32_t(g_Names.size());
}

// Gives the device code the same name table the cases use, so an id found in a program's
// parameters can be compared with ResolveName or turned back into text. It holds no state of its
// own; the table is the global g_Names.
class ChildPropertyNames final : public ShaderPropertyNameInterface
{
public:
    int32_t Resolve(const char* name) override { return ResolveName(name); }
};

// The bits of every glMemoryBarrier, recorded behind the counting wrapper.
std::vector<GLbitfield> g_Barriers;
// Stays null until RunComputeCase saves the device's entry here. RecordBarrier calls through it
// without a check, so it has to be set before RecordBarrier goes into the function table.
PFNGLMEMORYBARRIERPROC g_RealBarrier = nullptr;
// Stands in the device's function table in place of glMemoryBarrier, so it needs the GL calling
// convention. It passes the bits on after noting them; without that the dispatches would run
// unsynchronised and their results could not be relied on.
void APIENTRY RecordBarrier(GLbitfield bits)
{
    g_Barriers.push_back(bits);
    g_RealBarrier(bits);
}

// Each value is followed by a semicolon, so no barrier gives an empty text and a single storage
// barrier gives "8192;". One text thus shows the number of barriers, their order and their bits.
std::string Join(const std::vector<GLbitfield>& values)
{
    std::string text;
    for (GLbitfield v : values)
        text += std::to_string(v) + ";";
    return text;
}

// The creation fills the caller's parameters and, where given, the vertex input mask; the name is
// what the failure messages quote. A failed creation still returns an object, whose IsSupported is
// then false. The caller owns the result and gives it to DestroyGpuProgram or deletes it. The 6 is
// what the program later reports as its kind.
GLGpuProgram* Make(const std::string& text, const char* name, GpuProgramParameters* parameters,
                   uint32_t* mask = nullptr)
{
    GLProgramCreationContext context;
    context.shaderName = name;
    context.parameters = parameters;
    context.vertexInputMask = mask;
    return new GLGpuProgram(6, text.c_str(), text.size(), context);
}

// Carries its own version line, so it works without a common part. RunDrawCase steps over that
// line to reuse the body, and RunCacheCase strips the final newline before computing the key, so
// changes to the first line or the ending reach both.
const char* kCoreVertex = "#version 330\n"
                          "in vec4 in_POSITION0;\n"
                          "void main() { gl_Position = in_POSITION0; }\n";
const char* kCoreFragment = "#version 330\n"
                            "uniform vec4 _Color;\n"
                            "out vec4 color;\n"
                            "void main() { color = _Color; }\n";

// Two calls give the same text, which is what makes two programs created from it share one linked
// GL program in RunSharedDrawCase.
std::string ColorProgram()
{
    GLSLProgramText text;
    text.vertex = kCoreVertex;
    text.fragment = kCoreFragment;
    return WriteGLSLProgramText(text);
}

// A plain-uniform value stream: one entry per value, then empty texture and
// buffer sections.
struct StreamBuilder
{
    std::vector<uint8_t> bytes;
    // Appends the four bytes in the machine's own order, so the stream can be read back as native
    // 32-bit words.
    void Word(uint32_t w)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&w);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Copies the bit pattern instead of converting the value: 1.0f goes in as 0x3F800000. The
    // memcpy avoids reading a float through an integer pointer.
    void Float(float f)
    {
        uint32_t w;
        memcpy(&w, &f, 4);
        Word(w);
    }
    // The header word holds the parameter's index in the low 16 bits and the element count in the
    // high 16, so index 2 with count 4 gives 0x00040002. The index is a position in the parameter
    // list, as IndexOf returns it, not a GL location. An index of -1 would set all 32 bits and
    // lose the count, so the name has to exist.
    void Entry(int index, const std::vector<float>& values, int count)
    {
        Word(uint32_t(index) | uint32_t(count) << 16);
        for (float v : values)
            Float(v);
    }
    // Closes the plain values, adds one empty section for each constant buffer, then a texture
    // count of zero and the end of the buffer section. The argument must equal the number of
    // constant buffers of the program, or the reader takes the following words for the wrong
    // section. With two buffers this appends five words, 20 bytes.
    void End(size_t constantBuffers = 0)
    {
        Word(kPackedValueSectionEnd);
        for (size_t i = 0; i < constantBuffers; ++i)
            Word(kPackedValueSectionEnd);
        Word(0);
        Word(kPackedBufferSectionEnd);
    }
};

// Returns the position among the plain uniforms, which is the index a stream entry carries, or -1
// if the program has no such value. Samplers and built-in matrices are kept elsewhere, so their
// names are not found here.
int IndexOf(const GpuProgramParameters& parameters, const char* name)
{
    const int32_t id = ResolveName(name);
    for (size_t i = 0; i < parameters.globals.values.Size(); ++i)
        if (parameters.globals.values[i].nameId == id)
            return int(i);
    return -1;
}

// A position-only declaration: channel 0, three floats at offset 0 of stream 0.
GLVertexDeclarationRecord PositionLayout()
{
    // The braces initialise the whole record, so the channels that are not set below hold no
    // leftover stack contents.
    GLVertexDeclarationRecord layout{};
    layout.channels[0] = GLChannel{0, 0, 0, 3};
    return layout;
}

// The size is in bytes: the nine floats of one triangle give 36. Target 1 marks a vertex buffer
// here, as 2 marks an index buffer in MakeIndexBuffer. The caller releases the buffer with
// DeleteBuffer.
GfxBuffer* MakeVertexBuffer(GfxDeviceGLES& device, const std::vector<float>& positions)
{
    GfxBufferDesc desc;
    desc.size = uint32_t(positions.size() * 4);
    desc.target = 1;
    desc.mode = 0;
    return device.CreateBuffer(desc, positions.data(), 0);
}

// Indices are 16 bits wide, two bytes each, so {0, 1, 2} makes a buffer of 6 bytes.
GfxBuffer* MakeIndexBuffer(GfxDeviceGLES& device, const std::vector<uint16_t>& indices)
{
    GfxBufferDesc desc;
    desc.size = uint32_t(indices.size() * 2);
    desc.target = 2;
    desc.mode = 0;
    return device.CreateBuffer(desc, indices.data(), 0);
}

// Takes a fresh texture id for the surface and returns the bare pointer out of the handle. A
// caller that wants to destroy the surface wraps the pointer in a RenderSurfaceHandle again.
RenderSurface* MakeTarget(GfxDeviceGLES& device, int size)
{
    return device.CreateRenderColorSurface(device.AllocateTextureID(), size, size, 1, 1, 2, 0, 0).object;
}

// Runs the draw once inside a GL query and returns how many primitives GL itself generated. This
// includes instances and repeated passes, so it can differ from the device's own statistics, and
// it also counts triangles without area. Reading GL_QUERY_RESULT waits for the draw to finish, so
// no polling is needed. The callback must not start a query of the same kind.
uint64_t PrimitivesOf(GfxDeviceGLES& device, const std::function<void()>& draw)
{
    GLApi& api = device.GetApi();
    GLuint query = 0;
    api.glGenQueries(1, &query);
    api.glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    api.glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint64 count = 0;
    api.glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
    api.glDeleteQueries(1, &query);
    return count;
}

// Creates one program after another, each with one property that matters, and reports what the
// device made of it. The failing ones come back as objects too and are destroyed in the same way
// as the good ones; their log text is checked by the test that started the child.
void RunProgramCase(GfxDeviceGLES& device)
{
    GLApi& api = device.GetApi();
    // Attribute locations follow the name table, not the channels.
    GLSLProgramText text;
    text.common = "#version 330\n";
    // The texture coordinate is declared before the normal, yet the normal is expected at location
    // 0 and the coordinate at 1. Declaration order therefore cannot pass for table order. The mask
    // is expected to be 0x12, bits 1 and 4, so its bit numbers are not the attribute locations
    // either.
    text.vertex = "in vec4 in_TEXCOORD1;\nin vec3 in_NORMAL0;\nout vec4 v;\n"
                  "void main() { v = in_TEXCOORD1 + vec4(in_NORMAL0, 0.0); gl_Position = v; }\n";
    text.fragment = "in vec4 v;\nout vec4 color;\nvoid main() { color = v; }\n";
    uint32_t mask = 0;
    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/Attributes", &parameters, &mask);
    ReportGLChildValue("attribSupported", program->IsSupported());
    ReportGLChildValue("attribMask", long(mask));
    ReportGLChildValue("normalLocation", api.glGetAttribLocation(program->GetProgram(), "in_NORMAL0"));
    ReportGLChildValue("texcoordLocation", api.glGetAttribLocation(program->GetProgram(), "in_TEXCOORD1"));
    ReportGLChildValue("kind", program->kind);
    device.DestroyGpuProgram(program);

    // A stage that does not compile.
    GLSLProgramText broken;
    broken.vertex = kCoreVertex;
    // The undeclared name makes the fragment stage fail while the vertex stage is valid, so the
    // log has to name the fragment stage and quote this source.
    broken.fragment = "#version 330\nout vec4 color;\nvoid main() { color = undeclared; }\n";
    GpuProgramParameters brokenParameters;
    GLGpuProgram* failed = Make(WriteGLSLProgramText(broken), "Test/Broken", &brokenParameters);
    ReportGLChildValue("brokenSupported", failed->IsSupported());
    device.DestroyGpuProgram(failed);

    // Stages that compile but do not link.
    GLSLProgramText unlinked;
    unlinked.common = "#version 330\n";
    // The stages disagree on the type of the variable passed between them, vec3 out and vec4 in.
    // Each is valid alone, so the mismatch shows up at link time, and the program is expected to
    // be left with the GL name 0.
    unlinked.vertex = "in vec4 in_POSITION0;\nout vec3 shared;\n"
                      "void main() { shared = in_POSITION0.xyz; gl_Position = in_POSITION0; }\n";
    unlinked.fragment = "in vec4 shared;\nout vec4 color;\nvoid main() { color = shared; }\n";
    GpuProgramParameters unlinkedParameters;
    GLGpuProgram* notLinked = Make(WriteGLSLProgramText(unlinked), "Test/Unlinked", &unlinkedParameters);
    ReportGLChildValue("unlinkedSupported", notLinked->IsSupported());
    ReportGLChildValue("unlinkedProgram", long(notLinked->GetProgram()));
    device.DestroyGpuProgram(notLinked);

    // 33 textures across the two stages exceed the 32 units the device uses.
    GLSLProgramText many;
    many.common = "#version 330\n";
    std::string vertex = "in vec4 in_POSITION0;\nout vec4 v;\n", fragment = "in vec4 v;\nout vec4 color;\n";
    std::string vertexSum = "vec4(0.0)", fragmentSum = "v";
    // Samplers 0 to 15 go to the vertex stage and 16 to 32 to the fragment stage, 16 and 17 of
    // them. Neither stage alone passes 32; the sum of 33 does, by one.
    for (int i = 0; i < 33; ++i)
    {
        const std::string name = "_T" + std::to_string(i);
        const std::string use = " + texture(" + name + ", vec2(0.5))";
        (i < 16 ? vertex : fragment) += "uniform sampler2D " + name + ";\n";
        (i < 16 ? vertexSum : fragmentSum) += use;
    }
    // The sampled values must reach the outputs. A linker drops uniforms that have no effect, and
    // the count of 33 would then not be reached.
    many.vertex = vertex + "void main() { v = " + vertexSum + "; gl_Position = in_POSITION0 + v; }\n";
    many.fragment = fragment + "void main() { color = " + fragmentSum + "; }\n";
    GpuProgramParameters manyParameters;
    GLGpuProgram* crowded = Make(WriteGLSLProgramText(many), "Test/Crowded", &manyParameters);
    ReportGLChildValue("crowdedTextures", long(manyParameters.textures.Size()));
    ReportGLChildValue("crowdedSupported", crowded->IsSupported());
    device.DestroyGpuProgram(crowded);

    // An empty source makes a supported program without GL objects.
    GLGpuProgram* empty = Make("", nullptr, nullptr);
    // One value stands for both conditions: it is 1 if the program counts as supported and also
    // has no GL program name.
    ReportGLChildValue("emptySupported", empty->IsSupported() && empty->GetProgram() == 0);
    device.DestroyGpuProgram(empty);
}

// Sends ES 2 style text without any version line through creation, then asks GL for the source
// each shader really received. This shows what the device adds to the text and what it leaves
// alone.
void RunESCase(GfxDeviceGLES& device)
{
    GLApi& api = device.GetApi();
    // Kept in a variable of its own because the exact text is needed again below: GL must hold the
    // version line followed by precisely this body, which is why it has no final newline.
    const std::string vertexBody = "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }";
    GLSLProgramText text;
    text.vertex = vertexBody;
    text.fragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }";
    GpuProgramParameters parameters;
    uint32_t mask = 0;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/ES", &parameters, &mask);
    ReportGLChildValue("esSupported", program->IsSupported());
    ReportGLChildValue("esMask", long(mask));
    // GL ends the text it writes with a null, so building a std::string from the buffer stops at
    // the end of the source. Both shaders reuse the buffer, and the second read overwrites the
    // first.
    std::vector<char> source(4096, '\0');
    api.glGetShaderSource(program->GetShader(1), GLsizei(source.size()), nullptr, source.data());
    ReportGLChildValue("esVertexIsVersioned", std::string(source.data()) == "#version 100\n" + vertexBody);
    api.glGetShaderSource(program->GetShader(2), GLsizei(source.size()), nullptr, source.data());
    // True as long as no highp precision line turns up in the fragment source, which sets mediump
    // itself.
    ReportGLChildValue("esFragmentKept", std::string(source.data()).find("precision highp") == std::string::npos);
    device.DestroyGpuProgram(program);
}

// Covers two things with one program: how the uniforms GL lists are sorted into built-in matrices,
// plain values and textures, and that Apply issues GL calls just for values that changed. The GL
// getters serve as the independent check in both.
void RunParametersCase(GfxDeviceGLES& device)
{
    GLApi& api = device.GetApi();
    GLSLProgramText text;
    text.common = "#version 330\n";
    // Matrices arrive as arrays of four vec4, marked by a prefix that is not part of the property
    // name. The eight vec4 of _Bones thus make an array of two 4x4 matrices. Reading element 7
    // keeps the array at its full length, since a linker may cut an array after the highest
    // element used.
    text.vertex = "in vec4 in_POSITION0;\n"
                  "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
                  "uniform vec4 hlslcc_mtx4x4_Bones[8];\n"
                  "void main() { gl_Position = hlslcc_mtx4x4sorvi_ObjectToWorld[1] * in_POSITION0.x"
                  " + hlslcc_mtx4x4_Bones[7] * in_POSITION0.y; }\n";
    text.fragment = "uniform sampler2D _First;\n"
                    "uniform sampler2DShadow hlslcc_zcmp_ShadowMap;\n"
                    "uniform sampler2D _Third;\n"
                    "uniform float _Scalar;\n"
                    "uniform int _Count;\n"
                    "uniform vec4 _Tint;\n"
                    "out vec4 color;\n"
                    "void main() { color = texture(_First, vec2(0.5)) + texture(_Third, vec2(0.5))"
                    " + vec4(texture(hlslcc_zcmp_ShadowMap, vec3(0.5)) * _Scalar * float(_Count)) + _Tint; }\n";
    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/Parameters", &parameters);
    ReportGLChildValue("supported", program->IsSupported());
    const BuiltinMatrixBinding& world = parameters.builtinMatrices.current[kPerDrawObjectToWorld];
    // The world matrix has to land in the built-in slot for it, not among the plain values, and
    // the index stored there has to be the uniform's GL location.
    ReportGLChildValue("worldMatrix",
                       world.index != -1 && world.rowCount == 4 && world.colCount == 4 && world.flag == 1 &&
                           world.index ==
                               api.glGetUniformLocation(program->GetProgram(), "hlslcc_mtx4x4sorvi_ObjectToWorld"));
    const int bones = IndexOf(parameters, "_Bones");
    // If the matrix is missing, nothing is reported for it and the comparison in the starting test
    // fails on the absent value, instead of this code indexing with -1.
    if (bones >= 0)
    {
        const ValueParameter& p = parameters.globals.values[size_t(bones)];
        ReportGLChildValue("bonesShape", std::to_string(p.arraySize) + "," + std::to_string(p.rowCount) + "x" +
                                             std::to_string(p.colCount) + ",flags" + std::to_string(p.flags));
    }
    // Units in uniform order, set on the program at once.
    std::string units;
    for (const TextureParameterInfo& t : parameters.textures)
    {
        GLint bound = -1;
        // Reads back which texture unit the sampler uniform really holds. The parameter list names
        // the shadow sampler without its prefix, but GL knows it with the prefix, so that one name
        // has to be translated back before the location lookup.
        api.glGetUniformiv(program->GetProgram(),
                           api.glGetUniformLocation(program->GetProgram(), t.nameId == ResolveName("_ShadowMap")
                                                                               ? "hlslcc_zcmp_ShadowMap"
                                                                               : g_Names[size_t(t.nameId - 1)].c_str()),
                           &bound);
        // An exclamation mark follows a unit that GL does not agree with, so "0,1,2," means both
        // that the units run in order and that the program already holds them.
        units += std::to_string(t.index) + (bound == t.index ? "" : "!") + ",";
    }
    ReportGLChildValue("units", units);
    // The shadow sampler must appear exactly once among three textures, under its name without the
    // prefix, and must not be taken for a plain value.
    ReportGLChildValue("shadowNamed", IndexOf(parameters, "_ShadowMap") == -1 && parameters.textures.Size() == 3 &&
                                          std::count_if(parameters.textures.begin(), parameters.textures.end(),
                                                        [](const TextureParameterInfo& t)
                                                        { return t.nameId == ResolveName("_ShadowMap"); }) == 1);

    // The same scalar twice issues one glUniform.
    const int scalar = IndexOf(parameters, "_Scalar");
    const int count = IndexOf(parameters, "_Count");
    const int tint = IndexOf(parameters, "_Tint");
    // Packs the three values and applies them straight to the program, with no device state
    // involved. All three are sent each time, so whatever is skipped is skipped by Apply.
    const auto apply = [&](float s, float c, std::vector<float> t)
    {
        StreamBuilder stream;
        stream.Entry(scalar, {s}, 1);
        stream.Entry(count, {c}, 1);
        stream.Entry(tint, t, 1);
        stream.End(parameters.constantBuffers.size());
        program->Apply(parameters, stream.bytes.data());
    };
    GLCallCounter::Reset();
    // First use: three uniforms, three GL calls, one of each kind counted. The integer uniform is
    // also given as a float, and 2.9 has to arrive as 2.
    apply(1.5f, 2.9f, {1, 2, 3, 4});
    ReportGLChildValue("firstCalls", long(Calls(GLCallCounter::k_glUniform1fv) + Calls(GLCallCounter::k_glUniform1iv) +
                                          Calls(GLCallCounter::k_glUniform4fv)));
    GLint asInt = 0;
    api.glGetUniformiv(program->GetProgram(), api.glGetUniformLocation(program->GetProgram(), "_Count"), &asInt);
    ReportGLChildValue("truncated", asInt);
    GLCallCounter::Reset();
    apply(1.5f, 2.9f, {1, 2, 3, 4});
    ReportGLChildValue("againCalls", long(Calls(GLCallCounter::k_glUniform1fv) + Calls(GLCallCounter::k_glUniform1iv) +
                                          Calls(GLCallCounter::k_glUniform4fv)));
    GLCallCounter::Reset();
    // The scalar stays, the count and the last component of the tint change, so two calls are
    // expected. The negative value tells truncation from rounding down: -2.9 has to become -2,
    // where a floor would give -3.
    apply(1.5f, -2.9f, {1, 2, 3, 5});
    ReportGLChildValue("changedCalls",
                       long(Calls(GLCallCounter::k_glUniform1fv) + Calls(GLCallCounter::k_glUniform1iv) +
                            Calls(GLCallCounter::k_glUniform4fv)));
    api.glGetUniformiv(program->GetProgram(), api.glGetUniformLocation(program->GetProgram(), "_Count"), &asInt);
    ReportGLChildValue("truncatedNegative", asInt);
    device.DestroyGpuProgram(program);
}

// Two creations from one text (a pass's vertex and fragment slots): the
// second links nothing, names the first one's GL program and shares its
// uniform shadow, so a value one wrote is not taken as still current by the
// other; the GL program lives until its last user goes.
void RunSharedCase(GfxDeviceGLES& device)
{
    GLApi& api = device.GetApi();
    GLSLProgramText text;
    text.vertex = kCoreVertex;
    text.fragment = "#version 330\n"
                    "uniform vec4 _Tint;\n"
                    "out vec4 color;\n"
                    "void main() { color = _Tint; }\n";
    const std::string program = WriteGLSLProgramText(text);
    GpuProgramParameters firstParameters, secondParameters;
    uint32_t firstMask = 0, secondMask = 0;
    // Made before the counters are reset, so its own compiling and linking does not show up in the
    // numbers for the second creation.
    GLGpuProgram* first = Make(program, "Test/Shared", &firstParameters, &firstMask);
    GLCallCounter::Reset();
    GLGpuProgram* second = Make(program, "Test/Shared", &secondParameters, &secondMask);
    // Adds compiling, linking and loading a binary, so the sum is zero only if the second creation
    // took none of these ways to a GL program.
    ReportGLChildValue("secondLinks",
                       long(Calls(GLCallCounter::k_glCompileShader) + Calls(GLCallCounter::k_glLinkProgram) +
                            Calls(GLCallCounter::k_glProgramBinary)));
    ReportGLChildValue("sameName", first->GetProgram() != 0 && first->GetProgram() == second->GetProgram());
    ReportGLChildValue("users", long(second->GetLinkedUsers()));
    ReportGLChildValue("secondSupported", second->IsSupported());
    ReportGLChildValue("sameMask", firstMask == secondMask && secondMask != 0);
    const int tint = IndexOf(secondParameters, "_Tint");
    ReportGLChildValue("sameTint", tint >= 0 && tint == IndexOf(firstParameters, "_Tint") &&
                                       secondParameters.globals.values[size_t(tint)].index ==
                                           firstParameters.globals.values[size_t(tint)].index);
    // Returns how many vec4 uploads this one application caused, since the counters are reset
    // right before Apply. The tint index found for the second program is used for both, which
    // holds because the two parameter sets were just compared.
    const auto apply = [&](GLGpuProgram* target, GpuProgramParameters& parameters, std::vector<float> value)
    {
        StreamBuilder stream;
        stream.Entry(tint, value, 1);
        stream.End(parameters.constantBuffers.size());
        GLCallCounter::Reset();
        target->Apply(parameters, stream.bytes.data());
        return long(Calls(GLCallCounter::k_glUniform4fv));
    };
    // Red through the first program is uploaded, giving 1. Red through the second is already
    // current, giving 0. Green through the second gives 1. Red through the first gives 1 again,
    // because the shared record now says green. With a record per program the last step would
    // count 0 and leave green in place.
    std::string uploads;
    uploads += std::to_string(apply(first, firstParameters, {1, 0, 0, 1})) + ",";
    uploads += std::to_string(apply(second, secondParameters, {1, 0, 0, 1})) + ",";
    uploads += std::to_string(apply(second, secondParameters, {0, 1, 0, 1})) + ",";
    uploads += std::to_string(apply(first, firstParameters, {1, 0, 0, 1}));
    ReportGLChildValue("uploads", uploads);

    GpuProgramParameters otherParameters;
    // The same vertex stage with another fragment stage: one differing stage is enough to need a
    // GL program of its own, with a single user.
    text.fragment = "#version 330\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GLGpuProgram* other = Make(WriteGLSLProgramText(text), "Test/Other", &otherParameters);
    ReportGLChildValue("otherOwn", other->GetProgram() != 0 && other->GetProgram() != first->GetProgram() &&
                                       other->GetLinkedUsers() == 1);
    // Copied now because the object it comes from is destroyed before the name is looked at.
    const GLuint name = first->GetProgram();
    // Asks GL whether the name still stands for a linked program. For a deleted name the query
    // raises an error and leaves status at 0. Errors left over from earlier calls are drained
    // first, one flag per glGetError, so that they are not taken for this query's answer.
    const auto linked = [&]
    {
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
        GLint status = 0;
        api.glGetProgramiv(name, GL_LINK_STATUS, &status);
        return api.glGetError() == GL_NO_ERROR && status == GL_TRUE;
    };
    device.DestroyGpuProgram(first);
    ReportGLChildValue("keptForTheLast", linked() && second->GetLinkedUsers() == 1);
    device.DestroyGpuProgram(second);
    // Checked before another program is created, because GL may give a freed name out again and
    // the old number would then look alive.
    ReportGLChildValue("goneWithTheLast", !linked());
    // Made again after the last one went: a new link, its own again.
    GLCallCounter::Reset();
    GpuProgramParameters againParameters;
    GLGpuProgram* again = Make(program, "Test/Shared", &againParameters);
    // Either a link or a loaded binary counts, as the binary cache may supply the program in place
    // of a link.
    ReportGLChildValue("againLinks",
                       long(Calls(GLCallCounter::k_glLinkProgram) + Calls(GLCallCounter::k_glProgramBinary)));
    device.DestroyGpuProgram(again);
    device.DestroyGpuProgram(other);
}

// The counterpart of IndexOf for the members of one constant buffer: the position inside that
// block's value list, or -1 if the block has no such member.
int CBIndexOf(const ConstantBufferParameters& cb, const char* name)
{
    const int32_t id = ResolveName(name);
    for (size_t i = 0; i < cb.values.Size(); ++i)
        if (cb.values[i].nameId == id)
            return int(i);
    return -1;
}

// Follows values from a packed stream into the memory copy of a uniform block. The stream is
// applied directly to the program first and the cached bytes are read; then the same program goes
// through SetShaders to see which cache records the device assigns to its slots.
void RunBlocksCase(GfxDeviceGLES& device)
{
    // A uniform block: a 3x3 matrix takes 36 bytes, a float array of 4 takes 64.
    GLSLProgramText text;
    text.common = "#version 330\n";
    text.vertex = "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n";
    // Two blocks are needed so that the sections of the stream and the slots of the device can be
    // mixed up at all. The first one's name is what makes it a per-instance block, which its kind
    // has to show.
    text.fragment = "layout(std140) uniform SorviInstancingProps { vec4 _Unused; };\n"
                    "layout(std140) uniform Constants { mat3 _Rotation; float _Weights[4]; };\n"
                    "out vec4 color;\n"
                    "void main() { color = vec4(_Rotation[0] * _Weights[3], 1.0) + _Unused; }\n";
    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/Blocks", &parameters);
    ReportGLChildValue("blocks", long(parameters.constantBuffers.size()));
    const ConstantBufferParameters* constants = nullptr;
    for (const ConstantBufferParameters& cb : parameters.constantBuffers)
    {
        if (cb.nameId == ResolveName("Constants"))
            constants = &cb;
        if (cb.nameId == ResolveName("SorviInstancingProps"))
            ReportGLChildValue("instancingKind", cb.kind);
    }
    // Everything below depends on this block. Stopping here leaves the later values unreported, so
    // the checks in the starting test fail and this child does not follow a null pointer.
    if (constants == nullptr)
        return;
    // The block's position comes from the distance between its address and the start of the
    // vector, so the vector must not grow while this pointer is in use.
    ReportGLChildValue("bindingIsIndex", constants->bindIndex == int(constants - parameters.constantBuffers.data()));
    const int rotation = CBIndexOf(*constants, "_Rotation");
    const int weights = CBIndexOf(*constants, "_Weights");
    const ValueParameter& r = constants->values[size_t(rotation)];
    const ValueParameter& w = constants->values[size_t(weights)];
    ReportGLChildValue("rotationShape", std::to_string(r.rowCount) + "x" + std::to_string(r.colCount));
    ReportGLChildValue("weightsArray", w.arraySize);
    StreamBuilder stream;
    // Written by hand rather than with End, because one of the block sections has content. The
    // first marker closes an empty list of plain values; the block sections then follow in the
    // order of the parameter list, each closed by its own marker even if nothing is in it.
    stream.Word(kPackedValueSectionEnd);
    for (const ConstantBufferParameters& cb : parameters.constantBuffers)
    {
        if (&cb == constants)
        {
            // A matrix takes 16 floats in the stream even if the shader's is 3x3. Numbering them 1
            // to 16 makes every byte that arrives traceable: 4, 8 and 12 are the fourth entries of
            // the first three columns and must be missing from the result.
            std::vector<float> matrix(16);
            for (int i = 0; i < 16; ++i)
                matrix[size_t(i)] = float(i + 1);
            stream.Entry(rotation, matrix, 1);
            stream.Entry(weights, {10, 20, 30, 40}, 4);
        }
        stream.Word(kPackedValueSectionEnd);
    }
    stream.Word(0);
    stream.Word(kPackedBufferSectionEnd);
    program->Apply(parameters, stream.bytes.data());
    GLConstantBufferCache& cache = device.GetConstantBuffers();
    // Looking the block up with the same name and size finds the record Apply wrote to. The index
    // of a block member is a byte offset, so it is added to the data before the cast to float.
    const GLConstantBufferCache::Record* record =
        cache.GetRecord(cache.FindOrCreate(constants->nameId, constants->size, nullptr));
    const float* f = reinterpret_cast<const float*>(record->data + r.index);
    std::string matrixText;
    // Nine floats belong to the matrix; the three after them show that nothing was written beyond
    // it. Twelve floats are 48 bytes, which ends right where _Weights begins in the std140 layout.
    for (int i = 0; i < 12; ++i)
        matrixText += std::to_string(int(f[i])) + ",";
    ReportGLChildValue("rotationBytes", matrixText);
    const float* g = reinterpret_cast<const float*>(record->data + w.index);
    std::string weightText;
    // Array elements of a std140 block lie 16 bytes apart, so the four weights are found at floats
    // 0, 4, 8 and 12 with zeros between them.
    for (int i = 0; i < 16; ++i)
        weightText += std::to_string(int(g[i])) + ",";
    ReportGLChildValue("weightBytes", weightText);
    // SetShaders resolves the program's blocks against the cache.
    GpuProgram* programs[6] = {nullptr, program};
    // The arrays are indexed by shader stage and entry 0 stays null. A GLSL program holds its
    // stages together, so it is passed once, in the vertex entry, along with its parameters and
    // values.
    GpuProgramParameters* sets[6] = {nullptr, &parameters};
    const uint8_t* values[6] = {nullptr, stream.bytes.data()};
    device.SetShaders(programs, sets, values);
    const int32_t* slots = device.GetConstantBufferSlots();
    std::string slotText;
    // Writes -1 for an unused slot, 1 for the record of the Constants block and 0 for another
    // record. The order in which GL lists the two blocks is not fixed, so the starting test
    // accepts "1,0," and "0,1," at the front.
    for (int i = 0; slots != nullptr && i < GfxDeviceGLES::kConstantBufferSlotCount; ++i)
        slotText += std::to_string(slots[i] == -1                                                                ? -1
                                   : slots[i] == cache.FindOrCreate(constants->nameId, constants->size, nullptr) ? 1
                                                                                                                 : 0) +
                    ",";
    ReportGLChildValue("slots", slotText);
    GpuProgram* none[6] = {};
    GpuProgramParameters* noSets[6] = {};
    // Clears the shaders while the program still exists. With no parameters set there are no
    // blocks to resolve, and the device has to return null instead of the previous slots.
    device.SetShaders(none, noSets, nullptr);
    ReportGLChildValue("slotsWithoutParameters", device.GetConstantBufferSlots() == nullptr);
    device.DestroyGpuProgram(program);
}

// A cleared 64x64 target, no depth test, no culling.
RenderSurface* BeginTargetFrame(GfxDeviceGLES& device, const RectInt& viewport)
{
    // Opens a frame that this function does not close. It leaves the new target bound, and the
    // caller gets the surface back so that it can destroy it.
    device.BeginFrame();
    RenderSurface* target = MakeTarget(device, 64);
    RenderTargetSetup setup{};
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);
    device.SetViewport(&viewport);
    // Clearing alpha to zero as well lets an untouched pixel read as "0,0,0,0", which no opaque
    // color drawn by the cases can produce.
    const ColorRGBA clear(0, 0, 0, 0);
    device.Clear(1, &clear, 1.0f, 0);
    device.SetDepthState(device.CreateDepthState(DepthStateDesc{0, 8}));
    // Without culling the triangles show up whichever way their vertices wind, so the cases do not
    // depend on the front face rule.
    RasterStateDesc noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    return target;
}

// A triangle over the centre of the target, its vertex buffer padded with
// zeros to vertexCount vertices, and a position-only declaration.
struct CentreTriangle
{
    CentreTriangle(GfxDeviceGLES& device, size_t vertexCount)
    {
        // The padding adds vertices at the origin. Triangles made of them have no area and change
        // no pixels, but they keep draws with a high base vertex inside the buffer.
        std::vector<float> positions = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
        positions.resize(3 * vertexCount, 0.0f);
        vertices = MakeVertexBuffer(device, positions);
        // A vertex is three floats, so the stride is 12 bytes.
        streams[0] = {vertices, 12};
        triangle.vertexCount = 3;
    }
    void Draw(GfxDeviceGLES& device) { device.DrawBuffers(nullptr, streams, 1, &triangle, 1, declaration, 1); }

    // The struct does not release this buffer. Each case deletes it through the device when it has
    // finished drawing.
    GfxBuffer* vertices = nullptr;
    GLVertexDeclarationRecord layout = PositionLayout();
    // The device takes an opaque declaration pointer, and the record behind it is the GL one. It
    // points into this very object, so a copy of the struct would still refer to the original's
    // layout and must not outlive it.
    VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>(&layout);
    VertexStreamSource streams[1] = {};
    DrawBuffersRange triangle;
};

// The 64x64 target's RGBA bytes.
std::vector<uint8_t> ReadTarget(GfxDeviceGLES& device, bool* read = nullptr)
{
    // 64 * 64 pixels of four bytes, 16384 in all. The vector starts zeroed, so the caller should
    // look at the read flag where an empty image would also be a plausible result.
    std::vector<uint8_t> pixels(64 * 64 * 4);
    GfxImageDestination image{pixels.data(), 64, 64, 64 * 4, 4};
    const bool ok = device.ReadbackImage(&image, 0, 0, 64, 64, 0, 0);
    if (read != nullptr)
        *read = ok;
    return pixels;
}

// The offset is (y * 64 + x) * 4, so pixel (32, 32) starts at byte 8320. The width of 64 is fixed
// and the coordinates are not checked, so both must stay below 64.
std::string PixelText(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Runs a chain of draws in one frame: a plain triangle, indexed ranges, stereo modes, quads, a
// geometry stage, points and a moved world matrix. Later steps build on the state earlier ones
// leave, so a step that changes the stereo mode, viewport or shaders has to put them back before
// the next one.
void RunDrawCase(GfxDeviceGLES& device)
{
    GLApi& api = device.GetApi();
    // Read before any draw or dispatch, as the device's starting value. RunComputeCase reports the
    // same field after its indirect draw, and both are expected to be equal.
    ReportGLChildValue("startScope", long(device.GetState().barrierScope));
    const RectInt viewport{0, 0, 64, 64};
    BeginTargetFrame(device, viewport);
    const ColorRGBA clear(0, 0, 0, 0);

    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(ColorProgram(), "Test/Color", &parameters);
    StreamBuilder stream;
    stream.Entry(IndexOf(parameters, "_Color"), {1, 0, 0, 1}, 1);
    stream.End(parameters.constantBuffers.size());
    GpuProgram* programs[6] = {nullptr, program};
    GpuProgramParameters* parameterSets[6] = {nullptr, &parameters};
    const uint8_t* values[6] = {nullptr, stream.bytes.data()};
    device.SetShaders(programs, parameterSets, values);
    ReportGLChildValue("vertexActive", device.IsShaderActive(1));
    ReportGLChildValue("geometryActive", device.IsShaderActive(3));

    // The highest base vertex used below is 100 with three vertices, so 103 are needed; 110 leaves
    // some room.
    CentreTriangle centre(device, 110);
    GfxBuffer* vertices = centre.vertices;
    VertexDeclaration* declaration = centre.declaration;
    VertexStreamSource* streams = centre.streams;
    const DrawBuffersRange triangle = centre.triangle;
    centre.Draw(device);

    bool read = false;
    std::vector<uint8_t> pixels = ReadTarget(device, &read);
    // Describes the bytes of the vector above, so a later readback through it refreshes what the
    // pixel helper sees. The vector must not be resized while this is in use.
    GfxImageDestination image{pixels.data(), 64, 64, 64 * 4, 4};
    ReportGLChildValue("readback", read);
    const auto pixel = [&](int x, int y) { return PixelText(pixels, x, y); };
    ReportGLChildValue("centre", pixel(32, 32));
    ReportGLChildValue("corners", pixel(0, 0) + ";" + pixel(63, 0) + ";" + pixel(0, 63) + ";" + pixel(63, 63));
    // The clear before the triangle must not be counted, so a single draw call is expected at this
    // point of the frame.
    ReportGLChildValue("drawCalls", device.GetFrameStats().GetCounters().drawCalls);

    // Three ranges with base vertices 0, 0 and 100.
    GfxBuffer* indices = MakeIndexBuffer(device, {0, 1, 2});
    DrawBuffersRange ranges[3];
    for (int i = 0; i < 3; ++i)
    {
        ranges[i].indexCount = 3;
        ranges[i].vertexCount = 3;
        ranges[i].baseVertex = i == 2 ? 100 : 0;
    }
    // The two ranges with base 0 are expected as plain glDrawElements calls and the one with base
    // 100 as a glDrawElementsBaseVertex call, 2 and 1.
    GLCallCounter::Reset();
    device.DrawBuffers(indices, streams, 1, ranges, 3, declaration, 1);
    ReportGLChildValue("drawElements", long(Calls(GLCallCounter::k_glDrawElements)));
    ReportGLChildValue("drawElementsBaseVertex", long(Calls(GLCallCounter::k_glDrawElementsBaseVertex)));

    // Stereo mode 2 doubles the instances; the statistics count the asked ones.
    device.ApplyStereoMode(2);
    DrawBuffersRange instanced = triangle;
    SetInstanceCount(instanced, 3);
    // The frame statistics keep adding up over the earlier draws, so the instanced draw is
    // measured as a difference. GL generates 6 triangles for 3 instances in this mode, while the
    // statistics go up by 3.
    const int before = device.GetFrameStats().GetCounters().triangles;
    ReportGLChildValue(
        "stereoPrimitives",
        long(PrimitivesOf(device, [&] { device.DrawBuffers(nullptr, streams, 1, &instanced, 1, declaration, 1); })));
    ReportGLChildValue("stereoCounted", device.GetFrameStats().GetCounters().triangles - before);
    // One pass per eye: both eyes from the left, then only the left eye asked
    // while the right one is current.
    device.ApplyStereoMode(1);
    // The argument is a set of eyes, with 1 for the left and 3 for both. Two passes give two
    // primitives and leave eye 1 current, and that is the state the left-only draw has to switch
    // away from.
    device.SetStereoActiveEye(3);
    ReportGLChildValue(
        "perEyeBoth",
        long(PrimitivesOf(device, [&] { device.DrawBuffers(nullptr, streams, 1, &triangle, 1, declaration, 1); })));
    ReportGLChildValue("eyeAfterBoth", device.GetCurrentEye());
    device.SetStereoActiveEye(1);
    ReportGLChildValue(
        "perEyeLeftOnly",
        long(PrimitivesOf(device, [&] { device.DrawBuffers(nullptr, streams, 1, &triangle, 1, declaration, 1); })));
    ReportGLChildValue("eyeAfterLeftOnly", device.GetCurrentEye());
    // Puts back both eyes, no stereo and the full viewport, so that the draws after this count and
    // cover what they would without the stereo part.
    device.SetStereoActiveEye(3);
    device.ApplyStereoMode(0);
    device.SetViewport(&viewport);

    // Quads are drawn as two triangles each.
    DrawBuffersRange quad;
    // Four vertices as one quad must come out as two triangles. The fourth vertex is one of the
    // zero ones in the padding, which does not matter as primitives are counted, not pixels.
    quad.topology = 2;
    quad.vertexCount = 4;
    ReportGLChildValue(
        "quadPrimitives",
        long(PrimitivesOf(device, [&] { device.DrawBuffers(nullptr, streams, 1, &quad, 1, declaration, 1); })));
    ReportGLChildValue("quadError", long(api.glGetError()));

    // A geometry stage that expects triangles: a line draw is reported once
    // and still drawn.
    GLSLProgramText withGeometry;
    withGeometry.common = "#version 330\n";
    // The common part already brings the version line, and GLSL allows it once, at the very start.
    // Adding its length moves the pointer past those 13 characters to the body.
    withGeometry.vertex = kCoreVertex + strlen("#version 330\n");
    withGeometry.geometry = "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                            "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position;"
                            " EmitVertex(); } EndPrimitive(); }\n";
    withGeometry.fragment = "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GpuProgramParameters geometryParameters;
    GLGpuProgram* geometryProgram = Make(WriteGLSLProgramText(withGeometry), "Test/Geometry", &geometryParameters);
    StreamBuilder noValues;
    noValues.End(geometryParameters.constantBuffers.size());
    GpuProgram* geometryPrograms[6] = {nullptr, geometryProgram};
    GpuProgramParameters* geometrySets[6] = {nullptr, &geometryParameters};
    const uint8_t* geometryValues[6] = {nullptr, noValues.bytes.data()};
    device.SetShaders(geometryPrograms, geometrySets, geometryValues);
    ReportGLChildValue("geometryStageActive", device.IsShaderActive(3));
    // Two vertices as a line do not fit a geometry stage that takes triangles. The draw is issued
    // twice because a single one could not show that the message appears just once.
    DrawBuffersRange lines = triangle;
    lines.topology = 3;
    lines.vertexCount = 2;
    device.DrawBuffers(nullptr, streams, 1, &lines, 1, declaration, 1);
    device.DrawBuffers(nullptr, streams, 1, &lines, 1, declaration, 1);
    // The program is destroyed while it is the current one, so the color program is set again
    // before the next draw.
    device.DestroyGpuProgram(geometryProgram);
    device.SetShaders(programs, parameterSets, values);

    // A point draw leaves program point size off.
    DrawBuffersRange points = triangle;
    points.topology = 5;
    device.DrawBuffers(nullptr, streams, 1, &points, 1, declaration, 1);
    ReportGLChildValue("pointSizeOff", api.glIsEnabled(GL_PROGRAM_POINT_SIZE) == GL_FALSE);

    // The world matrix reaches the built-in slot before the draw.
    GLSLProgramText moved;
    moved.common = "#version 330\n";
    // The matrix is used as four column vectors, the last one being the translation, which matches
    // element 12 of the matrix as its x part.
    moved.vertex = "in vec4 in_POSITION0;\nuniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
                   "void main() { gl_Position = hlslcc_mtx4x4sorvi_ObjectToWorld[0] * in_POSITION0.x"
                   " + hlslcc_mtx4x4sorvi_ObjectToWorld[1] * in_POSITION0.y"
                   " + hlslcc_mtx4x4sorvi_ObjectToWorld[2] * in_POSITION0.z"
                   " + hlslcc_mtx4x4sorvi_ObjectToWorld[3]; }\n";
    moved.fragment = "uniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n";
    GpuProgramParameters movedParameters;
    GLGpuProgram* movedProgram = Make(WriteGLSLProgramText(moved), "Test/World", &movedParameters);
    StreamBuilder green;
    green.Entry(IndexOf(movedParameters, "_Color"), {0, 1, 0, 1}, 1);
    green.End(movedParameters.constantBuffers.size());
    GpuProgram* movedPrograms[6] = {nullptr, movedProgram};
    GpuProgramParameters* movedSets[6] = {nullptr, &movedParameters};
    const uint8_t* movedValues[6] = {nullptr, green.bytes.data()};
    device.SetShaders(movedPrograms, movedSets, movedValues);
    Matrix4x4f world;
    world.SetIdentity();
    // Half a unit in clip space is a quarter of the target's width, 16 pixels. The triangle's
    // middle moves from x 32 to 48 and its base runs from 32 to 64, so pixel (48, 32) must be
    // green and (16, 32) empty.
    world.m_Data[12] = 0.5f;
    device.SetWorldMatrix(&world);
    // Earlier draws left their pixels around the centre. Without this clear the empty pixel on the
    // left would not prove anything about the new draw.
    device.Clear(1, &clear, 1.0f, 0);
    // Reset after SetShaders, so the count covers just what the draw itself uploads: one call for
    // the four vectors of the matrix. The same draw repeated must upload nothing, as the matrix
    // did not change.
    GLCallCounter::Reset();
    device.DrawBuffers(nullptr, streams, 1, &triangle, 1, declaration, 1);
    ReportGLChildValue("worldUploads", long(Calls(GLCallCounter::k_glUniform4fv)));
    GLCallCounter::Reset();
    device.DrawBuffers(nullptr, streams, 1, &triangle, 1, declaration, 1);
    ReportGLChildValue("worldUploadsAgain", long(Calls(GLCallCounter::k_glUniform4fv)));
    ReportGLChildValue("movedReadback", device.ReadbackImage(&image, 0, 0, 64, 64, 0, 0));
    ReportGLChildValue("movedRight", pixel(48, 32));
    ReportGLChildValue("movedLeft", pixel(16, 32));
    device.DestroyGpuProgram(movedProgram);

    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.DestroyGpuProgram(program);
    // The current program has just been destroyed, so the device must no longer hold a pointer to
    // it or report its vertex stage as active.
    ReportGLChildValue("currentCleared", device.GetCurrentProgram() == nullptr && !device.IsShaderActive(1));
    ReportGLChildValue("noSkinning", device.CreateGpuSkinningInfo() == nullptr);
    device.SetRenderTargets(nullptr);
    device.EndFrame();
}

// Draws the same three ranges as RunDrawCase, but on a device expected to lack base vertex draws.
// It reports GL calls and no pixels, so no target is set and the vertices can all be zero.
void RunBaseVertexCase(GfxDeviceGLES& device)
{
    ReportGLChildValue("hasBaseVertex", GetGraphicsCaps().gl.hasBaseVertex);
    GLSLProgramText text;
    text.common = "#version 300 es\n";
    text.vertex = "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n";
    text.fragment = "precision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/ES3", &parameters);
    StreamBuilder none;
    none.End(parameters.constantBuffers.size());
    GpuProgram* programs[6] = {nullptr, program};
    GpuProgramParameters* sets[6] = {nullptr, &parameters};
    const uint8_t* values[6] = {nullptr, none.bytes.data()};
    device.SetShaders(programs, sets, values);
    std::vector<float> positions(3 * 110, 0.0f);
    GfxBuffer* vertices = MakeVertexBuffer(device, positions);
    GfxBuffer* indices = MakeIndexBuffer(device, {0, 1, 2});
    // The declaration pointer below refers to this local record, so the record has to live until
    // the draw is done.
    const GLVertexDeclarationRecord layout = PositionLayout();
    VertexDeclaration* declaration =
        reinterpret_cast<VertexDeclaration*>(const_cast<GLVertexDeclarationRecord*>(&layout));
    VertexStreamSource streams[1] = {{vertices, 12}};
    DrawBuffersRange ranges[3];
    for (int i = 0; i < 3; ++i)
    {
        ranges[i].indexCount = 3;
        ranges[i].vertexCount = 3;
        ranges[i].baseVertex = i == 2 ? 100 : 0;
    }
    // The first two ranges share base 0 and the third has base 100. Without base vertex draws the
    // offset goes into the attribute pointer, 100 * 12 = 1200 bytes further on, so two pointer
    // setups and three plain draws are expected.
    GLCallCounter::Reset();
    device.DrawBuffers(indices, streams, 1, ranges, 3, declaration, 1);
    ReportGLChildValue("attributeSetups", long(Calls(GLCallCounter::k_glVertexAttribPointer)));
    ReportGLChildValue("plainDraws", long(Calls(GLCallCounter::k_glDrawElements)));
    ReportGLChildValue("baseVertexDraws", long(Calls(GLCallCounter::k_glDrawElementsBaseVertex)));
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.DestroyGpuProgram(program);
}

// Four invocations per group: a dispatch of 4 groups fills 16 elements with 3 * i + 1, from 1 up
// to 46.
const char* kFillCompute = "#version 430\n"
                           "layout(local_size_x = 4) in;\n"
                           "layout(std430, binding = 0) buffer Target { uint data[]; };\n"
                           "void main() { data[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }\n";
// Adds up the 16 values of the fill shader: 3 * 120 + 16 = 376. A read that did not wait for the
// writes could give another sum.
const char* kReadCompute = "#version 430\n"
                           "layout(local_size_x = 1) in;\n"
                           "layout(std430, binding = 0) buffer Source { uint src[]; };\n"
                           "layout(std430, binding = 1) buffer Sum { uint total; };\n"
                           "void main() { uint s = 0u; for (int i = 0; i < 16; ++i) s += src[i]; total = s; }\n";

// Has one resource of each kind a kernel can report and uses each of them, so that none is dropped
// by the linker. The binding numbers differ on purpose: the storage buffer must keep its 2, while
// the uniform block declared at 1 is expected at 0.
const char* kResolveCompute = "#version 430\n"
                              "layout(local_size_x = 2, local_size_y = 3) in;\n"
                              "layout(std430, binding = 2) buffer Items { uint items[]; };\n"
                              "layout(std140, binding = 1) uniform Settings { vec4 _Scale; float _Bias; };\n"
                              "uniform sampler2D _Source;\n"
                              "layout(rgba8, binding = 0) uniform writeonly image2D _Result;\n"
                              "uniform int _Count;\n"
                              "void main() { vec4 c = texture(_Source, vec2(0.5)) * _Scale + _Bias;"
                              " items[gl_LocalInvocationIndex] = uint(_Count);"
                              " imageStore(_Result, ivec2(gl_GlobalInvocationID.xy), c); }\n";

// Turns each name id back into its text, which works because the ids come from ResolveName. An id
// of 0 has no entry in the table and must not appear here.
std::string BindingsText(const std::vector<ComputeResourceBinding>& bindings)
{
    std::string text;
    for (const ComputeResourceBinding& b : bindings)
        text += g_Names[size_t(b.nameID - 1)] + "@" + std::to_string(b.bindPoint) + ";";
    return text;
}

// What a compute kernel reads, resolved twice: the second time only rebinds.
void ReportResolvedKernel(GfxDeviceGLES& device)
{
    const ComputeProgramHandle program =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kResolveCompute), strlen(kResolveCompute));
    ComputeKernelRecord kernel;
    // With false as the last argument the record is filled from nothing. The repeat further down
    // passes true on the same record, and the lists must then come out the same and not twice as
    // long.
    device.ResolveComputeProgramResources(program, &kernel, nullptr, 0, false);
    ReportGLChildValue("groupSize", std::to_string(kernel.threadGroupSize[0]) + "," +
                                        std::to_string(kernel.threadGroupSize[1]) + "," +
                                        std::to_string(kernel.threadGroupSize[2]));
    ReportGLChildValue("resolvedBuffers", BindingsText(kernel.buffers));
    ReportGLChildValue("resolvedBlocks", BindingsText(kernel.constantBuffers));
    ReportGLChildValue("resolvedTextures", BindingsText(kernel.textures));
    // Any number of samplers other than one gives -1, so the first element is not read from an
    // empty list.
    ReportGLChildValue("resolvedSamplers", kernel.samplers.size() == 1 ? kernel.samplers[0] : -1);
    ReportGLChildValue("resolvedImages", BindingsText(kernel.randomWrites));
    ReportGLChildValue("layoutMembers", kernel.constantBufferLayouts.size() == 1
                                            ? long(kernel.constantBufferLayouts[0].members.size())
                                            : -1);
    std::string uniforms;
    for (const ComputeUniformEntry& u : kernel.uniforms)
        uniforms += g_Names[size_t(u.nameID - 1)] + ":" + std::to_string(u.type) + ";";
    ReportGLChildValue("resolvedUniforms", uniforms);
    device.ResolveComputeProgramResources(program, &kernel, nullptr, 0, true);
    ReportGLChildValue("rebound", BindingsText(kernel.buffers) + "|" + BindingsText(kernel.textures) + "|" +
                                      BindingsText(kernel.constantBuffers) + "|" +
                                      std::to_string(kernel.constantBufferLayouts[0].members.size()));
    // The destroy call takes a pointer to the handle and clears it, hence the copy of the constant
    // one.
    ComputeProgramHandle doomed = program;
    device.DestroyComputeProgram(&doomed);
}

// Runs dispatches and records which memory barriers the device issues between them, then covers
// indirect draws, uniform sizes, append counters and random-write targets. Buffers stay alive
// across the steps, so what one step writes can decide the barriers of the next.
void RunComputeCase(GfxDeviceGLES& device)
{
    ReportResolvedKernel(device);
    GLApi& api = device.GetApi();
    // The old entry has to be saved before it is replaced, since RecordBarrier calls through it.
    // It is put back at the end of the function.
    g_RealBarrier = api.glMemoryBarrier;
    api.glMemoryBarrier = RecordBarrier;
    const ComputeProgramHandle fill =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kFillCompute), strlen(kFillCompute));
    const ComputeProgramHandle read =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kReadCompute), strlen(kReadCompute));
    ReportGLChildValue("programs", fill.object != nullptr && read.object != nullptr);
    // The handles are made-up pointer values, not addresses. The same numbers, 7 and 8, name the
    // buffers in the id lists for SetComputeResources, so each buffer needs a number of its own.
    const ComputeBufferHandle target{reinterpret_cast<void*>(uintptr_t(7))};
    const ComputeBufferHandle sum{reinterpret_cast<void*>(uintptr_t(8))};
    // 16 elements of 4 bytes, one for each invocation of the fill dispatch.
    device.CreateComputeBuffer(target, 16, 4, 0);
    device.CreateComputeBuffer(sum, 1, 4, 0);
    // Written by the first dispatch.
    const int32_t writeIds[1] = {7};
    const int32_t writeSlots[1] = {0};
    // A flag of 0 marks the buffer as written by the kernel and 1 as read. The device decides from
    // this whether an earlier write has to be waited for, so a wrong flag changes the barriers
    // reported below.
    const int32_t writable[1] = {0};
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, writeIds,
                               writeSlots, nullptr, writable, nullptr);
    device.DispatchComputeProgram(fill, 4, 1, 1);
    // Nothing has been written by a shader before this dispatch, so no barrier is expected.
    ReportGLChildValue("barriersAfterFirst", Join(g_Barriers));
    // Read by the next two.
    const int32_t readIds[2] = {7, 8};
    const int32_t readSlots[2] = {0, 1};
    const int32_t readFlags[2] = {1, 0};
    // The same read is dispatched twice. The first has to wait for the fill with one storage
    // barrier; the second finds that write already covered and needs none.
    for (const char* key : {"barriersAfterSecond", "barriersAfterThird"})
    {
        // Empties the list for each round, so the text shows the barriers of one dispatch alone.
        g_Barriers.clear();
        device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 2, readIds,
                                   readSlots, nullptr, readFlags, nullptr);
        device.DispatchComputeProgram(read, 1, 1, 1);
        ReportGLChildValue(key, Join(g_Barriers));
    }
    uint32_t data[16] = {};
    device.GetComputeBufferData(target, data, sizeof(data));
    std::string text;
    for (uint32_t v : data)
        text += std::to_string(v) + ",";
    ReportGLChildValue("data", text);
    uint32_t total = 0;
    device.GetComputeBufferData(sum, &total, 4);
    ReportGLChildValue("total", long(total));
    // Checks both sides of the lookup: a known buffer gives a pointer, and an empty handle gives
    // null.
    ReportGLChildValue("native", device.GetNativeBufferPointer(target) != nullptr &&
                                     device.GetNativeBufferPointer(ComputeBufferHandle{}) == nullptr);

    // A dispatch writes indirect arguments; the draw that reads them waits
    // for the command barrier.
    const char* kArgsCompute = "#version 430\nlayout(local_size_x = 1) in;\n"
                               "layout(std430, binding = 0) buffer Args { uint args[]; };\n"
                               "void main() { args[0] = 3u; args[1] = 1u; args[2] = 0u; args[3] = 0u; }\n";
    const ComputeProgramHandle writeArgs =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kArgsCompute), strlen(kArgsCompute));
    const ComputeBufferHandle args{reinterpret_cast<void*>(uintptr_t(9))};
    // Four words of 4 bytes, the arguments of a non-indexed indirect draw: 3 vertices, 1 instance,
    // first vertex 0 and base instance 0. The flag marks the buffer as a source of draw arguments.
    device.CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArguments);
    const int32_t argsIds[1] = {9};
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, argsIds,
                               writeSlots, nullptr, writable, nullptr);
    device.DispatchComputeProgram(writeArgs, 1, 1, 1);
    GLSLProgramText fromIndex;
    fromIndex.common = "#version 330\n";
    // The positions come from the vertex number, so the draw needs neither a vertex buffer nor a
    // declaration.
    fromIndex.vertex = "void main() { vec2 p[3] = vec2[3](vec2(-0.5), vec2(0.5, -0.5), vec2(0.0, 0.5));"
                       " gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
    fromIndex.fragment = "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GpuProgramParameters indexParameters;
    GLGpuProgram* indexProgram = Make(WriteGLSLProgramText(fromIndex), "Test/Index", &indexParameters);
    StreamBuilder none;
    none.End(indexParameters.constantBuffers.size());
    GpuProgram* indexPrograms[6] = {nullptr, indexProgram};
    GpuProgramParameters* indexSets[6] = {nullptr, &indexParameters};
    const uint8_t* indexValues[6] = {nullptr, none.bytes.data()};
    device.SetShaders(indexPrograms, indexSets, indexValues);
    // Leaves out the barriers of the dispatches, so what is searched below was issued for the
    // indirect draw.
    g_Barriers.clear();
    const uint64_t drawn = PrimitivesOf(device, [&] { device.DrawNullGeometryIndirect(0, args, 0); });
    ReportGLChildValue("indirectPrimitives", long(drawn));
    bool command = false;
    // Looks for the command bit inside each recorded value, because one call may carry other bits
    // along with it.
    for (GLbitfield bits : g_Barriers)
        command = command || (bits & GL_COMMAND_BARRIER_BIT) != 0;
    ReportGLChildValue("indirectCommandBarrier", command);
    ReportGLChildValue("scopeAfterIndirect", long(device.GetState().barrierScope));
    device.DestroyGpuProgram(indexProgram);
    device.DestroyComputeBuffer(args);
    ComputeProgramHandle w = writeArgs;
    device.DestroyComputeProgram(&w);

    // Uniform sizes: excess data is cut with a warning, missing data refused.
    const char* kUniformCompute = "#version 430\nlayout(local_size_x = 1) in;\nuniform vec4 _Offset;\n"
                                  "layout(std430, binding = 0) buffer Out { vec4 v; };\nvoid main() { v = _Offset; }\n";
    const ComputeProgramHandle uniforms =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kUniformCompute), strlen(kUniformCompute));
    // One element of 16 bytes, the size of the single vec4 the shader writes.
    const ComputeBufferHandle offsetOut{reinterpret_cast<void*>(uintptr_t(12))};
    device.CreateComputeBuffer(offsetOut, 1, 16, 0);
    const int32_t offsetIds[1] = {12};
    // Binds the output, dispatches and returns the first and last component of what the shader saw
    // as its uniform. Reading the value through a shader shows what really reached GL.
    const auto runAndRead = [&]
    {
        device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, offsetIds,
                                   writeSlots, nullptr, writable, nullptr);
        device.DispatchComputeProgram(uniforms, 1, 1, 1);
        float v[4] = {};
        device.GetComputeBufferData(offsetOut, v, sizeof(v));
        return std::to_string(int(v[0])) + "," + std::to_string(int(v[3]));
    };
    const float sixteen[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Sixteen floats for a vec4: the first four are used, which gives "1,4".
    device.SetComputeUniform(uniforms, ResolveName("_Offset"), sizeof(sixteen), sixteen);
    ReportGLChildValue("excessSet", runAndRead());
    const float two[2] = {20, 21};
    // Two floats are too few, so the call is refused as a whole and the earlier values stay. A
    // partial write would show 20 as the first component.
    device.SetComputeUniform(uniforms, ResolveName("_Offset"), sizeof(two), two);
    ReportGLChildValue("missingKept", runAndRead());
    device.DestroyComputeBuffer(offsetOut);
    ComputeProgramHandle u = uniforms;
    device.DestroyComputeProgram(&u);

    // An append buffer: its counter moves into the shared counter buffer while
    // bound and its count can be copied out.
    const char* kAppendCompute = "#version 430\nlayout(local_size_x = 8) in;\n"
                                 "layout(std430, binding = 0) buffer Items { uint items[]; };\n"
                                 "layout(binding = 0, offset = 0) uniform atomic_uint Items_counter;\n"
                                 "void main() { uint i = atomicCounterIncrement(Items_counter);"
                                 " items[i] = gl_GlobalInvocationID.x + 100u; }\n";
    const ComputeProgramHandle append =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kAppendCompute), strlen(kAppendCompute));
    const GLComputeProgram* appendProgram = static_cast<const GLComputeProgram*>(append.object);
    // Checks the cast object and the list size first, so a failed compile or another number of
    // buffers leaves the value unreported and does not read past the list.
    if (appendProgram != nullptr && appendProgram->parameters.buffers.Size() == 1)
    {
        const BufferParameter& items = appendProgram->parameters.buffers[0];
        ReportGLChildValue("itemsParameter", std::to_string(items.nameId == ResolveName("Items")) + "," +
                                                 std::to_string(items.index) + "," + std::to_string(items.extra[0]) +
                                                 "," + std::to_string(items.extra[1]));
    }
    const ComputeBufferHandle list{reinterpret_cast<void*>(uintptr_t(10))};
    const ComputeBufferHandle count{reinterpret_cast<void*>(uintptr_t(11))};
    device.CreateComputeBuffer(list, 8, 4, kComputeBufferAppend);
    device.CreateComputeBuffer(count, 4, 4, 0);
    const uint32_t zeros[4] = {0, 0, 0, 0};
    device.SetComputeBufferData(count, zeros, sizeof(zeros));
    device.CopyComputeBufferCount(list, count, 0);
    // Filled with nines so that a readback that did nothing cannot look like the expected zero.
    uint32_t copied[4] = {9, 9, 9, 9};
    device.GetComputeBufferData(count, copied, sizeof(copied));
    ReportGLChildValue("copyBeforeBinding", long(copied[0]));
    // Starts the counter at zero, so that the eight increments of the dispatch give exactly 8 and
    // the items land in elements 0 to 7.
    device.SetComputeBufferCounterValue(list, 0);
    const int32_t listIds[1] = {10};
    const uint64_t counterPair[1] = {0};
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, listIds,
                               writeSlots, nullptr, writable, counterPair);
    device.DispatchComputeProgram(append, 1, 1, 1);
    // The last argument is a byte offset into the destination: 4 puts the count in the second
    // word, which is why copied[1] is reported.
    device.CopyComputeBufferCount(list, count, 4);
    device.GetComputeBufferData(count, copied, sizeof(copied));
    ReportGLChildValue("copiedCount", long(copied[1]));
    uint32_t appended[8] = {};
    device.GetComputeBufferData(list, appended, sizeof(appended));
    // Invocations take their counter values in no fixed order, so the set of written values is
    // known but their places are not. Sorting makes the text comparable.
    std::sort(appended, appended + 8);
    std::string appendedText;
    for (uint32_t v : appended)
        appendedText += std::to_string(v) + ",";
    ReportGLChildValue("appended", appendedText);
    device.DestroyComputeBuffer(list);
    device.DestroyComputeBuffer(count);
    ComputeProgramHandle a = append;
    device.DestroyComputeProgram(&a);

    // Random-write targets.
    device.SetRandomWriteTargetTexture(8, DeviceTextureId{5});
    // Slot 8 lies outside the valid range, so the call has to log an error and leave no target
    // set.
    ReportGLChildValue("hasAfterBadSlot", device.HasRandomWriteTargets());
    device.SetRandomWriteTargetTexture(3, DeviceTextureId{5});
    device.SetRandomWriteTargetBuffer(3, target);
    ReportGLChildValue("hasAfterSet", device.HasRandomWriteTargets());
    device.ClearRandomWriteTargets();
    ReportGLChildValue("hasAfterClear", device.HasRandomWriteTargets());

    ComputeProgramHandle broken =
        device.CreateComputeProgram(reinterpret_cast<const uint8_t*>("#version 430\nnope"), 16);
    // A compute shader that fails to compile gives a handle with a null object, unlike the
    // graphics programs, which come back as unsupported objects.
    ReportGLChildValue("brokenNull", broken.object == nullptr);
    device.DestroyComputeBuffer(target);
    device.DestroyComputeBuffer(sum);
    // The handle value is unchanged, but its buffer is gone, so the lookup must treat it as
    // unknown.
    ReportGLChildValue("destroyedUnknown", device.GetNativeBufferPointer(target) == nullptr);
    ComputeProgramHandle f = fill, r = read;
    device.DestroyComputeProgram(&f);
    device.DestroyComputeProgram(&r);
    ReportGLChildValue("programReferenceCleared", f.object == nullptr);
    api.glMemoryBarrier = g_RealBarrier;
}

// Creates one program and reports whether it was compiled or loaded from a file. The starting test
// runs this in several processes on the same folder and changes the files between them, so the
// numbers tell how each process took what it found.
void RunCacheCase(GfxDeviceGLES&)
{
    // A null pointer means the cache is off, which is reported as an empty folder name.
    const std::string* folder = GetProgramBinaryCacheFolder();
    ReportGLChildValue("hasProgramBinary", GetGraphicsCaps().gl.hasProgramBinary);
    ReportGLChildValue("folder", folder != nullptr ? *folder : std::string());
    GLCallCounter::Reset();
    GpuProgramParameters parameters;
    uint32_t mask = 0;
    GLSLProgramText text;
    text.vertex = kCoreVertex;
    text.fragment = kCoreFragment;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/Cached", &parameters, &mask);
    ReportGLChildValue("compiles", long(Calls(GLCallCounter::k_glCompileShader)));
    ReportGLChildValue("binaryLoads", long(Calls(GLCallCounter::k_glProgramBinary)));
    ReportGLChildValue("supported", program->IsSupported());
    ReportGLChildValue("mask", long(mask));
    // A second creation from the same text (a pass's other slot) reads no
    // file and links nothing: the counters below are the first one's.
    GLCallCounter::Reset();
    GpuProgramParameters twinParameters;
    GLGpuProgram* twin = Make(WriteGLSLProgramText(text), "Test/Cached", &twinParameters);
    ReportGLChildValue("twinLinks",
                       long(Calls(GLCallCounter::k_glCompileShader) + Calls(GLCallCounter::k_glLinkProgram) +
                            Calls(GLCallCounter::k_glProgramBinary)));
    ReportGLChildValue("twinShares", twin->IsSupported() && twin->GetProgram() == program->GetProgram());
    // Rebuilds the stages the way the cache sees them. The trailing newlines have to go, because
    // the key is computed from the text and must match the name of the file written for the
    // program above.
    GLProgramStages stages;
    stages.vertex = kCoreVertex;
    stages.fragment = kCoreFragment;
    while (!stages.vertex.empty() && stages.vertex.back() == '\n')
        stages.vertex.pop_back();
    while (!stages.fragment.empty() && stages.fragment.back() == '\n')
        stages.fragment.pop_back();
    ReportGLChildValue("key", ComputeProgramCacheKey(stages));
    // Read after the twin was made, so a twin that touched the cache would also change these
    // numbers.
    const ProgramBinaryCacheCounters counters = GetProgramBinaryCacheCounters();
    ReportGLChildValue("hits", long(counters.hits));
    ReportGLChildValue("rejected", long(counters.rejected));
    ReportGLChildValue("saved", long(counters.saved));
    delete twin;
    delete program;
}

// Textures from a property sheet through SetShadersMainThread: packed as
// texture entries {register, sampler, texture}, bound by SetTextures at the
// register's unit. Red at the first sampler, green at the second: the centre
// is half red and full green, swapped units give the opposite.
void RunTexturesCase(GfxDeviceGLES& device)
{
    // The viewport covers the whole target, so clip space maps onto it directly and pixel (32, 32)
    // is its centre.
    const RectInt viewport{0, 0, 64, 64};
    RenderSurface* target = BeginTargetFrame(device, viewport);
    GLSLProgramText text;
    text.vertex = kCoreVertex;
    text.fragment = "#version 330\n"
                    "uniform sampler2D _First;\n"
                    "uniform sampler2D _Second;\n"
                    "out vec4 color;\n"
                    "void main() { color = texture(_First, vec2(0.5)) * 0.5 + texture(_Second, vec2(0.5)); }\n";
    GpuProgramParameters parameters;
    GLGpuProgram* program = Make(WriteGLSLProgramText(text), "Test/Textures", &parameters);
    PropertySheetData sheet;
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    // The pairs hold pointers to the two texel arrays, which therefore have to outlive the loop.
    // Each pass uploads a texture of a single texel, so the place where it is sampled does not
    // matter.
    for (const auto& [name, texels] : {std::pair{"_First", red}, std::pair{"_Second", green}})
    {
        const DeviceTextureId texture = device.AllocateTextureID();
        device.UploadTexture2D(texture, 2, texels, 4, 1, 1, 4, 1, 0, 0, 0);
        device.SetTextureParams(texture, 2, 0, 1, 1, 1, false, 0, 0.0f);
        TexturePropertyValue value;
        // The sheet gets the id number and the dimension, 2 as in the upload above, and the
        // texture itself stays with the device.
        value.textureID = texture.m_ID;
        value.assignedDimension = 2;
        sheet.AddProperty(kShaderPropTexture, ResolveName(name), &value, 0);
    }
    // SetShadersMainThread is given programs and a sheet but no parameter sets, so the program
    // itself has to point at its parameters. They are a local of this function and must live until
    // the draw is done.
    program->parameters = &parameters;
    GpuProgram* programs[6] = {nullptr, program};
    device.SetShadersMainThread(programs, reinterpret_cast<const PropertyValueSheet*>(&sheet), nullptr);
    CentreTriangle triangle(device, 3);
    triangle.Draw(device);
    const std::vector<uint8_t> pixels = ReadTarget(device);
    ReportGLChildValue("centre", PixelText(pixels, 32, 32));
    ReportGLChildValue("corner", PixelText(pixels, 0, 0));
    device.DeleteBuffer(triangle.vertices);
    device.DestroyGpuProgram(program);
    RenderSurfaceHandle handle{target};
    device.DestroyRenderSurface(&handle);
}

// Two programs from one text: the first is current when it is destroyed,
// and the second still draws with the GL program they shared.
void RunSharedDrawCase(GfxDeviceGLES& device)
{
    // The target is cleared once and not between the two draws, so a second draw that failed would
    // leave the red of the first in the centre.
    RenderSurface* target = BeginTargetFrame(device, RectInt{0, 0, 64, 64});
    GpuProgramParameters firstParameters, secondParameters;
    GLGpuProgram* first = Make(ColorProgram(), "Test/Color", &firstParameters);
    GLGpuProgram* second = Make(ColorProgram(), "Test/Color", &secondParameters);
    CentreTriangle centre(device, 3);
    // Sets the program with a fresh stream, draws the triangle and returns the centre pixel. The
    // stream is local, but it lives until the draw and the readback are done.
    const auto draw = [&](GLGpuProgram* program, GpuProgramParameters& parameters, std::vector<float> color)
    {
        StreamBuilder stream;
        stream.Entry(IndexOf(parameters, "_Color"), std::move(color), 1);
        stream.End(parameters.constantBuffers.size());
        GpuProgram* programs[6] = {nullptr, program};
        GpuProgramParameters* parameterSets[6] = {nullptr, &parameters};
        const uint8_t* values[6] = {nullptr, stream.bytes.data()};
        device.SetShaders(programs, parameterSets, values);
        centre.Draw(device);
        return PixelText(ReadTarget(device), 32, 32);
    };
    ReportGLChildValue("firstDraws", draw(first, firstParameters, {1, 0, 0, 1}));
    // Destroyed while it is the device's current program. The device has to forget it but keep the
    // GL program, and the next SetShaders must not take the second program for one already in
    // place.
    device.DestroyGpuProgram(first);
    ReportGLChildValue("secondDraws", draw(second, secondParameters, {0, 1, 0, 1}));
    device.DeleteBuffer(centre.vertices);
    device.DestroyGpuProgram(second);
    RenderSurfaceHandle handle{target};
    device.DestroyRenderSurface(&handle);
}

} // namespace

// The body of the child process. The DISABLED_ prefix keeps it out of a normal run; RunProgram
// starts it by name and picks the case through environment variables. Results go out as reported
// values, which the starting test compares. The name table, built-in names and folders are set up
// before the device, and the device is deleted before they are taken down.
TEST(GLProgramChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    GLContextPlatform* platform = CreateEGLContextPlatform();
    ASSERT_NE(platform, nullptr);
    const ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> installedPlatform(GLContextPlatformSeam(),
                                                                                      platform);
    // Drops any earlier choice, so that the device options come from the command line set up for
    // this child.
    ResetGfxDeviceSelection();
    ParseGfxDeviceCommandLine();
    ChildPropertyNames names;
    ScopedSeamInstall<ShaderPropertyNameInterface> installedNames(ShaderPropertyNameSeam(), &names);
    // Follows the installation of the name table, so that the built-in names get their ids from
    // the same table as the names of the cases.
    BuildBuiltinShaderParamNames();
    CreateLogMessageOnceSet();
    static TestApplicationFolders folders;
    folders.companyAndProductName = [](String& company, String& product)
    {
        // These names become folders of the cache path below the temporary folder. One of the
        // cache tests puts a link in the place of SorviTests, so the two have to agree.
        company = "SorviTests";
        product = "ProgramCache";
        return true;
    };
    ApplicationFolderInterface* const previousFolders = ApplicationFolderSeam().Install(&folders);
    CreateGfxResourceIdMap();
    GfxDevice* created = CreateGfxDeviceGLES(atoi(Env("SORVI_GL_API")));
    ASSERT_NE(created, nullptr);
    GfxDeviceGLES& device = *static_cast<GfxDeviceGLES*>(created);
    // Wraps the function table of this one device, so it can be done only after the device exists
    // and has to be repeated for a new one.
    GLCallCounter::Install(device.GetApi());
    const std::string what = Env("SORVI_GL_CASE");
    if (what == "program")
        RunProgramCase(device);
    else if (what == "es")
        RunESCase(device);
    else if (what == "parameters")
        RunParametersCase(device);
    else if (what == "blocks")
        RunBlocksCase(device);
    else if (what == "basevertex")
        RunBaseVertexCase(device);
    else if (what == "draw")
        RunDrawCase(device);
    else if (what == "textures")
        RunTexturesCase(device);
    else if (what == "compute")
        RunComputeCase(device);
    else if (what == "cache")
        RunCacheCase(device);
    else if (what == "shared")
        RunSharedCase(device);
    else if (what == "sharedDraw")
        RunSharedDrawCase(device);
    else if (what == "nextDevice")
    {
        // A program left alive past its device is not joined by the next one's.
        GpuProgramParameters parameters;
        GLSLProgramText text;
        text.vertex = kCoreVertex;
        text.fragment = kCoreFragment;
        // Still alive when its device is deleted, so a lookup by text that outlived the device
        // would find it and hand its dead GL name to the next program.
        GLGpuProgram* left = Make(WriteGLSLProgramText(text), "Test/Left", &parameters);
        // From here on the reference made above is stale; just the pointer, set again on the next
        // line, may be used.
        DeleteGfxDevice(created);
        created = CreateGfxDeviceGLES(atoi(Env("SORVI_GL_API")));
        ASSERT_NE(created, nullptr);
        GLCallCounter::Install(static_cast<GfxDeviceGLES*>(created)->GetApi());
        GLCallCounter::Reset();
        GpuProgramParameters nextParameters;
        GLGpuProgram* next = Make(WriteGLSLProgramText(text), "Test/Left", &nextParameters);
        // Counts a link or a loaded binary, as the cache on disk is a valid source here. Zero
        // would mean that the new program joined the one left over.
        ReportGLChildValue("nextLinks",
                           long(Calls(GLCallCounter::k_glLinkProgram) + Calls(GLCallCounter::k_glProgramBinary)));
        ReportGLChildValue("nextUsers", long(next->GetLinkedUsers()));
        ReportGLChildValue("nextSupported", next->IsSupported());
        delete next;
        delete left;
    }
    // Deletes whichever device is current, which after the last case is the second one.
    DeleteGfxDevice(created);
    DestroyGfxResourceIdMap();
    DestroyGLContextPlatform(platform);
    DestroyBuiltinShaderParamNames();
    DestroyLogMessageOnceSet();
    ApplicationFolderSeam().Install(previousFolders);
    // Reported last, so its absence tells the starting test that the child stopped on the way,
    // even if its other values arrived.
    ReportGLChildValue("done", 1);
}

namespace
{
// Starts the child for one case and returns its output and values. The environment is taken by
// value because the entries for case, API and arguments are added to it. The exit code and the
// final value are checked here, so each test gets that check without asking for it.
GLChildResult RunProgram(const std::string& what, int api, std::vector<std::string> environment = {},
                         const std::string& arguments = "")
{
    environment.push_back("SORVI_GL_ARGS=" + arguments);
    environment.push_back("SORVI_GL_CASE=" + what);
    environment.push_back("SORVI_GL_API=" + std::to_string(api));
    environment.push_back("EGL_PLATFORM=surfaceless");
    // Program binaries go to a folder of this run unless the case names one.
    TemporaryFolder temporary("sorvi-gl-cache");
    // Compares the first seven characters, the length of "TMPDIR=". A case that names its own
    // folder keeps it, which lets several runs share one cache. Otherwise the folder made above is
    // used, and it exists until this function returns, longer than the child runs.
    if (std::none_of(environment.begin(), environment.end(),
                     [](const std::string& entry) { return entry.compare(0, 7, "TMPDIR=") == 0; }))
        environment.push_back("TMPDIR=" + temporary.Path());
    GLChildResult result = RunGLChildTest("GLProgramChild.DISABLED_Scenario", environment);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.GetInt("done"), 1) << result.output;
    return result;
}

// Names starting with a dot are left out, which also drops the folder itself and its parent. A
// folder that cannot be opened gives an empty list. Sorting puts a key of hexadecimal digits
// before "version", and the cache test relies on that order.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Searches depth first for a folder of that name. lstat does not follow links, so a link to a
// folder is not entered and cannot lead the search in circles or out of the root.
bool FolderNamedBelow(const std::string& root, const std::string& name)
{
    for (const std::string& entry : FilesIn(root))
    {
        const std::string path = root + "/" + entry;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (entry == name || FolderNamedBelow(path, name))
            return true;
    }
    return false;
}
} // namespace

TEST(GLProgram, AttributesBindInTableOrderAndFailuresAreReported)
{
    const GLChildResult r = RunProgram("program", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("attribSupported"), 1);
    EXPECT_EQ(r.GetInt("attribMask"), 0x12);
    EXPECT_EQ(r.GetInt("normalLocation"), 0);
    EXPECT_EQ(r.GetInt("texcoordLocation"), 1);
    EXPECT_EQ(r.GetInt("kind"), 6);
    EXPECT_EQ(r.GetInt("brokenSupported"), 0);
    // The searches after this one start at its position, so the stage, the source and the closing
    // note have to come after the heading that belongs to them.
    const size_t failed = r.output.find("-------- Shader compilation failed\n");
    ASSERT_NE(failed, std::string::npos) << r.output;
    const size_t which = r.output.find("-------- failed compiling:\nfragment evaluation shader\n", failed);
    EXPECT_NE(which, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("void main() { color = undeclared; }\n", failed), std::string::npos);
    EXPECT_NE(r.output.find("Note: Creation of internal variant of shader 'Test/Broken' failed.\n", failed),
              std::string::npos);
    EXPECT_EQ(r.GetInt("unlinkedSupported"), 0);
    EXPECT_EQ(r.GetInt("unlinkedProgram"), 0);
    EXPECT_NE(r.output.find("-------- GLSL link error: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Note: Creation of internal variant of shader 'Test/Unlinked' failed.\n"),
              std::string::npos);
    EXPECT_EQ(r.GetInt("crowdedTextures"), 33);
    EXPECT_EQ(r.GetInt("crowdedSupported"), 0);
    EXPECT_NE(r.output.find("Warning: Shader 'Test/Crowded' exceeds the number of texture image units, marking as "
                            "unsupported.\n"),
              std::string::npos);
    EXPECT_EQ(r.GetInt("emptySupported"), 1);
}

TEST(GLProgram, ESVertexTextWithoutVersionGetsVersion100)
{
    const GLChildResult r = RunProgram("es", kGfxApiOpenGLES2);
    EXPECT_EQ(r.GetInt("esSupported"), 1) << r.output;
    EXPECT_EQ(r.GetInt("esMask"), 0x1);
    EXPECT_EQ(r.GetInt("esVertexIsVersioned"), 1);
    EXPECT_EQ(r.GetInt("esFragmentKept"), 1);
}

TEST(GLProgram, ParametersFromIntrospectionAndUniformsOnlyWhenChanged)
{
    const GLChildResult r = RunProgram("parameters", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("supported"), 1) << r.output;
    EXPECT_EQ(r.GetInt("worldMatrix"), 1);
    EXPECT_EQ(r.Get("bonesShape"), "2,4x4,flags3");
    EXPECT_EQ(r.Get("units"), "0,1,2,");
    EXPECT_EQ(r.GetInt("shadowNamed"), 1);
    EXPECT_EQ(r.GetInt("firstCalls"), 3);
    EXPECT_EQ(r.GetInt("truncated"), 2);
    EXPECT_EQ(r.GetInt("againCalls"), 0);
    EXPECT_EQ(r.GetInt("changedCalls"), 2);
    EXPECT_EQ(r.GetInt("truncatedNegative"), -2);
}

TEST(GLProgram, CreationsFromOneTextShareOneLinkedProgramAndItsUniformValues)
{
    const GLChildResult r = RunProgram("shared", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("secondLinks"), 0) << r.output;
    EXPECT_EQ(r.GetInt("sameName"), 1);
    EXPECT_EQ(r.GetInt("users"), 2);
    EXPECT_EQ(r.GetInt("secondSupported"), 1);
    EXPECT_EQ(r.GetInt("sameMask"), 1);
    EXPECT_EQ(r.GetInt("sameTint"), 1);
    // Written, already current through the other, changed, written back.
    EXPECT_EQ(r.Get("uploads"), "1,0,1,1");
    EXPECT_EQ(r.GetInt("otherOwn"), 1);
    EXPECT_EQ(r.GetInt("keptForTheLast"), 1);
    EXPECT_EQ(r.GetInt("goneWithTheLast"), 1);
    // At least one and not exactly one, since the count takes in links as well as loaded binaries.
    EXPECT_GE(r.GetInt("againLinks"), 1);

    const GLChildResult drawn = RunProgram("sharedDraw", kGfxApiOpenGLCore);
    EXPECT_EQ(drawn.Get("firstDraws"), "255,0,0,255") << drawn.output;
    EXPECT_EQ(drawn.Get("secondDraws"), "0,255,0,255");

    const GLChildResult next = RunProgram("nextDevice", kGfxApiOpenGLCore);
    EXPECT_GE(next.GetInt("nextLinks"), 1) << next.output;
    EXPECT_EQ(next.GetInt("nextUsers"), 1);
    EXPECT_EQ(next.GetInt("nextSupported"), 1);
}

TEST(GLProgram, UniformBlockValuesGoToTheBufferCopyPacked)
{
    const GLChildResult r = RunProgram("blocks", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("blocks"), 2) << r.output;
    EXPECT_EQ(r.GetInt("instancingKind"), kConstantBufferPerInstance);
    EXPECT_EQ(r.GetInt("bindingIsIndex"), 1);
    EXPECT_EQ(r.Get("rotationShape"), "3x3");
    EXPECT_EQ(r.GetInt("weightsArray"), 4);
    // The upper-left 3x3 of the column-major 4x4, tightly packed, then nothing.
    EXPECT_EQ(r.Get("rotationBytes"), "1,2,3,5,6,7,9,10,11,0,0,0,");
    EXPECT_EQ(r.Get("weightBytes"), "10,0,0,0,20,0,0,0,30,0,0,0,40,0,0,0,");
    // Each block's own record (the per-instance block has one of its own).
    const std::string constantsFirst = "1,0,-1,-1,-1,-1,";
    const std::string constantsSecond = "0,1,-1,-1,-1,-1,";
    EXPECT_TRUE(r.Get("slots") == constantsFirst || r.Get("slots") == constantsSecond) << r.Get("slots");
    EXPECT_EQ(r.GetInt("slotsWithoutParameters"), 1);
}

TEST(GLProgram, TriangleIntoA64x64TargetAndTheDrawRanges)
{
    const GLChildResult r = RunProgram("draw", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("startScope"), 0x3C2F);
    EXPECT_EQ(r.GetInt("vertexActive"), 1);
    EXPECT_EQ(r.GetInt("geometryActive"), 0);
    EXPECT_EQ(r.GetInt("readback"), 1);
    EXPECT_EQ(r.Get("centre"), "255,0,0,255");
    EXPECT_EQ(r.Get("corners"), "0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,0");
    EXPECT_EQ(r.GetInt("drawCalls"), 1);
    EXPECT_EQ(r.GetInt("drawElements"), 2);
    EXPECT_EQ(r.GetInt("drawElementsBaseVertex"), 1);
    EXPECT_EQ(r.GetInt("stereoPrimitives"), 6);
    EXPECT_EQ(r.GetInt("stereoCounted"), 3);
    EXPECT_EQ(r.GetInt("perEyeBoth"), 2);
    EXPECT_EQ(r.GetInt("eyeAfterBoth"), 1);
    EXPECT_EQ(r.GetInt("perEyeLeftOnly"), 1);
    EXPECT_EQ(r.GetInt("eyeAfterLeftOnly"), 0);
    EXPECT_EQ(r.GetInt("quadPrimitives"), 2);
    EXPECT_EQ(r.GetInt("quadError"), 0);
    EXPECT_EQ(r.GetInt("geometryStageActive"), 1);
    const std::string mismatch =
        "The given primitive topology does not match with the topology expected by the geometry shader";
    const size_t first = r.output.find(mismatch);
    EXPECT_NE(first, std::string::npos) << r.output;
    // A second match would have to start after the first, so not finding one shows that the
    // message was logged once for the two draws.
    EXPECT_EQ(r.output.find(mismatch, first + 1), std::string::npos);
    EXPECT_EQ(r.GetInt("pointSizeOff"), 1);
    EXPECT_EQ(r.GetInt("worldUploads"), 1);
    EXPECT_EQ(r.GetInt("worldUploadsAgain"), 0);
    EXPECT_EQ(r.GetInt("movedReadback"), 1);
    EXPECT_EQ(r.Get("movedRight"), "0,255,0,255");
    EXPECT_EQ(r.Get("movedLeft"), "0,0,0,0");
    EXPECT_EQ(r.GetInt("currentCleared"), 1);
    EXPECT_EQ(r.GetInt("noSkinning"), 1);
}

TEST(GLProgram, SheetTexturesReachTheirUnitsThroughThePackedValues)
{
    const GLChildResult r = RunProgram("textures", kGfxApiOpenGLCore);
    const std::string centre = r.Get("centre");
    // Half of 255 is 127.5, and GL leaves it open which way this is rounded. Swapped units would
    // give full red and half green.
    EXPECT_TRUE(centre == "127,255,0,255" || centre == "128,255,0,255") << centre;
    EXPECT_EQ(r.Get("corner"), "0,0,0,0");
}

TEST(GLProgram, WithoutBaseVertexDrawsTheAttributesMoveForEachNewBaseVertex)
{
    // The arguments reach the child's command line and limit the device to an ES 3.0 level, where
    // base vertex draws are missing.
    const GLChildResult r = RunProgram("basevertex", kGfxApiOpenGLES3, {}, "-force-gles30 -force-clamped");
    EXPECT_EQ(r.GetInt("hasBaseVertex"), 0) << r.output;
    EXPECT_EQ(r.GetInt("attributeSetups"), 2);
    EXPECT_EQ(r.GetInt("plainDraws"), 3);
    EXPECT_EQ(r.GetInt("baseVertexDraws"), 0);
}

TEST(GLProgram, DispatchWritesABufferAndTheReaderWaitsForOneStorageBarrier)
{
    const GLChildResult r = RunProgram("compute", kGfxApiOpenGLCore);
    EXPECT_EQ(r.GetInt("programs"), 1) << r.output;
    EXPECT_EQ(r.Get("groupSize"), "2,3,1");
    EXPECT_EQ(r.Get("resolvedBuffers"), "Items@2;");
    EXPECT_EQ(r.Get("resolvedBlocks"), "Settings@0;") << "the device binds blocks in block order";
    EXPECT_EQ(r.Get("resolvedTextures"), "_Source@0;");
    EXPECT_EQ(r.GetInt("resolvedSamplers"), 4 << 16);
    EXPECT_EQ(r.Get("resolvedImages"), "_Result@0;");
    EXPECT_EQ(r.GetInt("layoutMembers"), 2);
    EXPECT_EQ(r.Get("resolvedUniforms"), "_Count:1;");
    EXPECT_EQ(r.Get("rebound"), "Items@2;|_Source@0;|Settings@0;|2") << "rebinding keeps the lists";
    EXPECT_EQ(r.Get("barriersAfterFirst"), "");
    EXPECT_EQ(r.Get("barriersAfterSecond"), std::to_string(GL_SHADER_STORAGE_BARRIER_BIT) + ";");
    EXPECT_EQ(r.Get("barriersAfterThird"), "");
    EXPECT_EQ(r.Get("data"), "1,4,7,10,13,16,19,22,25,28,31,34,37,40,43,46,");
    EXPECT_EQ(r.GetInt("total"), 376);
    EXPECT_EQ(r.GetInt("native"), 1);
    EXPECT_EQ(r.GetInt("indirectPrimitives"), 1);
    EXPECT_EQ(r.GetInt("indirectCommandBarrier"), 1);
    EXPECT_EQ(r.GetInt("scopeAfterIndirect"), 0x3C2F);
    EXPECT_EQ(r.Get("excessSet"), "1,4");
    // The message counts single floats: 16 were passed and a vec4 holds 4.
    EXPECT_NE(r.output.find("ComputeShader: Trying to set uniform with 16 elements whereas only 4 were expected. The "
                            "excess data is being discarded."),
              std::string::npos);
    EXPECT_EQ(r.Get("missingKept"), "1,4");
    EXPECT_NE(r.output.find("ComputeShader: Trying to set uniform with 2 elements whereas 4 were expected. Could not "
                            "set uniform."),
              std::string::npos);
    EXPECT_EQ(r.Get("itemsParameter"), "1,0,0,0");
    EXPECT_EQ(r.GetInt("copyBeforeBinding"), 0);
    EXPECT_EQ(r.GetInt("copiedCount"), 8);
    EXPECT_EQ(r.Get("appended"), "100,101,102,103,104,105,106,107,");
    EXPECT_EQ(r.GetInt("hasAfterBadSlot"), 0);
    EXPECT_NE(r.output.find("Random write target index out of bounds"), std::string::npos);
    EXPECT_EQ(r.GetInt("hasAfterSet"), 1);
    EXPECT_EQ(r.GetInt("hasAfterClear"), 0);
    EXPECT_EQ(r.GetInt("brokenNull"), 1);
    EXPECT_EQ(r.GetInt("destroyedUnknown"), 1);
    EXPECT_EQ(r.GetInt("programReferenceCleared"), 1);
}

TEST(GLProgram, BinaryCacheWritesTheStampAndLinksFromTheFileOnTheNextRun)
{
    // Shared by every run below, so each child starts with the files its predecessor left. The
    // order of the steps matters: each one damages or checks what the step before it wrote.
    TemporaryFolder temporary("sorvi-gl-cache");
    ASSERT_FALSE(temporary.Path().empty());
    const std::vector<std::string> environment = {"TMPDIR=" + temporary.Path()};
    const GLChildResult first = RunProgram("cache", kGfxApiOpenGLCore, environment);
    // Program binaries depend on the driver. Without a format there is nothing to store, so the
    // rest of the test has no subject.
    if (first.GetInt("hasProgramBinary") != 1)
        GTEST_SKIP() << "the driver offers no program binary format";
    const std::string folder = first.Get("folder");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.compare(0, temporary.Path().size(), temporary.Path()), 0) << folder;
    // The suffix is 18 characters long and ends in a slash, which is why file names are appended
    // to the folder without another one.
    EXPECT_EQ(folder.substr(folder.size() - 18), "/SorviShaderCache/");
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // The folder may be read, written and entered by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_GT(first.GetInt("compiles"), 0);
    EXPECT_EQ(first.GetInt("supported"), 1);
    EXPECT_EQ(first.GetInt("hits"), 0);
    EXPECT_EQ(first.GetInt("rejected"), 0);
    EXPECT_EQ(first.GetInt("saved"), 1);

    std::ifstream version(folder + "version", std::ios::binary);
    const std::string stamp((std::istreambuf_iterator<char>(version)), std::istreambuf_iterator<char>());
    // Four bytes of a number and the 16 bytes of an MD5 digest.
    ASSERT_EQ(stamp.size(), 20u);
    const String system = GetOperatingSystemName();
    Md5Context md5;
    Md5Init(&md5);
    // Eight bytes for seven characters: the closing null is part of the digest, while the system
    // name after it goes in without one.
    Md5Update(&md5, "5.6.0b4", 8);
    Md5Update(&md5, system.CStr(), system.Length());
    uint8_t digest[16];
    Md5Final(&md5, digest);
    // The length is given because the text contains nulls; without it the string would end after
    // the first byte.
    EXPECT_EQ(stamp.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(stamp.substr(4), std::string(reinterpret_cast<const char*>(digest), 16));
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], first.Get("key"));
    EXPECT_EQ(files[0].size(), 32u);
    EXPECT_EQ(files[0].find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(files[1], "version");

    // The same case in a new process: the program has to come from the file, with one binary load,
    // no compiling and nothing saved again.
    const GLChildResult second = RunProgram("cache", kGfxApiOpenGLCore, environment);
    EXPECT_EQ(second.GetInt("compiles"), 0);
    EXPECT_EQ(second.GetInt("binaryLoads"), 1);
    EXPECT_EQ(second.GetInt("supported"), 1);
    EXPECT_EQ(second.GetInt("mask"), 1);
    EXPECT_EQ(second.GetInt("hits"), 1);
    EXPECT_EQ(second.GetInt("saved"), 0);
    for (const GLChildResult* run : {&first, &second})
    {
        EXPECT_EQ(run->GetInt("twinLinks"), 0);
        EXPECT_EQ(run->GetInt("twinShares"), 1);
    }

    // A program file of 3 bytes is rejected and written again.
    std::ofstream(folder + files[0], std::ios::binary | std::ios::trunc) << "abc";
    const GLChildResult shortFile = RunProgram("cache", kGfxApiOpenGLCore, environment);
    EXPECT_GT(shortFile.GetInt("compiles"), 0);
    // The file is too short to hold a program, so it has to be turned down before the driver is
    // asked to load anything.
    EXPECT_EQ(shortFile.GetInt("binaryLoads"), 0);
    EXPECT_EQ(shortFile.GetInt("supported"), 1);
    EXPECT_EQ(shortFile.GetInt("rejected"), 1);
    EXPECT_EQ(shortFile.GetInt("saved"), 1);
    ASSERT_EQ(lstat((folder + files[0]).c_str(), &info), 0);
    EXPECT_GT(info.st_size, 4);

    // A format word the driver does not offer is rejected and replaced.
    {
        // Opened for reading and writing without truncation, so just the first four bytes change
        // and the rest stays as the driver made it. The braces close the file before the child
        // starts.
        std::fstream file(folder + files[0], std::ios::binary | std::ios::in | std::ios::out);
        file.write("\xEF\xBE\xAD\xDE", 4);
    }
    const GLChildResult foreign = RunProgram("cache", kGfxApiOpenGLCore, environment);
    EXPECT_GT(foreign.GetInt("compiles"), 0);
    EXPECT_EQ(foreign.GetInt("binaryLoads"), 0);
    EXPECT_EQ(foreign.GetInt("supported"), 1);
    EXPECT_EQ(foreign.GetInt("rejected"), 1);
    // One more run shows that the rejected file was really replaced: it loads without compiling.
    const GLChildResult replaced = RunProgram("cache", kGfxApiOpenGLCore, environment);
    EXPECT_EQ(replaced.GetInt("compiles"), 0);
    EXPECT_EQ(replaced.GetInt("binaryLoads"), 1);
    EXPECT_EQ(replaced.GetInt("hits"), 1);

    // The driver's own format word over damaged bytes: the driver refuses the
    // binary and the program is built again, with no report.
    {
        ASSERT_EQ(lstat((folder + files[0]).c_str(), &info), 0);
        std::fstream file(folder + files[0], std::ios::binary | std::ios::in | std::ios::out);
        // Half way into the file lies well past the format word at its start, so the format check
        // passes and the driver gets to see the damaged bytes.
        file.seekp(std::streamoff(info.st_size / 2));
        file.write("\x5A\xA5\x5A\xA5\x5A\xA5\x5A\xA5", 8);
    }
    const GLChildResult damaged = RunProgram("cache", kGfxApiOpenGLCore, environment);
    EXPECT_GT(damaged.GetInt("compiles"), 0);
    EXPECT_EQ(damaged.GetInt("supported"), 1);
    EXPECT_EQ(damaged.GetInt("rejected"), 1);
    EXPECT_EQ(damaged.GetInt("saved"), 1);
    EXPECT_EQ(RunProgram("cache", kGfxApiOpenGLCore, environment).GetInt("hits"), 1);

    // A stamp of another version wipes the folder at start-up.
    std::ofstream(folder + "version", std::ios::binary | std::ios::trunc) << "stale";
    const GLChildResult third = RunProgram("cache", kGfxApiOpenGLCore, environment);
    // The run before this one had a hit, so compiling again shows that the stored program went
    // away together with the old stamp.
    EXPECT_GT(third.GetInt("compiles"), 0);
    std::ifstream again(folder + "version", std::ios::binary);
    const std::string renewed((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(renewed, stamp);
}

// The cache lives in the private temporary cache folder (its cases are the
// folder's own tests): where that folder is refused, the cache is off and
// nothing is written through the refused way.
TEST(GLProgram, BinaryCacheIsOffWhereItsPrivateFolderIsRefused)
{
    TemporaryFolder temporary("sorvi-gl-cache"), elsewhere("sorvi-gl-cache");
    ASSERT_FALSE(temporary.Path().empty());
    const std::string company = temporary.Path() + "/SorviTests";
    // The link sits where the cache would create its first folder and leads to a place outside the
    // temporary folder.
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), company.c_str()), 0);
    const GLChildResult r = RunProgram("cache", kGfxApiOpenGLCore, {"TMPDIR=" + temporary.Path()});
    if (r.GetInt("hasProgramBinary") != 1)
        GTEST_SKIP() << "the driver offers no program binary format";
    EXPECT_EQ(r.Get("folder"), "");
    EXPECT_GT(r.GetInt("compiles"), 0);
    // Searches the place the link leads to, because a search from the temporary folder would not
    // follow the link.
    EXPECT_FALSE(FolderNamedBelow(elsewhere.Path(), "SorviShaderCache"));
}

TEST(GLProgram, WithoutADriverShaderCacheNoBinaryFormatAndNoFolder)
{
    TemporaryFolder temporary("sorvi-gl-cache");
    ASSERT_FALSE(temporary.Path().empty());
    const GLChildResult r =
        RunProgram("cache", kGfxApiOpenGLCore, {"TMPDIR=" + temporary.Path(), "MESA_SHADER_CACHE_DISABLE=true"});
    EXPECT_EQ(r.GetInt("hasProgramBinary"), 0);
    EXPECT_EQ(r.Get("folder"), "");
    EXPECT_GT(r.GetInt("compiles"), 0);
    EXPECT_FALSE(FolderNamedBelow(temporary.Path(), "SorviShaderCache"));
}
