// GUIText's placement on the screen and TextMesh's mesh and renderer set-up.
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "Runtime/UserInterface/Tests/SceneObjectTestSupport.h"
#include "Runtime/UserInterface/Text/Tests/TextTestSupport.h"

namespace
{
// Places GUIText and TextMesh components on test objects and checks what they derive from the
// font, the text and the transform. Each test makes an object, adds a component, gives it a font
// with a material and then the text, and reads back a screen rectangle, mesh bounds or renderer
// state. Letters advance by ten pixels, so widths follow from the length of the text. GUIText
// results are in pixels, while TextMesh results are also multiplied by the pixel scale.
class TextComponentTest : public TextTest
{
protected:
    GameObject* MakeObject() { return MakeTestGameObject(m_Objects); }
    template <class T> T* Add(GameObject& go) { return AddTestComponent<T>(go); }
    // A static font of ten-pixel 'A' to 'Z' with a material, pixel scale 0.1.
    Font* FontWithMaterial()
    {
        Font* font = MakeStaticFont(std::vector<float>(26, 10.0f));
        font->SetMaterial(Make<Material>());
        return font;
    }
};
} // namespace

TEST_F(TextComponentTest, APixelCorrectUpperLeftTextStartsAtItsViewportPosition)
{
    GameObject* go = MakeObject();
    go->FindComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.5f, 0));
    GUIText* text = Add<GUIText>(*go);
    text->SetFont(FontWithMaterial());
    text->SetText("AB");
    // The position is a fraction of the screen: 0.5 * 200 = 100 and 0.5 * 100 = 50. Screen y runs
    // upward, so the top edge is y plus the height.
    const Rectf rect = text->GetScreenRectForScreen(200, 100);
    EXPECT_EQ(rect.x, 100.0f);
    EXPECT_EQ(rect.y + rect.height, 50.0f); // the top of the first line
    EXPECT_EQ(rect.width, 20.0f);
    text->SetText("");
    // Empty text gives the zero rectangle, not an empty one at the text's position.
    EXPECT_EQ(text->GetScreenRectForScreen(200, 100), Rectf(0, 0, 0, 0));
}

TEST_F(TextComponentTest, AFreeGUITextScalesWithItsTransform)
{
    GameObject* go = MakeObject();
    GUIText* text = Add<GUIText>(*go);
    text->SetFont(FontWithMaterial());
    text->SetText("AB");
    text->SetPixelCorrect(false);
    const float narrow = text->GetScreenRectForScreen(200, 100).width;
    // Only x is scaled, so the width has to double. Comparing with the earlier width keeps the
    // test free of the absolute size.
    go->FindComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_FLOAT_EQ(text->GetScreenRectForScreen(200, 100).width, 2 * narrow);
}

TEST_F(TextComponentTest, ATextMeshLineIsScaledByCharacterSizeAndPixelScaleWithYUp)
{
    GameObject* go = MakeObject();
    TextMesh* text = Add<TextMesh>(*go);
    text->SetFont(FontWithMaterial());
    text->SetText("ABCDEFGHIJ"); // 100 pixels
    const AABB& bounds = text->GetMesh()->GetBounds();
    // Ten letters of 10 pixels at pixel scale 0.1 are 10 units wide. The extent is half the size,
    // hence the factor 2, and a left edge at 0 puts the centre at 5.
    EXPECT_FLOAT_EQ(bounds.m_Extent.x * 2, 10.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 5.0f);
    // Upper-left anchor: the text hangs below the origin with y up.
    EXPECT_LT(bounds.m_Center.y, 0.0f);
    text->SetOffsetZ(1);
    // The mesh and its bounds are fetched again, as the new offset changes them.
    EXPECT_FLOAT_EQ(text->GetMesh()->GetBounds().m_Center.z, 1.0f);
}

TEST_F(TextComponentTest, SettingTheSameTextTwiceRebuildsOnce)
{
    GameObject* go = MakeObject();
    TextMesh* text = Add<TextMesh>(*go);
    text->SetFont(FontWithMaterial());
    // Taken after the font is set, so only rebuilds caused by the text are counted.
    const int32_t before = text->GetRebuildCount();
    text->SetText("AB");
    text->SetText("AB");
    EXPECT_EQ(text->GetRebuildCount(), before + 1);
}

TEST_F(TextComponentTest, ARendererAddedLaterGetsTheMeshAndTheFontMaterial)
{
    GameObject* go = MakeObject();
    TextMesh* text = Add<TextMesh>(*go);
    Font* font = FontWithMaterial();
    text->SetFont(font);
    text->SetText("AB");
    MeshRenderer* renderer = Object::Produce<MeshRenderer>();
    renderer->Reset();
    // One slot is needed so that index 0 exists for the font's material.
    renderer->SetMaterialCount(1);
    go->AttachComponent(*renderer);
    renderer->OnCreatedOrLoaded(kAwakeModeDefault);
    // The text and its mesh were set up before the renderer existed. The added-component message
    // is sent by hand, after the renderer has been attached and loaded.
    go->SendMessage(kOnDidAddComponent, MessagePayload::WithObject<Component>(renderer));
    EXPECT_EQ(renderer->GetSharedMesh(), text->GetMesh());
    // The slot holds a reference and not a plain pointer, so the two sides are compared by
    // instance ID.
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), font->GetMaterial()->GetInstanceID());
}
