/*
 * Checks the GL matrix push, pop, identity and projection calls against a logging device, and the
 * MatrixStack type on its own. The fixture installs its device for the thread, and the tests mark
 * each matrix with one translation number that they read back from element 12. The immediate
 * stacks are shared state outside the fixture, so teardown replaces them with fresh ones;
 * otherwise the depth left by one test would carry into the next.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Scripting/GLMatrixOperations.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxDeviceStartupObjects.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // In a column-major 4 x 4 matrix, element 12 is the first row of the last column, the x
    // translation.
    m[12] = x;
    return m;
}

class GLMatrixOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDeviceForThread(&m_Device); }
    void TearDown() override
    {
        SetGfxDeviceForThread(nullptr);
        GetImmediateMatrixStacks() = ImmediateMatrixStacks();
    }
    // Gives the view, world and projection matrices the same mark, so one number tells which push
    // a later pop went back to.
    void SetAll(float x)
    {
        const Matrix4x4f m = Translation(x);
        m_Device.SetViewMatrix(&m);
        m_Device.SetWorldMatrix(&m);
        m_Device.SetProjectionMatrix(&m);
    }
    LoggingGfxDevice m_Device;
};

TEST_F(GLMatrixOperationsTest, PopsRestoreInReverseOrder)
{
    SetAll(1.0f);
    GLPushMatrix();
    SetAll(2.0f);
    GLPushMatrix();
    SetAll(3.0f);
    GLPopMatrix();
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 2.0f);
    EXPECT_EQ((*m_Device.GetViewMatrix())[12], 2.0f);
    EXPECT_EQ((*m_Device.GetSourceProjectionMatrix())[12], 2.0f);
    GLPopMatrix();
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 1.0f);
    EXPECT_EQ((*m_Device.GetViewMatrix())[12], 1.0f);
}

TEST_F(GLMatrixOperationsTest, FullAndEmptyStacksReport)
{
    LogCapture log;
    for (int i = 0; i < 15; ++i)
    {
        SetAll(float(i));
        GLPushMatrix();
    }
    EXPECT_TRUE(log.Messages().empty());
    SetAll(99.0f);
    GLPushMatrix();
    // One push on full stacks gives three messages, one for each of the three matrices saved.
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 3u);
    // The 16th push saved nothing: its pop restores the 15th push.
    GLPopMatrix();
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 14.0f);
    // One pop has run already, so 14 more undo all 15 pushes that saved something, and the last
    // brings back the first push's 0.
    for (int i = 0; i < 14; ++i)
        GLPopMatrix();
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 0.0f);
    // The 5 is there to be overwritten: the pop on empty stacks reports and still sets the
    // matrices.
    SetAll(5.0f);
    GLPopMatrix();
    EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
    // An unmatched pop sets the bottom entries: the outermost push's values.
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 0.0f);
}

TEST_F(GLMatrixOperationsTest, IdentityViewAndStereoEyes)
{
    SetAll(4.0f);
    GLLoadIdentity();
    EXPECT_EQ((*m_Device.GetViewMatrix())[12], 0.0f);

    m_Device.SetSinglePassStereoFlag(true);
    // Eye 1 starts at 7, the identity load turns it to 0, and the pop has to bring the 7 back.
    const Matrix4x4f eyeView = Translation(7.0f);
    m_Device.SetStereoMatrix(1, kStereoMatrixView, &eyeView);
    GLPushMatrix();
    GLLoadIdentity();
    Matrix4x4f read;
    m_Device.GetStereoMatrix(1, kStereoMatrixView, &read);
    EXPECT_EQ(read[12], 0.0f);
    GLPopMatrix();
    m_Device.GetStereoMatrix(1, kStereoMatrixView, &read);
    EXPECT_EQ(read[12], 7.0f);

    const Matrix4x4f projection = Translation(9.0f);
    GLLoadProjectionAndIdentityView(projection);
    EXPECT_EQ((*m_Device.GetSourceProjectionMatrix())[12], 9.0f);
    m_Device.GetStereoMatrix(0, kStereoMatrixWorldToCamera, &read);
    EXPECT_EQ(read[12], 0.0f);
}
} // namespace

// A push writes into the current top and then raises the depth. After pushing 1 and 2 the top is a
// fresh entry, so one pop shows 2 and the next shows 1.
TEST(MatrixStackTest, PushSavesIntoTheOldTopAndPopReturnsToIt)
{
    LogCapture log;
    MatrixStack stack;
    EXPECT_EQ(stack.depth, 1);
    EXPECT_TRUE(stack.GetTop().IsIdentity(0.0f));
    stack.Pop();
    EXPECT_EQ(log.Count("Matrix stack empty"), 1u);
    EXPECT_TRUE(stack.GetTop().IsIdentity(0.0f));
    stack.Push(Translation(1.0f));
    stack.Push(Translation(2.0f));
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.GetTop()[12], 1.0f);
    // The depth is back at 1, so 15 pushes reach 16 without a message; the next one reports and
    // leaves the depth at 16.
    for (int i = 0; i < 15; ++i)
        stack.Push(Translation(float(i)));
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
    stack.Push(Translation(99.0f));
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(stack.depth, 16);
    stack.Reset();
    EXPECT_EQ(stack.depth, 1);
    EXPECT_TRUE(stack.GetTop().IsIdentity(0.0f));
}

TEST_F(GLMatrixOperationsTest, InvalidateStateKeepsTheMatricesAndTheDepth)
{
    SetAll(7.0f);
    GLInvalidateState();
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_InvalidateState), 1);
    EXPECT_EQ((*m_Device.GetWorldMatrix())[12], 7.0f);
    EXPECT_EQ((*m_Device.GetViewMatrix())[12], 7.0f);
    EXPECT_EQ((*m_Device.GetSourceProjectionMatrix())[12], 7.0f);
    EXPECT_EQ(GetImmediateMatrixStacks().world.depth, 1);
}
