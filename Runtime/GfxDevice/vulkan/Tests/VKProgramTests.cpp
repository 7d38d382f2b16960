/*
 * Follows a shader program on its way to Vulkan: GLSL text is translated, compiled to SPIR-V,
 * packed into a blob, read back with bounds checks and turned into a program object, with one
 * uniform block optionally rewritten as push constants. The push constant tests compile small
 * fragment shaders and pass the rewritten words to spirv-val, so they skip themselves where the
 * external tools are absent. The blob tests lay out their bytes by hand around a 44-byte header.
 * Two translation tests check the generated text first and compile it when a compiler is
 * available; the last one skips without it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKDescriptorState.h"
#include "Runtime/GfxDevice/vulkan/VKGpuProgram.h"
#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

namespace
{
// Both tools must be executable at these fixed paths. ValidSpirv starts spirv-val by name through
// the shell, so its directory has to be on the PATH as well.
bool ToolsInstalled()
{
    return access("/usr/bin/glslangValidator", X_OK) == 0 && access("/usr/bin/spirv-val", X_OK) == 0;
}

// spirv-val's verdict on the code for Vulkan 1.0.
bool ValidSpirv(const std::vector<uint32_t>& code, std::string& complaint)
{
    // mkstemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal. If no file can be made the function returns false and leaves the
    // complaint as it was.
    char path[] = "/tmp/sorvi-spirv-val-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    // A short write counts as a failure: the && below then keeps spirv-val from judging a
    // truncated module, and the result is false with an empty complaint.
    const bool written = write(fd, code.data(), code.size() * 4) == ssize_t(code.size() * 4);
    close(fd);
    // Deriving the log's name from the unique temporary name keeps parallel test runs from
    // overwriting each other's output. The shell sends both stdout and stderr there, so the
    // complaint holds whatever the validator printed.
    const std::string log = std::string(path) + ".log";
    const std::string command = "spirv-val --target-env vulkan1.0 '" + std::string(path) + "' > '" + log + "' 2>&1";
    const bool valid = written && std::system(command.c_str()) == 0;
    std::ifstream in(log);
    complaint.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(path);
    unlink(log.c_str());
    return valid;
}

// Wraps the declarations and one vec4 expression in a complete fragment shader and returns its
// SPIR-V words. The body is pasted after "target = ", so it must be an expression without a
// semicolon. Callers assert that the result is not empty before they work on it.
std::vector<uint32_t> Fragment(const std::string& declarations, const std::string& body)
{
    return CompileVulkanGLSL("#version 450\n" + declarations + "layout(location = 0) out vec4 target;\n" +
                                 "void main() { target = " + body + "; }\n",
                             "frag");
}
} // namespace

TEST(VulkanPushConstantTest, AFragmentBlockOfSixteenBytesBecomesPushConstants)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    std::vector<uint32_t> code = Fragment("layout(set = 1, binding = 2) uniform Tint { vec4 tint; };\n", "tint");
    ASSERT_FALSE(code.empty());
    const size_t before = code.size();
    // The result packs the block's old place: the set in the upper half, the binding in the lower,
    // plus the 0x70000000 bits. Set 1, binding 2 therefore gives 0x70010002. The 16-byte block is
    // well within the limit of 128.
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 128), int32_t((1u << 16) | 2u | 0x70000000u));
    // The set and binding decorations take four words each, so removing both saves 2 * 4 * 4 = 32
    // bytes. An exact 32 also shows that no type had to be added: this block is the sole user of
    // its pointer types, unlike in the next test.
    EXPECT_EQ(before * 4 - code.size() * 4, 32u);
    std::string complaint;
    EXPECT_TRUE(ValidSpirv(code, complaint)) << complaint;
}

TEST(VulkanPushConstantTest, OnlyTheFirstBlockWithinTheLimitIsConverted)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    // The big block (256 bytes) stays a uniform buffer; the small one after
    // it converts, and the vec4 pointer type both share is added anew.
    std::vector<uint32_t> code = Fragment("layout(set = 0, binding = 0) uniform Big { vec4 values[16]; };\n"
                                          "layout(set = 0, binding = 1) uniform Small { vec4 tint; };\n"
                                          "layout(set = 0, binding = 3) uniform Other { vec4 more; };\n",
                                          "values[3] + tint + more");
    ASSERT_FALSE(code.empty());
    const size_t before = code.size();
    // Small, at set 0 and binding 1, is the block reported. Other would fit within 128 bytes too
    // but has to stay a uniform buffer, because Vulkan lets a shader entry point use no more than
    // one push constant block.
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 128), int32_t(1u | 0x70000000u));
    // 32 bytes of decorations go, a 16-byte pointer type comes.
    EXPECT_EQ(before * 4 - code.size() * 4, 16u);
    std::string complaint;
    EXPECT_TRUE(ValidSpirv(code, complaint)) << complaint;
}

TEST(VulkanPushConstantTest, CodeWithoutAFittingBlockOrWithABadLengthIsLeftAlone)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "glslangValidator or spirv-val is not installed";
    const std::vector<uint32_t> big =
        Fragment("layout(set = 0, binding = 0) uniform Big { vec4 values[16]; };\n", "values[2]");
    const std::vector<uint32_t> none = Fragment("", "vec4(1.0)");
    ASSERT_FALSE(big.empty());
    ASSERT_FALSE(none.empty());
    std::vector<uint32_t> code = big;
    // -1 means the code was walked and held nothing to convert, here because the 256 bytes of Big
    // exceed 128. The vector must come back word for word, since the caller goes on using it.
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 128), -1);
    EXPECT_EQ(code, big);
    code = none;
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 128), -1);
    // An instruction whose length runs past the end stops the walk.
    code = big;
    // Word 5 is the first one after the five-word SPIR-V header. An instruction's upper 16 bits
    // hold its length in words and its lower 16 the opcode, so this claims 65535 words and keeps
    // the opcode.
    code[5] = (0xFFFFu << 16) | (code[5] & 0xFFFFu);
    const std::vector<uint32_t> broken = code;
    // Damaged code gives 0, as distinct from the -1 for sound code without a fitting block. With a
    // limit of 1024 the 256-byte block would qualify, so the refusal can come from nothing but the
    // bad length.
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 1024), 0);
    EXPECT_EQ(code, broken);
    // Two words are less than the SPIR-V header itself, so there is no instruction to start from.
    code = {0x07230203u, 0x10000u};
    EXPECT_EQ(ConvertUniformBlockToPushConstants(code, 1024), 0);
}

TEST(VulkanProgramBlobTest, StagesMustLieInsideTheBlobInWholeWords)
{
    // The header is one leading word and five pairs of offset and size, 4 + 5 * 8 = 44 bytes,
    // followed here by 40 bytes of room for code. Offsets count from the start of the blob.
    std::vector<uint8_t> blob(44 + 40, 0);
    auto entry = [&](int stage, uint32_t offset, uint32_t size)
    {
        memcpy(&blob[4 + 8 * stage], &offset, 4);
        memcpy(&blob[8 + 8 * stage], &size, 4);
    };
    VKProgramBlob read;
    // One byte less than the header is refused. At exactly 44 bytes the zeroed pairs are accepted
    // and mean that the stage is absent, which shows as a null code pointer.
    EXPECT_FALSE(ReadProgramBlob(blob.data(), 43, read));
    EXPECT_TRUE(ReadProgramBlob(blob.data(), 44, read));
    EXPECT_EQ(read.code[0], nullptr);
    // The blob is 84 bytes long. The first case ends exactly there (44 + 40), the second four
    // bytes later (48 + 40 = 88), and the third starts before byte 44. In the last, 0xFFFFFFF0 +
    // 0x20 wraps to 0x10 in 32 bits, so a bounds check on the plain 32-bit sum would let it
    // through.
    struct Case
    {
        const char* what;
        uint32_t offset, size;
        bool accepted;
    } cases[] = {{"inside", 44, 40, true},
                 {"past the end", 48, 40, false},
                 {"in the header", 40, 8, false},
                 {"not whole words", 44, 6, false},
                 {"wrapping", 0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases)
    {
        // Each case overwrites the same entry of stage 1 and the other stages stay zero, so the
        // verdict depends on this pair alone.
        entry(1, c.offset, c.size);
        EXPECT_EQ(ReadProgramBlob(blob.data(), blob.size(), read), c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(read.code[1], blob.data() + c.offset);
        }
    }
}

TEST(VulkanProgramBlobTest, CompactStagesClaimingHugeSizesAreRefusedBeforeAnyAllocation)
{
    // The compact header: magic, version 1.0, generator, bound, schema, decoded size.
    auto stream = [](uint32_t declared)
    {
        std::vector<uint8_t> bytes(64, 0);
        const uint32_t header[6] = {0x534D4F4Cu, 0x00010000u, 0, 8, 0, declared};
        memcpy(bytes.data(), header, sizeof(header));
        return bytes;
    };
    std::vector<uint32_t> words;
    // The first size is a whole number of words but close to 4 GB. The second, 4100, is one word
    // more than 64 times the 64-byte stream. The third is small but not a multiple of four.
    for (uint32_t declared : {0xFFFFFFF0u, 64u * 64u + 4u, 6u})
    {
        const std::vector<uint8_t> bytes = stream(declared);
        EXPECT_FALSE(ReadStageCode(bytes.data(), uint32_t(bytes.size()), words)) << declared;
        EXPECT_TRUE(words.empty());
    }
    // Plain code must start with the SPIR-V magic number.
    const uint32_t plain[5] = {0x07230203u, 0x10000u, 0, 8, 0};
    // Twenty bytes holding just a SPIR-V header are enough here: the words are copied out without
    // any instruction being required.
    EXPECT_TRUE(ReadStageCode(reinterpret_cast<const uint8_t*>(plain), sizeof(plain), words));
    EXPECT_EQ(words.size(), 5u);
    // The remaining words are zero and the array is still 20 bytes long, so the length cannot be
    // what causes the refusal.
    const uint32_t other[5] = {0x12345678u};
    EXPECT_FALSE(ReadStageCode(reinterpret_cast<const uint8_t*>(other), sizeof(other), words));
}

TEST(VulkanProgramBlobTest, AShortBlobGivesTheEmptyProgramAndBadStagesNone)
{
    ScopedVulkanGlobals globals;
    ConsoleCapture console;
    const std::vector<uint8_t> blob(43, 0);
    // One byte short of the header is not an error for CreateGpuProgramVK: it returns a program
    // without stages or device objects, which the caller owns and deletes.
    GpuProgramVK* empty = CreateGpuProgramVK(FakeDevice(), nullptr, blob.data(), blob.size(), nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->noDeviceObjects);
    EXPECT_FALSE(empty->HasStage(0));
    delete empty;

    // A vertex stage past the blob's end, then one that is not SPIR-V.
    std::vector<uint8_t> bad(64, 0);
    // The words are the leading zero, then stage 0's offset and size. 44 + 40 = 84 runs past the
    // 64 bytes; the later pair, 44 + 20, fits exactly but points at zeros, which lack the SPIR-V
    // magic number.
    const uint32_t words[3] = {0, 44, 40};
    memcpy(bad.data(), words, sizeof(words));
    EXPECT_EQ(CreateGpuProgramVK(FakeDevice(), nullptr, bad.data(), bad.size(), nullptr, nullptr), nullptr);
    const uint32_t inside[3] = {0, 44, 20};
    memcpy(bad.data(), inside, sizeof(inside));
    EXPECT_EQ(CreateGpuProgramVK(FakeDevice(), nullptr, bad.data(), bad.size(), nullptr, nullptr), nullptr);
    // Both bad blobs report one error each. The capture has been running since the start of the
    // test, so this also shows that the short blob did not log the message.
    EXPECT_EQ(console.Count("Error creating GPU program"), 2u);
}

TEST(VulkanProgramBlobTest, ProgramsNeedingMissingFeaturesAreRefusedSilently)
{
    ScopedVulkanGlobals globals;
    ConsoleCapture console;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.vk.hasCubeArrayImages = false;
    caps.vk.hasClipDistance = false;
    std::vector<uint8_t> blob(44, 0);
    GpuProgramParameters parameters;
    parameters.textures.PushBack(TextureParameterInfo{-1, 1, 1, 6});
    // The zeroed header is valid in itself, so the null result comes from the texture parameter
    // and the disabled capability, not from malformed data.
    EXPECT_EQ(CreateGpuProgramVK(FakeDevice(), nullptr, blob.data(), blob.size(), &parameters, nullptr), nullptr);
    blob[0] = 4;
    // No parameters are passed this time, so the refusal rests on the 4 in the blob's leading
    // word.
    EXPECT_EQ(CreateGpuProgramVK(FakeDevice(), nullptr, blob.data(), blob.size(), nullptr, nullptr), nullptr);
    EXPECT_EQ(console.Count("Error creating GPU program"), 0u);
}

TEST(VulkanProgramWriterTest, TheGLSLProgramsOfOurShadersBecomeOneBlockAndSamplersAfterIt)
{
    const std::string text = "#version 330\n"
                             "#ifdef VERTEX\n"
                             "in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n"
                             "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\nuniform float _Scale;\n"
                             "void main() { uv = in_TEXCOORD0.xy * _Scale; gl_Position = in_POSITION0; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform sampler2D _MainTex;\nuniform vec3 _Tint;\nuniform vec4 _Color;\n"
                             "in vec2 uv;\nout vec4 fragColor;\n"
                             "void main() { fragColor = texture(_MainTex, uv) * _Color; }\n"
                             "#endif\n";
    // The uniforms of both stages are gathered into one block, in the order of the text. _Tint
    // keeps its place although the fragment code does not read it.
    const VulkanProgramSource source = TranslateToVulkanGLSL(text);
    ASSERT_EQ(source.constantBuffers.size(), 1u);
    const ShaderConstantBufferText& globals = source.constantBuffers[0];
    ASSERT_EQ(globals.parameters.size(), 4u);
    // std140: the matrix at 0, the float at 64, the vec3 at 80, the vec4 at 96.
    EXPECT_EQ(globals.parameters[0].name, "sorvi_MatrixVP");
    EXPECT_TRUE(globals.parameters[0].isMatrix);
    // The float ends at 68, and std140 aligns a vec3 to 16, hence 80. The vec3 ends at 92, which
    // moves the vec4 on to 96, and 96 + 16 gives the size of 112.
    const int offsets[4] = {0, 64, 80, 96};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(globals.parameters[size_t(i)].index, offsets[i]) << globals.parameters[size_t(i)].name;
    EXPECT_EQ(globals.size, 112u);
    ASSERT_EQ(source.bindings.size(), 2u);
    EXPECT_EQ(source.bindings[0].kind, 1);
    EXPECT_EQ(uint32_t(source.bindings[0].index), (1u << 27) | (1u << 28));
    EXPECT_EQ(source.bindings[1].name, "_MainTex");
    EXPECT_EQ(uint32_t(source.bindings[1].index) & 0xFFFFu, 1u);
    // Position and texture coordinate 0 at their channels' locations.
    const std::vector<std::pair<uint32_t, uint32_t>> channels = {{0, 12}, {3, 15}};
    EXPECT_EQ(source.channels, channels);
    // A plain return keeps the checks above as a pass; GTEST_SKIP would report the whole test as
    // skipped although they need no compiler.
    if (!VulkanCompilerAvailable())
        return;
    ShaderProgramText program;
    std::string error;
    ASSERT_TRUE(MakeVulkanProgram(text, program, &error)) << error;
    EXPECT_EQ(program.programType, kVulkanProgramType);
    VKProgramBlob blob;
    ASSERT_TRUE(ReadProgramBlob(reinterpret_cast<const uint8_t*>(program.code.data()), program.code.size(), blob));
    EXPECT_NE(blob.code[0], nullptr);
    EXPECT_NE(blob.code[1], nullptr);
    EXPECT_EQ(blob.code[2], nullptr);
}

// The built-in shaders' helpers read the pixel's place and the camera depth
// by the device's conventions: the translation takes the top-origin branches
// (rows turned over on the screen, depth samples as they are), which the
// OpenGL text leaves to its own compiler.
TEST(VulkanProgramWriterTest, TheHelpersTakeTheConventionsOfTheTopOriginDevices)
{
    const std::string text = std::string("#version 330\n"
                                         "#ifdef VERTEX\n"
                                         "in vec4 in_POSITION0;\n"
                                         "void main() { gl_Position = in_POSITION0; }\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform sampler2D _CameraDepthTexture;\n"
                                         "uniform vec4 _ScreenParams;\nuniform vec4 _ProjectionParams;\n"
                                         "out vec4 fragColor;\n") +
                             kDeviceConventionsGLSL +
                             "void main() {\n"
                             "    vec2 uv = SorviScreenUV(_ScreenParams, _ProjectionParams);\n"
                             "    fragColor = vec4(SorviClipDepth(texture(_CameraDepthTexture, uv).r));\n"
                             "}\n"
                             "#endif\n";
    const VulkanProgramSource source = TranslateToVulkanGLSL(text);
    // These searches match the helpers' text literally, so even a change of spacing in
    // kDeviceConventionsGLSL makes them fail.
    EXPECT_NE(source.fragment.find("if (projectionParams.x > 0.0) uv.y = 1.0 - uv.y;"), std::string::npos)
        << source.fragment;
    EXPECT_NE(source.fragment.find("return stored;"), std::string::npos) << source.fragment;
    EXPECT_EQ(source.fragment.find("2.0 * stored - 1.0"), std::string::npos) << source.fragment;
    // No conditional may be left over, "#ifdef" included: the branches are chosen during
    // translation, not by the GLSL compiler afterwards.
    EXPECT_EQ(source.fragment.find("#if"), std::string::npos) << source.fragment;
    if (!VulkanCompilerAvailable())
        return;
    ShaderProgramText program;
    std::string error;
    EXPECT_TRUE(MakeVulkanProgram(text, program, &error)) << error;
}

// The programs that rebuild positions from the depth texture (lights, shadowed
// variants, reflections, camera motion) all translate and compile.
TEST(VulkanProgramWriterTest, EveryProgramOfTheDeferredShadersCompiles)
{
    if (!VulkanCompilerAvailable())
        GTEST_SKIP() << "glslangValidator is not installed";
    const ShaderText texts[] = {MakeDeferredShadingShaderText(), MakePrePassLightingShaderText(),
                                MakeDeferredReflectionsShaderText(), MakeMotionVectorsShaderText()};
    for (const ShaderText& text : texts)
    {
        // Counts the variants reached, because the nested loops would pass without checking
        // anything if a shader had no passes or no fragment variants.
        int compiled = 0;
        for (const ShaderSubShaderText& subShader : text.subShaders)
            for (const ShaderPassText& pass : subShader.passes)
                for (const ShaderVariantText& variant : pass.stages[kShaderStageFragment])
                {
                    // The OpenGL core text is the input of the translation, so a variant without
                    // one ends the test at once, before the iterator is used.
                    const auto gl = variant.programs.find(kShaderPlatformGLCore);
                    ASSERT_NE(gl, variant.programs.end()) << text.name;
                    ShaderProgramText program;
                    std::string error;
                    EXPECT_TRUE(MakeVulkanProgram(gl->second.code, program, &error)) << text.name << ": " << error;
                    ++compiled;
                }
        EXPECT_GT(compiled, 0) << text.name;
    }
}
