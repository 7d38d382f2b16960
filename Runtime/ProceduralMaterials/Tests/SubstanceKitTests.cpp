/*
 * Drives the kit the way a host program would: SubstancePackageWriter builds a package in memory,
 * the linker takes it and turns the selected outputs into a linked binary, and a handle made from
 * that binary computes the outputs pushed to it. Results come back through callbacks, which write
 * into the KitRecorder that g_Recorder points at, and the tests compare its pixels, uids and
 * counts with values worked out by hand. Packages have to be pushed and outputs selected before
 * Link, and Link has to run before Compute. One test works without the fixture and checks the
 * package reader alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"

namespace
{
// Colours are RGBA floats from 0 to 1. Black keeps alpha 1 as well, so a checker of the two has
// alpha 255 in every cell.
const float kWhite[4] = {1, 1, 1, 1};
const float kBlack[4] = {0, 0, 0, 1};

// What the callbacks saw; one test at a time uses it.
struct KitRecorder
{
    // Filled together with images, so the same index in both lists belongs to the same output, in
    // order of completion.
    std::vector<uint32_t> completed;
    std::vector<SubstanceKitOutputImage> images;
    // One entry per renumbered uid: kind (1 for an input, 0 for an output), old uid, new uid.
    std::vector<std::vector<uint32_t>> collisions;
    int shortages = 0;
    std::vector<uint8_t> imagePixels; // handed to image inputs
};
// The callbacks reach the running test through this global, since several of them, such as the
// allocator and the collision callback, receive nothing that leads back to the fixture. It is set
// for the span from SetUp to TearDown.
KitRecorder* g_Recorder = nullptr;

// Plain malloc, with the second argument ignored. TearDown releases the fetched pixels with
// std::free, so this has to stay malloc or both must change together.
void* TestMalloc(size_t size, size_t)
{
    return std::malloc(size);
}
void TestFree(void* memory)
{
    std::free(memory);
}
// Turns the output's index into its uid, then fetches the image by that uid. The fetched pixels
// belong to the recorder from here on. A failed ASSERT returns before anything is recorded, which
// the tests notice through their check of images.size().
void TestCompleted(SubstanceKitHandle* handle, uint32_t index)
{
    SubstanceKitOutputDesc desc{};
    ASSERT_EQ(substanceHandleGetOutputDesc(handle, index, &desc), 0u);
    SubstanceKitOutputImage image{};
    ASSERT_EQ(substanceHandleGetOutputs(handle, kSubstanceKitFetchByUid, desc.uid, 1, &image), 0u);
    g_Recorder->completed.push_back(desc.uid);
    g_Recorder->images.push_back(image);
}
void TestCollision(uint32_t kind, uint32_t oldUid, uint32_t newUid)
{
    g_Recorder->collisions.push_back({kind, oldUid, newUid});
}
void TestShortage(SubstanceKitHandle*)
{
    ++g_Recorder->shortages;
}
// Supplies an image of whatever size the kit asks for. The pixels live in the recorder because the
// kit gets a bare pointer that must outlast this call; another request refills the same vector, so
// the earlier pointer should not be relied on after that.
void TestInputImage(SubstanceKitHandle*, uint32_t, SubstanceKitTextureInput* input)
{
    g_Recorder->imagePixels.assign(size_t(input->width) * input->height * 4, 0);
    for (size_t i = 0; i < g_Recorder->imagePixels.size(); i += 4)
        g_Recorder->imagePixels[i] = 200; // red 200, the rest 0
    input->data = g_Recorder->imagePixels.data();
}

// An engine context with the test callbacks, and a linker over it.
class SubstanceKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that a callback fired by any of the calls below finds a recorder.
        g_Recorder = &m_Recorder;
        ASSERT_EQ(substanceContextInit(&m_Context, this, kSubstanceKitEngineVersion, 0), 0u);
        // Every function is converted to the one SubstanceKitCallback type, so its parameters have
        // to match what the kit passes for that callback id.
        substanceContextSetCallback(m_Context, kSubstanceKitCallbackMalloc, SubstanceKitCallback(&TestMalloc));
        substanceContextSetCallback(m_Context, kSubstanceKitCallbackFree, SubstanceKitCallback(&TestFree));
        substanceContextSetCallback(m_Context, kSubstanceKitCallbackOutputCompleted,
                                    SubstanceKitCallback(&TestCompleted));
        substanceContextSetCallback(m_Context, kSubstanceKitCallbackMemoryShortage,
                                    SubstanceKitCallback(&TestShortage));
        substanceContextSetCallback(m_Context, kSubstanceKitCallbackInputImage, SubstanceKitCallback(&TestInputImage));
        ASSERT_EQ(substanceLinkerContextInit(&m_LinkerContext, kSubstanceKitLinkerVersion, kSubstanceKitLinkerPlatform),
                  0u);
        substanceLinkerContextSetCallback(m_LinkerContext, kSubstanceKitCallbackUidCollision,
                                          SubstanceKitCallback(&TestCollision));
        ASSERT_EQ(substanceLinkerHandleInit(&m_Linker, m_LinkerContext), 0u);
    }
    void TearDown() override
    {
        // The fetched images were allocated through TestMalloc and are owned by the test, so they
        // are freed here rather than by the handle.
        for (SubstanceKitOutputImage& image : m_Recorder.images)
            std::free(image.pixels);
        // Null when the test did not reach a successful Link, as in the test of refused calls. The
        // handle goes before the context it was made from, and the linker handle before its linker
        // context.
        if (m_Handle != nullptr)
            substanceHandleRelease(m_Handle);
        substanceLinkerHandleRelease(m_Linker);
        substanceLinkerContextRelease(m_LinkerContext);
        substanceContextRelease(m_Context);
        g_Recorder = nullptr;
    }

    // Links the selected outputs and makes m_Handle from the result. It expects to be called once
    // per test, because a second call would overwrite m_Handle without releasing the first.
    void Link()
    {
        const void* bytes = nullptr;
        size_t size = 0;
        ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &bytes, &size), 0u);
        // Copied into a member, so the bytes the handle is made from stay valid until after
        // TearDown has released it, whatever becomes of the linker's buffer.
        m_Linked.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        ASSERT_EQ(substanceHandleInit(&m_Handle, m_Context, m_Linked.data(), m_Linked.size(), nullptr), 0u);
    }

    // Queues one output and runs the queue. The tests read the recorder straight afterwards, so
    // they count on the completion callback having run before the start call returns. An ASSERT
    // that fails here ends this helper and not the test, which is why callers assert images.size()
    // before indexing.
    void Compute(uint32_t uid)
    {
        ASSERT_EQ(substanceHandlePushOutputs(m_Handle, kSubstanceKitPushCompute, &uid, 1, nullptr), 0u);
        ASSERT_EQ(substanceHandleStart(m_Handle, 0), 0u);
    }

    // The framework builds a new fixture for each test, so the records start out empty.
    KitRecorder m_Recorder;
    SubstanceKitContext* m_Context = nullptr;
    SubstanceKitLinkerContext* m_LinkerContext = nullptr;
    SubstanceKitLinkerHandle* m_Linker = nullptr;
    SubstanceKitHandle* m_Handle = nullptr;
    std::vector<uint8_t> m_Linked;
};

// Addresses a pixel of the largest level, assuming four bytes a pixel and rows without padding.
// There is no bounds check: x and y must lie inside the image.
const uint8_t* PixelAt(const SubstanceKitOutputImage& image, int x, int y)
{
    return static_cast<const uint8_t*>(image.pixels) + (size_t(y) * image.width + x) * 4;
}

// Round trip first: names, uids and the bound parameter must survive writing and reading. Then the
// same bytes are damaged in different ways, and each damaged form must be refused.
TEST(SubstanceKitPackageTest, ReadsWhatItWritesAndRefusesEveryTruncationAndBadReference)
{
    SubstancePackageWriter writer;
    writer.Graph("wood", 5, 4).Input(7, kSubstanceKitInt2, "$outputsize", 5, 4).Input(8, kSubstanceKitFloat, "mix");
    const uint32_t a = writer.Node(kSubstanceNodeChecker, {4, 1, 1, 1, 1, 0, 0, 0, 1});
    const uint32_t b = writer.Node(kSubstanceNodeNoise, {8, 3});
    const uint32_t blend = writer.Node(kSubstanceNodeBlend, {0.5f}, a, b);
    // Parameter 0 of the blend, written as 0.5, is tied to input 8. Nodes are numbered in the
    // order they are made, so the blend is nodes[2] when read back.
    writer.Bind(blend, 0, 8).Output(20, blend, "diffuse");
    const std::vector<uint8_t> bytes = writer.Bytes();

    SubstanceKitPackage package;
    ASSERT_TRUE(ReadSubstanceKitPackage(bytes.data(), bytes.size(), package));
    ASSERT_EQ(package.graphs.size(), 1u);
    EXPECT_EQ(package.graphs[0].name, "wood");
    EXPECT_EQ(package.graphs[0].inputs[1].name, "mix");
    EXPECT_EQ(package.graphs[0].nodes[2].params[0].inputUid, 8u);
    EXPECT_EQ(package.graphs[0].outputs[0].uid, 20u);

    // Tries every shorter length, from 0 to one byte less than the whole, so a cut in the middle
    // of any field is covered. With the extra byte below, the exact size is the one length
    // accepted.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ReadSubstanceKitPackage(bytes.data(), length, package)) << length;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ReadSubstanceKitPackage(longer.data(), longer.size(), package));

    // A node reading itself, and a count larger than the bytes could hold.
    SubstancePackageWriter cyclic;
    cyclic.Node(kSubstanceNodeLevels, {0, 1}, 0);
    const std::vector<uint8_t> cyclicBytes = cyclic.Bytes();
    EXPECT_FALSE(ReadSubstanceKitPackage(cyclicBytes.data(), cyclicBytes.size(), package));
    std::vector<uint8_t> huge = bytes;
    huge[8] = 0xFF; // graph count
    EXPECT_FALSE(ReadSubstanceKitPackage(huge.data(), huge.size(), package));
    // The same package object held a good graph earlier, so this also shows that a refused read
    // leaves no old contents behind.
    EXPECT_TRUE(package.graphs.empty());
}

TEST_F(SubstanceKitTest, ComputesAPushedCheckerWithItsMipChain)
{
    const std::vector<uint8_t> package = SubstancePackageWriter::Checker("tiles", 4, kWhite, kBlack, 11, 4);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 11), 0u);
    Link();
    SubstanceKitInputDesc input{};
    // This package has no inputs, so index 0 is already past the end.
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 0, &input), kSubstanceKitNoIndex);
    Compute(11);
    ASSERT_EQ(m_Recorder.images.size(), 1u);
    const SubstanceKitOutputImage& image = m_Recorder.images[0];
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.format, kSubstanceKitRGBA8);
    // 4-pixel cells: (cx + cy) even is white.
    const struct
    {
        int x, y;
        uint8_t value;
    } cases[] = {{0, 0, 255}, {3, 3, 255}, {4, 0, 0}, {0, 4, 0}, {4, 4, 255}, {15, 0, 0}, {15, 15, 255}};
    // Dividing by 4 gives the cell: (4, 0) is cell (1, 0), an odd sum, so black; (15, 15) is cell
    // (3, 3), sum 6, so white.
    for (const auto& c : cases)
    {
        EXPECT_EQ(PixelAt(image, c.x, c.y)[0], c.value) << c.x << "," << c.y;
        EXPECT_EQ(PixelAt(image, c.x, c.y)[3], 255);
    }
    // The 2x2 level averages four cells of each colour: 128.
    const uint8_t* levels = static_cast<const uint8_t*>(image.pixels);
    // Levels follow one another, largest first: 16x16, 8x8 and 4x4 pixels come before the 2x2
    // level, which therefore starts at byte 1344. The 4x4 level has one pixel per cell, so a 2x2
    // pixel averages two white and two black: 127.5, rounded up to 128.
    const size_t level3 = (256 + 64 + 16) * 4;
    EXPECT_EQ(levels[level3], 128);
    // A second start without pushed outputs computes nothing.
    const uint64_t computed = substanceContextGetComputeCount(m_Context);
    ASSERT_EQ(substanceHandleStart(m_Handle, 0), 0u);
    EXPECT_EQ(substanceContextGetComputeCount(m_Context), computed);
}

TEST_F(SubstanceKitTest, ASecondPushOfOnePackageRenumbersItsUidsThroughTheCallback)
{
    SubstancePackageWriter writer;
    writer.Graph("a", 2, 2).Input(3, kSubstanceKitFloat, "shade", 0.25f);
    const uint32_t node = writer.Node(kSubstanceNodeUniform, {0, 0, 0, 1});
    writer.Bind(node, 0, 3).Output(4, node, "diffuse");
    const std::vector<uint8_t> package = writer.Bytes();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()), 0u);
    EXPECT_TRUE(m_Recorder.collisions.empty());
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()), 0u);
    ASSERT_EQ(m_Recorder.collisions.size(), 2u);
    // The first push holds uids 3 and 4, so the second copy gets the next free ones: input 3
    // becomes 5, then output 4 becomes 6. The first copy keeps its numbers.
    EXPECT_EQ(m_Recorder.collisions[0], (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(m_Recorder.collisions[1], (std::vector<uint32_t>{0, 4, 6}));

    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 4), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 6), 0u);
    // An unknown uid is refused without losing the two selections made before it, since both
    // outputs still compute below.
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 99), kSubstanceKitUnknownUid);
    Link();
    // The copy's input is its own: setting it changes only the copy's output.
    SubstanceKitInputDesc desc{};
    ASSERT_EQ(substanceHandleGetInputDesc(m_Handle, 1, &desc), 0u);
    EXPECT_EQ(desc.uid, 5u);
    const float value[4] = {1, 0, 0, 0};
    // The input is named by its index in the linked binary, 1, and not by its uid, 5. It is pushed
    // before either output is computed, so output 4 would show the change too if the copies shared
    // an input.
    ASSERT_EQ(substanceHandlePushSetInput(m_Handle, kSubstanceKitPushSetValue, 1, kSubstanceKitFloat, value, nullptr),
              0u);
    Compute(4);
    Compute(6);
    ASSERT_EQ(m_Recorder.images.size(), 2u);
    // Output 4 keeps the default shade: 0.25 * 255 = 63.75, which rounds to 64. Output 6 has the
    // red of 1 set above.
    EXPECT_EQ(PixelAt(m_Recorder.images[0], 0, 0)[0], 64);
    EXPECT_EQ(PixelAt(m_Recorder.images[1], 0, 0)[0], 255);
}

TEST_F(SubstanceKitTest, ConstantsShufflesImageInputsAndTheBudget)
{
    SubstancePackageWriter writer;
    writer.Graph("g", 3, 3).Input(1, kSubstanceKitInt2, "$outputsize", 3, 3).Input(2, kSubstanceKitImage, "photo");
    const uint32_t image = writer.Node(kSubstanceNodeImage, {});
    writer.Bind(image, 0, 2).Output(9, image, "diffuse");
    const std::vector<uint8_t> package = writer.Bytes();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()), 0u);
    const float size[4] = {2, 1, 0, 0};
    // Sizes are powers of two given as exponents, so 2 and 1 make a 4 x 2 image in place of the
    // graph's 8 x 8. The unequal sides would reveal swapped axes.
    ASSERT_EQ(substanceLinkerHandleSetConstantInput(m_Linker, 1, size), 0u);
    // Alpha from red, inverted through its levels.
    SubstanceKitShuffle shuffle{{{9, 0, 0, 1}, {9, 1, 0, 1}, {9, 2, 0, 1}, {9, 0, 1, 0}}, 1};
    uint32_t created = 0;
    // Each shuffle entry names a source uid, one of its channels and a low and high level. The
    // first three pass red, green and blue through; the last takes channel 0 with levels 1 to 0,
    // so red 200 gives alpha 255 - 200 = 55. The photo's own alpha is 0, so it could not yield 55
    // by either levels.
    ASSERT_EQ(substanceLinkerHandleCreateOutputEx(m_Linker, &created, kSubstanceKitRGBA8, 1, 2, &shuffle), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 9), 0u);
    Link();
    // Only the image input is left to set; the size is baked.
    SubstanceKitInputDesc desc{};
    ASSERT_EQ(substanceHandleGetInputDesc(m_Handle, 0, &desc), 0u);
    EXPECT_EQ(desc.uid, 2u);
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 1, &desc), kSubstanceKitNoIndex);
    uint8_t resources[kSubstanceKitResourcesSize] = {};
    const uint32_t budget = 16;
    // The budget is a 32-bit value at byte 68 of the resource block; memcpy writes it without
    // needing the byte array to be aligned. The switch has to come before Compute for the budget
    // to apply to it.
    std::memcpy(resources + 68, &budget, 4);
    ASSERT_EQ(substanceHandleSwitchHard(m_Handle, nullptr, resources, nullptr, nullptr), 0u);
    Compute(created);
    // Going over the budget is reported but does not stop the work: the image still arrives
    // complete. Output 9 was selected too, but it was not pushed, so there is one image.
    ASSERT_EQ(m_Recorder.images.size(), 1u);
    const SubstanceKitOutputImage& out = m_Recorder.images[0];
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(PixelAt(out, 1, 1)[0], 200);
    EXPECT_EQ(PixelAt(out, 1, 1)[3], 55);
    EXPECT_EQ(m_Recorder.shortages, 1); // 32 bytes against a 16-byte budget
}

// The checker feeds, through levels, a normal map (which reads the rows above
// and below) and, in the same rows, the blend that mixes the two: every pixel
// must see the checker of its own row. The expected bytes follow the node
// formulas.
TEST_F(SubstanceKitTest, ASourceReadByANormalMapAndByItsOwnRowAgrees)
{
    SubstancePackageWriter writer;
    writer.Graph("bumps", 3, 3);
    const uint32_t checker = writer.Node(kSubstanceNodeChecker, {2, 1, 1, 1, 1, 0, 0, 0, 1});
    // Levels 0 to 1 leave the checker's values unchanged, so the expected heights below can ignore
    // this node.
    const uint32_t levels = writer.Node(kSubstanceNodeLevels, {0, 1}, checker);
    const uint32_t normal = writer.Node(kSubstanceNodeNormal, {2}, levels);
    const uint32_t blend = writer.Node(kSubstanceNodeBlend, {0.25f}, checker, normal);
    writer.Output(5, blend, "diffuse");
    const std::vector<uint8_t> package = writer.Bytes();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceKitSelectOne, 5), 0u);
    Link();
    Compute(5);
    ASSERT_EQ(m_Recorder.images.size(), 1u);
    const SubstanceKitOutputImage& image = m_Recorder.images[0];
    ASSERT_EQ(image.width, 8);
    // The checker's value at a pixel: 8 pixels hold 2 cells, so cells are 4 wide. The mask wraps
    // coordinates round the edge, as the normal map's neighbours do; x + 7 is thus the pixel to
    // the left without going negative.
    auto height = [](int x, int y) { return (((x & 7) / 4 + (y & 7) / 4) & 1) == 0 ? 1.0f : 0.0f; };
    auto byte = [](float v) { return uint8_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const float dx = (height(x + 1, y) - height(x + 7, y)) * 2;
            const float dy = (height(x, y + 1) - height(x, y + 7)) * 2;
            const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
            // At (0, 0) both differences are (1 - 0) * 2 = 2, the length is 3 and the normal's
            // bytes-to-be are 1/6, 1/6 and 2/3. Blended a quarter of the way from the height 1,
            // red is 0.7917, or 202, and blue is 0.9167, or 234.
            const float n[3] = {-dx / length * 0.5f + 0.5f, -dy / length * 0.5f + 0.5f, 1.0f / length * 0.5f + 0.5f};
            for (int c = 0; c < 3; ++c)
            {
                const float h = height(x, y);
                EXPECT_EQ(PixelAt(image, x, y)[c], byte(h + (n[c] - h) * 0.25f)) << x << "," << y << " " << c;
            }
        }
}

TEST_F(SubstanceKitTest, RefusesBadCallsWithTheirCodes)
{
    // Four bytes end before the graph count at byte 8, so no package can be read from them.
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, "SBSK", 4), kSubstanceKitInvalidPackage);
    const void* bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &bytes, &size), kSubstanceKitNothingSelected);
    SubstanceKitContext* context = nullptr;
    // The version passed is 1 instead of kSubstanceKitEngineVersion. The call is expected to fail,
    // so there is no context to release, and likewise no handle further down.
    EXPECT_EQ(substanceContextInit(&context, nullptr, 1, 0), kSubstanceKitWrongVersion);
    SubstanceKitHandle* handle = nullptr;
    // The linker accepts a package like this one, but a handle needs the linker's result: the
    // written form must be refused when it skips that step.
    const std::vector<uint8_t> unlinked = SubstancePackageWriter::Checker("t", 2, kWhite, kBlack, 1, 1);
    EXPECT_EQ(substanceHandleInit(&handle, m_Context, unlinked.data(), unlinked.size(), nullptr),
              kSubstanceKitInvalidPackage);
}
} // namespace
