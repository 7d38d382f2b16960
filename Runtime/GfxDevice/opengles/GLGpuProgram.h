#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLDefinitions.h"
#include "Runtime/GfxDevice/opengles/GLProgramText.h"

class GLApi;
class GLConstantBufferCache;

// What a GLSL program is created with: the shader's name (may be null), where
// the vertex input mask goes (may be null), the parameters to fill and the
// optional collector of property names.
struct GLProgramCreationContext
{
    const char* shaderName = nullptr;
    uint32_t* vertexInputMask = nullptr;
    GpuProgramParameters* parameters = nullptr;
    PropertyNameSet* names = nullptr;
};

// The GL shader object kinds, with the names compile reports print.
enum GLShaderKind : int
{
    kGLShaderVertex = 0,
    kGLShaderTessControl = 1,
    kGLShaderTessEvaluation = 2,
    kGLShaderGeometry = 3,
    kGLShaderFragment = 4,
    kGLShaderCompute = 5,
    kGLShaderKindCount = 6
};
GLenum GetGLShaderType(int kind);
const char* GetGLShaderKindName(int kind);

// The program kind of every GLSL program.
constexpr int32_t kGLGpuProgramKind = 6;

// One linked GL program with its stage facts and its uniform shadow. Every
// creation from the same program text shares it: a pass's vertex and
// fragment slots name the same text, and so do the variants several shaders
// hold alike; the GL objects go with the last user.
struct GLLinkedProgram
{
    std::string source; // the table's key; empty for a record outside the table
    int users = 1;
    GLuint program = 0;
    GLuint shaders[6] = {};
    bool stagePresent[6] = {};
    int geometryTopology = 0;
    int patchVertices = 0;
    uint32_t clipMask = 0;
    uint32_t inputMask = 0xFFFFFFFFu;
    UniformValueCache shadow;
};

// One shader variant as one linked GL program holding every stage.
class GLGpuProgram : public GpuProgram
{
public:
    GLGpuProgram(int32_t type, const char* source, size_t size, const GLProgramCreationContext& context);
    ~GLGpuProgram() override;

    // Binds the program and writes a packed value stream.
    void Apply(const GpuProgramParameters& parameters, const uint8_t* values);

    GLuint GetProgram() const { return m_Linked->program; }
    GLuint GetShader(int stage) const { return stage > 0 && stage < 6 ? m_Linked->shaders[stage] : 0; }
    bool HasStage(int stage) const { return stage > 0 && stage < 6 && m_Linked->stagePresent[stage]; }
    bool HasTessellation() const { return m_Linked->stagePresent[4] || m_Linked->stagePresent[5]; }
    int GetGeometryInputTopology() const { return m_Linked->geometryTopology; }
    int GetPatchVertexCount() const { return m_Linked->patchVertices; }
    uint32_t GetClipMask() const { return m_Linked->clipMask; }
    UniformValueCache& GetUniformShadow() { return m_Linked->shadow; }
    // How many program objects use this one's linked GL program (1 when it is its own).
    int GetLinkedUsers() const;

    // Creation steps, also used by the binary cache.
    bool CreateLinkedProgram(const GLProgramStages& stages, uint32_t* vertexInputMask);
    void AdoptProgram(GLuint program) { m_Linked->program = program; }

private:
    bool QueryAfterLink(const GLProgramStages& stages);
    void BindForApply();
    void WriteSegment(const ValueParameterList& list, int bufferIndex, const uint8_t*& stream, const uint32_t* base,
                      bool plain);
    bool ShareLinkedProgram(const char* source, size_t size, uint32_t* vertexInputMask);
    void KeepLinkedProgram(const char* source, size_t size, uint32_t inputMask);

    // The GL objects, their stage facts and the last values written to
    // them, owned together and shared by every creation of the same text: a
    // record of the program's own while it is made, replaced by the shared
    // one when the text was linked before.
    GLLinkedProgram* m_Linked;
};

// Binds the attribute names the vertex text uses to consecutive locations in
// table order; false (mask untouched) when there are too many.
bool BindVertexAttributeLocations(GLApi& api, const std::string& vertexText, GLuint program, uint32_t* mask);
// Reads a linked, bound program back into parameters.
void DiscoverProgramParameters(GLApi& api, GLuint program, GpuProgramParameters& parameters, PropertyNameSet* names);

// Programs made from here on link anew instead of joining the ones already
// made: a device ending takes their GL objects with its contexts.
void ForgetSharedGLPrograms();

// The program maker the device layer's factory calls on the OpenGL APIs.
GpuProgram* MakeGLGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder);
