#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"

// Outside the registry's life the getters make none: a debug build stops at
// the use; a release build logs it and answers as a registry without files,
// whose loader finds nothing. The next CreateSerializedFileRegistry makes the
// real pair again.
TEST(PersistentStorageDeathTest, AUseWithoutARegistryMakesNoneAndFindsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DestroySerializedFileRegistry();
    EXPECT_DEBUG_DEATH(
        {
            LogCapture log;
            SerializedFileRegistry& registry = GetSerializedFileRegistry();
            EXPECT_EQ(registry.InsertPathName("Assets/Scenes/Missing.sorvi", true), -1);
            EXPECT_EQ(registry.GetFileRecord(0), nullptr);
            EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("Assets/Scenes/Missing.sorvi", 1), 0);
            EXPECT_EQ(GetObjectLoader().LoadObject(12345), nullptr);
            EXPECT_EQ(log.Count("GetSerializedFileRegistry: the serialized-file registry has not been created (or "
                                "has been destroyed)"),
                      1u);
            EXPECT_EQ(log.Count("GetObjectLoader: the serialized-file registry has not been created (or has been "
                                "destroyed)"),
                      1u);
        },
        "serialized-file registry");
    CreateSerializedFileRegistry();
    const int32_t index = GetSerializedFileRegistry().InsertPathName("Assets/Scenes/Made.sorvi", true);
    EXPECT_GE(index, 0);
    EXPECT_EQ(GetSerializedFileRegistry().PathIDToPathName(index), "Assets/Scenes/Made.sorvi");
}
