/*
 * Checks what Tree::UpdateWind writes into a renderer's property block and what it returns. The
 * cases cover a tree without an asset, a material that doesn't ask for wind, and an asset tree
 * updated twice at the same time value. Each test starts from one game object with a mesh renderer
 * and a Tree, then adds a material or an asset as needed. The wind module must run for the whole
 * test, because the tree takes its wind from it and returns it on destruction.
 */
#include <gtest/gtest.h>

#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
void RegisterTreeWindClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"NamedObject", &NamedObject::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"SpeedTreeWindAsset", &SpeedTreeWindAsset::RegisterClass},
                                          {"Tree", &Tree::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterTreeWindClasses);

FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// A tree's game object with a mesh renderer, the wind module running.
class TreeWindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnsPropertyNames = !PropertyNameRegistryExists();
        if (m_OwnsPropertyNames)
            CreatePropertyNameRegistry();
        WindModuleInitialize();
        m_Object = CreateGameObject("Pine", "Transform", "MeshRenderer", "Tree", nullptr);
        m_Tree = m_Object->FindComponent<Tree>();
        m_Renderer = m_Object->FindComponent<MeshRenderer>();
    }
    void TearDown() override
    {
        // The game object goes first: its Tree and renderer refer to the assets and materials
        // below, and the Tree's destructor still needs the wind manager.
        DestroyGameObjectHierarchy(*m_Object);
        for (Object* object : m_Objects)
            DestroyObjectInstance(object);
        WindModuleCleanup();
        if (m_OwnsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    // The renderer's first material, with "_WindQuality" at the value.
    void GiveMaterial(float windQuality)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetFloat(Named("_WindQuality"), windQuality);
        m_Objects.push_back(material);
        // The slot has to exist before a material can be put into it.
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterialAtIndex(material->GetInstanceID(), 0);
    }
    // Makes an asset, gives it to the tree and keeps it in m_Objects for TearDown.
    SpeedTreeWindAsset& GiveAsset()
    {
        SpeedTreeWindAsset* asset = Object::Produce<SpeedTreeWindAsset>();
        asset->OnCreatedOrLoaded(kAwakeModeLoaded);
        m_Objects.push_back(asset);
        m_Tree->SetWindAsset(PPtr<SpeedTreeWindAsset>(asset));
        return *asset;
    }

    GameObject* m_Object = nullptr;
    Tree* m_Tree = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    std::vector<Object*> m_Objects;
    bool m_OwnsPropertyNames = false;
};

TEST_F(TreeWindTest, WithoutAnAssetOrZonesTheWindVectorIsZero)
{
    EXPECT_FALSE(m_Tree->UpdateWind());
    PropertyValueSheet* block = m_Renderer->GetPropertyBlockPointer();
    ASSERT_NE(block, nullptr);
    const int32_t wind = block->Find(kShaderPropVector, Named("_Wind"));
    // The vector is written even when it is zero, so the property must be found and not merely
    // read as a default.
    ASSERT_GE(wind, 0);
    EXPECT_EQ(block->GetVector(wind), Vector4f());
}

TEST_F(TreeWindTest, AMaterialWithoutWindQualityDropsTheBlockAndRecomputesLater)
{
    GiveAsset();
    // A value of 0 counts the same as a material without the property.
    GiveMaterial(0.0f);
    // The block must exist beforehand; otherwise the null check below would pass without anything
    // having been dropped.
    m_Renderer->GetWritablePropertyBlock().SetFloat(Named("_Other"), 1.0f);
    EXPECT_FALSE(m_Tree->UpdateWind());
    EXPECT_EQ(m_Renderer->GetPropertyBlockPointer(), nullptr);
    // -1 marks that no wind has been computed, so the next update can't mistake an old result for
    // a current one.
    EXPECT_EQ(m_Tree->GetLastWindTime(), -1.0f);
}

TEST_F(TreeWindTest, AnAssetTreeGetsTheFullWindFormOncePerTimeStep)
{
    GiveAsset();
    // Any value other than 0 switches the asset path on.
    GiveMaterial(2.0f);
    // No zone and a wind at rest: the form is there with the wind off.
    EXPECT_FALSE(m_Tree->UpdateWind());
    PropertyValueSheet* block = m_Renderer->GetPropertyBlockPointer();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetEntryCount(), 16u);
    EXPECT_NE(m_Tree->GetLastWindTime(), -1.0f);

    GameObject* zone = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
    // This moves the wind manager on, but not the time that UpdateWind compares with its last one.
    // The new zone therefore can't show in the result yet.
    GetWindManager()->Update(1.0f);
    // The same time step: not computed again, so still off.
    EXPECT_FALSE(m_Tree->UpdateWind());
    // The zone isn't in m_Objects, so it is destroyed here while the wind module still runs.
    DestroyGameObjectHierarchy(*zone);
}
} // namespace
