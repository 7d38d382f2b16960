/*
 * Checks rect transform layout, setters, reparenting, sprite fitting, messages and the z binding
 * against exact numbers. The fixture builds a canvas with its pivot at the corner, so expected
 * positions can be read directly as parent coordinates, and children are laid out under it.
 * Messages land in the shared RecordedEvents() log, which tests clear after set-up and then filter
 * by prefix. Sprites and scripting are replaced through seams that are installed for the length of
 * a test or part of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Tests/RectTransformTestSupport.h"
#include "Runtime/Objects/Transform/Tests/TransformTestSupport.h"

// Declared at global scope on purpose: inside the unnamed namespace it would be a different type,
// and TypeOf<SpriteRenderer>() would not name the record that rect transforms look up. The name
// alone is enough here, no definition is needed.
class SpriteRenderer;

namespace
{
using Events = std::vector<std::string>;

// Stands in for the sprite module's renderer: a component whose type is the
// SpriteRenderer record that rect transforms look for.
class FakeSpriteRenderer : public Component
{
public:
    using Super = Component;
    FakeSpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // Reports the SpriteRenderer record instead of one of its own, so a lookup by type finds this
    // component.
    const TypeDescriptor* GetType() const override { return TypeOf<SpriteRenderer>(); }
    // Starts false, so a freshly attached renderer covers the case of a renderer without a sprite.
    bool hasSprite = false;
};

const ObjectTestClassRegistration s_Registration(
    [](TypeRegistry& registry)
    {
        TypeRegistration r;
        r.base = TypeOf<Component>();
        // Factory and size both describe the fake while the descriptor is SpriteRenderer's:
        // producing an object from that descriptor yields a FakeSpriteRenderer, which the casts in
        // this file depend on.
        r.factory = &ProduceObjectOfClass<FakeSpriteRenderer>;
        r.className = "SpriteRenderer";
        r.persistentId = 212;
        r.size = static_cast<int32_t>(sizeof(FakeSpriteRenderer));
        r.descriptor = TypeOf<SpriteRenderer>();
        registry.RegisterType(r);
    });

bool SpriteOfFakeRenderer(Component& renderer, RectTransformSpriteInfo& out)
{
    // On false the output is left untouched, so callers must not read it then.
    if (!static_cast<FakeSpriteRenderer&>(renderer).hasSprite)
        return false;
    // 64 x 32 pixels at 32 pixels per unit make a sprite of 2 x 1 units.
    out.rectSize = Vector2f(64.0f, 32.0f);
    out.pixelsPerUnit = 32.0f;
    out.localBounds = AABB(Vector3f(0.5f, 0.25f, 0.0f), Vector3f(1.0f, 0.5f, 0.0f));
    return true;
}

// A runtime that is "loaded", so driven properties are re-applied.
class LoadedRuntime : public NoRuntimeScriptingBackend
{
public:
    bool IsRuntimeLoaded() const override { return true; }
};

// Kept outside the test because the local struct that counts the calls cannot reach the test's
// local variables.
int s_ReapplyCalls = 0;

class RectTransformTest : public GameObjectTestBase
{
protected:
    GameObject* RectRoot(const char* name)
    {
        m_Roots.push_back(MakeRectGameObject(name));
        return m_Roots.back();
    }
    // A root whose rectangle is (0, 0, width, height): pivot at its corner.
    GameObject* Canvas(float width, float height)
    {
        GameObject* canvas = RectRoot("Canvas");
        // The cached rectangle is relative to the pivot, so a corner pivot puts its origin at (0,
        // 0); the default pivot of (0.5, 0.5) would give (-100, -50, 200, 100) for a 200 x 100
        // canvas.
        RectOf(canvas)->SetPivot(Vector2f(0, 0));
        RectOf(canvas)->SetSizeDelta(Vector2f(width, height));
        return canvas;
    }
    // Spans the whole parent, so the size becomes the parent's size plus sizeDelta; a negative
    // delta makes the rectangle smaller than its parent.
    static void Stretch(RectTransform* rect, const Vector2f& sizeDelta)
    {
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(1, 1));
        rect->SetSizeDelta(sizeDelta);
    }
    static Events Filter(const char* prefix)
    {
        Events out;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The order of the log is kept.
        for (const std::string& e : RecordedEvents())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(RectTransformTest, StretchedAnchorsLayOutInsideTheParentRectangle)
{
    GameObject* canvas = Canvas(200, 100);
    EXPECT_EQ(RectOf(canvas)->GetRect(), Rectf(0, 0, 200, 100));
    GameObject* panel = MakeRectGameObject("Panel", canvas);
    RectTransform* rect = RectOf(panel);
    Stretch(rect, Vector2f(-20, -10));

    // Size is 200 - 20 by 100 - 10, or 180 x 90. The centre pivot sits at the middle of the span,
    // (100, 50), so the lower corner is (100 - 90, 50 - 45) = (10, 5) in the parent and (-90, -45)
    // from the pivot.
    EXPECT_EQ(rect->GetRectInParentSpace(), Rectf(10, 5, 180, 90));
    EXPECT_EQ(rect->GetRect(), Rectf(-90, -45, 180, 90));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(100, 50, 0));
    EXPECT_FALSE(rect->IsRectDirty());

    // The pivot moves the rectangle around the position, not the span.
    rect->SetPivot(Vector2f(0, 1));
    // With the pivot at the upper left the position goes to that corner of the span, (0, 100), and
    // the rectangle hangs below it: y runs from -1 * 90 = -90 to 0.
    EXPECT_EQ(rect->GetRect(), Rectf(0, -90, 180, 90));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 100, 0));
}

TEST_F(RectTransformTest, DefaultsAndResetKeepTheCachedRectangle)
{
    GameObject* object = RectRoot("R");
    RectTransform* rect = RectOf(object);
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect->GetRect(), Rectf(-50, -50, 100, 100));

    rect->SetSizeDelta(Vector2f(10, 20));
    rect->SetAnchoredPosition(Vector2f(3, 4));
    rect->Reset();
    // Reset only marks the rectangle as out of date; the GetRect call below brings it up to date,
    // with -0.5 * 100 = -50 for both corner coordinates.
    EXPECT_TRUE(rect->IsRectDirty());
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect->GetRect(), Rectf(-50, -50, 100, 100));
}

TEST_F(RectTransformTest, SettersIgnoreChangesWithinTenUnitsInTheLastPlace)
{
    RectTransform* rect = RectOf(RectRoot("R"));
    // Without a size the position is the anchored position to the last bit.
    rect->SetSizeDelta(Vector2f(0, 0));
    rect->SetAnchoredPosition(Vector2f(1, 1));
    RecordedEvents().clear();

    // Two representable steps above 1, well inside the tolerance.
    const float near = std::nextafter(std::nextafter(1.0f, 2.0f), 2.0f);
    float tenAway = 1.0f;
    for (int i = 0; i < 10; ++i)
        tenAway = std::nextafter(tenAway, 2.0f);
    rect->SetAnchoredPosition(Vector2f(near, 1));
    // Both calls are compared with the stored (1, 1), since the first one stored nothing. Ten
    // steps still count as equal, and an ignored call must also send no message.
    rect->SetAnchoredPosition(Vector2f(1, tenAway));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(1, 1));
    EXPECT_TRUE(RecordedEvents().empty());

    // The eleventh step is the first that counts as a change: the exact value is stored and one
    // message goes out.
    const float elevenAway = std::nextafter(tenAway, 2.0f);
    rect->SetAnchoredPosition(Vector2f(1, elevenAway));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(1, elevenAway));
    EXPECT_EQ(RecordedEvents(), (Events{"changed:R:0x81"}));
}

TEST_F(RectTransformTest, MovingTheLocalPositionShiftsTheAnchoredPosition)
{
    GameObject* canvas = Canvas(200, 100);
    RectTransform* rect = RectOf(MakeRectGameObject("Panel", canvas));
    Stretch(rect, Vector2f(-20, -10));
    rect->SetAnchoredPosition(Vector2f(2, 3));
    const Vector3f before = rect->GetLocalPosition();

    rect->SetLocalPosition(before + Vector3f(5, 0, 0));
    // The x move of 5 is added to the anchored position, 2 + 5 = 7. Size and pivot are unchanged,
    // so the rectangle is too.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(7, 3));
    EXPECT_EQ(rect->GetLocalPosition(), before + Vector3f(5, 0, 0));
    EXPECT_EQ(rect->GetRect(), Rectf(-90, -45, 180, 90));

    // A z move leaves the layout alone.
    rect->SetLocalPosition(before + Vector3f(5, 0, 7));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(7, 3));
}

TEST_F(RectTransformTest, UnderAPlainTransformTheParentRectangleIsZero)
{
    GameObject* parent = Root("Plain");
    parent->GetTransform()->SetLocalPosition(Vector3f(40, 40, 0));
    RectTransform* rect = RectOf(MakeRectGameObject("Child", parent));
    Stretch(rect, Vector2f(30, 20));
    rect->SetAnchoredPosition(Vector2f(4, 6));
    // A zero parent rectangle adds nothing to the size, so the size delta is the whole size, 30 x
    // 20. The corner is the anchored position less half of it: (4 - 15, 6 - 10) = (-11, -4).
    EXPECT_EQ(rect->GetRectInParentSpace(), Rectf(-11, -4, 30, 20));
    EXPECT_EQ(rect->GetRect(), Rectf(-15, -10, 30, 20));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(4, 6, 0));
    // The plain parent still moves the child in the world: 40 + 4 and 40 + 6.
    ExpectNearVector(rect->GetPosition(), Vector3f(44, 46, 0));
}

TEST_F(RectTransformTest, ParentSizeChangesReachEveryDescendantWhoseRectangleChanged)
{
    GameObject* canvas = Canvas(200, 100);
    GameObject* panel = MakeRectGameObject("Panel", canvas);
    Stretch(RectOf(panel), Vector2f(-20, -10));
    GameObject* inner = MakeRectGameObject("Inner", panel);
    Stretch(RectOf(inner), Vector2f(-10, -10));
    // Fixed size at the canvas centre: it moves, but its rectangle stays.
    GameObject* badge = MakeRectGameObject("Badge", canvas);
    RectOf(badge)->SetSizeDelta(Vector2f(8, 8));
    RecordedEvents().clear();

    RectOf(canvas)->SetSizeDelta(Vector2f(300, 100));
    // Descendants report before their ancestors, and Badge is missing because its rectangle did
    // not change.
    EXPECT_EQ(Filter("dims:"), (Events{"dims:Inner", "dims:Panel", "dims:Canvas"}));
    // The new width passes down level by level: 300 - 20 = 280 for Panel, then 280 - 10 = 270 for
    // Inner. Each corner is minus half the size.
    EXPECT_EQ(RectOf(panel)->GetRect(), Rectf(-140, -45, 280, 90));
    EXPECT_EQ(RectOf(inner)->GetRect(), Rectf(-135, -40, 270, 80));
    // The canvas centre moves from x = 100 to x = 150, so Badge gets a position message although
    // it gets no dimensions message.
    EXPECT_EQ(RectOf(badge)->GetLocalPosition(), Vector3f(150, 50, 0));
    EXPECT_EQ(Filter("changed:Badge"), (Events{"changed:Badge:0x81"}));
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPositionAndSize)
{
    GameObject* left = Canvas(200, 100);
    GameObject* right = RectRoot("Right");
    RectOf(right)->SetSizeDelta(Vector2f(50, 40));
    right->GetTransform()->SetLocalPosition(Vector3f(300, -20, 0));
    // The scale of 2 makes sure that the size is kept in the rectangle's own units: width and
    // height must come out as before, not halved.
    right->GetTransform()->SetLocalScale(Vector3f(2, 2, 1));

    RectTransform* rect = RectOf(MakeRectGameObject("Moved", left));
    Stretch(rect, Vector2f(-20, -10));
    rect->SetAnchoredPosition(Vector2f(5, 5));
    const Vector3f world = rect->GetPosition();
    const Rectf before = rect->GetRect();

    ASSERT_TRUE(rect->SetParent(right->GetTransform(), true));
    ExpectNearVector(rect->GetPosition(), world, 1e-3f);
    EXPECT_NEAR(rect->GetRect().width, before.width, 1e-3f);
    EXPECT_NEAR(rect->GetRect().height, before.height, 1e-3f);
    // The stretched span of the new parent is 50 x 40: the size delta holds the rest.
    EXPECT_NEAR(rect->GetSizeDelta().x, before.width - 50, 1e-3f);
    EXPECT_NEAR(rect->GetSizeDelta().y, before.height - 40, 1e-3f);
}

TEST_F(RectTransformTest, FitsToTheSpriteOfASpriteRenderer)
{
    struct FakeSprites final : RectTransformSpriteInterface
    {
        bool GetSpriteOfRenderer(Component& renderer, RectTransformSpriteInfo& out) override
        {
            return SpriteOfFakeRenderer(renderer, out);
        }
    } sprites;
    // The fake is declared before this guard, so it outlives the installation.
    ScopedSeamInstall<RectTransformSpriteInterface> install(RectTransformSpriteSeam(), &sprites);
    GameObject* object = RectRoot("Sprite");
    RectTransform* rect = RectOf(object);

    // Without a renderer nothing changes.
    rect->PostReset();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));

    FakeSpriteRenderer* renderer = static_cast<FakeSpriteRenderer*>(
        Object::ProduceFromType(TypeOf<SpriteRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->AttachComponent(*renderer);
    rect->PostReset();
    // A renderer without a sprite gives a size of 1 x 1, unlike a missing renderer, which leaves
    // the size alone.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1));

    renderer->hasSprite = true;
    rect->PostReset();
    // 64 / 32 = 2 and 32 / 32 = 1. The pivot agrees with a 2 x 1 box centred on (0.5, 0.25): 0.5 -
    // 0.5 / 2 = 0.25 and 0.5 - 0.25 / 1 = 0.25.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.25f));
}

TEST_F(RectTransformTest, RemovalMessageAndDrivenPropertiesOnDeactivation)
{
    struct CountingScripts final : RectTransformScriptInterface
    {
        void SendReapplyDrivenProperties(RectTransform&) override { ++s_ReapplyCalls; }
    } scripts;
    ScopedSeamInstall<RectTransformScriptInterface> install(RectTransformScriptSeam(), &scripts);
    GameObject* parent = RectRoot("Parent");
    MakeRectGameObject("Child", parent);
    // Cleared after set-up, so that only the calls made below are counted.
    s_ReapplyCalls = 0;
    RecordedEvents().clear();

    RectOf(parent)->Deactivate(1);
    // The removal message goes to the parent first and then down to the child, the reverse of the
    // dimensions messages.
    EXPECT_EQ(Filter("rectRemoved:"), (Events{"rectRemoved:Parent", "rectRemoved:Child"}));
    EXPECT_EQ(s_ReapplyCalls, 0); // no scripting runtime

    LoadedRuntime runtime;
    ScriptingBackend* previous = ScriptingBackendSeam().Install(&runtime);
    RecordedEvents().clear();
    // This mode sends no removal message. With a loaded runtime, this call and the next together
    // bring the count to 2.
    RectOf(parent)->Deactivate(kNormalDeactivate);
    RectOf(parent)->OnCreatedOrLoaded(kAwakeModeCloned);
    // The previous backend goes back before the local runtime ends, or the seam would keep a
    // dangling pointer.
    ScriptingBackendSeam().Install(previous);
    EXPECT_TRUE(Filter("rectRemoved:").empty());
    EXPECT_EQ(s_ReapplyCalls, 2);
}

TEST_F(RectTransformTest, PositionZBindingDrivesOnlyLiveRectTransforms)
{
    const RectTransformPositionZBinding binding;
    uint32_t id = 0;
    EXPECT_FALSE(binding.Bind("m_LocalPosition.x", id));
    ASSERT_TRUE(binding.Bind("m_LocalPosition.z", id));
    EXPECT_EQ(id, ComputeCRC32OfString("m_LocalPosition.z"));
    EXPECT_EQ(binding.GetValueType(id), TypeOf<float>());
    // An id other than the bound one has no value type.
    EXPECT_EQ(binding.GetValueType(id + 1), nullptr);

    RectTransform* rect = RectOf(RectRoot("Z"));
    rect->SetAnchoredPosition(Vector2f(3, 4));
    binding.SetFloatValue(rect, 12.5f);
    // Setting z lays the rectangle out again, and x and y must still be the anchored position.
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(3, 4, 12.5f));
    EXPECT_EQ(binding.GetFloatValue(rect), 12.5f);

    GameObject* plain = Root("Plain");
    plain->GetTransform()->SetLocalPosition(Vector3f(0, 0, 9));
    binding.SetFloatValue(plain->GetTransform(), 1.0f);
    // A plain transform is ignored on writing, so z stays 9, and reads as 0 rather than 9; a null
    // target also reads as 0.
    EXPECT_EQ(plain->GetTransform()->GetLocalPosition().z, 9.0f);
    EXPECT_EQ(binding.GetFloatValue(plain->GetTransform()), 0.0f);
    EXPECT_EQ(binding.GetFloatValue(nullptr), 0.0f);
}
} // namespace
