/*
 * Checks a wind zone on its own, with no game object and no wind manager: first its default
 * values, then its serialized form. The second test writes a zone to bytes, reads single fields at
 * fixed offsets, loads the bytes into another zone and compares the type tree with the same field
 * order. The three must agree, because a change in the order or size of the fields alters how
 * stored zones are read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
void RegisterWindClasses(TypeRegistry& registry)
{
    // The base class is registered ahead of the class derived from it.
    Behaviour::RegisterType(registry);
    WindZone::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterWindClasses);

float FloatAt(const DynamicArray<uint8_t>& bytes, size_t offset)
{
    float value;
    // Copying the bytes avoids reading a float through a pointer of another type or alignment. The
    // caller must leave four bytes after the offset.
    memcpy(&value, bytes.Data() + offset, 4);
    return value;
}

TEST(WindZoneTest, NewZoneHasTheDefaultsAndIsEnabled)
{
    WindZone* zone = Object::Produce<WindZone>();
    EXPECT_EQ(zone->GetType()->persistentId, 182);
    EXPECT_STREQ(zone->GetType()->base->className, "Behaviour");
    EXPECT_TRUE(zone->GetEnabled());
    EXPECT_EQ(zone->GetMode(), kWindZoneDirectional);
    EXPECT_EQ(zone->GetRadius(), 20.0f);
    EXPECT_EQ(zone->GetWindMain(), 1.0f);
    EXPECT_EQ(zone->GetWindTurbulence(), 1.0f);
    EXPECT_EQ(zone->GetWindPulseMagnitude(), 0.5f);
    EXPECT_EQ(zone->GetWindPulseFrequency(), 0.01f);
    // Moves the radius off its default first, so that Reset has something to restore.
    zone->SetRadius(3.0f);
    zone->Reset();
    EXPECT_EQ(zone->GetRadius(), 20.0f);
    DestroyObjectInstance(zone);
}

TEST(WindZoneTest, FieldsFollowTheBehaviourPartAsSixFourByteValues)
{
    WindZone* source = Object::Produce<WindZone>();
    // All six values differ from the defaults and from one another, so a skipped or swapped field
    // shows up. They are exact in binary, which allows comparison without a tolerance.
    source->SetMode(kWindZoneSpherical);
    source->SetRadius(7.5f);
    source->SetWindMain(2.0f);
    source->SetWindTurbulence(0.25f);
    source->SetWindPulseMagnitude(0.75f);
    source->SetWindPulseFrequency(0.125f);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    // The Behaviour part (game object pointer, enabled byte, padding) is 16 bytes.
    ASSERT_EQ(bytes.Size(), 16u + 24u);
    int32_t mode;
    memcpy(&mode, bytes.Data() + 16, 4);
    EXPECT_EQ(mode, 1);
    // The offset is 16 for the base part plus 4 for the mode. The pulse frequency is the sixth
    // value, at 16 + 5 * 4 = 36.
    EXPECT_EQ(FloatAt(bytes, 20), 7.5f);
    EXPECT_EQ(FloatAt(bytes, 36), 0.125f);

    WindZone* loaded = Object::Produce<WindZone>();
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
        // The reader must end exactly at the end, with no bytes left over.
        EXPECT_EQ(reader.GetPosition(), bytes.Size());
    }
    EXPECT_EQ(loaded->GetMode(), 1);
    EXPECT_EQ(loaded->GetRadius(), 7.5f);
    EXPECT_EQ(loaded->GetWindMain(), 2.0f);
    EXPECT_EQ(loaded->GetWindTurbulence(), 0.25f);
    EXPECT_EQ(loaded->GetWindPulseMagnitude(), 0.75f);
    EXPECT_EQ(loaded->GetWindPulseFrequency(), 0.125f);

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        source->TransferTypeTreeBuild(builder);
    }
    const char* const names[] = {
        "m_Mode", "m_Radius", "m_WindMain", "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency"};
    // Steps over the two Behaviour fields, the game object pointer and the enabled flag, to reach
    // the mode.
    TypeTreeCursor field = tree.Root().FirstChild().NextSibling().NextSibling();
    for (int i = 0; i < 6; ++i, field = field.NextSibling())
    {
        EXPECT_STREQ(field.FieldName(), names[i]);
        EXPECT_STREQ(field.TypeName(), i == 0 ? "int" : "float");
        EXPECT_EQ(field.GetNode().byteSize, 4);
    }
    DestroyObjectInstance(source);
    DestroyObjectInstance(loaded);
}
} // namespace
