/*
 * Checks how a canvas's camera decides its effective render mode, its place in the drawing order
 * and the cameras it is drawn by. The tests build canvases and cameras through the fixture, change
 * one setting at a time and ask the canvas, CompareCanvasOrder or IsCanvasDrawnByCamera. Nested
 * canvases take their answers from the canvas at the top.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/UserInterface/CanvasRendering.h"
#include "Runtime/UserInterface/CanvasUtility.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"

namespace
{
void RegisterCameraClass(TypeRegistry& registry)
{
    Camera::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterCameraClass);
} // namespace

TEST_F(CanvasTest, NestedCanvasesTakeTheirRootsCamera)
{
    Canvas* root = MakeCanvas(nullptr, 5);
    Canvas* nested = MakeCanvas(root, 9);
    Canvas* inside = MakeCanvas(nested, 1, true);
    Camera* camera = Make<Camera>();
    root->SetCamera(camera);
    // The nested canvas is given a camera of its own, which must not show: it and the canvas two
    // levels down both answer the root's.
    nested->SetCamera(Make<Camera>());
    EXPECT_EQ(camera->GetInstanceID(), nested->GetWorldCamera().GetInstanceID());
    EXPECT_EQ(camera->GetInstanceID(), inside->GetWorldCamera().GetInstanceID());
}

TEST_F(CanvasTest, CameraCanvasesSortByDistanceAndLoseTheirModeWithTheirCamera)
{
    Canvas* low = MakeCanvas(nullptr, -1);
    Canvas* high = MakeCanvas(nullptr, 2);
    Camera* camera = Make<Camera>();
    Canvas* near = MakeCanvas(nullptr, 0);
    Canvas* far = MakeCanvas(nullptr, 0);
    for (Canvas* c : {near, far})
    {
        c->SetRenderMode(Canvas::kRenderModeCamera);
        c->SetCamera(camera);
    }
    // After the overlay canvases, the farther first; NaN distances compare false both ways.
    near->SetPlaneDistance(10);
    far->SetPlaneDistance(100);
    EXPECT_TRUE(CompareCanvasOrder(*far, *near));
    EXPECT_FALSE(CompareCanvasOrder(*near, *far));
    EXPECT_TRUE(CompareCanvasOrder(*high, *near));
    far->SetPlaneDistance(10);
    // With equal order and equal distance the lower instance id goes first, so the result depends
    // on which canvas got the lower one.
    EXPECT_EQ(near->GetInstanceID() < far->GetInstanceID(), CompareCanvasOrder(*near, *far));
    near->SetPlaneDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(CompareCanvasOrder(*near, *far));
    EXPECT_FALSE(CompareCanvasOrder(*far, *near));

    // A camera canvas whose camera is gone sorts among the overlay canvases by its order.
    Canvas* orphan = MakeCanvas(nullptr, 0);
    orphan->SetRenderMode(Canvas::kRenderModeCamera);
    // Produced directly, because the test destroys it itself while the canvas still refers to it.
    Camera* doomed = Object::Produce<Camera>();
    orphan->SetCamera(doomed);
    EXPECT_EQ(Canvas::kRenderModeCamera, orphan->GetEffectiveRenderMode());
    DestroyObjectInstance(doomed);
    EXPECT_EQ(Canvas::kRenderModeOverlay, orphan->GetEffectiveRenderMode());
    // Orders -1, 0 and 2: as an overlay the orphan falls between the two.
    EXPECT_TRUE(CompareCanvasOrder(*low, *orphan));
    EXPECT_TRUE(CompareCanvasOrder(*orphan, *high));
    // A canvas nested in the orphan falls back to overlay along with it.
    EXPECT_EQ(Canvas::kRenderModeOverlay, MakeCanvas(orphan, 0)->GetEffectiveRenderMode());
}

TEST_F(CanvasTest, WorldCanvasesGoToEveryCameraAndCameraCanvasesToTheirOwn)
{
    Camera* own = Make<Camera>();
    Camera* other = Make<Camera>();
    Canvas* world = MakeCanvas(nullptr, 0);
    world->SetRenderMode(Canvas::kRenderModeWorld);
    Canvas* tied = MakeCanvas(nullptr, 0);
    tied->SetRenderMode(Canvas::kRenderModeCamera);
    tied->SetCamera(own);
    Canvas* overlay = MakeCanvas(nullptr, 0);
    for (Camera* camera : {own, other})
    {
        EXPECT_TRUE(IsCanvasDrawnByCamera(*world, *camera));
        // An overlay canvas belongs to no camera, so both must turn it down.
        EXPECT_FALSE(IsCanvasDrawnByCamera(*overlay, *camera));
    }
    EXPECT_TRUE(IsCanvasDrawnByCamera(*tied, *own));
    EXPECT_FALSE(IsCanvasDrawnByCamera(*tied, *other));
    // Nested canvases follow their root.
    EXPECT_TRUE(IsCanvasDrawnByCamera(*MakeCanvas(tied, 0), *own));
}
