/*
 * Checks that a logging device turns calls into lines of text, passes them to a target device and
 * hands back its answers, and that the numbered table of operations keeps its slots and names.
 * Without a target, the base implementations run, so a call built from other operations is
 * followed in the log by those inner calls. The later tests work on the table itself: they keep
 * arguments in tuples, apply them to another device by slot number, and walk the slots at compile
 * time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

namespace
{
TEST(LoggingGfxDeviceTest, ScriptedCallsGiveTheHandWrittenLog)
{
    LoggingGfxDevice device;
    const ColorRGBA color(0.5f, 0.25f, 0.0f, 1.0f);
    const RectInt viewport{0, 0, 640, 480};
    Matrix4x4f world;
    world.SetIdentity();
    // A 3 in element 12 must come out as the thirteenth logged number, which pins the order in
    // which a matrix is printed.
    world[12] = 3.0f;
    int marker = 0;

    device.BeginFrame();
    device.Clear(7, &color, 1.0f, 0);
    device.SetViewport(&viewport);
    device.SetWorldMatrixAndType(&world, 4);
    device.SetTextureParams(DeviceTextureId{12}, 2, 1, 0, 1, 0, true, 4, -0.5f);
    device.SetBlendState(reinterpret_cast<const DeviceBlendState*>(&marker));
    device.SetDepthState(nullptr);
    // The same pointer comes again after another state call and must again be @1: the number
    // belongs to the address, not to the call.
    device.SetBlendState(reinterpret_cast<const DeviceBlendState*>(&marker));
    device.SetTextureName(DeviceTextureId{3}, "Sky");
    device.DrawNullGeometry(0, 3, 1);
    device.EndFrame();
    device.PresentFrameEx(-1);

    const std::vector<std::string> expected = {
        "BeginFrame()",
        "Clear(7, {0.5, 0.25, 0, 1}, 1, 0)",
        "SetViewport({0, 0, 640, 480})",
        "SetWorldMatrixAndType({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1}, 4)",
        // The base implementation runs and calls the two operations it is made of.
        "SetWorldMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1})",
        "SetInvertedWorldWinding(true)",
        "SetTextureParams(tex:12, 2, 1, 0, 1, 0, true, 4, -0.5)",
        "SetBlendState(@1)",
        "SetDepthState(null)",
        "SetBlendState(@1)",
        "SetTextureName(tex:3, \"Sky\")",
        "DrawNullGeometry(0, 3, 1)",
        "EndFrame()",
        "PresentFrameEx(-1)",
        "PresentFrame()",
    };
    EXPECT_EQ(device.GetLog(), expected);
    EXPECT_EQ(device.CountCalls(kGfxOp_SetBlendState), 2);
    // BeginFrame was the first call, so this pins its slot to 132.
    EXPECT_EQ(device.GetLoggedSlots().front(), 132);
}

TEST(LoggingGfxDeviceTest, ForwardsToItsTargetAndReturnsItsAnswers)
{
    // Declared before the logging device, so it is destroyed after the device that points to it.
    NullGfxDevice null(kMemGfxDevice);
    LoggingGfxDevice device(&null);
    EXPECT_EQ(device.GetRenderer(), kGfxApiNull);

    RectInt rect;
    device.GetViewport(&rect);
    EXPECT_EQ(rect.width, 1);
    EXPECT_TRUE(device.IsValidState());
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetDesc().size, 64u);
    device.DeleteBuffer(buffer);

    // The four lines are GetViewport, IsValidState, CreateBuffer and DeleteBuffer. The earlier
    // GetRenderer call leaves none.
    ASSERT_EQ(device.GetLog().size(), 4u);
    EXPECT_EQ(device.GetLog()[0], "GetViewport(@1)");
    EXPECT_EQ(device.GetLog()[2].substr(0, 13), "CreateBuffer(");
}

TEST(LoggingGfxDeviceTest, OperationTableFollowsTheSlotOrder)
{
    // These numbers are fixed on purpose: an operation inserted in the middle of the table shifts
    // the slots behind it and fails here.
    EXPECT_EQ(kGfxOperationCount, 244);
    EXPECT_EQ(kGfxOp_SetWindowSwapChain, 242);
    EXPECT_EQ(kGfxOp_CompletePendingGeometryJobs, 234);
    EXPECT_STREQ(GetGfxDeviceOperationName(0), "~GfxDevice");
    EXPECT_STREQ(GetGfxDeviceOperationName(kGfxOp_Clear), "Clear");
    EXPECT_EQ(kGfxOp_Clear, 7);
    EXPECT_EQ(kGfxOp_SetRenderTargets, 230);
    EXPECT_EQ(kGfxOp_SetShaders, 232);
    EXPECT_EQ(GetGfxDeviceOperationBaseKind(kGfxOp_Clear), kGfxBasePure);
    EXPECT_EQ(GetGfxDeviceOperationBaseKind(kGfxOp_Flush), kGfxBaseNoop);
    EXPECT_EQ(GetGfxDeviceOperationBaseKind(kGfxOp_SetViewMatrix), kGfxBaseImpl);
}
} // namespace

#include "Runtime/GfxDevice/Core/GfxDeviceOperationTraits.h"

namespace
{
TEST(GfxOperationTraitsTest, StoredArgumentsReplayOntoAnotherDevice)
{
    // What a recorder and a replayer do: keep the arguments, call later.
    const RectInt scissor{1, 2, 3, 4};
    // The tuple keeps the pointer, not the rectangle, so scissor has to live until the replay.
    GfxOperation<kGfxOp_SetScissorRect>::Arguments scissorArgs{&scissor};
    GfxOperation<kGfxOp_DrawNullGeometry>::Arguments drawArgs{5, 6, 7};
    static_assert(
        std::is_same_v<GfxOperation<kGfxOp_Clear>::Arguments, std::tuple<uint32_t, const ColorRGBA*, float, int32_t>>);
    static_assert(std::is_same_v<GfxOperation<kGfxOp_GetSRGBWrite>::Result, bool>);
    static_assert(GfxOperation<kGfxOp_SetViewMatrix>::kThreadedClient);
    static_assert(!GfxOperation<kGfxOp_GetStereoMatrix>::kThreadedClient);
    static_assert(GfxOperation<kGfxOp_Clear>::kBase == kGfxBasePure);

    LoggingGfxDevice replayed;
    CallGfxOperation<kGfxOp_SetScissorRect>(replayed, scissorArgs);
    CallGfxOperation<kGfxOp_DrawNullGeometry>(replayed, drawArgs);
    EXPECT_EQ(CallGfxOperation<kGfxOp_GetMaxGraphicsJobs>(replayed, std::tuple<>()), 128);
    EXPECT_EQ(replayed.GetLog(), (std::vector<std::string>{"SetScissorRect({1, 2, 3, 4})", "DrawNullGeometry(5, 6, 7)",
                                                           "GetMaxGraphicsJobs()"}));

    // Every slot is reachable by number, in order, with its name.
    int visited = 0;
    bool namesMatch = true;
    // Slot is a template parameter of the lambda because GfxOperation needs its number at compile
    // time.
    ForEachGfxOperation(
        [&]<int Slot>()
        {
            namesMatch = namesMatch && std::string(GfxOperation<Slot>::kName) == GetGfxDeviceOperationName(Slot);
            ++visited;
        });
    // With 244 operations the walk makes 243 visits, so one slot is left out.
    EXPECT_EQ(visited, kGfxOperationCount - 1);
    EXPECT_TRUE(namesMatch);
}
} // namespace
