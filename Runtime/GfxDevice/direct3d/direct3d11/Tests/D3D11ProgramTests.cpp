// The Direct3D 11 device's program objects, interned input signatures and
// vertex declarations, without a device: decoding and the element arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace
{
// A device program blob: the head (version 1 and five counts), then the
// container.
std::vector<uint8_t> Blob(const std::vector<uint8_t>& container)
{
    // The five counts stay zero. A container of two bytes gives a blob of eight, with the
    // container starting at index 6.
    std::vector<uint8_t> blob(6 + container.size(), 0);
    blob[0] = 1;
    std::copy(container.begin(), container.end(), blob.begin() + 6);
    return blob;
}

// Matches any part of any captured message, so callers can leave out the text around the part they
// care about.
bool Logged(LogCapture& log, const std::string& text)
{
    for (const std::string& m : log.Messages())
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

// Eight channel records: stream, offset, format, dimension.
struct Channels
{
    // Records start as zeros, and a dimension of zero marks a channel the mesh does not have.
    uint8_t records[8][4] = {};
    // This is a view of the records in place, not a copy: it is valid only while the object lives
    // and shows later changes to the records.
    const VertexChannelLayout& Layout() const { return *reinterpret_cast<const VertexChannelLayout*>(records); }
};
} // namespace

TEST(D3D11ProgramTest, BlobsDecodeToTheLevelOfTheirTypeOrAreRefused)
{
    // One blob and what decoding it must give. A null logged text means that the decoder must log
    // nothing at all.
    struct Case
    {
        int32_t type;
        D3D_FEATURE_LEVEL featureLevel;
        std::vector<uint8_t> blob;
        int32_t level;
        const char* logged;
    };
    // A zero first byte is the whole head, so the bytecode starts at index 1.
    const std::vector<uint8_t> code = {0, 'D', 'X', 'B', 'C'};
    const Case cases[] = {
        {16, D3D_FEATURE_LEVEL_11_0, code, 7, nullptr},
        {19, D3D_FEATURE_LEVEL_10_0, code, 4, nullptr},
        {21, D3D_FEATURE_LEVEL_10_1, code, 7, nullptr},
        {13, D3D_FEATURE_LEVEL_11_0, code, 1, "Unsupported shader type 13 found"},
        {14, D3D_FEATURE_LEVEL_9_3, code, 1, nullptr},
        {15, D3D_FEATURE_LEVEL_9_3, code, 1, "Unsupported shader type 15 found"},
        {16, D3D_FEATURE_LEVEL_11_0, {}, kD3D11UndecodableLevel, "D3D shader blob is empty!"},
        // A non-zero byte 0 has five more header bytes: six bytes hold none.
        {16,
         D3D_FEATURE_LEVEL_11_0,
         {1, 0, 0, 0, 0, 0},
         kD3D11UndecodableLevel,
         "D3D shader bytecode missing from blob!"},
        {16, D3D_FEATURE_LEVEL_11_0, {0}, kD3D11UndecodableLevel, "D3D shader bytecode missing from blob!"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture and a fresh output for each case keep earlier messages and bytes from
        // satisfying a later one.
        LogCapture log;
        std::vector<uint8_t> bytecode;
        EXPECT_EQ(DecodeD3D11ShaderBlob(c.type, c.featureLevel, c.blob.data(), c.blob.size(), bytecode), c.level)
            << c.type;
        if (c.logged != nullptr)
            EXPECT_TRUE(Logged(log, c.logged)) << c.logged;
        else
            EXPECT_TRUE(log.Messages().empty()) << c.type;
        // Types that end at level 1, even those logged as unsupported, still hand out their
        // bytecode. Only the undecodable level is exempt from this check.
        if (c.level != kD3D11UndecodableLevel)
        {
            EXPECT_EQ(bytecode, std::vector<uint8_t>(code.begin() + 1, code.end()));
        }
    }
    // The header of a non-zero byte 0 is six bytes long.
    const std::vector<uint8_t> headed = Blob({'D', 'X'});
    std::vector<uint8_t> bytecode;
    DecodeD3D11ShaderBlob(16, D3D_FEATURE_LEVEL_11_0, headed.data(), headed.size(), bytecode);
    EXPECT_EQ(bytecode, std::vector<uint8_t>({'D', 'X'}));
}

TEST(D3D11ProgramTest, UndecodableAndRefusedProgramsAreKeptUnsupported)
{
    D3D11InputSignatures signatures(nullptr);
    const uint8_t missing[6] = {1, 0, 0, 0, 0, 0};
    // The creator returns an owning raw pointer. A blob that holds only its head still gives an
    // object, marked unsupported, and not null.
    std::unique_ptr<D3D11GpuProgram> program(CreateD3D11GpuProgram(16, missing, 6, nullptr, signatures));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(program->level, kD3D11UndecodableLevel);
    EXPECT_EQ(program->inputSignature, nullptr);

    // A vertex program registers its signature before its shader is made;
    // a refused shader leaves the program unsupported.
    const std::vector<uint8_t> blob = Blob(WritePassThroughVertexProgram());
    // There is no device here, so no shader can be made, while reading the signature needs only
    // the bytecode.
    program.reset(CreateD3D11GpuProgram(16, blob.data(), blob.size(), nullptr, signatures));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_NE(program->inputSignature, nullptr);
    EXPECT_EQ(program->stage, kShaderStageVertex);
    // A type that is not accepted gives no object at all, unlike the undecodable blob above, so
    // callers have to handle both outcomes.
    EXPECT_EQ(CreateD3D11GpuProgram(23, blob.data(), blob.size(), nullptr, signatures), nullptr);
}

TEST(D3D11ProgramTest, EqualInputSignaturesAreStoredOnce)
{
    D3D11InputSignatures signatures(nullptr);
    const std::vector<uint8_t> passThrough = WritePassThroughVertexProgram();
    const std::vector<uint8_t> blit = WriteBlitVertexProgram();
    // Sharing is judged by pointer. The first pointer is still read after another signature has
    // been added, so stored blobs must stay where they are.
    const InputSignatureBlob* first = signatures.Register(passThrough.data(), passThrough.size());
    const InputSignatureBlob* again = signatures.Register(passThrough.data(), passThrough.size());
    const InputSignatureBlob* other = signatures.Register(blit.data(), blit.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(signatures.GetSignatureCount(), 2u);
    // One chunk at offset 36: the container is the chunk and 36 bytes.
    uint32_t count = 0;
    // In a DXBC container the chunk count is at byte 28 and the table of 4-byte chunk offsets
    // starts at 32. With one entry the table ends at 36, where the only chunk begins.
    uint32_t offset = 0;
    memcpy(&count, first->data() + 28, 4);
    memcpy(&offset, first->data() + 32, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(offset, 36u);
    EXPECT_EQ(memcmp(first->data() + 36, "ISGN", 4), 0);
}

TEST(D3D11ProgramTest, ACorruptContainerGivesNoSignature)
{
    const std::vector<uint8_t> program = WritePassThroughVertexProgram();
    struct Corruption
    {
        size_t at;
        uint32_t value;
    };
    // A chunk table longer than the container; a chunk whose size passes it;
    // a chunk offset past it.
    const Corruption cases[] = {{28, 0x40000000u}, {32, static_cast<uint32_t>(program.size())}};
    for (const Corruption& c : cases)
    {
        std::vector<uint8_t> broken = program;
        memcpy(broken.data() + c.at, &c.value, 4);
        D3D11InputSignatures signatures(nullptr);
        LogCapture log;
        EXPECT_EQ(signatures.Register(broken.data(), broken.size()), nullptr) << c.at;
        // A refused container must leave nothing behind in the store.
        EXPECT_EQ(signatures.GetSignatureCount(), 0u);
    }
    std::vector<uint8_t> grown = program;
    uint32_t offset = 0;
    // The first table entry leads to a chunk, whose size field follows its four-character code;
    // hence the write at offset + 4.
    memcpy(&offset, grown.data() + 32, 4);
    const uint32_t huge = 0x7fffffffu;
    memcpy(grown.data() + offset + 4, &huge, 4);
    D3D11InputSignatures signatures(nullptr);
    EXPECT_EQ(signatures.Register(grown.data(), grown.size()), nullptr);
}

TEST(D3D11ProgramTest, DeclarationsNameEveryChannelAndSkinStreamsFollowOnSlotOne)
{
    Channels channels;
    // Position: stream 0, offset 0, float x3; colour: stream 1, offset 4,
    // bytes; texture coordinate 0: half x2 at 12. No normal.
    const uint8_t position[4] = {0, 0, 0, 3};
    const uint8_t color[4] = {1, 4, 2, 4};
    const uint8_t uv[4] = {0, 12, 1, 2};
    memcpy(channels.records[0], position, 4);
    memcpy(channels.records[2], color, 4);
    memcpy(channels.records[3], uv, 4);
    D3D11InputSignatures signatures(nullptr);
    D3D11VertexDeclaration* declaration = signatures.GetDeclaration(channels.Layout());
    ASSERT_NE(declaration, nullptr);
    // Asking again for an equal layout returns the same declaration, so callers can compare
    // declarations by pointer.
    EXPECT_EQ(signatures.GetDeclaration(channels.Layout()), declaration);
    ASSERT_EQ(declaration->elements.size(), 8u);
    // The mesh has no normal, yet the declaration holds an element for it, with a byte format at
    // slot 0, offset 0. A vertex program that reads NORMAL therefore still finds its semantic.
    const D3D11_INPUT_ELEMENT_DESC& normal = declaration->elements[1];
    EXPECT_STREQ(normal.SemanticName, "NORMAL");
    EXPECT_EQ(normal.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(normal.InputSlot, 0u);
    EXPECT_EQ(normal.AlignedByteOffset, 0u);
    EXPECT_EQ(declaration->elements[0].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(declaration->elements[2].InputSlot, 1u);
    EXPECT_EQ(declaration->elements[2].AlignedByteOffset, 4u);
    // The record {0, 12, 1, 2} reads as stream 0, offset 12, format 1 and dimension 2, which
    // becomes two half floats at byte 12.
    EXPECT_EQ(declaration->elements[3].Format, DXGI_FORMAT_R16G16_FLOAT);
    EXPECT_EQ(declaration->elements[3].AlignedByteOffset, 12u);

    struct SkinCase
    {
        int kind;
        std::vector<std::string> added;
    };
    // Kinds 1 and 3 add a single bone index, kinds 2 and 4 a pair of weights and indices, and kind
    // 0 adds nothing.
    const SkinCase skins[] = {{0, {}},
                              {1, {"BONEINDEX"}},
                              {2, {"BLENDWEIGHT", "BLENDINDICES"}},
                              {3, {"BONEINDEX"}},
                              {4, {"BLENDWEIGHT", "BLENDINDICES"}}};
    for (const SkinCase& skin : skins)
    {
        const std::vector<D3D11_INPUT_ELEMENT_DESC> elements = D3D11InputElementsWithSkin(*declaration, skin.kind);
        // The skin elements are appended, so the eight channel elements keep their positions and
        // the added ones start at index 8.
        ASSERT_EQ(elements.size(), 8 + skin.added.size()) << skin.kind;
        for (size_t i = 0; i < skin.added.size(); ++i)
        {
            EXPECT_EQ(elements[8 + i].SemanticName, skin.added[i]) << skin.kind;
            EXPECT_EQ(elements[8 + i].InputSlot, 1u) << skin.kind;
        }
    }
    // Index 9 is the second added element, the bone indices. Their offset of 8 leaves the first
    // eight bytes to the weights.
    EXPECT_EQ(D3D11InputElementsWithSkin(*declaration, 2)[9].Format, DXGI_FORMAT_R32G32_SINT);
    EXPECT_EQ(D3D11InputElementsWithSkin(*declaration, 2)[9].AlignedByteOffset, 8u);
    // Without a signature there is no layout.
    EXPECT_EQ(signatures.GetInputLayout(declaration, nullptr, 0), nullptr);
}

namespace
{
// The composer's program of a stage of the unlit colour shader.
const ShaderProgramText* UnlitProgram(const ShaderText& text, int stage)
{
    // The result points into the given text, so the text must outlive it. It is null when the
    // stage has no Direct3D 11 program.
    const auto& programs = text.subShaders[0].passes[0].stages[stage][0].programs;
    const auto found = programs.find(kShaderPlatformD3D11);
    return found != programs.end() ? &found->second : nullptr;
}
} // namespace

// The composer's Direct3D programs made on the device: both stages get their
// shaders, vertex programs of one signature share it, and the input layouts
// of a declaration are made once per signature and skin kind.
TEST(D3D11ProgramChild, DISABLED_Device)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    // The Direct3D programs have to be added before they are looked up, as the lookups below
    // return pointers into the text.
    AddD3DPrograms(text);
    const ShaderProgramText* vertexText = UnlitProgram(text, kShaderStageVertex);
    const ShaderProgramText* pixelText = UnlitProgram(text, kShaderStageFragment);
    ASSERT_TRUE(vertexText != nullptr && pixelText != nullptr);
    auto make = [&](const ShaderProgramText& program)
    {
        return std::unique_ptr<D3D11GpuProgram>(
            CreateD3D11GpuProgram(program.programType, reinterpret_cast<const uint8_t*>(program.code.data()),
                                  program.code.size(), GetD3D11Device(), device.GetInputSignatures()));
    };
    auto vertex = make(*vertexText);
    // The same text is built a second time to get two separate programs whose signatures must be
    // one object.
    auto again = make(*vertexText);
    auto pixel = make(*pixelText);
    ReportGLChildValue("supported", std::to_string(vertex->IsSupported()) + std::to_string(pixel->IsSupported()));
    ReportGLChildValue("levels", std::to_string(vertex->level) + " " + std::to_string(pixel->level));
    // The null check comes first because two missing signatures would also compare equal.
    ReportGLChildValue("shared",
                       vertex->inputSignature != nullptr && vertex->inputSignature == again->inputSignature ? 1 : 0);
    Channels channels;
    const uint8_t position[4] = {0, 0, 0, 3};
    memcpy(channels.records[0], position, 4);
    // The device hands out its declaration under another type, and the cast gives access to the
    // elements and layouts. The layouts are then requested from the same device's signature store.
    auto* declaration = reinterpret_cast<D3D11VertexDeclaration*>(device.GetVertexDeclaration(channels.Layout()));
    D3D11InputSignatures& signatures = device.GetInputSignatures();
    ID3D11InputLayout* plain = signatures.GetInputLayout(declaration, vertex->inputSignature, 0);
    ID3D11InputLayout* skinned = signatures.GetInputLayout(declaration, vertex->inputSignature, 2);
    // The digits say that the plain layout exists, that the skinned one exists, that they differ,
    // and that asking through the second program's signature finds the plain one again. That last
    // request adds nothing, so two layouts are counted.
    ReportGLChildValue("layouts",
                       std::to_string(plain != nullptr) + std::to_string(skinned != nullptr) +
                           std::to_string(plain != skinned) +
                           std::to_string(signatures.GetInputLayout(declaration, again->inputSignature, 0) == plain) +
                           " " + std::to_string(declaration->layouts.size()));
    vertex.reset();
    again.reset();
    pixel.reset();
}

TEST(D3D11ProgramTest, TheComposersProgramsGetShadersAndShareSignaturesOnTheDevice)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11ProgramChild.DISABLED_Device", D3D12Environment("programs"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("supported"), "11");
    EXPECT_EQ(r.Get("levels"), "7 7");
    EXPECT_EQ(r.Get("shared"), "1");
    // Four true checks, then the two layouts kept for skin kinds 0 and 2.
    EXPECT_EQ(r.Get("layouts"), "1111 2");
    EXPECT_EQ(r.Get("cleaned"), "1");
}

// Programs are made on loading threads: one signature registered from
// several at once is stored once.
TEST(D3D11ProgramConcurrencyTest, ThreadsRegisteringOneSignatureShareIt)
{
    D3D11InputSignatures signatures(nullptr);
    const std::vector<uint8_t> passThrough = WritePassThroughVertexProgram();
    const std::vector<uint8_t> blit = WriteBlitVertexProgram();
    constexpr int kThreads = 4;
    // Each thread writes only to its own row, so the results need no lock; the store is the only
    // thing the threads share for writing.
    const InputSignatureBlob* found[kThreads][2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // The first round makes the threads compete to insert, and the later rounds look
                // up signatures that are already stored. Alternating between two signatures mixes
                // both kinds of access.
                for (int i = 0; i < 200; ++i)
                {
                    found[t][0] = signatures.Register(passThrough.data(), passThrough.size());
                    found[t][1] = signatures.Register(blit.data(), blit.size());
                }
            });
    // Joining makes the rows written by the threads visible here before they are compared.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
    {
        EXPECT_EQ(found[t][0], found[0][0]);
        EXPECT_EQ(found[t][1], found[0][1]);
    }
    // Equal pointers alone would also hold if every registration had failed with null; the count
    // shows that both signatures were stored, once each.
    EXPECT_EQ(signatures.GetSignatureCount(), 2u);
}
