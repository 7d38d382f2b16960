// Program parameters of linked GLSL programs: introspection into the engine's
// parameter description, and the upload of packed values into uniforms or
// the CPU copies of uniform buffers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBuffers.h"
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"
#include "Runtime/GfxDevice/opengles/GLGpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// GL cuts longer names to fit, terminator included.
constexpr int kNameBufferSize = 1024;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Asks for at least 4 characters so that something is left once the "[0]" is cut off.
bool EndsWithArrayZero(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 3, 3, "[0]") == 0;
}

// Both arguments must be 2 to 4. GL puts columns first in its type names: MatrixType(4, 3) reads
// kTypes[2][1], which is GL_FLOAT_MAT4x3.
GLenum MatrixType(int columns, int rows)
{
    static const GLenum kTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                        {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                        {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    return kTypes[columns - 2][rows - 2];
}

// Maps a GL type to the base type code and component count of a parameter. WriteSegment treats
// code 0 as float, any other as integer, and 5 as unsigned, so bools (2) are uploaded as signed
// integers.
struct VectorType
{
    GLenum type;
    int baseType;
    int components;
};
const VectorType kVectorTypes[] = {
    {GL_FLOAT, 0, 1},        {GL_FLOAT_VEC2, 0, 2},        {GL_FLOAT_VEC3, 0, 3},        {GL_FLOAT_VEC4, 0, 4},
    {GL_INT, 1, 1},          {GL_INT_VEC2, 1, 2},          {GL_INT_VEC3, 1, 3},          {GL_INT_VEC4, 1, 4},
    {GL_UNSIGNED_INT, 5, 1}, {GL_UNSIGNED_INT_VEC2, 5, 2}, {GL_UNSIGNED_INT_VEC3, 5, 3}, {GL_UNSIGNED_INT_VEC4, 5, 4},
    {GL_BOOL, 2, 1},         {GL_BOOL_VEC2, 2, 2},         {GL_BOOL_VEC3, 2, 3},         {GL_BOOL_VEC4, 2, 4}};

// Rows come first here, the reverse of the GL names: GL_FLOAT_MAT2x3 has 2 columns and 3 rows,
// hence {3, 2}.
struct MatrixShape
{
    GLenum type;
    int rows, columns;
};
const MatrixShape kMatrixShapes[] = {{GL_FLOAT_MAT2, 2, 2},   {GL_FLOAT_MAT2x3, 3, 2}, {GL_FLOAT_MAT2x4, 4, 2},
                                     {GL_FLOAT_MAT3x2, 2, 3}, {GL_FLOAT_MAT3, 3, 3},   {GL_FLOAT_MAT3x4, 4, 3},
                                     {GL_FLOAT_MAT4x2, 2, 4}, {GL_FLOAT_MAT4x3, 3, 4}, {GL_FLOAT_MAT4, 4, 4}};

// Texture dimension of a sampler type; 0 not a texture sampler, -1 a buffer sampler.
int SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        return 2;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return 4;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_2D_ARRAY:
        return 5;
    case GL_SAMPLER_CUBE_MAP_ARRAY:
        return 6;
    case GL_SAMPLER_BUFFER:
    case GL_INT_SAMPLER_BUFFER:
    case GL_UNSIGNED_INT_SAMPLER_BUFFER:
        return -1;
    default:
        return 0;
    }
}

// 1 an image, 2 a buffer image, 0 neither.
int ImageKind(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_BUFFER:
    case GL_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_BUFFER:
        return 2;
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return 1;
    default:
        return 0;
    }
}

// An atomic counter found among the uniforms, kept until DiscoverStorageBlocks can pair it with
// the storage block of the same name. The name has already lost its "_counter" ending, and binding
// is -1 when the counter's buffer was not found.
struct LocalCounter
{
    int32_t nameId;
    std::string name;
    int binding;
    int offset;
};

// Adds one entry per active block and skips none, because the block index GL reports for a uniform
// later serves as an index into constantBuffers.
void DiscoverUniformBlocks(GLApi& api, GLuint program, GpuProgramParameters& parameters)
{
    parameters.constantBuffers.clear();
    GLint count = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    parameters.constantBuffers.reserve(size_t(count > 0 ? count : 0));
    char name[kNameBufferSize];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        api.glGetActiveUniformBlockName(program, GLuint(i), kNameBufferSize, &length, name);
        GLint size = 0;
        api.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        ConstantBufferParameters block;
        block.nameId = ResolveShaderPropertyName(name);
        block.size = size;
        block.bindIndex = i;
        // 15 is the length of "SorviInstancing", so any name that begins with it counts, while
        // "SorviDrawCallInfo" must match in full.
        const bool instancing = strcmp(name, "SorviDrawCallInfo") == 0 || strncmp(name, "SorviInstancing", 15) == 0;
        block.kind = instancing ? kConstantBufferPerInstance : kConstantBufferOrdinary;
        // Block i is bound to point i, which is what bindIndex records.
        api.glUniformBlockBinding(program, GLuint(i), GLuint(i));
        parameters.constantBuffers.push_back(std::move(block));
    }
}

// Entry i holds the binding of counter buffer i. Counter uniforms report that index and not the
// binding, so this list must be filled before the uniforms are walked.
void DiscoverCounterBuffers(GLApi& api, GLuint program, GpuProgramParameters& parameters)
{
    parameters.backEndArray.Clear();
    GLint count = 0;
    api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr, &binding);
        parameters.backEndArray.PushBack(binding);
    }
}

// Collects the blocks in a table indexed by binding, then adds them in binding order, whatever
// order GL lists them in. Counters without a block of their name follow at the end.
void DiscoverStorageBlocks(GLApi& api, GLuint program, GpuProgramParameters& parameters,
                           std::vector<LocalCounter>& counters, PropertyNameSet* names)
{
    struct Slot
    {
        std::string name;
        int32_t nameId = -1;
        int counterBinding = -1;
        int counterOffset = 0;
    };
    std::vector<Slot> table;
    GLint count = 0;
    api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    char name[kNameBufferSize];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameBufferSize, &length, name);
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
        // The binding becomes a table index, so this range also caps the table at 4096 slots.
        if (binding < 0 || binding > 4095)
            continue;
        // Bindings 0 and 3 alone give four slots; 1 and 2 keep their defaults and become
        // placeholder entries below.
        if (size_t(binding) >= table.size())
            table.resize(size_t(binding) + 1);
        Slot& slot = table[size_t(binding)];
        slot.name = name;
        slot.nameId = ResolveShaderPropertyName(name);
        for (size_t c = 0; c < counters.size(); ++c)
            if (counters[c].nameId == slot.nameId)
            {
                slot.counterBinding = counters[c].binding;
                slot.counterOffset = counters[c].offset;
                // A paired counter leaves the list so that the last loop adds just the unpaired
                // ones. The search has to stop here, as the erase shifts the entries behind it.
                counters.erase(counters.begin() + std::ptrdiff_t(c));
                break;
            }
    }
    for (size_t binding = 0; binding < table.size(); ++binding)
    {
        const Slot& slot = table[binding];
        if (slot.nameId == -1 && slot.name.empty())
        {
            // A binding no block uses.
            parameters.buffers.PushBack(BufferParameter{-1, 0, {-1, 0}});
            continue;
        }
        parameters.AddBufferParam(slot.name.c_str(), int32_t(binding), slot.counterBinding, slot.counterOffset, names);
    }
    // Index -1 stands for a counter that has no storage block.
    for (const LocalCounter& counter : counters)
        parameters.AddBufferParam(counter.name.c_str(), -1, counter.binding, counter.offset, names);
}
} // namespace

// The order of the passes matters: uniform blocks and counter buffers come first because uniforms
// refer to them by index, storage blocks last because they need the counters met among the
// uniforms. The program must be the bound one, since glUniform1i below writes to whichever program
// is current.
void DiscoverProgramParameters(GLApi& api, GLuint program, GpuProgramParameters& parameters, PropertyNameSet* names)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool uniformBuffers = caps.gl.hasUniformBuffers;
    const bool compute = caps.hasComputeShaders;
    if (uniformBuffers)
        DiscoverUniformBlocks(api, program, parameters);
    if (compute)
        DiscoverCounterBuffers(api, program, parameters);

    std::vector<LocalCounter> counters;
    // Texture and buffer samplers share this one sequence of units, handed out in the order GL
    // lists the uniforms.
    int nextUnit = 0;
    GLint uniformCount = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    char nameBuffer[kNameBufferSize];
    for (GLint i = 0; i < uniformCount; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, GLuint(i), kNameBufferSize, &length, &arraySize, &type, nameBuffer);
        std::string name(nameBuffer);
        if (StartsWith(name, "gl_"))
            continue;
        GLint location = api.glGetUniformLocation(program, nameBuffer);
        GLint blockIndex = -1;
        GLint offset = -1;
        // Members of uniform blocks and atomic counters have no location. For them the byte offset
        // takes its place, so the same parameter field holds a location or an offset depending on
        // blockIndex.
        if (location == -1 && uniformBuffers)
        {
            const GLuint index = GLuint(i);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            location = offset;
            // A counter belongs to no uniform block, so its block index is still negative here.
            // The query replaces it with the index of its counter buffer, which is looked up in
            // backEndArray further down.
            if (blockIndex < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &blockIndex);
            }
        }

        // Bit 1 marks a matrix and bit 2 one declared as an array of vectors; WriteSegment tests
        // these bits to choose between glUniformMatrix4fv and glUniform4fv.
        int form = 1;
        // Such a name carries its shape: in "hlslcc_mtx4x4Foo[0]" the rows digit is at 10, the
        // columns digit at 12 and the real name starts at 13. The length test makes sure that some
        // name remains.
        if (StartsWith(name, "hlslcc_mtx") && name.size() > 13 && name[11] == 'x')
        {
            const int rows = name[10] - '0';
            const int columns = name[12] - '0';
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
            {
                type = MatrixType(columns, rows);
                // GL counts vectors, one per column, while the parameter counts matrices: 8
                // vectors of a 4x4 matrix become an array of 2.
                arraySize /= columns;
                name = name.substr(13);
                form = 3;
                // A single matrix must lose its "[0]" here, or the next test would take it for an
                // array of one.
                if (arraySize == 1 && EndsWithArrayZero(name))
                    name.resize(name.size() - 3);
            }
        }
        // From here on arraySize 0 means no array, while a real array of one keeps 1: "weights[0]"
        // with 8 elements becomes "weights" with 8, a plain "color" goes from 1 to 0.
        if (EndsWithArrayZero(name) || arraySize > 1)
        {
            if (!EndsWithArrayZero(name))
            {
                const std::string text = "GLSL: unsupported array parameter '" + name + "'";
                ErrorString(text.c_str());
                continue;
            }
            name.resize(name.size() - 3);
        }
        else
        {
            arraySize = 0;
            // The prefix is 11 characters long; "hlslcc_zcmpShadow" is entered as "Shadow".
            if (StartsWith(name, "hlslcc_zcmp"))
                name = name.substr(11);
        }
        const int cbIndex = blockIndex;

        bool handled = false;
        for (const VectorType& v : kVectorTypes)
            if (v.type == type)
            {
                // With a negative buffer index, location is a GL uniform location; otherwise it is
                // the byte offset within that block.
                parameters.AddVectorParam(name.c_str(), location, arraySize, v.baseType, v.components,
                                          uniformBuffers ? cbIndex : -1, names);
                handled = true;
                break;
            }
        if (handled)
            continue;
        for (const MatrixShape& m : kMatrixShapes)
            if (m.type == type)
            {
                parameters.AddValueParam(name.c_str(), location, arraySize, 0, m.rows, m.columns,
                                         uniformBuffers ? cbIndex : -1, uint8_t(form), names);
                handled = true;
                break;
            }
        if (handled)
            continue;
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // Counters with another ending are left out. "items_counter" becomes "items", the name
            // DiscoverStorageBlocks compares with the block names by id.
            if (compute && name.size() > 8 && name.compare(name.size() - 8, 8, "_counter") == 0)
            {
                name.resize(name.size() - 8);
                // blockIndex is a counter buffer index at this point, and the list translates it
                // into the binding.
                const int binding = blockIndex >= 0 && size_t(blockIndex) < parameters.backEndArray.Size()
                                        ? parameters.backEndArray[size_t(blockIndex)]
                                        : -1;
                counters.push_back(LocalCounter{ResolveShaderPropertyName(name.c_str()), name, binding, offset});
            }
            continue;
        }
        const int dimension = SamplerDimension(type);
        if (dimension != 0)
        {
            // The unit is stored in the program once, here, and the parameter repeats it. Buffer
            // samplers carry the top bit as a mark, so unit 3 is entered as 0x80000003, which
            // keeps them apart from storage block bindings.
            const int unit = nextUnit++;
            if (dimension > 0)
                parameters.AddTextureParam(name.c_str(), unit, -1, dimension, names);
            else
                parameters.AddBufferParam(name.c_str(), int32_t(uint32_t(unit) | 0x80000000u), -1, -1, names);
            api.glUniform1i(location, unit);
            continue;
        }
        const int image = ImageKind(type);
        if (image != 0)
        {
            GLint unit = 0;
            // Image units are read back rather than assigned, so the parameter follows what the
            // program already holds.
            api.glGetUniformiv(program, location, &unit);
            // Buffer images are marked with bit 30: unit 2 gives the index 0x40000002.
            const int32_t index = image == 2 ? int32_t(uint32_t(unit) | 0x40000000u) : unit;
            parameters.AddRandomWriteParam(name.c_str(), index, unit, names);
        }
    }
    if (compute)
        DiscoverStorageBlocks(api, program, parameters, counters, names);
    // Comes last, after every pass has added its parameters.
    parameters.Finalize();
}

// ---------------------------------------------------------------------------
// Applying values

namespace
{
// Scratch words for packing: on the stack for small values, on the heap above.
class ScratchWords
{
public:
    // The inline words start out uninitialised, so callers that leave gaps must clear them. An
    // object must not be copied, because m_Data may point into the object itself.
    explicit ScratchWords(size_t count)
    {
        if (count > kInline)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    uint32_t* Data() { return m_Data; }

private:
    // In words: 480 of them hold 120 four-component vectors without touching the heap.
    static constexpr size_t kInline = 480;
    uint32_t m_Inline[kInline];
    std::vector<uint32_t> m_Heap;
    uint32_t* m_Data = m_Inline;
};

// Cuts toward zero, so -1.7 gives -1. Converting NaN or an out-of-range float to int is undefined
// in C++, so NaN becomes 0 and the rest is clamped.
int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    // As a float this limit is 2147483648, so every value below it fits an int.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return int32_t(-2147483647 - 1);
    return int32_t(value);
}

// Keeps the bit pattern: 1.0f becomes 0x3F800000. The packing code can thus hold floats and
// integers in one word array.
uint32_t FloatWord(float value)
{
    uint32_t word;
    memcpy(&word, &value, 4);
    return word;
}

float WordFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, 4);
    return value;
}

// Reduces column-major 4x4 matrices to their upper-left 3x3.
void ReduceTo3x3(const float* in, float* out, int count)
{
    // Drops the fourth row and column and closes the gaps: column 1, row 2 moves from in[6] to
    // out[5]. out needs room for 9 * count floats.
    for (int m = 0; m < count; ++m)
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[m * 9 + c * 3 + r] = in[m * 16 + c * 4 + r];
}

// True when the words differ from the shadow (and then stores them).
bool ShadowChanged(UniformValueCache& shadow, int32_t shadowIndex, const uint32_t* words, size_t count)
{
    // A value without a place in the shadow is reported as changed, so it gets written each time.
    if (shadowIndex < 0 || size_t(shadowIndex) >= shadow.offsets.Size())
        return true;
    const size_t at = size_t(shadow.offsets[size_t(shadowIndex)]);
    // Up to 64 words are compared, for example 16 four-component vectors; a 17th makes 68 words,
    // and such an array is uploaded without being compared or stored.
    if (count > 64 || at + count > shadow.values.Size())
        return true;
    uint32_t* stored = shadow.values.Data() + at;
    // Compares bits, not numbers: 0.0 and -0.0 count as different, and a NaN with the same bits
    // counts as unchanged.
    if (memcmp(stored, words, count * 4) == 0)
        return false;
    memcpy(stored, words, count * 4);
    return true;
}
} // namespace

void GLGpuProgram::BindForApply()
{
    GLDeviceState* state = GetGLDeviceState();
    // Tessellation, patch size and clip mask go along with the program, so the device state learns
    // of all of them in one call.
    if (state != nullptr)
        state->SetProgram(GetProgram(), HasTessellation(), GetPatchVertexCount(), GetClipMask());
}

// Reads one segment of the packed stream: header words, each followed by its values, up to an
// index of 0xFFFF. A negative bufferIndex sends values to the uniforms of the bound program, any
// other to that buffer's CPU copy. The stream reference ends up behind the terminator even when
// write is false, so the next segment can be read from there.
void GLGpuProgram::WriteSegment(const ValueParameterList& list, int bufferIndex, const uint8_t*& stream,
                                const uint32_t* shadowBase, bool write)
{
    GLApi& api = *GetGLApi();
    GLDeviceState* state = GetGLDeviceState();
    GLConstantBufferCache* cache = state != nullptr ? state->constantBuffers : nullptr;
    const int32_t shadowFirst = int32_t(shadowBase != nullptr ? *shadowBase : 0);
    for (;;)
    {
        uint32_t header;
        memcpy(&header, stream, 4);
        stream += 4;
        // The low half is the parameter index, the high half the element count: 0x00020005 means
        // two elements for parameter 5.
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return;
        const int n = int(header >> 16);
        const ValueParameter* p = index < list.values.Size() ? &list.values[index] : nullptr;
        const bool matrix = p != nullptr && (p->flags & 1) != 0;
        const bool scalar = p != nullptr && !matrix && p->colCount == 1;
        // Sizes in the stream, not in GL: a matrix takes 64 bytes even if it is 3x3, and a vector
        // 16 whatever its component count. Three 3-component vectors thus take 48 bytes.
        const size_t element = matrix ? 64 : scalar ? 4 : 16;
        const uint8_t* values = stream;
        // Must happen before the skip below, or the values passed over would be read as the next
        // header.
        stream += element * size_t(n);
        if (!write || p == nullptr || n == 0)
            continue;
        // The stream carries floats for integer parameters too; they are converted on the way out.
        const bool integer = p->type != 0;
        const int components = p->colCount;
        const float* floats = reinterpret_cast<const float*>(values);
        const int32_t shadowIndex = shadowFirst + int32_t(index);

        if (bufferIndex < 0)
        {
            const GLint location = p->index;
            // Matrices do not go through ShadowChanged, so they are uploaded on every call.
            if (matrix)
            {
                const bool vectorArray = (p->flags & 2) != 0;
                if (p->rowCount == 4 && p->colCount == 4)
                {
                    // The count is in vectors here: two 4x4 matrices are 8 vectors.
                    if (vectorArray)
                        api.glUniform4fv(location, 4 * n, floats);
                    else
                        api.glUniformMatrix4fv(location, n, GL_FALSE, floats);
                }
                else if (p->rowCount == 3 && p->colCount == 3)
                {
                    ScratchWords reduced(size_t(9 * n));
                    float* out = reinterpret_cast<float*>(reduced.Data());
                    ReduceTo3x3(floats, out, n);
                    if (vectorArray)
                        api.glUniform3fv(location, 3 * n, out);
                    else
                        api.glUniformMatrix3fv(location, n, GL_FALSE, out);
                }
                continue;
            }
            // Uniform arrays are tightly packed, so the padding of the stream is squeezed out: for
            // two 3-component vectors, floats 0, 1, 2, 4, 5, 6 become words 0 to 5.
            const int used = scalar ? 1 : components;
            ScratchWords packed(size_t(used * n));
            uint32_t* words = packed.Data();
            for (int e = 0; e < n; ++e)
                for (int c = 0; c < used; ++c)
                {
                    const float value = floats[scalar ? e : e * 4 + c];
                    words[e * used + c] = integer ? uint32_t(TruncateToInt(value)) : FloatWord(value);
                }
            // Compared after packing and conversion, so a float change that leaves the integer the
            // same, such as 2.1 to 2.4, causes no upload.
            if (!ShadowChanged(GetUniformShadow(), shadowIndex, words, size_t(used * n)))
                continue;
            // Three views of the same words; which one is right depends on how they were packed
            // above.
            const float* f = reinterpret_cast<const float*>(words);
            const GLint* iv = reinterpret_cast<const GLint*>(words);
            const GLuint* uv = reinterpret_cast<const GLuint*>(words);
            const bool isUnsigned = p->type == 5;
            switch (used)
            {
            case 1:
                integer ? (isUnsigned ? api.glUniform1uiv(location, n, uv) : api.glUniform1iv(location, n, iv))
                        : api.glUniform1fv(location, n, f);
                break;
            case 2:
                integer ? (isUnsigned ? api.glUniform2uiv(location, n, uv) : api.glUniform2iv(location, n, iv))
                        : api.glUniform2fv(location, n, f);
                break;
            case 3:
                integer ? (isUnsigned ? api.glUniform3uiv(location, n, uv) : api.glUniform3iv(location, n, iv))
                        : api.glUniform3fv(location, n, f);
                break;
            default:
                integer ? (isUnsigned ? api.glUniform4uiv(location, n, uv) : api.glUniform4iv(location, n, iv))
                        : api.glUniform4fv(location, n, f);
                break;
            }
            continue;
        }

        if (cache == nullptr)
            continue;
        // For a buffer member this is a byte offset, not a location.
        const int offset = p->index;
        if (matrix)
        {
            if (p->rowCount == 4 && p->colCount == 4)
                cache->Write(bufferIndex, offset, values, 64 * n);
            else if (p->rowCount == 3 && p->colCount == 3)
            {
                ScratchWords reduced(size_t(9 * n));
                ReduceTo3x3(floats, reinterpret_cast<float*>(reduced.Data()), n);
                cache->Write(bufferIndex, offset, reduced.Data(), 36 * n);
            }
            continue;
        }
        if (scalar)
        {
            // A lone scalar writes just its 4 bytes, because other members may share the same
            // 16-byte slot.
            if (n == 1)
            {
                const uint32_t word = integer ? uint32_t(TruncateToInt(floats[0])) : FloatWord(floats[0]);
                cache->Write(bufferIndex, offset, &word, 4);
                continue;
            }
            // In a std140 array each scalar fills a 16-byte slot: three floats take 48 bytes, with
            // the values in words 0, 4 and 8 and zeros between them.
            ScratchWords slots(size_t(4 * n));
            uint32_t* words = slots.Data();
            memset(words, 0, size_t(16 * n));
            for (int e = 0; e < n; ++e)
                words[e * 4] = integer ? uint32_t(TruncateToInt(floats[e])) : FloatWord(floats[e]);
            cache->Write(bufferIndex, offset, words, 16 * n);
            continue;
        }
        // A lone 3-component vector writes 12 bytes, so a scalar placed in the last 4 bytes of its
        // slot survives. An array writes whole 16-byte slots.
        const int bytes = n == 1 ? components * 4 : 16 * n;
        if (!integer)
        {
            // The stream already spaces vectors 16 bytes apart, as the buffer does, so floats need
            // no repacking.
            cache->Write(bufferIndex, offset, values, bytes);
            continue;
        }
        ScratchWords slots(size_t(4 * n));
        uint32_t* words = slots.Data();
        // Components the loop does not fill would otherwise be stack leftovers, and arrays write
        // them to the buffer.
        memset(words, 0, size_t(16 * n));
        for (int e = 0; e < n; ++e)
            for (int c = 0; c < components; ++c)
                words[e * 4 + c] =
                    uint32_t(TruncateToInt(WordFloat(reinterpret_cast<const uint32_t*>(values)[e * 4 + c])));
        cache->Write(bufferIndex, offset, words, bytes);
    }
}

// Reads the stream in the order it was packed: globals, each constant buffer, texture bindings,
// then buffers. No section can be left out, because each one starts where the one before ended.
void GLGpuProgram::Apply(const GpuProgramParameters& parameters, const uint8_t* values)
{
    if (GetProgram() == 0 || GetProgram() == GLuint(-1) || values == nullptr)
        return;
    // glUniform calls act on the current program, so binding has to precede the first
    // WriteSegment.
    BindForApply();
    GLDeviceState* state = GetGLDeviceState();
    GLConstantBufferCache* cache = state != nullptr ? state->constantBuffers : nullptr;
    if (cache != nullptr)
        cache->ResetBindPoints();
    const uint8_t* stream = values;
    // Numbers the values across all lists: with 10 globals and 4 values in the first buffer, the
    // segments start at 0, 10 and 14.
    uint32_t shadowBase = 0;
    WriteSegment(parameters.globals, -1, stream, &shadowBase, true);
    shadowBase += uint32_t(parameters.globals.values.Size());
    for (const ConstantBufferParameters& cb : parameters.constantBuffers)
    {
        const int index = cache != nullptr ? cache->Find(cb.nameId, cb.bindIndex, cb.size) : -1;
        // A buffer that was not found still needs the call to step over its values. The false flag
        // matters, since an index of -1 by itself would send them to uniforms.
        WriteSegment(cb, index, stream, &shadowBase, index >= 0);
        shadowBase += uint32_t(cb.values.Size());
    }
    GfxDeviceGLES* device = state != nullptr ? state->device : nullptr;
    if (device != nullptr)
        stream = GfxDevice::ApplyTextureBindings(stream, *device, kShaderStageFragment);
    else
    {
        // With no device to bind to, the section is stepped over by its size: a count word, then
        // that many GfxTextureBinding records.
        uint32_t count;
        memcpy(&count, stream, 4);
        stream += 4 + size_t(count) * sizeof(GfxTextureBinding);
    }
    for (;;)
    {
        uint32_t index, handle;
        memcpy(&index, stream, 4);
        // Tested before the handle is read, because the end mark is a single word with no handle
        // behind it.
        if (index == kPackedBufferSectionEnd)
            break;
        memcpy(&handle, stream + 4, 4);
        stream += 8;
        // The pair has already been consumed, so skipping it leaves the stream in step.
        if (handle == 0 || index >= parameters.buffers.Size() || device == nullptr)
            continue;
        const BufferParameter& b = parameters.buffers[index];
        // The two extra values are the binding and offset of the counter paired with the buffer,
        // -1 and 0 for a storage block without one.
        device->BindComputeBuffer(handle, b.index, b.extra[0], b.extra[1], true, false);
    }
}
