/*
 * Checks the canvas manager's list and the dirty flags that canvases and their renderers raise.
 * AddCanvas gives a canvas a provisional place, SortCanvases puts the list in its final order, and
 * GetRenderOrder reads a position from it. The later tests follow an invalidated canvas until
 * WillRenderCanvases clears its flags, and look at the word in which a renderer notes its changes.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"

namespace
{
void RegisterManagerClasses(TypeRegistry& registry)
{
    CanvasRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterManagerClasses);

// A canvas manager of the test's own, dropped afterwards.
class CanvasManagerTest : public CanvasTest
{
protected:
    void SetUp() override { CreateCanvasManager(); }
    void TearDown() override
    {
        DestroyCanvasManager();
        CanvasTest::TearDown();
    }
    CanvasManager& Manager() { return *GetCanvasManager(); }
    // A copy, so that the list can be compared with an expected vector in one step.
    std::vector<Canvas*> List()
    {
        return std::vector<Canvas*>(Manager().GetCanvases().begin(), Manager().GetCanvases().end());
    }
};
} // namespace

TEST_F(CanvasManagerTest, ListsOverlaysThenCameraThenWorldCanvases)
{
    Camera* camera = Make<Camera>();
    Canvas* world = MakeCanvas(nullptr, -50);
    // Orders of -50 on the world and camera canvases show that the render mode counts before the
    // order: they still come after the overlays.
    world->SetRenderMode(Canvas::kRenderModeWorld);
    Canvas* onCamera = MakeCanvas(nullptr, -50);
    onCamera->SetRenderMode(Canvas::kRenderModeCamera);
    onCamera->SetCamera(camera);
    Canvas* cameraless = MakeCanvas(nullptr, 3);
    cameraless->SetRenderMode(Canvas::kRenderModeCamera);
    Canvas* overlayHigh = MakeCanvas(nullptr, 5);
    Canvas* overlayLow = MakeCanvas(nullptr, -5);
    for (Canvas* canvas : {world, onCamera, overlayHigh, cameraless, overlayLow})
        Manager().AddCanvas(canvas);
    // Adding a canvas that is already listed must not list it twice.
    Manager().AddCanvas(world);
    // Overlays go in order before anything else (a camera canvas without camera is one); others are appended.
    EXPECT_EQ((std::vector<Canvas*>{overlayLow, cameraless, overlayHigh, world, onCamera}), List());
    // Sorting puts the camera canvas before the world canvas, which until now stood in the order
    // they were added.
    Manager().SortCanvases();
    EXPECT_EQ((std::vector<Canvas*>{overlayLow, cameraless, overlayHigh, onCamera, world}), List());
    EXPECT_EQ(3, Manager().GetRenderOrder(onCamera));
    Manager().RemoveCanvas(onCamera);
    // The canvas is no longer listed, and the answer is the size of the list, now 4, rather than a
    // negative number.
    EXPECT_EQ(4, Manager().GetRenderOrder(onCamera));
}

TEST_F(CanvasManagerTest, EqualOverlaysSortByInstanceIdAndNewcomersGoAfterTheirEquals)
{
    Canvas* first = MakeCanvas(nullptr, 1);
    Canvas* second = MakeCanvas(nullptr, 1);
    // Makes first the one with the lower instance id, whichever way the ids were given out.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    // Added in the reverse of their id order: adding looks at the sorting order alone and puts an
    // equal behind its equals, and the ids count once the list is sorted.
    Manager().AddCanvas(second);
    Manager().AddCanvas(first);
    EXPECT_EQ((std::vector<Canvas*>{second, first}), List());
    Manager().SortCanvases();
    EXPECT_EQ((std::vector<Canvas*>{first, second}), List());
    Canvas* newcomer = MakeCanvas(nullptr, 1);
    Canvas* later = MakeCanvas(nullptr, 2);
    Manager().AddCanvas(later);
    Manager().AddCanvas(newcomer);
    // The newcomer of order 1 goes behind the two other ones and before the 2, without another
    // sort.
    EXPECT_EQ((std::vector<Canvas*>{first, second, newcomer, later}), List());
}

TEST_F(CanvasManagerTest, InvalidatedCanvasRebuildsOrderAndBatches)
{
    Canvas* canvas = MakeCanvas(nullptr, 0);
    Manager().AddCanvas(canvas);
    // Clears the flags first, so that the next check sees exactly what InvalidateBatches sets.
    canvas->UpdateBatches(false);
    EXPECT_EQ(0, canvas->GetCanvasData().dirtyFlags);
    canvas->InvalidateBatches();
    EXPECT_EQ(kCanvasDirtyBatches | kCanvasDirtyOrder, canvas->GetCanvasData().dirtyFlags);
    Manager().WillRenderCanvases();
    EXPECT_EQ(0, canvas->GetCanvasData().dirtyFlags);
}

TEST_F(CanvasManagerTest, RendererSettersMarkWhatTheyChange)
{
    CanvasRenderer* renderer = Make<CanvasRenderer>();
    renderer->SetColor(ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(0x840, renderer->GetDirtyWord());
    renderer->SetCull(false);
    // Cull is already off, so setting it to false marks nothing.
    EXPECT_EQ(0x840, renderer->GetDirtyWord());
    const float rect[4] = {1, 2, 3, 4};
    renderer->EnableRectClipping(rect);
    renderer->DisableRectClipping();
    renderer->SetCull(true);
    // The bits add up over the calls: the clipping and cull calls together add 0x210 to 0x840.
    EXPECT_EQ(0xa50, renderer->GetDirtyWord());

    LogCapture log;
    renderer->SetMaterialCount(2);
    // The id needs no loaded material behind it, since the renderer is asked for nothing but the
    // id.
    renderer->SetMaterial(PPtr<Material>::FromInstanceID(77), 1);
    EXPECT_EQ(77, renderer->GetMaterial(1).GetInstanceID());
    EXPECT_EQ(0, renderer->GetMaterial(0).GetInstanceID());
    // One past the end and one before the start. Two setters for two indices make the four
    // messages counted below; GetMaterial answers an empty reference without adding to them.
    for (int index : {2, -1})
    {
        renderer->SetMaterial(PPtr<Material>::FromInstanceID(78), index);
        renderer->SetPopMaterial(PPtr<Material>::FromInstanceID(78), index);
        EXPECT_EQ(0, renderer->GetMaterial(index).GetInstanceID());
    }
    EXPECT_EQ(4u, log.Count("Failed setting material. Index is out of bounds."));
    // A negative count is taken as zero.
    renderer->SetMaterialCount(-3);
    EXPECT_EQ(0, renderer->GetMaterialCount());

    // Clear keeps the clip rectangle, clipping and cull.
    renderer->EnableRectClipping(rect);
    renderer->Clear();
    EXPECT_TRUE(renderer->HasRectClipping());
    EXPECT_TRUE(renderer->GetCull());
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), renderer->GetColor());
}
