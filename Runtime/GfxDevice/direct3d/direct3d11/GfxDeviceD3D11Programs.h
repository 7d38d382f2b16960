#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The Direct3D 11 device's programs: one object per stage holding its
// layer shader, the vertex programs' interned input signatures, and the
// vertex declarations with the input layouts made of them.

// A container of one chunk, the "ISGN" or "ISG1" of a vertex program.
using InputSignatureBlob = std::vector<uint8_t>;

// The level a blob that cannot be decoded gets.
constexpr int32_t kD3D11UndecodableLevel = 8;

// The program level of a type at a feature level and the bytecode after the
// blob's header (one byte when byte 0 is zero, six when it is not). Logs
// "Unsupported shader type %d found" for a type the level does not take, and
// gives kD3D11UndecodableLevel for an empty blob or one without bytecode.
int32_t DecodeD3D11ShaderBlob(int32_t programType, D3D_FEATURE_LEVEL featureLevel, const uint8_t* blob, size_t size,
                              std::vector<uint8_t>& bytecode);

class D3D11InputSignatures;

class D3D11GpuProgram final : public GpuProgram
{
public:
    D3D11GpuProgram(int32_t programType, int32_t stageNumber);
    ~D3D11GpuProgram() override;

    int32_t stage;
    // The layer's shader of the stage; null when creation failed.
    ID3D11DeviceChild* shader = nullptr;
    // Vertex programs: the interned signature (null without one).
    const InputSignatureBlob* inputSignature = nullptr;
};

// The program of a type (13 to 22) from a blob, with its shader made on the
// device; kept and flagged not supported when the blob does not decode or
// the shader is refused (each logged). Null for another type. Vertex
// programs register their signature in `signatures`.
D3D11GpuProgram* CreateD3D11GpuProgram(int32_t programType, const uint8_t* blob, size_t size, ID3D11Device* device,
                                       D3D11InputSignatures& signatures);

// The elements of one vertex channel layout: always eight, one per engine
// channel, and the input layouts made of them, by (signature, skin kind).
struct D3D11VertexDeclaration
{
    D3D11VertexDeclaration() = default;
    ~D3D11VertexDeclaration();
    D3D11VertexDeclaration(const D3D11VertexDeclaration&) = delete;
    D3D11VertexDeclaration& operator=(const D3D11VertexDeclaration&) = delete;

    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    std::map<std::pair<const InputSignatureBlob*, int>, ID3D11InputLayout*> layouts;
};

// Fills a declaration's elements from a channel layout (eight records of
// stream, offset, format, dimension).
void BuildD3D11VertexDeclaration(D3D11VertexDeclaration& declaration, const VertexChannelLayout& layout);

// A declaration's elements followed by those of a skin stream on input slot
// 1: two for kinds 2 and 4, "BONEINDEX" for any other non-zero kind.
std::vector<D3D11_INPUT_ELEMENT_DESC> D3D11InputElementsWithSkin(const D3D11VertexDeclaration& declaration,
                                                                 int skinKind);

// The signature registry: declarations by channel layout, and the set of
// signature containers, equal ones stored once, living as long as it does.
class D3D11InputSignatures final : public GfxResourceTracker
{
public:
    explicit D3D11InputSignatures(ID3D11Device* device) : m_Device(device) {}
    ~D3D11InputSignatures() override { ReleaseAll(); }

    // The interned container of the bytecode's "ISGN" (else "ISG1") chunk;
    // null when it has neither. A container whose chunk table or chunks pass
    // its size logs "Corrupt shader bytecode, couldn't decode %d bytes\n".
    const InputSignatureBlob* Register(const uint8_t* bytecode, size_t size);
    size_t GetSignatureCount()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Signatures.size();
    }

    D3D11VertexDeclaration* GetDeclaration(const VertexChannelLayout& layout);
    // The layout of a declaration for a signature and skin kind, made once
    // (a failure is kept as null); null for a null signature.
    ID3D11InputLayout* GetInputLayout(D3D11VertexDeclaration* declaration, const InputSignatureBlob* signature,
                                      int skinKind);

protected:
    void* Create(const Key& key) override;
    void Release(void* object) override;

private:
    struct SizeThenBytes
    {
        bool operator()(const InputSignatureBlob& a, const InputSignatureBlob& b) const
        {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        }
    };

    ID3D11Device* m_Device;
    // Programs may be made on loading threads.
    std::mutex m_Lock;
    std::set<InputSignatureBlob, SizeThenBytes> m_Signatures;
};
