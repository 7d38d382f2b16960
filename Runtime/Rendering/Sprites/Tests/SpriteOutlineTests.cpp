/*
 * Traces sprite outlines from a small generated texture and checks the paths that come back. The
 * fixture builds a texture and a sprite afresh for each test, and the tests then change the
 * sprite's rect or the texture before calling GenerateFromSprite. One test measures the path's
 * extent and its shift under an offset. The other goes through the inputs that yield no path,
 * reusing one collection so that results of an earlier call would show up in a later count.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
void RegisterSpriteClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Sprite", &Sprite::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterSpriteClasses);

// A 32 x 32 RGBA32 texture, transparent but for an opaque 8 x 8 block at (8, 8) and one at (20, 20).
class SpriteOutlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Texture = Object::Produce<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, -1));
        uint8_t* pixels = m_Texture->GetImageData()->GetData();
        // Clears all 4096 bytes first, because the loop below writes only the alpha bytes of the
        // opaque texels.
        memset(pixels, 0, 32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const bool first = x >= 8 && x < 16 && y >= 8 && y < 16;
                const bool second = x >= 20 && x < 28 && y >= 20 && y < 28;
                // Four bytes per texel with alpha last: texel (8, 8) has its alpha at (8 * 32 + 8)
                // * 4 + 3 = 1059.
                if (first || second)
                    pixels[(y * 32 + x) * 4 + 3] = 255;
            }
        m_Sprite = Object::Produce<Sprite>();
        m_Sprite->SetTexture(m_Texture);
        m_Sprite->SetRect(Rectf(0, 0, 16, 16)); // only the first block
        m_Sprite->SetPixelsToUnits(8.0f);
        m_Sprite->SetExtrude(1);
    }
    void TearDown() override
    {
        DestroyObjectInstance(m_Sprite);
        DestroyObjectInstance(m_Texture);
    }

    // Merges the points of all paths into one box at z 0; a collection without paths gives back
    // the box as constructed.
    static MinMaxAABB Bounds(const PathCollection2D& paths)
    {
        MinMaxAABB box;
        for (size_t i = 0; i < paths.GetPathCount(); ++i)
            for (const Vector2f& p : paths.GetPath(i))
                box.Encapsulate(Vector3f(p.x, p.y, 0));
        return box;
    }

    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
};
} // namespace

TEST_F(SpriteOutlineTest, PhysicsShapeIsInLocalUnitsAroundThePivot)
{
    PathCollection2D paths;
    paths.GenerateFromSprite(m_Sprite, Vector2f(0, 0), 1.0f, 0, true);
    ASSERT_EQ(1u, paths.GetPathCount());
    // The block spans pixels 8..16 of the 16-pixel rect whose centre is the pivot: 0 to 1
    // unit, grown by the one-pixel extrusion and the outline offset.
    const MinMaxAABB box = Bounds(paths);
    // At 8 pixels per unit the one-pixel extrusion is 0.125 units, so a margin of 0.5 leaves 4
    // pixels for extrusion and outline offset together.
    EXPECT_GE(box.m_Min.x, -0.5f);
    EXPECT_LE(box.m_Min.x, 0.0f);
    EXPECT_GE(box.m_Max.x, 1.0f);
    EXPECT_LE(box.m_Max.x, 1.5f);

    PathCollection2D moved;
    moved.GenerateFromSprite(m_Sprite, Vector2f(0, 1), 1.0f, 0, true);
    ASSERT_EQ(paths.GetPathCount(), moved.GetPathCount());
    // Stops the test on a mismatch, so the loop cannot index past the end of the shorter path.
    ASSERT_EQ(paths.GetPath(0).Size(), moved.GetPath(0).Size());
    for (size_t i = 0; i < paths.GetPath(0).Size(); ++i)
    {
        EXPECT_EQ(paths.GetPath(0)[i].x, moved.GetPath(0)[i].x);
        EXPECT_EQ(paths.GetPath(0)[i].y + 1.0f, moved.GetPath(0)[i].y);
    }
}

TEST_F(SpriteOutlineTest, RectsBeyondTheTextureAndUnreadablePixels)
{
    PathCollection2D paths;
    m_Sprite->SetRect(Rectf(0, 0, 32, 33)); // one pixel beyond: clamped, both blocks traced
    paths.GenerateFromSprite(m_Sprite, Vector2f(0, 0), 1.0f, 0, true);
    EXPECT_EQ(2u, paths.GetPathCount());

    m_Sprite->SetRect(Rectf(0, 0, 32, 34)); // two beyond: refused
    // The collection still holds two paths from the call before, so a count of 0 also shows that a
    // refused rect empties it.
    paths.GenerateFromSprite(m_Sprite, Vector2f(0, 0), 1.0f, 0, true);
    EXPECT_EQ(0u, paths.GetPathCount());

    LogCapture log;
    // Back to a rect inside the texture, so that the missing pixels alone cause the refusal.
    m_Sprite->SetRect(Rectf(0, 0, 16, 16));
    ASSERT_TRUE(m_Texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 0, -1)); // no image: no pixels to read
    paths.GenerateFromSprite(m_Sprite, Vector2f(0, 0), 1.0f, 0, true);
    EXPECT_EQ(0u, paths.GetPathCount());
    EXPECT_EQ(1u, log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                            "make the texture readable?"));

    paths.GenerateFromSprite(nullptr, Vector2f(0, 0), 1.0f, 0, true);
    EXPECT_EQ(0u, paths.GetPathCount());
}
