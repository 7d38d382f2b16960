/*
 * Checks the built-in shader name tables: lookup from name to index, names and array counts by
 * index, table sizes, and what happens before building and after destroying. The tables are global
 * state, so the fixture builds them for its tests and the separate lifetime test runs only when
 * nobody else has them built.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"

namespace
{
class BuiltinShaderParamNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before building, otherwise TearDown would destroy tables that existed
        // before the test.
        m_WereBuilt = BuiltinShaderParamNamesExist();
        BuildBuiltinShaderParamNames();
    }
    void TearDown() override
    {
        if (!m_WereBuilt)
            DestroyBuiltinShaderParamNames();
    }
    bool m_WereBuilt = false;
};

struct Lookup
{
    BuiltinNameTable table;
    const char* name;
    int32_t index; // -1: not found
};

TEST_F(BuiltinShaderParamNamesTest, NamesAliasesAndArraysFindTheirIndex)
{
    // Several names may share an index, as both light colour spellings do at 0. An array element
    // is found at its base plus its number: sorvi_WorldToShadow is 6, so _World2Shadow3 is 9.
    // Matching is exact in case and spacing, and a name is found only in its own table, as
    // _Object2World shows.
    const Lookup lookups[] = {
        {kBuiltinNameTableVector, "sorvi_LightColor", 0},
        {kBuiltinNameTableVector, "sorvi_LightColor0", 0},
        {kBuiltinNameTableVector, "glstate_light2_diffuse", 2},
        {kBuiltinNameTableVector, "glstate_light3_attenuation", 27},
        {kBuiltinNameTableVector, "_ShadowOffsets", 47},
        {kBuiltinNameTableVector, "sorvi LightIndicesOffsetAndCount", 112},
        {kBuiltinNameTableVector, "sorvi_LightIndicesOffsetAndCount", -1},
        {kBuiltinNameTableVector, "sorvi_lightcolor0", -1},
        {kBuiltinNameTableMatrix, "sorvi_WorldToShadow", 6},
        {kBuiltinNameTableMatrix, "_World2Shadow3", 9},
        {kBuiltinNameTableMatrix, "_LightMatrix0", 15},
        {kBuiltinNameTableMatrix, "_Object2World", -1},
        {kBuiltinNameTablePerDrawMatrix, "_Object2World", 0},
        {kBuiltinNameTablePerDrawMatrix, "_World2Object", 1},
        {kBuiltinNameTablePerDrawMatrix, "sorvi_MatrixVP", 5},
        {kBuiltinNameTableVector, "_Object2World", -1},
        {kBuiltinNameTableTexture, "_Object2World", -1},
        {kBuiltinNameTableTexture, "white", 0},
        {kBuiltinNameTableTexture, "bump", 7},
        {kBuiltinNameTableTexture, "sorvi_ProbeVolumeSH", 22},
    };
    for (const Lookup& l : lookups)
    {
        int32_t index = -1;
        const bool found = FindBuiltinName(l.table, l.name, &index);
        EXPECT_EQ(found, l.index >= 0) << l.name;
        if (found)
        {
            EXPECT_EQ(index, l.index) << l.name;
        }
    }
}

TEST_F(BuiltinShaderParamNamesTest, CountsAndTableSizes)
{
    // The count belongs to an array's first index: 0 gives 8, while index 1, inside that array,
    // gives 1. Past the last index, 112, it is 0.
    EXPECT_EQ(GetBuiltinVectorCount(0), 8);
    EXPECT_EQ(GetBuiltinVectorCount(1), 1);
    EXPECT_EQ(GetBuiltinVectorCount(47), 4);
    EXPECT_EQ(GetBuiltinVectorCount(87), 6);
    EXPECT_EQ(GetBuiltinVectorCount(112), 1);
    EXPECT_EQ(GetBuiltinVectorCount(113), 0);
    EXPECT_EQ(GetBuiltinMatrixCount(6), 4);
    EXPECT_EQ(GetBuiltinMatrixCount(7), 1);
    EXPECT_EQ(GetBuiltinNameTableSize(kBuiltinNameTablePerDrawMatrix), 8);
    // 136 names cover 113 indexes, so 23 of them are further names for an index already taken.
    EXPECT_EQ(GetBuiltinNameTableSize(kBuiltinNameTableVector), 113 + 16 + 7);
    EXPECT_EQ(GetBuiltinNameTableSize(kBuiltinNameTableMatrix), 19 + 17 + 1);
    EXPECT_EQ(GetBuiltinNameTableSize(kBuiltinNameTableTexture), 23);
    EXPECT_EQ(GetBuiltinNameCountsSize(kBuiltinNameTableVector), 113);
    EXPECT_EQ(GetBuiltinNameCountsSize(kBuiltinNameTableMatrix), 19);
    EXPECT_EQ(GetBuiltinNameCountsSize(kBuiltinNameTableTexture), 0);
    EXPECT_EQ(GetBuiltinNameCountsSize(kBuiltinNameTablePerDrawMatrix), 0);
}

TEST_F(BuiltinShaderParamNamesTest, NamesByIndex)
{
    EXPECT_STREQ(GetBuiltinVectorName(0), "sorvi_LightColor0");
    // The first index past the end and a negative one both give the placeholder text, not null.
    EXPECT_STREQ(GetBuiltinVectorName(113), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixName(18), "sorvi_ProbeVolumeWorldToObject");
    EXPECT_STREQ(GetBuiltinMatrixName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(4), "grey");
    EXPECT_STREQ(GetBuiltinTextureName(23), "<noninit>");
}

TEST(BuiltinShaderParamNamesLifetimeTest, LookupsNeedTheTablesAndASecondBuildDoesNothing)
{
    // This test needs absent tables and destroys them at the end, which would break another user.
    if (BuiltinShaderParamNamesExist())
        GTEST_SKIP() << "tables owned by another user";
    int32_t index = 0;
    EXPECT_FALSE(FindBuiltinVector("sorvi_LightColor0", &index));
    BuildBuiltinShaderParamNames();
    // The second build adds no names, and a single destroy below still removes the tables, so
    // builds are not counted.
    BuildBuiltinShaderParamNames();
    EXPECT_EQ(GetBuiltinNameTableSize(kBuiltinNameTableVector), 136);
    EXPECT_TRUE(FindBuiltinVector("sorvi_LightColor0", &index));
    DestroyBuiltinShaderParamNames();
    EXPECT_FALSE(BuiltinShaderParamNamesExist());
    EXPECT_EQ(GetBuiltinVectorCount(0), 0);
}
} // namespace
