/*
 * Checks how an animation curve, named by path, type and attribute, is tied to a live object and
 * then written and read as a float or an object reference. CreateBinding makes a description that
 * needs no object, Bind resolves it against a transform and fills a BoundValue, and the SetBound
 * and GetBound functions work on that value. Bind returns null when nothing fits. The tests cover
 * native component fields, the active state of game objects and attributes claimed by a registered
 * handler.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Tests/AvatarTestSupport.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterFlareClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Flare", &Flare::RegisterClass}, {"LensFlare", &LensFlare::RegisterClass}});
}
// Constructed during static initialization, so the callback is handed over before any test body
// runs.
const TypeSystemTestRegistration s_Registration(&RegisterFlareClasses);

// Takes "m_Custom" curves of lens flares and counts what it is asked.
class CountingHandler final : public AnimationCustomBindingHandler
{
public:
    float GetFloatValue(const BoundValue&) override { return last; }
    void SetFloatValue(const BoundValue&, float value) override
    {
        last = value;
        ++sets;
    }
    // Leaves sets unchanged, so that counter stands for float writes only.
    void SetObjectReferenceValue(const BoundValue&, int32_t id) override { reference = id; }
    int32_t GetObjectReferenceValue(const BoundValue&) override { return reference; }
    bool RecognizeAttribute(const TypeDescriptor*, const char* attribute, bool, GenericBinding&) override
    {
        // Compares the whole name, so a longer name such as "m_Custom.x" is refused. The attribute
        // must not be null, because a std::string is built from it.
        return std::string(attribute) == "m_Custom";
    }
    const void* Bind(Object&, const GenericBinding&, BoundValue& bound) override
    {
        // The handler picks its own kind and leaves target alone; the custom handler test finds
        // the flare there after Bind. The non-null return value is what tells the caller that
        // binding worked.
        bound.kind = 42;
        return this;
    }
    float last = 0.0f;
    int sets = 0;
    int32_t reference = 0;
};

class GenericBindingCacheTest : public HierarchyFixture
{
protected:
    LensFlare* AddFlare(GameObject* go)
    {
        LensFlare* flare = Object::Produce<LensFlare>();
        flare->Reset();
        go->AttachComponent(*flare);
        return flare;
    }
    // The empty default path means the root object, and the final false marks a float curve, not
    // an object-reference curve. Inside the fixture this name hides the Flare class.
    GenericBinding Flare(const char* attribute, const char* path = "")
    {
        return m_Cache.CreateBinding(path, TypeOf<LensFlare>(), 0, attribute, false);
    }
    GenericAnimationBindingCache m_Cache;
};

TEST_F(GenericBindingCacheTest, FloatAndBoolFieldsBindAndWrite)
{
    GameObject* go = Make("Root");
    LensFlare* flare = AddFlare(go);
    // A second component of the same type shows that Bind takes the first one. The second keeps
    // its brightness of 1.0 throughout.
    LensFlare* second = AddFlare(go);
    BoundValue bound;
    ASSERT_NE(m_Cache.Bind(Flare("m_Brightness"), *go->GetTransform(), bound), nullptr);
    EXPECT_EQ(bound.kind, kBoundValueFloatField);
    EXPECT_EQ(bound.target, flare);
    EXPECT_TRUE(SetBoundFloat(bound, 2.5f));
    // Writing the value that is already stored returns false, so for a field the result tells
    // whether it changed.
    EXPECT_FALSE(SetBoundFloat(bound, 2.5f));
    EXPECT_EQ(flare->GetBrightness(), 2.5f);
    EXPECT_EQ(second->GetBrightness(), 1.0f);
    EXPECT_EQ(GetBoundFloat(bound), 2.5f);

    ASSERT_NE(m_Cache.Bind(Flare("m_Color.g"), *go->GetTransform(), bound), nullptr);
    SetBoundFloat(bound, 0.25f);
    EXPECT_EQ(flare->GetColor().g, 0.25f);

    ASSERT_NE(m_Cache.Bind(Flare("m_Directional"), *go->GetTransform(), bound), nullptr);
    EXPECT_EQ(bound.kind, kBoundValueBoolField);
    struct Case
    {
        float value;
        bool stored;
    };
    // The sign does not matter, only the distance from zero: -0.002 turns the flag on, while
    // 0.0005 and -0.0009 count as zero.
    for (const Case c : {Case{1.0f, true}, Case{0.0005f, false}, Case{-0.002f, true}, Case{-0.0009f, false}})
    {
        SetBoundFloat(bound, c.value);
        EXPECT_EQ(flare->GetDirectional(), c.stored) << c.value;
        // Reading gives exactly 1 or 0, not the number written. After -0.002 the result is 1.
        EXPECT_EQ(GetBoundFloat(bound), c.stored ? 1.0f : 0.0f);
    }
    // The behaviour's enabled byte carries the bool flag.
    ASSERT_NE(m_Cache.Bind(Flare("m_Enabled"), *go->GetTransform(), bound), nullptr);
    EXPECT_EQ(bound.kind, kBoundValueBoolField);
    // A whole colour and an integer field are not single floats.
    EXPECT_EQ(m_Cache.Bind(Flare("m_Color"), *go->GetTransform(), bound), nullptr);
    EXPECT_EQ(m_Cache.Bind(Flare("m_IgnoreLayers.m_Bits"), *go->GetTransform(), bound), nullptr);
    EXPECT_EQ(m_Cache.Bind(Flare("m_Nothing"), *go->GetTransform(), bound), nullptr);
    // An object-reference curve on a native field does not bind.
    GenericBinding reference = m_Cache.CreateBinding("", TypeOf<LensFlare>(), 0, "m_Brightness", true);
    EXPECT_EQ(m_Cache.Bind(reference, *go->GetTransform(), bound), nullptr);
    // No such component on the child.
    GameObject* child = Make("Child", go);
    // Bind looks only at the transform it is given. The parent has two flares, but they are not
    // used for the child.
    EXPECT_EQ(m_Cache.Bind(Flare("m_Brightness", "Child"), *child->GetTransform(), bound), nullptr);
}

TEST_F(GenericBindingCacheTest, ActiveStateBindsBelowTheRootOnly)
{
    GameObject* go = Make("Root");
    GameObject* child = Make("Child", go);
    BoundValue bound;
    const GenericBinding onRoot = m_Cache.CreateBinding("", TypeOf<GameObject>(), 0, "m_IsActive", false);
    // An empty path is stored as 0, which marks the root. The active state of the root cannot be
    // animated through this binding, so Bind refuses it.
    EXPECT_EQ(onRoot.path, 0u);
    EXPECT_EQ(m_Cache.Bind(onRoot, *go->GetTransform(), bound), nullptr);
    const GenericBinding onChild = m_Cache.CreateBinding("Child", TypeOf<GameObject>(), 0, "m_IsActive", false);
    ASSERT_NE(m_Cache.Bind(onChild, *child->GetTransform(), bound), nullptr);
    EXPECT_EQ(bound.kind, kBoundValueGameObjectActive);
    // The result is false although the object does change, as the next line shows. For this kind,
    // false does not mean that nothing was written.
    EXPECT_FALSE(SetBoundFloat(bound, 0.0f));
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_EQ(GetBoundFloat(bound), 0.0f);
    SetBoundFloat(bound, 1.0f);
    EXPECT_TRUE(child->IsSelfActive());
}

TEST_F(GenericBindingCacheTest, CustomHandlersTakeTheAttributesTheyKnow)
{
    CountingHandler handler;
    m_Cache.RegisterCustomHandler(TypeOf<LensFlare>(), 3, &handler);
    m_Cache.RegisterCustomHandler(TypeOf<LensFlare>(), 31, &handler);
    // Handlers are asked while the binding is created, so they must be registered before this
    // call. Both registrations would accept the name, and the binding carries type 3, not 31.
    const GenericBinding custom = Flare("m_Custom");
    EXPECT_EQ(custom.customType, 3);
    EXPECT_EQ(Flare("m_Brightness").customType, 0);
    GameObject* go = Make("Root");
    BoundValue bound;
    // Recognizing the attribute is not enough: the object has no flare yet, so there is nothing to
    // bind to. The same binding works once the component is added.
    EXPECT_EQ(m_Cache.Bind(custom, *go->GetTransform(), bound), nullptr);
    LensFlare* flare = AddFlare(go);
    EXPECT_EQ(m_Cache.Bind(custom, *go->GetTransform(), bound), &handler);
    EXPECT_EQ(bound.kind, 42);
    EXPECT_EQ(bound.target, flare);
    // Goes to the handler, which stores the 7, and still returns false, as with the active state.
    EXPECT_FALSE(SetBoundFloat(bound, 7.0f));
    EXPECT_EQ(GetBoundFloat(bound), 7.0f);
    EXPECT_FALSE(SetBoundObjectReference(bound, 12));
    EXPECT_EQ(GetBoundObjectReference(bound), 12);
    EXPECT_EQ(handler.sets, 1);
}
} // namespace
