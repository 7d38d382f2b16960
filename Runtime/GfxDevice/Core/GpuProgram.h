#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class PropertySheetData;
struct LateBoundValues;

// Program type numbers of a serialized subprogram.
enum GpuProgramType : int32_t
{
    kGpuProgramNone = 1,
    kGpuProgramGLFirst = 2,
    kGpuProgramGLLast = 8,
    kGpuProgramD3D9VertexFirst = 9,
    kGpuProgramD3D9PixelFirst = 11,
    kGpuProgramD3D11VertexLow = 13,
    kGpuProgramD3D11PixelLow = 14,
    kGpuProgramD3D11VertexFirst = 15,
    kGpuProgramD3D11PixelFirst = 17,
    kGpuProgramD3D11GeometryFirst = 19,
    kGpuProgramD3D11Hull = 21,
    kGpuProgramD3D11Domain = 22,
    kGpuProgramVulkan = 25
};

// Shader stages, as every per-stage table numbers them (0 unused).
enum ShaderStage : int32_t
{
    kShaderStageNone = 0,
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
    kShaderStageCount = 6,
    // The OpenGL program holds every stage of a variant.
    kShaderStageAllGL = 6
};

// The device-side object of one compiled stage of one shader variant; each
// back end derives its program classes from it and adds ApplyGpuProgram.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return notSupported == 0; }

    int32_t kind = -1;
    uint8_t notSupported = 0;
    uint8_t spareByte = 0;
    int32_t level = 1;
    int32_t backEndWords[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // What the program reads; set by the shader code that owns them when it
    // installs the program (SetShadersMainThread packs values with them).
    GpuProgramParameters* parameters = nullptr;
};

// One uniform value or array a program reads.
struct ValueParameter
{
    int32_t nameId;
    int32_t index;
    // 0 means a single element and counts as 1.
    int32_t arraySize;
    int32_t type;
    uint8_t rowCount;
    uint8_t colCount;
    // Bit 0 marks a matrix; bit 1 goes into the per-draw matrix bindings.
    uint8_t flags;
};

struct TextureParameterInfo
{
    int32_t nameId;
    int32_t index;
    int32_t samplerIndex;
    // A texture dimension code; 1 accepts any dimension.
    int32_t dimension;
};

struct RandomWriteParameter
{
    int32_t nameId;
    int32_t index;
    int32_t originalIndex;
};

struct BufferParameter
{
    int32_t nameId;
    int32_t index;
    int32_t extra[2];
};

// The values of a parameter list, counted by kind after Finalize: floats,
// then vectors, then matrices.
struct ValueParameterList
{
    DynamicArray<ValueParameter> values{kMemDynamicArray};
    int32_t floatCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    // The per-instance buffer of instanced drawing.
    kConstantBufferPerInstance = 1,
    // Values the device supplies itself; not packed.
    kConstantBufferDeviceFilled = 2
};

struct ConstantBufferParameters : ValueParameterList
{
    int32_t nameId = -1;
    // Rounded up to a multiple of 16.
    int32_t size = 0;
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
};

// The per-draw matrices whose placement each program records.
enum PerDrawMatrix : int32_t
{
    kPerDrawObjectToWorld = 0,
    kPerDrawWorldToObject = 1,
    kPerDrawMatrixV = 2,
    kPerDrawMatrixInvV = 3,
    kPerDrawProjection = 4,
    kPerDrawMatrixVP = 5,
    kPerDrawMatrixCount = 6
};

struct BuiltinMatrixBinding
{
    int32_t index = -1;
    uint16_t rowCount = 0;
    uint16_t colCount = 0;
    // The constant buffer's size << 16 | its name id; 0 when none was set.
    int32_t cbInfo = 0;
    uint8_t flag = 0;
};

struct EarlierMatrixBinding
{
    int32_t index = -1;
    int32_t cbInfo = 0;
};

struct BuiltinMatrixBindings
{
    BuiltinMatrixBinding current[kPerDrawMatrixCount];
    EarlierMatrixBinding earlier[kPerDrawMatrixCount][4];

    void Clear() { *this = BuiltinMatrixBindings(); }
};

// The property names a shader uses: a spin lock and a sorted set of ids.
class PropertyNameSet
{
public:
    void Insert(int32_t nameId);
    bool Contains(int32_t nameId) const;
    const DynamicArray<int32_t>& GetNames() const { return m_Names; }

private:
    std::atomic<int32_t> m_Lock{0};
    DynamicArray<int32_t> m_Names{kMemDynamicArray};
};

// The subprogram record of the shader loader starts with this field.
struct GpuProgramHolder
{
    GpuProgramParameters* createdParameters = nullptr;
    // What binary programs need besides their bytes: the byte count, the
    // variant's parameters and the shader input location of each of the
    // eight vertex channels (-1 unread).
    size_t sourceSize = 0;
    const GpuProgramParameters* parameters = nullptr;
    const int32_t* channelLocations = nullptr;
};

// What a program reads and where, and the bound of its packed value buffer.
class GpuProgramParameters
{
public:
    GpuProgramParameters();
    virtual ~GpuProgramParameters() = default;
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

    // A constant buffer index below 0 adds to the global list.
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t colCount,
                        int32_t cbIndex, PropertyNameSet* names);
    void AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                       int32_t colCount, int32_t cbIndex, uint8_t flags, PropertyNameSet* names);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                        int32_t cbIndex, PropertyNameSet* names);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                         PropertyNameSet* names);
    void AddRandomWriteParam(const char* name, int32_t index, int32_t originalIndex, PropertyNameSet* names);
    void AddBufferParam(const char* name, int32_t index, int32_t third, int32_t fourth, PropertyNameSet* names);

    // Sorts and counts every value list and sets valueBufferSize, which it returns.
    int32_t Finalize();

    // Appends the packed values of one resolved sheet.
    void PrepareValues(const PropertySheetData* sheet, DynamicArray<uint8_t>& buffer) const;
    // Appends the packed values from two sheets, the device's built-ins and
    // defaults; recorder, record base and out flag may be null.
    void PrepareValuesFromSources(const PropertySheetData* primary, const PropertySheetData* fallback,
                                  DynamicArray<uint8_t>& buffer, uintptr_t recordBase, LateBoundValues* recorder,
                                  bool* usedDefaultTexture) const;

    int32_t floatCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
    int32_t valueBufferSize = 0;
    ValueParameterList globals;
    DynamicArray<TextureParameterInfo> textures{kMemDynamicArray};
    DynamicArray<RandomWriteParameter> randomWrites{kMemDynamicArray};
    DynamicArray<BufferParameter> buffers{kMemDynamicArray};
    std::vector<ConstantBufferParameters> constantBuffers;
    // Filled by some back ends only.
    DynamicArray<uint64_t> backEndList{kMemDynamicArray};
    DynamicArray<int32_t> backEndArray{kMemDynamicArray};
    BuiltinMatrixBindings builtinMatrices;

private:
    ValueParameterList* SelectList(int32_t cbIndex);
};

// Size of one value list's packed section, as Finalize counts it.
int32_t ComputeValueListSize(const ValueParameterList& list);

// The last uploaded value of each value parameter of an OpenGL program: the
// first word of each parameter in values, then the words themselves.
struct UniformValueCache
{
    DynamicArray<int32_t> offsets{kMemDynamicArray};
    DynamicArray<uint32_t> values{kMemDynamicArray};
};
// Lays the cache out for the global list and then every constant buffer's
// list; words beyond the previous size are the quiet NaN 0x7FC00000.
void BuildUniformValueCache(UniformValueCache& cache, const GpuProgramParameters& parameters);

// Returns a new program for the type on the real device's API, or null.
GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramHolder* holder);
// Whether the OpenGL device lists the program type among those it supports.
bool OpenGLSupportsProgramType(int32_t type);
void CreateGpuProgramParameters(GpuProgramHolder* holder);

// The program classes of the back ends, installed by each back end when it
// registers; a missing maker gives no program. Direct3D 9 and 11 makers are
// per stage (vertex, fragment, geometry, hull, domain).
struct GpuProgramMakers
{
    GpuProgram* (*openGL)(int32_t type, const char* source, GpuProgramHolder* holder) = nullptr;
    GpuProgram* (*d3d9[kShaderStageCount])(int32_t type, const char* source) = {};
    GpuProgram* (*d3d11[kShaderStageCount])(int32_t type, const char* source) = {};
    GpuProgram* (*d3d12)(int32_t type, const char* source, size_t size) = nullptr;
    GpuProgram* (*vulkan)(const char* source, GpuProgramHolder* holder) = nullptr;
    // A Direct3D 11 device that reads the blob's size (any stage); used in
    // place of the per-stage makers when set.
    GpuProgram* (*d3d11Sized)(int32_t type, const char* source, size_t size) = nullptr;
};
void SetGpuProgramMakers(const GpuProgramMakers& makers);
const GpuProgramMakers& GetGpuProgramMakers();

// The shader property id of a name; the shader code installs the registry's
// lookup when the areas register. Without it every name is unset (-1).
class ShaderPropertyNameInterface
{
public:
    virtual int32_t Resolve(const char* name) = 0;

protected:
    ~ShaderPropertyNameInterface() = default;
};

class NullShaderPropertyNameInterface final : public ShaderPropertyNameInterface
{
public:
    int32_t Resolve(const char*) override { return -1; }
};

Seam<ShaderPropertyNameInterface>& ShaderPropertyNameSeam();
// -1 for a null name.
int32_t ResolveShaderPropertyName(const char* name);

// The body of every "#ifdef <name>" section of a source text, nested
// directives included; the text outside the sections goes to remaining.
String ExtractIfdefSections(const char* name, const String& source, String& remaining);
