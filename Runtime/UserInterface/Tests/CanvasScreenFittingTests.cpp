/*
 * Checks how a root canvas's RectTransform is fitted to the screen or to a camera's view. The
 * fixture fixes the screen at 1920 x 1080, and the tests build canvases and cameras as real
 * components on active game objects, then call the update methods directly or through the canvas
 * manager. Screen and canvas manager are global, so the fixture notes what it created and what it
 * changed, and undoes just that.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"
#include "Runtime/UserInterface/Tests/SceneObjectTestSupport.h"

namespace
{
void RegisterFittingClasses(TypeRegistry& registry)
{
    RectTransform::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterFittingClasses);

// A 1920 x 1080 screen and a canvas manager for the test's life.
class CanvasFittingTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        // Noted before creation, since afterwards the pointer no longer tells who made the
        // manager; the same goes for the canvas manager below.
        m_MadeScreen = GetScreenManager() == nullptr;
        if (m_MadeScreen)
            CreateScreenManager();
        m_Previous[0] = GetScreenManager()->screen.width;
        m_Previous[1] = GetScreenManager()->screen.height;
        GetScreenManager()->screen.width = 1920;
        GetScreenManager()->screen.height = 1080;
        m_MadeManager = GetCanvasManager() == nullptr;
        CreateCanvasManager();
    }
    void TearDown() override
    {
        CanvasTest::TearDown();
        // The objects go before the canvas manager that orders their canvases. The screen size is
        // put back before the screen manager may go, because it is reached through it.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectInstance(*it);
        if (m_MadeManager)
            DestroyCanvasManager();
        GetScreenManager()->screen.width = m_Previous[0];
        GetScreenManager()->screen.height = m_Previous[1];
        if (m_MadeScreen)
            DestroyScreenManager();
    }
    // An active game object with a RectTransform and an added canvas of the mode.
    Canvas* MakeRootCanvas(int mode)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        RectTransform* rect = Object::Produce<RectTransform>();
        rect->Reset();
        go->AttachComponent(*rect);
        m_GameObjects.push_back(go);
        go->Activate();
        Canvas* canvas = AddTestComponent<Canvas>(*go);
        canvas->SetRenderMode(mode);
        return canvas;
    }
    Camera* MakeCamera(const Vector3f& position)
    {
        GameObject* go = MakeTestGameObject(m_GameObjects);
        go->GetTransform()->SetPosition(position);
        return AddTestComponent<Camera>(*go);
    }
    // Needs a canvas attached to an object that has a RectTransform, as MakeRootCanvas builds it;
    // neither pointer is checked.
    static RectTransform& RectOf(Canvas& canvas) { return *canvas.GetGameObject()->FindComponent<RectTransform>(); }

    std::vector<Object*> m_GameObjects;
    bool m_MadeScreen = false, m_MadeManager = false;
    int m_Previous[2] = {};
};
} // namespace

TEST_F(CanvasFittingTest, AnOverlayRootCoversItsDisplayInScaledUnitsAndSendsNothingTheSecondTime)
{
    Canvas* canvas = MakeRootCanvas(Canvas::kRenderModeOverlay);
    canvas->SetScaleFactor(2);
    RectTransform& rect = RectOf(*canvas);
    // A position the fit has to overwrite, depth included: z goes from 5 to 0.
    rect.SetLocalPosition(Vector3f(3, 4, 5));
    canvas->UpdateCanvasRectTransform(false);
    // 1920 x 1080 pixels divided by the scale factor 2. The position is also (960, 540), but as
    // the centre of the display in pixels.
    EXPECT_EQ(Vector2f(960, 540), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(960, 540), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    EXPECT_EQ(Vector3f(960, 540, 0), rect.GetPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), rect.GetLocalScale());
    EXPECT_TRUE(rect.GetRotation() == Quaternionf::Identity());
    EXPECT_TRUE(rect.GetHasChanged());

    // With the flag cleared, a second fit to the same values must not raise it again, or listeners
    // would see a change each time.
    rect.SetHasChanged(false);
    canvas->UpdateCanvasRectTransform(false);
    EXPECT_FALSE(rect.GetHasChanged());

    // Nested and world canvases keep their RectTransform untouched.
    canvas->SetRenderMode(Canvas::kRenderModeWorld);
    rect.SetLocalScale(Vector3f(1, 1, 1));
    canvas->UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector3f(1, 1, 1), rect.GetLocalScale());
}

TEST_F(CanvasFittingTest, ACameraRootFillsTheViewAtItsPlaneDistance)
{
    Camera* camera = MakeCamera(Vector3f(1, 2, 3));
    Canvas* canvas = MakeRootCanvas(Canvas::kRenderModeCamera);
    canvas->SetCamera(camera);
    RectTransform& rect = RectOf(*canvas);
    // Without a usable camera the canvas would count as an overlay one and the numbers below would
    // not apply.
    ASSERT_EQ(Canvas::kRenderModeCamera, canvas->GetEffectiveRenderMode());
    const Rectf pixels = canvas->GetPixelRect();
    ASSERT_EQ(1920.0f, pixels.width);
    ASSERT_EQ(1080.0f, pixels.height);

    // Without force the canvas is sized and scaled but not moved.
    canvas->UpdateCanvasRectTransform(false);
    EXPECT_EQ(Vector2f(1920, 1080), rect.GetSizeDelta());
    // This fits a 60 degree vertical view at distance 100: 2 x 100 x tan(30) = 115.47 units over
    // 1080 pixels.
    EXPECT_NEAR(0.106917, rect.GetLocalScale().x, 1e-6);
    EXPECT_EQ(rect.GetLocalScale().x, rect.GetLocalScale().z);
    EXPECT_EQ(Vector3f(0, 0, 0), rect.GetPosition());

    // The camera stands at z = 3 and the plane lies 100 in front of it, hence 103; x and y are the
    // camera's own.
    canvas->UpdateCameraPlacement();
    const Vector3f at = rect.GetPosition();
    EXPECT_NEAR(1, at.x, 1e-4);
    EXPECT_NEAR(2, at.y, 1e-4);
    EXPECT_NEAR(103, at.z, 1e-4);

    // An orthographic camera of size 5 over 1080 pixels.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    canvas->UpdateCanvasRectTransform(true);
    // The orthographic size is half the view's height, so 10 units cover the 1080 pixels whatever
    // the distance.
    EXPECT_NEAR(10.0 / 1080.0, rect.GetLocalScale().y, 1e-7);

    // A missing camera: fitted like an overlay, centred on the display.
    canvas->SetCamera(PPtr<Camera>());
    // Force is off here too, yet the canvas moves, because the overlay fit sets the position as
    // well.
    canvas->UpdateCanvasRectTransform(false);
    EXPECT_EQ(Vector3f(960, 540, 0), rect.GetPosition());
    EXPECT_EQ(Vector3f(1, 1, 1), rect.GetLocalScale());
}

TEST_F(CanvasFittingTest, AScreenFittingHookRunsEveryListedCanvas)
{
    Canvas* canvas = MakeRootCanvas(Canvas::kRenderModeOverlay);
    ASSERT_EQ(0, GetCanvasManager()->GetRenderOrder(canvas));
    GetCanvasManager()->UpdateCanvasRectTransforms();
    // The scale factor was not changed, so units equal pixels and the size is the screen's.
    EXPECT_EQ(Vector2f(1920, 1080), RectOf(*canvas).GetSizeDelta());
}
