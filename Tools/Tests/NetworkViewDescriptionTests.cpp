/*
 * Feeds short description texts to ParseDataFolderDescription in memory and checks either the
 * DataFolderDescription it fills or the exact error text it leaves. Nothing is composed or played
 * here, so these tests pin down the parsing step alone. Accepted texts are checked through the
 * scenes, the network prefab list and the prefab objects; refused ones must return false and name
 * the offending line.
 */
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"

namespace
{
// Ball sets the four network words before its components word, while Plain has a NetworkView and
// none of them, which pins the defaults at zero and an empty observed name.
TEST(NetworkViewDescriptionTest, ReadsTheViewsFieldsAndRefusesValuesOutOfRange)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription("scene Assets/Scenes/A.sorvi\n"
                                           "object Ball network-sync 1 network-group 3 network-scene-id 5 "
                                           "network-observe Rigidbody components Rigidbody NetworkView\n"
                                           "object Plain components NetworkView\n",
                                           ".", description, error))
        << error;
    const ComposedNetworkView& ball = description.scenes.at(0).objects.at(0).networkView;
    EXPECT_EQ(ball.stateSynchronization, 1);
    EXPECT_EQ(ball.group, 3);
    EXPECT_EQ(ball.sceneId, 5u);
    EXPECT_EQ(ball.observed, "Rigidbody");
    const ComposedNetworkView& plain = description.scenes.at(0).objects.at(1).networkView;
    EXPECT_FALSE(plain.stateSynchronization || plain.group || plain.sceneId);
    EXPECT_TRUE(plain.observed.empty());

    const struct
    {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"scene S\nobject V network-sync 3\n", "line 2: 'network-sync' takes a number from 0 to 2"},
        {"scene S\nobject V network-group 32\n", "line 2: 'network-group' takes a number from 0 to 31"},
        {"scene S\nobject V network-scene-id -1\n", "line 2: 'network-scene-id' takes a number from 0 to 2147483647"},
        {"scene S\nobject V network-observe\n", "line 2: a value expected after 'network-observe'"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription refused;
        // The error string is shared by all cases; clearing it keeps an earlier message from
        // passing for this one's.
        error.clear();
        EXPECT_FALSE(ParseDataFolderDescription(c.text, ".", refused, error)) << c.text;
        EXPECT_EQ(error, c.complaint) << c.text;
    }
}

TEST(NetworkViewDescriptionTest, NetworkPrefabsGoToTheirFileAndListTheirRootsOnly)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription("network-prefab 0000000A0000000b000000C0ffffffff Ship components "
                                           "NetworkView\n"
                                           "network-prefab - Turret parent Ship components NetworkView\n"
                                           "scene Assets/Scenes/A.sorvi\nobject Camera\n",
                                           ".", description, error))
        << error;
    // Ship and Turret both become prefab objects, but only Ship is listed in networkPrefabs, since
    // '-' in place of a GUID marks an object without an entry of its own.
    ASSERT_EQ(description.networkPrefabObjects.objects.size(), 2u);
    EXPECT_EQ(description.networkPrefabObjects.objects[1].parent, "Ship");
    // Camera alone: the prefab objects described earlier do not end up in the scene.
    EXPECT_EQ(description.scenes.at(0).objects.size(), 1u);
    ASSERT_EQ(description.networkPrefabs.size(), 1u);
    EXPECT_EQ(description.networkPrefabs[0].object, "Ship");
    // The 32 digits are read as four groups of eight, highest digit first and in either case, so
    // "0000000b" gives 0xB and "ffffffff" fills all 32 bits.
    const uint32_t expected[4] = {0xA, 0xB, 0xC0, 0xFFFFFFFFu};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(description.networkPrefabs[0].guid[i], expected[i]) << i;

    // The first GUID is too short; the second has the right length but ends in 'g', which is no
    // hexadecimal digit.
    for (const char* text : {"network-prefab 1234 Ship\n", "network-prefab 0000000A0000000b000000C0fffffffg Ship\n"})
    {
        DataFolderDescription refused;
        error.clear();
        EXPECT_FALSE(ParseDataFolderDescription(text, ".", refused, error)) << text;
        EXPECT_EQ(error, "line 1: a network prefab's GUID is 32 hexadecimal digits or '-'") << text;
    }
}
} // namespace
