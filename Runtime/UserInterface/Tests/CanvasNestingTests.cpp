/*
 * Puts canvases, groups and renderers on real game objects and checks what follows from their
 * place in the hierarchy: which parent a canvas joins, which canvas a renderer belongs to, how
 * group alphas multiply and how depths are numbered. A canvas is either a child of its parent
 * canvas or in the manager's list, which the helpers IsChildOf and Listed tell apart. Several
 * tests call UpdateBatches first to start from clear flags. One test writes a group to bytes and
 * reads it back.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"
#include "Runtime/UserInterface/Tests/SceneObjectTestSupport.h"

namespace
{
// Canvases, groups and renderers on real game objects, with a canvas manager.
class CanvasNestingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Notes whether a manager was there before the test, so that TearDown destroys just one
        // that the test brought in.
        m_MadeManager = GetCanvasManager() == nullptr;
        CreateCanvasManager();
    }
    void TearDown() override
    {
        // Newest first, so that an object made under a parent goes before that parent, and while
        // the manager still exists.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectInstance(*it);
        if (m_MadeManager)
            DestroyCanvasManager();
    }
    GameObject* Make(GameObject* parent = nullptr) { return MakeTestGameObject(m_Made, parent); }
    static bool Listed(const Canvas* canvas)
    {
        // GetRenderOrder answers the size of the list for a canvas it doesn't hold, so a smaller
        // number means that the canvas is listed.
        return GetCanvasManager()->GetRenderOrder(canvas) < int(GetCanvasManager()->GetCanvases().Size());
    }
    static bool IsChildOf(const Canvas* child, const Canvas* parent)
    {
        for (const Canvas* c : parent->GetChildCanvases())
            if (c == child)
                return true;
        return false;
    }

    std::vector<Object*> m_Made;
    bool m_MadeManager = false;
};
} // namespace

TEST_F(CanvasNestingTest, ANestedCanvasJoinsItsParentAndOverrideSortingMovesItToTheManager)
{
    GameObject* top = Make();
    Canvas* root = AddTestComponent<Canvas>(*top);
    GameObject* middle = Make(top);
    // The object between the two has no canvas, so the search for a parent has to pass over it.
    Canvas* nested = AddTestComponent<Canvas>(*Make(middle));
    ASSERT_TRUE(root->IsAddedToManager());
    ASSERT_TRUE(nested->IsAddedToManager());
    EXPECT_EQ(root, nested->GetParentCanvas());
    EXPECT_TRUE(IsChildOf(nested, root));
    EXPECT_TRUE(Listed(root));
    EXPECT_FALSE(Listed(nested));

    // Sorting on its own takes the canvas out of the parent's children and into the manager's
    // list; switching back undoes both.
    nested->SetScriptOverrideSorting(true);
    EXPECT_FALSE(IsChildOf(nested, root));
    EXPECT_TRUE(Listed(nested));
    nested->SetScriptOverrideSorting(false);
    EXPECT_TRUE(IsChildOf(nested, root));
    EXPECT_FALSE(Listed(nested));
    // A root ignores it.
    root->SetScriptOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());

    // Disabling the parent: the nested canvas keeps an active but disabled parent.
    root->SetEnabled(false);
    EXPECT_FALSE(Listed(root));
    EXPECT_EQ(root, nested->GetParentCanvas());

    // Destroying it: the nested canvas becomes a root of its own.
    root->SetEnabled(true);
    DestroyObjectInstance(root);
    EXPECT_EQ(nullptr, nested->GetParentCanvas());
    EXPECT_TRUE(Listed(nested));
}

TEST_F(CanvasNestingTest, ACanvasBelowAnInactiveCanvasLooksFurtherUp)
{
    GameObject* top = Make();
    Canvas* root = AddTestComponent<Canvas>(*top);
    GameObject* inactive = Make(top);
    Canvas* skipped = AddTestComponent<Canvas>(*inactive);
    inactive->SetActive(false);
    GameObject* below = Make(inactive);
    Canvas* nested = AddTestComponent<Canvas>(*below);
    // Below an inactive object the canvas is not added; its parent search skips the inactive canvas.
    EXPECT_FALSE(nested->IsAddedToManager());
    EXPECT_FALSE(skipped->IsAddedToManager());
    // Activating the object adds both canvases, and each finds the nearest one above it: nested
    // now stops at skipped and no longer has to go past it.
    inactive->SetActive(true);
    EXPECT_EQ(skipped, nested->GetParentCanvas());
    EXPECT_EQ(root, skipped->GetParentCanvas());
}

TEST_F(CanvasNestingTest, GroupsAnnounceChangesAndMultiplyAboveAndBelowTheCanvas)
{
    GameObject* top = Make();
    CanvasGroup* outer = AddTestComponent<CanvasGroup>(*top);
    GameObject* canvasObject = Make(top);
    Canvas* canvas = AddTestComponent<Canvas>(*canvasObject);
    GameObject* middle = Make(canvasObject);
    CanvasGroup* inner = AddTestComponent<CanvasGroup>(*middle);
    CanvasRenderer* renderer = AddTestComponent<CanvasRenderer>(*Make(middle));
    // Ties the renderer to its canvas and clears its dirty word, so that the first announcement
    // checked is the one from SetAlpha.
    canvas->UpdateBatches(false);
    ASSERT_EQ(canvas, renderer->GetCanvas());
    // Whether the renderer heard of a change since the last canvas update.
    auto announced = [&]
    {
        // Read before the update, which clears the bit. Each call therefore reports what happened
        // since the previous call and leaves a clean state for the next.
        const bool alpha = (renderer->GetDirtyWord() & kCanvasRendererDirtyAlpha) != 0;
        canvas->UpdateBatches(false);
        return alpha;
    };

    outer->SetAlpha(0.5f);
    EXPECT_TRUE(announced());
    inner->SetAlpha(0.5f);
    EXPECT_TRUE(announced());
    // The canvas inherits from the groups above it, so this is the outer 0.5 alone.
    EXPECT_FLOAT_EQ(0.5f, canvas->GetInheritedAlpha());
    // The product runs from the renderer up to the canvas and takes in the inner group alone; with
    // the outer one as well it would be 0.25.
    EXPECT_FLOAT_EQ(0.5f, GroupAlphaProduct(renderer->GetTransform(), canvas->GetTransform(), 1.0f));

    // Equal values announce nothing; 1.7 stores 1 and, differing from 1, announces every time.
    inner->SetAlpha(0.5f);
    EXPECT_FALSE(announced());
    inner->SetAlpha(1.7f);
    EXPECT_EQ(1.0f, inner->GetAlpha());
    EXPECT_TRUE(announced());
    inner->SetAlpha(1.7f);
    EXPECT_TRUE(announced());

    // A disabled group stores without announcing and neither scales nor cuts; disabling announces.
    inner->SetEnabled(false);
    EXPECT_TRUE(announced());
    inner->SetIgnoreParentGroups(true);
    inner->SetAlpha(0.25f);
    EXPECT_FALSE(announced());
    // The group now stores 0.25 but is disabled, so the product stays at the 1 it started from.
    EXPECT_FLOAT_EQ(1.0f, GroupAlphaProduct(renderer->GetTransform(), canvas->GetTransform(), 1.0f));
    // A group that ignores its parents on the canvas's own object cuts the outer group.
    CanvasGroup* own = AddTestComponent<CanvasGroup>(*canvasObject);
    own->SetAlpha(0.8f);
    own->SetIgnoreParentGroups(true);
    // A group on the canvas's own object counts towards the inherited alpha. Since it ignores its
    // parents the outer 0.5 is left out; otherwise the result would be 0.4.
    EXPECT_FLOAT_EQ(0.8f, canvas->GetInheritedAlpha());
}

TEST_F(CanvasNestingTest, ARendererMovedUnderAnotherCanvasLeavesTheFirst)
{
    Canvas* first = AddTestComponent<Canvas>(*Make());
    Canvas* second = AddTestComponent<Canvas>(*Make());
    GameObject* child = Make(first->GetGameObject());
    CanvasRenderer* renderer = AddTestComponent<CanvasRenderer>(*child);
    // Clears the flags of both canvases, so that the dirty order seen later comes from the move.
    first->UpdateBatches(false);
    second->UpdateBatches(false);
    ASSERT_EQ(first, renderer->GetCanvas());
    // The new canvas has to be known at once, without an update in between.
    child->GetTransform()->SetParent(second->GetTransform(), false);
    EXPECT_EQ(second, renderer->GetCanvas());
    // The one canvas gains a renderer and the other loses one, so both have to number their
    // contents again.
    EXPECT_NE(0, second->GetCanvasData().dirtyFlags & kCanvasDirtyOrder);
    EXPECT_NE(0, first->GetCanvasData().dirtyFlags & kCanvasDirtyOrder);
}

TEST_F(CanvasNestingTest, DepthsRunThroughNestedCanvasesInTheirPlaces)
{
    GameObject* top = Make();
    Canvas* root = AddTestComponent<Canvas>(*top);
    CanvasRenderer* first = AddTestComponent<CanvasRenderer>(*Make(top));
    GameObject* nestedObject = Make(top);
    Canvas* nested = AddTestComponent<Canvas>(*nestedObject);
    CanvasRenderer* inside = AddTestComponent<CanvasRenderer>(*Make(nestedObject));
    CanvasRenderer* last = AddTestComponent<CanvasRenderer>(*Make(top));
    ASSERT_EQ(root, nested->GetParentCanvas());
    // Updating the root alone numbers the renderers inside the nested canvas as well.
    root->UpdateBatches(false);
    EXPECT_EQ(nested, inside->GetCanvas());
    EXPECT_EQ(0, first->GetMainHandle().absoluteDepth);
    // The nested canvas stands between the two other objects, so its renderer gets the number
    // between theirs. The canvas itself uses up no number.
    EXPECT_EQ(1, inside->GetMainHandle().absoluteDepth);
    EXPECT_EQ(2, last->GetMainHandle().absoluteDepth);
}

TEST_F(CanvasNestingTest, AGroupStoresAFloatAndThreeBytesAlignedToFour)
{
    CanvasGroup* stored = AddTestComponent<CanvasGroup>(*Make());
    stored->SetAlpha(0.25f);
    stored->SetInteractable(false);
    stored->SetIgnoreParentGroups(true);
    DynamicArray<uint8_t> bytes{kMemTest};
    {
        // The writer's scope ends before the bytes are looked at.
        BinaryWriteTransfer writer(bytes, 0);
        stored->TransferBinaryWrite(writer);
        ASSERT_TRUE(writer.Complete());
    }
    // The behaviour's enabled byte (aligned), then alpha and the three flags with one alignment byte.
    ASSERT_GE(bytes.Size(), 8u);
    // The last eight bytes are the group's own: four for alpha, three flags and one to fill up.
    // Counting from the end spares the test from knowing how long the part before them is.
    const uint8_t* tail = bytes.Data() + bytes.Size() - 8;
    float alpha = 0.0f;
    // Copied, because a byte buffer can't simply be read through a float pointer.
    std::memcpy(&alpha, tail, 4);
    EXPECT_EQ(0.25f, alpha);
    // In order: interactable off, blocking raycasts on as it was never changed, ignoring parent
    // groups on, then the alignment byte.
    EXPECT_EQ(0, tail[4]);
    EXPECT_EQ(1, tail[5]);
    EXPECT_EQ(1, tail[6]);
    EXPECT_EQ(0, tail[7]);

    CanvasGroup* read = Object::Produce<CanvasGroup>();
    // Made without a game object, so it has to be listed here for TearDown to destroy it.
    m_Made.push_back(read);
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTest);
    read->TransferBinaryRead(reader);
    // The reader must also step over the closing alignment byte, or it would stop short of the
    // end.
    EXPECT_EQ(bytes.Size(), reader.GetPosition());
    EXPECT_EQ(0.25f, read->GetAlpha());
    EXPECT_FALSE(read->GetInteractable());
    EXPECT_TRUE(read->GetBlocksRaycasts());
    EXPECT_TRUE(read->GetIgnoreParentGroups());
}

TEST_F(CanvasNestingTest, ANestedCanvasAnswersItsRootCanvasMatrices)
{
    GameObject* top = Make();
    Canvas* root = AddTestComponent<Canvas>(*top);
    GameObject* middle = Make(top);
    Canvas* nested = AddTestComponent<Canvas>(*Make(middle));
    top->GetTransform()->SetPosition(Vector3f(3, 4, 5));
    top->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    // Moves the nested canvas far from the root, so that using its own matrix would give a clearly
    // different x.
    middle->GetTransform()->SetPosition(Vector3f(100, 0, 0));

    // (1, 1, 1) is doubled by the root's scale and moved by (3, 4, 5), which gives (5, 6, 7).
    const Vector3f corner = nested->GetRootLocalToWorld().MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(corner.x, 5.0f) << "the root's matrix, not the nested canvas's own";
    EXPECT_FLOAT_EQ(corner.y, 6.0f);
    EXPECT_FLOAT_EQ(corner.z, 7.0f);
    // The root answers its own inverse, which takes the corner back to where it started.
    const Vector3f back = root->GetRootWorldToLocal().MultiplyPoint3(corner);
    EXPECT_FLOAT_EQ(back.x, 1.0f);
    EXPECT_FLOAT_EQ(back.z, 1.0f);
}
