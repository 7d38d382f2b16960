/*
 * Checks how a PreloadData is stored and which references it reports: the type tree holds both
 * vectors, remapping visits the asset pointers but not the dependency strings, and GetAssets
 * appends the asset ids to a list. One object with two assets and one dependency goes through all
 * three steps, then is destroyed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Persistence/Scenes/PreloadData.h"
#include "Runtime/Persistence/Scenes/Tests/SceneTestSupport.h"
#include "Runtime/Foundation/Serialize/RemapTransfer.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"

namespace
{
class PreloadDataTest : public SceneTestBase
{
};

class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        // Giving the id back unchanged leaves the object's pointers as they were, so GetAssets
        // below still finds -40 and -42.
        return oldInstanceID;
    }
};

TEST_F(PreloadDataTest, StoredLayoutAndReferencesAreTheAssetsOnly)
{
    PreloadData* data = Object::Produce<PreloadData>();
    data->m_Assets.PushBack(PPtr<Object>::FromInstanceID(-40));
    data->m_Assets.PushBack(PPtr<Object>::FromInstanceID(-42));
    data->m_Dependencies.push_back(String("bundle-a"));

    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*data, tree, 0);
    EXPECT_STREQ(tree.Root().FieldName(), "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "PreloadData");
    const TypeTreeCursor assets = TypeTree::FindByPath(tree.Root(), "m_Assets");
    EXPECT_STREQ(assets.TypeName(), "vector");
    ASSERT_STREQ(assets.FirstChild().FieldName(), "Array");
    // The element is the second child of the Array node, hence the step to the next sibling.
    EXPECT_STREQ(assets.FirstChild().FirstChild().NextSibling().FieldName(), "data");
    EXPECT_STREQ(assets.FirstChild().FirstChild().NextSibling().TypeName(), "PPtr<Object>");
    const TypeTreeCursor dependencies = TypeTree::FindByPath(tree.Root(), "m_Dependencies");
    EXPECT_STREQ(dependencies.TypeName(), "vector");
    EXPECT_STREQ(dependencies.FirstChild().FirstChild().NextSibling().TypeName(), "string");
    EXPECT_FALSE(TypeTree::FindByPath(tree.Root(), "m_Name").IsEmpty());

    RecordingFunctor functor;
    RemapTransfer remap(functor, 0, false);
    data->TransferRemap(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{-40, -42}));

    DynamicArray<int32_t> ids(kMemTest);
    // Already in the list, to show that GetAssets adds behind it and does not clear.
    ids.PushBack(7);
    data->GetAssets(ids);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{7, -40, -42}));
    DestroyObjectInstance(data);
}
} // namespace
