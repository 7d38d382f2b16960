/*
 * Drives the mesh functions that script calls go through: channel copies in both directions, index
 * access and blend shape queries. The fixture installs a binding service that writes raised
 * exceptions into s_Raised, so a test can check the return value, the output array and the
 * exception text together. SetUp empties that list because it outlives the fixture. The creation
 * test raises nothing and uses no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Rendering/Mesh/BlendShapes.h"
#include "Runtime/Rendering/Mesh/MeshScriptAccessors.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

namespace
{
using namespace MeshTestSupport;

std::vector<std::string> s_Raised;
// RaiseException returns normally here, so an accessor runs on after raising and its return value
// can be checked too.
class RaisedExceptions final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr, int32_t*) override { return nullptr; }
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        s_Raised.push_back(std::string(exceptionClass) + ": " + message);
    }
};

class MeshScriptAccessorsTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Raised.clear(); }
    RaisedExceptions m_Exceptions;
    // Declared after m_Exceptions because it takes its address. Members are destroyed in reverse
    // order, so this one goes while that object still exists.
    ScopedSeamInstall<ScriptingBindingServicesInterface> m_Installed{ScriptingBindingServicesSeam(), &m_Exceptions};
};

// A mesh made for engine code is registered under its label and empty.
TEST(MeshObjectCreationTest, CreatedMeshesAreRegisteredUnderTheirLabel)
{
    for (MemoryLabel label : {kMemGeometry, kMemTerrain})
    {
        MeshPtr mesh(CreateMeshObject(kAwakeModeCloned, label));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetMemoryLabel(), label);
        EXPECT_NE(mesh->GetInstanceID(), 0);
        EXPECT_EQ(Object::FindByInstanceID(mesh->GetInstanceID()), mesh.get());
        EXPECT_EQ(mesh->GetVertexData().GetVertexCount(), 0u);
    }
}

TEST_F(MeshScriptAccessorsTest, TextureCoordinatesFollowTheirDimension)
{
    MeshPtr mesh = NewQuad();
    const float uv3[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Channel 4 is the second texture coordinate set and channel 3, used below, the first.
    // Dimension 1 is refused silently: no channel appears and no exception is raised.
    SetChannelFromScript(*mesh, 4, 0, 1, uv3, 4);
    EXPECT_FALSE(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0 + 1).IsValid()) << "dimension 1: nothing";
    SetChannelFromScript(*mesh, 4, 0, 3, uv3, 4);
    // -1 occurs nowhere in the input, so a float that the getter left out would show.
    std::vector<float> back(12, -1.0f);
    EXPECT_TRUE(GetChannelIntoScriptArray(*mesh, 4, 0, 3, back.data(), 4));
    EXPECT_EQ(back, std::vector<float>(uv3, uv3 + 12));

    ASSERT_TRUE(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).IsValid());
    SetChannelFromScript(*mesh, 3, 0, 2, nullptr, 0);
    EXPECT_FALSE(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).IsValid()) << "a null array clears it";
    EXPECT_TRUE(s_Raised.empty());
}

TEST_F(MeshScriptAccessorsTest, AShortArrayGetsNothing)
{
    MeshPtr mesh = NewQuad();
    std::vector<float> positions(9, -1.0f); // three of the four vertices
    // Room for three vertices is less than the mesh's four, so the getter raises and writes
    // nothing, not even the three that would fit.
    EXPECT_FALSE(GetChannelIntoScriptArray(*mesh, 0, 0, 3, positions.data(), 3));
    EXPECT_EQ(positions, std::vector<float>(9, -1.0f));
    ASSERT_EQ(s_Raised.size(), 1u);
    // rfind with start 0 tests for a prefix: the exception class is fixed here, the wording is
    // not.
    EXPECT_EQ(s_Raised[0].rfind("ArgumentException: ", 0), 0u);
    s_Raised.clear();
    std::vector<uint8_t> colors(16, 7);
    SetChannelFromScript(*mesh, 2, 1, 4, colors.data(), 4);
    std::vector<uint8_t> read(16, 0);
    EXPECT_TRUE(GetChannelIntoScriptArray(*mesh, 2, 1, 4, read.data(), 4));
    EXPECT_EQ(read, colors);
    // An unknown channel fails without an exception, unlike a short array.
    EXPECT_FALSE(GetChannelIntoScriptArray(*mesh, 8, 0, 3, positions.data(), 4)) << "no channel 8";
    EXPECT_TRUE(s_Raised.empty());
}

TEST_F(MeshScriptAccessorsTest, TrianglesForSubmeshMinusOneLeaveOneSubmesh)
{
    MeshPtr mesh = NewQuad();
    mesh->SetSubMeshCount(3, false);
    const int32_t triangle[3] = {0, 1, 2};
    // Submesh -1 means the mesh as a whole: the three submeshes are replaced by one with these
    // indices, and reading with -1 gives them back.
    SetIndicesFromScript(*mesh, -1, kPrimitiveTriangles, triangle, 3, true);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    DynamicArray<uint32_t> out(kMemTempAlloc);
    GetTrianglesOrIndices(*mesh, -1, true, out);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(MeshScriptAccessorsTest, BlendShapeIndicesAreChecked)
{
    MeshPtr mesh = NewQuad();
    const std::vector<Vector3f> deltas(4, Vector3f(0, 0, 1));
    String error;
    ASSERT_TRUE(AddBlendShape(*mesh, "up", 100, deltas.data(), 4, nullptr, 0, nullptr, 0, error)) << error.CStr();
    EXPECT_STREQ(GetBlendShapeNameFromScript(*mesh, 0), "up");
    EXPECT_EQ(GetBlendShapeFrameCountFromScript(*mesh, 0), 1);
    EXPECT_EQ(GetBlendShapeFrameWeightFromScript(*mesh, 0, 0), 100.0f);
    EXPECT_TRUE(s_Raised.empty());

    GetBlendShapeFrameWeightFromScript(*mesh, 0, -1);
    // The shape index is checked before the frame index: with both at -1, the message is about the
    // shape alone.
    GetBlendShapeFrameWeightFromScript(*mesh, -1, -1);
    std::vector<Vector3f> vertices(4), normals(3);
    // The vertices have the right length but the three normals do not. One wrong array is enough
    // to refuse the call.
    EXPECT_FALSE(GetBlendShapeFrameVerticesFromScript(*mesh, 0, 0, vertices.data(), 4, normals.data(), 3, nullptr, 0));
    EXPECT_EQ(s_Raised, (std::vector<std::string>{
                            "ArgumentException: Blend shape frame index out of range.",
                            "ArgumentException: Blend shape index out of range.",
                            "ArgumentException: GetBlendShapeFrameVertices() output arrays size must match mesh "
                            "vertex count"}));
}
} // namespace
