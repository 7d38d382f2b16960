/*
 * Tests the state a renderer shares with the rest of rendering: its packed sorting key and flags,
 * its serialized form, its node in the scene set and its material data. Renderers join the set
 * when they are enabled on an active object and leave it when either ends, and the updater then
 * writes their matrices and world bounds. Further cases cover property blocks shared by reference
 * count, the marking of sorting groups and the bindings through which animation curves write to a
 * renderer. Many expected values are bit patterns, so the tests also fix the packing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/RendererAnimationBindings.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/Renderers/SortingGroupManager.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Registers the classes these tests need. The lookups by name skip a class that is already in the
// registry, so it is not registered twice.
void RegisterSpineClasses(TypeRegistry& registry)
{
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByName("GameManager") == nullptr)
        GameManager::RegisterClass(registry);
    RegisterMissingTestClasses(registry, {{"TagManager", &TagManager::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"Shader", &Shader::RegisterClass},
                                          {"Camera", &Camera::RegisterClass},
                                          {"Projector", &Projector::RegisterClass},
                                          {"SortingGroup", &SortingGroup::RegisterClass}});
    if (registry.FindByName("SpineRenderer") == nullptr)
        RegisterObjectClass<SpineRenderer>(registry, {92101, "SpineRenderer"});
}
const TypeSystemTestRegistration s_Registration(&RegisterSpineClasses);

using RendererTest = RendererSpineTest;

// Makes a property name straight from an index, so the property block tests need no name registry.
FastPropertyName Name(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}
} // namespace

TEST(RendererSortingKeyTest, LayerDominatesAndBothHalvesAreUnsigned)
{
    // Both halves are shifted by 32768 to make them unsigned: layer -32768 becomes 0x0000 and
    // order 32767 becomes 0xFFFF.
    EXPECT_EQ(ComputeSortingKey(-32768, 32767), 0x0000FFFFu);
    EXPECT_EQ(ComputeSortingKey(0, -32768), 0x80000000u);
    EXPECT_EQ(ComputeSortingKey(0, 0), kDefaultSortingKey);
    // The layer fills the high half, so the highest order in layer -1 (0x7FFFFFFF) still sorts
    // below the lowest order in layer 0 (0x80000000).
    EXPECT_LT(ComputeSortingKey(-1, 32767), ComputeSortingKey(0, -32768));
}

TEST_F(RendererTest, DefaultsOfANewRenderer)
{
    SpineRenderer* renderer = MakeRenderer();
    const RendererNodeData& data = renderer->GetNodeData();
    EXPECT_EQ(data.GetKind(), kRendererMesh);
    EXPECT_EQ(data.flags & ~RendererFlags::kKindMask, 0x14540u) << "casts, receives, motion 1, both probe usages 1";
    EXPECT_EQ(data.sortingKey, 0x80008000u);
    // The upper 20 bits hold the group id and the lower 12 the order within the group. All ones in
    // the id mean no group, which is the 0xFFFFF read back at the end.
    EXPECT_EQ(data.sortingGroupWord, 0xFFFFF000u);
    EXPECT_EQ(renderer->GetLightmapIndex(0), -1);
    EXPECT_EQ(renderer->GetMaterialCount(), 1) << "reset leaves one empty slot";
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 0);
    EXPECT_EQ(renderer->GetSortingGroupID(), 0xFFFFFu);
}

TEST_F(RendererTest, SortingOrderAndLayerNames)
{
    SpineRenderer* renderer = MakeRenderer();
    renderer->SetSortingOrder(32767);
    EXPECT_EQ(renderer->GetNodeData().sortingKey, 0x8000FFFFu);
    // Only 16 bits are kept and read as signed. 0x18000 loses its top bit and leaves 0x8000, which
    // is -32768 and becomes 0 in the low half of the key.
    renderer->SetSortingOrder(0x18000); // low 16 bits: -32768
    EXPECT_EQ(renderer->GetSortingOrder(), -32768);
    EXPECT_EQ(renderer->GetNodeData().sortingKey, 0x80000000u);

    EXPECT_STREQ(renderer->GetSortingLayerName().CStr(), "Default");
    renderer->SetSortingLayerID(0);
    EXPECT_EQ(renderer->GetSortingLayer(), 0);
    {
        LogCapture log;
        renderer->SetSortingLayerID(77);
        EXPECT_EQ(log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                            "index in the list)."),
                  1u);
    }
    // A stored index outside the project's list.
    SpineRenderer* stray = MakeRenderer(false);
    stray->SetSortingLayerName("Nowhere");
    EXPECT_EQ(stray->GetSortingLayerID(), 0u);
    EXPECT_EQ(renderer->GetSortingLayer(), 0);
}

// Writes a renderer, patches the bytes to hold values the setters would not produce, and reads
// them back. The loaded layer index is kept although the project has no such layer; only its name
// and id fall back.
TEST_F(RendererTest, SerializedLayoutAndALayerOutsideTheList)
{
    SpineRenderer* renderer = MakeRenderer(false);
    renderer->SetShadowCastingMode(2);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        renderer->TransferBinaryWrite(writer);
    }
    // The stored layer index (the last two shorts are layer and order) names
    // no layer of the project; the stored shadow byte keeps only two bits.
    const int16_t stored[2] = {5, 7};
    // Two 16-bit values fill the last four bytes of the stream. This holds only while
    // m_SortingLayer and m_SortingOrder stay the last fields written.
    memcpy(bytes.Data() + bytes.Size() - 4, stored, 4);
    // 0xFE ends in the bits 10, so masking it to two bits gives the shadow mode 2 expected below.
    bytes[12 + 1] = 0xFE; // m_CastShadows after the Component part and m_Enabled
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        renderer->TransferBinaryRead(reader);
        // Reading must use up exactly the bytes that were written, or the two directions disagree
        // about the layout.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    renderer->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_EQ(renderer->GetSortingLayer(), 5);
    // The key is built again from the loaded pair: 5 gives 0x8005 and 7 gives 0x8007, together
    // 0x80058007.
    EXPECT_EQ(renderer->GetNodeData().sortingKey, ComputeSortingKey(5, 7));
    EXPECT_STREQ(renderer->GetSortingLayerName().CStr(), "<unknown layer>");
    EXPECT_EQ(renderer->GetSortingLayerID(), 0u);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 2);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        renderer->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> names;
    // The first child stands before m_Enabled in the tree and is skipped, so the list begins with
    // the renderer's own fields. Their order is the order in the stream.
    for (TypeTreeCursor field = tree.Root().FirstChild().NextSibling(); !field.IsEmpty(); field = field.NextSibling())
        names.push_back(field.FieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Enabled", "m_CastShadows", "m_ReceiveShadows", "m_MotionVectors",
                                               "m_LightProbeUsage", "m_ReflectionProbeUsage", "m_LightmapIndex",
                                               "m_LightmapIndexDynamic", "m_LightmapTilingOffset",
                                               "m_LightmapTilingOffsetDynamic", "m_Materials", "m_StaticBatchInfo",
                                               "m_StaticBatchRoot", "m_ProbeAnchor", "m_LightProbeVolumeOverride",
                                               "m_SortingLayer", "m_SortingOrder"}));
}

TEST_F(RendererTest, SubsetIndexFollowsTheStaticBatch)
{
    SpineRenderer* renderer = MakeRenderer();
    renderer->SetStaticBatchInfo(3, 2);
    // In a batch the material index is limited to the batch's submeshes. With first 3 and count 2
    // the last offset is 1, so index 5 gives 3 + 1 = 4.
    EXPECT_EQ(renderer->GetSubsetIndex(5), 4);
    EXPECT_EQ(renderer->GetSubsetIndex(0), 3);
    renderer->SetStaticBatchInfo(3, 0);
    // With a count of 0 there is no limit, and the index is simply added: 3 + 5 = 8.
    EXPECT_EQ(renderer->GetSubsetIndex(5), 8);

    renderer->SetMaterialCount(4);
    renderer->SetStaticBatchInfo(0, 3);
    // Removing the material slots also cuts the batch's submesh count from 3 to 0, and with no
    // submeshes the renderer no longer counts as batched.
    renderer->SetMaterialCount(0);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 0) << "count clamped to the slots";
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
    renderer->SetMaterialCount(4);
    renderer->SetStaticBatchInfo(1, 2);
    ASSERT_TRUE(renderer->IsPartOfStaticBatch());
    renderer->ResetStaticBatchInfo();
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
    EXPECT_EQ(renderer->GetStaticBatchInfo().firstSubMesh, 0);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 1);
}

// The returned value tells whether the stored index changed, not whether the given one was
// accepted. An index outside the range is stored as none, which reads as -1.
TEST_F(RendererTest, LightmapIndicesOutsideTheRangeAreRefused)
{
    SpineRenderer* renderer = MakeRenderer();
    LogCapture log;
    EXPECT_TRUE(renderer->SetLightmapIndex(3, 0));
    EXPECT_FALSE(renderer->SetLightmapIndex(3, 0));
    EXPECT_EQ(renderer->GetLightmapIndex(0), 3);
    // The call reports a change because the stored 3 is replaced by none.
    EXPECT_TRUE(renderer->SetLightmapIndex(65536, 0));
    EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), 1u);
    EXPECT_EQ(renderer->GetLightmapIndex(0), -1);
    EXPECT_TRUE(renderer->SetLightmapIndex(7, 1));
    // The stored 7 turns into none, so this too counts as a change. The call with -2 below finds
    // none already stored and returns false.
    EXPECT_TRUE(renderer->SetLightmapIndex(65535, 1)) << "the top value reads as none";
    EXPECT_EQ(renderer->GetLightmapIndex(1), -1);
    EXPECT_FALSE(renderer->SetLightmapIndex(-2, 1)) << "stored as none, which it already is";
    EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), 2u);
}

// A scene handle of -1 means the renderer has no node in the set. It takes both an enabled
// renderer and an active object to get one.
TEST_F(RendererTest, SceneMembershipFollowsEnabledAndActive)
{
    SpineRenderer* inactive = MakeRenderer(false);
    EXPECT_EQ(inactive->GetSceneHandle(), -1);
    EXPECT_EQ(Set().GetNodeCount(), 0);

    SpineRenderer* renderer = MakeRenderer();
    ASSERT_EQ(renderer->GetSceneHandle(), 0);
    EXPECT_EQ(Set().GetNode(0).source, renderer);
    renderer->SetShadowCastingMode(3);
    // The shadow mode sits in the top two bits of the flags, and the setter reaches the copy in
    // the set as well as the renderer.
    EXPECT_EQ(Set().GetNode(0).flags >> 30, 3u);

    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_EQ(Set().GetNodeCount(), 0);
    renderer->SetEnabled(true);
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
    // Joining the set again clears the update stamp to -1, so the renderer counts as not yet
    // updated since it joined.
    EXPECT_EQ(renderer->GetUpdateStamp(), -1);

    renderer->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
}

TEST_F(RendererTest, LayerChangesReachTheSceneNode)
{
    SpineRenderer* renderer = MakeRenderer();
    renderer->GetGameObject()->SetLayer(5);
    EXPECT_EQ(Set().GetNode(renderer->GetSceneHandle()).layer, 5);
}

// A visible renderer that is disabled must still hear that it became invisible. The notice arrives
// exactly once, and afterwards the renderer no longer reports itself as visible.
TEST_F(RendererTest, DisablingAVisibleRendererRemovesItsNodeFirst)
{
    SpineRenderer* renderer = MakeRenderer();
    renderer->RendererBecameVisible();
    ASSERT_TRUE(renderer->IsVisibleInScene());
    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->becameInvisible, 1);
    EXPECT_FALSE(renderer->IsVisibleInScene());
}

// The count is kept per transform id, so disabling one renderer must not drop the entry the other
// still relies on. It goes 2, 1, 0.
TEST_F(RendererTest, TwoRenderersOnOneTransformShareItsCount)
{
    GameObject* go = MakeObject();
    SpineRenderer* first = Add<SpineRenderer>(*go);
    SpineRenderer* second = Add<SpineRenderer>(*go);
    const int32_t id = go->GetTransform()->GetInstanceID();
    EXPECT_EQ(Renderer::GetRendererCountForTransform(id), 2);
    first->SetEnabled(false);
    EXPECT_EQ(Renderer::GetRendererCountForTransform(id), 1);
    second->SetEnabled(false);
    EXPECT_EQ(Renderer::GetRendererCountForTransform(id), 0);
}

TEST_F(RendererTest, UpdaterWritesWorldBoundsIntoTheSet)
{
    SpineRenderer* renderer = MakeRenderer();
    renderer->bounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    renderer->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    ASSERT_NE(GetRendererUpdater(), nullptr);
    GetRendererUpdater()->UpdateAll(&Set());
    // The local centre (0, 1, 0) moved by the position (10, 0, 0) gives (10, 1, 0). The array of
    // bounds is indexed by the renderer's scene handle.
    EXPECT_EQ(Set().GetBounds()[renderer->GetSceneHandle()], AABB(Vector3f(10, 1, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer->GetUpdateStamp(), GetRendererUpdater()->GetStamp());
    // First update after joining: the previous matrix is the new one.
    EXPECT_EQ(renderer->GetNodeData().previousWorldMatrix.Get(0, 3), 10.0f);

    // The stamp moves on before the second update, which makes the earlier matrix the previous
    // one. Element (0, 3) is the x translation, so previous reads 10 and current 20.
    GetRendererUpdater()->AdvanceStamp();
    renderer->GetTransform()->SetPosition(Vector3f(20, 0, 0));
    GetRendererUpdater()->UpdateAll(&Set());
    EXPECT_EQ(renderer->GetNodeData().previousWorldMatrix.Get(0, 3), 10.0f);
    EXPECT_EQ(renderer->GetNodeData().worldMatrix.Get(0, 3), 20.0f);
    EXPECT_EQ(renderer->GetWorldAABB(), AABB(Vector3f(20, 1, 0), Vector3f(1, 1, 1)));
}

// The unused kind and intermediate renderers are no components; every other
// kind is, and only those have the updater's transform job.
TEST_F(RendererTest, RendererKindsAndOnlyThoseAreComponentsTheUpdaterMoves)
{
    const bool component[] = {false, true, true, true, true, true, true, true, true, false};
    // The table is indexed by kind, so its length has to match the number of kinds. A kind added
    // without an entry stops the test here instead of reading past the end.
    ASSERT_EQ(std::size(component), size_t(kRendererKindCount));
    ASSERT_NE(GetRendererUpdater(), nullptr);
    for (uint32_t kind = 0; kind < kRendererKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(IsRendererKind(kind), component[kind]);
        EXPECT_EQ(GetRendererUpdater()->GetEntry(kind).job != nullptr, component[kind]);
    }
    // The first value after the last kind and the full mask are both refused, so any value the
    // flag bits can hold may be asked about.
    EXPECT_FALSE(IsRendererKind(kRendererKindCount));
    EXPECT_FALSE(IsRendererKind(RendererFlags::kKindMask));
}

// The renderer keeps a block of its own and may write into it only while nobody else holds a
// reference. Otherwise a change would also alter what the other holder sees.
TEST_F(RendererTest, PropertyBlockIsCopiedOnlyWhenItDiffers)
{
    SpineRenderer* renderer = MakeRenderer();
    PropertyValueSheet block(kMemTempAlloc);
    block.SetFloat(Name(3), 1.0f);
    renderer->SetPropertyBlock(&block);
    PropertyValueSheet* held = renderer->GetPropertyBlockPointer();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetEntryCount(), 1u);

    held->AddRef(); // a render node shares it
    PropertyValueSheet same(kMemTempAlloc);
    same.SetFloat(Name(3), 1.0f);
    renderer->SetPropertyBlock(&same);
    EXPECT_EQ(renderer->GetPropertyBlockPointer(), held) << "equal content copies nothing";

    PropertyValueSheet other(kMemTempAlloc);
    other.SetFloat(Name(3), 2.0f);
    renderer->SetPropertyBlock(&other);
    EXPECT_NE(renderer->GetPropertyBlockPointer(), held) << "a shared block is copied before it changes";
    // The renderer gave up its reference when it moved to the new block, which leaves the one
    // taken by AddRef above. The Release that follows drops that last one.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();

    renderer->SetPropertyBlock(nullptr);
    EXPECT_EQ(renderer->GetPropertyBlockPointer(), nullptr);
}

TEST_F(RendererTest, SortingChangesReachTheEnclosingSortingGroup)
{
    SpineRenderer* loose = MakeRenderer();
    // Sets group id 5 and order 3 by hand: the id is shifted past the 12 order bits.
    loose->GetNodeData().sortingGroupWord = (5u << 12) | 3u;
    EXPECT_EQ(loose->GetSortingGroupID(), 5u);
    EXPECT_EQ(loose->GetSortingGroupOrder(), 3u);
    loose->SetSortingOrder(4);
    // Changing the order makes the renderer look up its group again, which replaces the id set by
    // hand.
    EXPECT_EQ(loose->GetSortingGroupID(), kNoSortingGroupID) << "no group encloses it";
    EXPECT_EQ(loose->GetSortingGroupOrder(), 3u) << "the order bits stay";

    RunDeferredCreates();
    GameObject* parent = MakeObject();
    SortingGroup* group = Add<SortingGroup>(*parent);
    // The update clears the mark the new group may carry, so a mark seen later must come from the
    // change of parent.
    GetSortingGroupManager()->Update();
    EXPECT_FALSE(group->IsDirty());
    SpineRenderer* child = MakeRenderer();
    child->GetTransform()->SetParent(parent->GetTransform());
    EXPECT_TRUE(group->IsDirty()) << "moving a renderer below a group marks it";
    child->GetTransform()->SetParent(nullptr);
}

// Each binding interface turns an attribute path into a number with GenerateBinding, ties it to a
// renderer with BindValue, and then reads and writes through the bound curve. Material references,
// material properties and the receive shadows switch are tried in turn.
TEST_F(RendererTest, AnimationBindingsOfMaterialsAndShadows)
{
    // The name registry is created only if there is none, and only then destroyed at the end, so
    // one set up elsewhere stays untouched.
    const bool ownRegistry = !PropertyNameRegistryExists();
    if (ownRegistry)
        CreatePropertyNameRegistry();
    SpineRenderer* renderer = MakeRenderer();
    renderer->SetMaterialCount(3);

    const AnimationBindingInterface* slots = GetRendererAnimationBinding(kRendererBindingMaterialReference);
    CurveBinding binding;
    BoundCurve bound;
    ASSERT_TRUE(slots->GenerateBinding(String("m_Materials.Array.data[2]"), true, binding));
    // For a material reference the attribute is simply the slot index between the brackets. The
    // path without brackets below is refused.
    EXPECT_EQ(binding.attribute, 2u);
    EXPECT_FALSE(slots->GenerateBinding(String("m_Materials.Array.data2"), true, binding));
    EXPECT_NE(slots->BindValue(renderer, CurveBinding{0, 2}, bound), nullptr);
    slots->SetPPtrValue(bound, 1234);
    EXPECT_EQ(renderer->GetMaterial(2).GetInstanceID(), 1234);
    EXPECT_EQ(slots->GetPPtrValue(bound), 1234);
    // Binding slot 7 of 3 is possible, so the check for the range has to happen on each read and
    // write: the write does nothing and the read gives 0.
    slots->BindValue(renderer, CurveBinding{0, 7}, bound);
    slots->SetPPtrValue(bound, 99); // past the end: nothing
    EXPECT_EQ(slots->GetPPtrValue(bound), 0);

    const AnimationBindingInterface* properties = GetRendererAnimationBinding(kRendererBindingMaterialProperty);
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
    };
    // The top two bits of the attribute hold the kind of property and the next two the component.
    // The g of a colour is component 1, and the w of a vector is component 3. An unknown letter,
    // two letters or a missing material prefix generates no binding.
    for (Case c : {Case{"material._Color.g", true, 1, 1}, Case{"material._Offset.w", true, 0, 3},
                   Case{"material._Glossiness", true, 2, 0}, Case{"material._Color.q", false, 0, 0},
                   Case{"material._Color.rg", false, 0, 0}, Case{"_Color.r", false, 0, 0}})
    {
        CurveBinding generated;
        ASSERT_EQ(properties->GenerateBinding(String(c.attribute), false, generated), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        EXPECT_EQ(generated.attribute >> 30, c.kind) << c.attribute;
        EXPECT_EQ((generated.attribute >> 28) & 3u, c.component) << c.attribute;
        BoundCurve curve;
        ASSERT_NE(properties->BindValue(renderer, generated, curve), nullptr);
        properties->SetFloatValue(curve, 0.25f);
        // 0.25 is exact in binary, so the value can be compared without a tolerance.
        EXPECT_EQ(properties->GetFloatValue(curve), 0.25f) << c.attribute;
    }
    // The three accepted cases name three different properties, and each adds one entry to the
    // renderer's property block. The refused cases add nothing.
    EXPECT_EQ(renderer->GetPropertyBlockPointer()->GetEntryCount(), 3u);

    const AnimationBindingInterface* shadows = GetRendererAnimationBinding(kRendererBindingReceiveShadows);
    shadows->BindValue(renderer, CurveBinding{}, bound);
    // A switch driven by a float counts values very close to zero as off, so 0.0005 turns it off
    // and reads back as 0. The sign does not matter: -0.5 turns it on.
    shadows->SetFloatValue(bound, 0.0005f);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(shadows->GetFloatValue(bound), 0.0f);
    shadows->SetFloatValue(bound, -0.5f);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(GetRendererAnimationBinding(23), nullptr);
    if (ownRegistry)
        DestroyPropertyNameRegistry();
}
