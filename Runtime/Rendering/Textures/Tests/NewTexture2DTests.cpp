/*
 * Checks the order in which a new registered object comes to life: it gets an instance ID, can be
 * found by it, is reset, and only then is awoken with the caller's mode. A recording subclass
 * notes its state inside the two callbacks, because the order can't be seen once creation has
 * returned. The plain texture factory is then checked for its visible results.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/RegisteredObject.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/NewTexture2D.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
void RegisterTextureClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry,
                               {{"Texture", &Texture::RegisterClass}, {"Texture2D", &Texture2D::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterTextureClasses);

// Records what the object knew of itself when reset and awoken.
class RecordingTexture : public Texture2D
{
public:
    RecordingTexture(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}
    void Reset() override
    {
        resetID = GetInstanceID();
        resetFound = Object::FindByInstanceID(resetID) == this;
        // The mode is still at its negative start value only while the awake callback has not run,
        // so creation modes used here must not be negative.
        resetBeforeAwake = awakeMode < 0;
        Texture2D::Reset();
    }
    void OnCreatedOrLoaded(AwakeMode mode) override
    {
        awakeMode = mode;
        Texture2D::OnCreatedOrLoaded(mode);
    }
    int32_t resetID = 0;
    bool resetFound = false;
    bool resetBeforeAwake = false;
    int32_t awakeMode = -1;
};

TEST(NewTexture2DTest, RegistersBeforeResetAndAwakesWithTheMode)
{
    RecordingTexture* recording = NewRegisteredObject<RecordingTexture>(4, kMemBaseObject);
    EXPECT_NE(recording->resetID, 0);
    EXPECT_TRUE(recording->resetFound);
    EXPECT_TRUE(recording->resetBeforeAwake);
    EXPECT_EQ(recording->awakeMode, 4);
    DestroyObjectInstance(recording);

    Texture2D* texture = NewTexture2D(4, kMemBaseObject);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Object::FindByInstanceID(texture->GetInstanceID()), texture);
    // Creation gives no pixel storage, so the width stays 0 until a texture is initialised.
    EXPECT_EQ(texture->GetDataWidth(), 0);
    DestroyObjectInstance(texture);
}

} // namespace
