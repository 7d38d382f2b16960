/*
 * Checks key names, the input manager's axes, keys, stored settings and sync state, the joystick
 * name registry, the empty sensor records and the player loop phases that drive input. Most tests
 * set raw state with SetKeyState, SetJoystickAxis or mouseDelta, step the axes with ProcessInput
 * and then query by axis name. ClearFrameInput ends a frame, so presses and releases have to be
 * checked before it and held keys can be checked after it. Time comes from a hand-moved clock or a
 * fixed step, which makes the expected values exact sums.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Devices/DevicesLoadingHooks.h"
#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputPhases.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shell/Tests/SettingsTestSupport.h"

namespace
{
TEST(KeyNamesTest, NamesAndCodesFollowTheFixedTable)
{
    const std::pair<const char*, int> cases[] = {
        {"joystick 3 button 7", 397},
        {"mouse 6", 329},
        {"[+]", 270},
        {"%", 0},
        {"", 0},
        {"space", 32},
        {"a", 97},
        {"A", 0},
        {"0", 48},
        {"@", 64},
        {"`", 96},
        {"world 95", 255},
        {"f15", 296},
        {"undo", 322},
        {"left ctrl", 306},
        {"joystick button 19", 349},
        {"joystick 11 button 19", 569},
        {"enter", 271},
        {"backspace", 8},
        {"delete", 127},
        {"nothing", 0},
    };
    for (const auto& [name, code] : cases)
    {
        EXPECT_EQ(KeyNameToCode(name), code) << name;
        // Code 0 answers every unknown name in the table, so it has no single name to be turned
        // back into.
        if (code != 0)
        {
            EXPECT_STREQ(KeyCodeToName(code), name) << code;
        }
    }
    EXPECT_STREQ(KeyCodeToName(570), "");
    EXPECT_STREQ(KeyCodeToName(-1), "");
    EXPECT_STREQ(KeyCodeToName(37), "");
    EXPECT_STREQ(KeyCodeToName(65), "");
    // Joystick button codes are 330 + 20 * joystick + button, with joystick 0 standing for any of
    // them: 330 + 0 + 3 = 333, and 330 + 60 + 7 = 397 below.
    EXPECT_EQ(JoystickButtonToCode(0, 3), 333);
    EXPECT_EQ(JoystickButtonToCode(3, 7), 397);
    EXPECT_EQ(JoystickButtonToCode(12, 0), 0);
    // The range check matters: unchecked, button 20 of joystick 1 would give 370, which is button
    // 0 of joystick 2.
    EXPECT_EQ(JoystickButtonToCode(1, 20), 0);
}

TEST(KeyNamesTest, AxisNamesHashWithFnv1a)
{
    // Reference values of the 32-bit FNV-1a hash (offset basis 2166136261, prime 16777619).
    EXPECT_EQ(HashAxisName("Horizontal"), 1811125385u);
    EXPECT_EQ(HashAxisName(""), 2166136261u);
}

class InputManagerTest : public ::testing::Test
{
protected:
    InputManagerTest() { m_Time->SetClock(m_Clock.Get()); }

    // One frame at 60 frames per second: the axes' step, then the end of the frame.
    void Frame()
    {
        // A fixed step makes ramps easy to work out: a rate of 3 per second moves an axis by 3 /
        // 60 = 0.05 a frame.
        m_Input->ProcessInput(1.0f / 60.0f);
        m_Input->ClearFrameInput();
    }
    InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }

    // Declared before m_Time because the clock functions given to the time manager carry a pointer
    // to this object, which must live longer than the manager.
    ManualClock m_Clock;
    ManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
};

TEST_F(InputManagerTest, TheDefaultAxesAreInstalled)
{
    // The order is part of what is checked. Other tests reach axes by index, such as 0 for the key
    // Horizontal, 6 for Mouse X and 10 for the joystick Vertical, and a saved file of 15 axes
    // gains entries 15 to 17.
    TransferVector<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    const char* const names[] = {
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit",  "Submit",  "Cancel"};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_STREQ(axes[i].GetName().CStr(), names[i]) << i;
    EXPECT_EQ(axes[0].negativeButton, KeyNameToCode("left"));
    EXPECT_EQ(axes[0].altPositiveButton, KeyNameToCode("d"));
    EXPECT_TRUE(axes[0].snap);
    // Code 323 is mouse button 0, counted back from mouse 6 at 329.
    EXPECT_EQ(axes[2].altPositiveButton, 323);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[10].type, kAxisJoystick);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_FLOAT_EQ(axes[10].dead, 0.19f);
    // Code 331 is 330 + 1, button 1 on any joystick.
    EXPECT_EQ(axes[17].altPositiveButton, 331);
    EXPECT_EQ(axes[6].dead, 0.0f);
}

TEST_F(InputManagerTest, HoldingAKeyRampsTheAxisUpAndGravityBringsItBack)
{
    const int right = KeyNameToCode("right");
    m_Input->SetKeyState(right, true);
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame();
        // The smoothed value climbs 0.05 a frame and reaches 1 after 20 frames, while the raw
        // value is 1 from the first frame.
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.05f * frame, 1e-5) << frame;
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
    }
    // One more frame must leave exactly 1: the clamp removes the rounding error that 20 additions
    // may have left.
    Frame();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
    m_Input->SetKeyState(right, false);
    for (int frame = 1; frame <= 20; ++frame)
    {
        Frame();
        // Gravity pulls the value towards zero and has to stop there; a step that overshot would
        // turn it negative.
        EXPECT_GE(m_Input->GetAxis("Horizontal"), 0.0f);
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    }
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.0f, 1e-5);
    Frame();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, SnapJumpsToZeroAndBothDirectionsFreezeTheValue)
{
    // Starts the axis on the positive side, so that pressing left asks for the opposite direction.
    Axis(0).value = 0.6f;
    m_Input->SetKeyState(KeyNameToCode("left"), true);
    Frame();
    // Snapping uses up the whole frame: the value goes from 0.6 to exactly 0, and the move to
    // -0.05 begins in the next one.
    EXPECT_EQ(Axis(0).value, 0.0f);
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.05f, 1e-6);
    m_Input->SetKeyState(KeyNameToCode("d"), true);
    // With left and d both held, neither the ramp nor gravity applies, so two further frames leave
    // -0.05 as it was. The raw value is 0 because the directions cancel out.
    Frame();
    Frame();
    EXPECT_NEAR(Axis(0).value, -0.05f, 1e-6);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesCutTheDeadZoneAndTheDefaultVerticalIsInverted)
{
    const struct
    {
        float stick;
        float horizontal;
    } cases[] = {{0.5f, 0.3827f}, {0.1f, 0.0f}, {-1.3f, -1.0f}, {-0.5f, -0.3827f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stick);
        // The default joystick axes follow every joystick, so Horizontal can be driven from
        // joystick 1 and Vertical from joystick 2. What lies beyond the dead zone is stretched to
        // the full range: (0.5 - 0.19) / (1 - 0.19) = 0.3827. A stick at 0.1 is inside the zone
        // and gives 0, and -1.3 is clamped to -1.
        m_Input->SetJoystickAxis(1, 0, c.stick);
        m_Input->SetJoystickAxis(2, 1, c.stick);
        Frame();
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), c.horizontal, 1e-4);
        // For joystick axes the raw query gives the processed value.
        EXPECT_NEAR(m_Input->GetAxisRaw("Horizontal"), c.horizontal, 1e-4);
        EXPECT_NEAR(m_Input->GetAxis("Vertical"), -c.horizontal, 1e-4);
        EXPECT_NEAR(m_Input->GetAxisRaw("Vertical"), -c.horizontal, 1e-4);
        // The stored raw value is inverted but keeps its full size, without dead zone or clamp: a
        // stick at -1.3 gives 1.3.
        EXPECT_EQ(Axis(10).rawValue, -c.stick);
    }
    // Row 0 holds the strongest deflection of every joystick; the first wins ties.
    m_Input->SetJoystickAxis(1, 3, 0.25f);
    m_Input->SetJoystickAxis(2, 3, -0.25f);
    m_Input->SetJoystickAxis(3, 3, -0.2f);
    // Joystick rows run from 0 to 11 and axes from 0 to 27, so this write and the next fall just
    // outside and must be dropped. An accepted write would show up in the two zero checks below.
    m_Input->SetJoystickAxis(12, 0, 1.0f);
    m_Input->SetJoystickAxis(1, 28, 1.0f);
    Frame();
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 3), 0.25f);
    EXPECT_EQ(m_Input->GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 28), 0.0f);
}

TEST_F(InputManagerTest, KeyStatesLastAFrameAndButtonsMatchTheirAxisTypes)
{
    // Pressed and released between two frames: down, held-or-down and up.
    const int space = KeyNameToCode("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    // The key is already up again, but GetKey also counts a press made in this frame, so a tap
    // shorter than a frame is not lost.
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_TRUE(m_Input->GetAnyKeyDown());
    int first = 0;
    EXPECT_TRUE(m_Input->FindFirstKeyDown(first));
    EXPECT_EQ(first, space);
    // Ending the frame forgets both the press and the release, and since the key is not held,
    // nothing is left to report.
    Frame();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->FindFirstKeyDown(first));

    // A repeated down of a held key marks nothing new.
    m_Input->SetKeyState(323, true);
    Frame();
    // The key has been held since the frame before, so this is no new press: GetMouseButton stays
    // true and GetMouseButtonDown false.
    m_Input->SetKeyState(323, true);
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_FALSE(m_Input->GetMouseButtonDown(0));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetKey(0));
    // Mouse buttons end at 6, code 329. Button 7 would land on 330, the first joystick code, so it
    // has to be refused.
    EXPECT_FALSE(m_Input->GetMouseButton(7));

    // GetButtonDown looks at key axes only; GetButton at every axis.
    Axis(6).positiveButton = KeyNameToCode("x");
    m_Input->SetKeyState(KeyNameToCode("x"), true);
    EXPECT_TRUE(m_Input->GetButton("Mouse X"));
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
    EXPECT_FALSE(m_Input->GetButton("Unknown"));
    EXPECT_EQ(m_Input->GetAxis("Unknown"), 0.0f);

    // The any-joystick codes are not reported as the first key down.
    m_Input->SetKeyState(331, true);
    // Code 400 is 330 + 60 + 10, button 10 of joystick 3. The x key has the lowest code of the
    // three pressed keys and is found first.
    m_Input->SetKeyState(400, true);
    ASSERT_TRUE(m_Input->FindFirstKeyDown(first));
    EXPECT_EQ(first, KeyNameToCode("x"));
    Frame();
    // Held keys need a release before they count as pressed again in the new frame. x is still
    // held but not newly pressed, which leaves 331 and 400, and 331 is passed over although it is
    // lower.
    m_Input->SetKeyState(331, false);
    m_Input->SetKeyState(331, true);
    m_Input->SetKeyState(400, false);
    m_Input->SetKeyState(400, true);
    ASSERT_TRUE(m_Input->FindFirstKeyDown(first));
    EXPECT_EQ(first, 400);
}

TEST_F(InputManagerTest, MouseAxesScaleTheDeltaAndTheResetClearsEverything)
{
    // Mouse axes multiply the delta by a sensitivity of 0.1, whatever the time step: 10 gives 1
    // and -4 gives -0.4. The wheel axis has axis number 2 in its settings but reads slot 3 of the
    // delta, so 2 gives 0.2.
    m_Input->mouseDelta[0] = 10.0f;
    m_Input->mouseDelta[1] = -4.0f;
    m_Input->mouseDelta[3] = 2.0f;
    m_Input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.2f);

    m_Input->SetKeyState(KeyNameToCode("a"), true);
    m_Input->SetJoystickAxis(4, 2, 1.0f);
    // The scene load's reset hook clears every input state.
    ASSERT_NE(SceneLoadInputTimeSeam().Installed(), nullptr);
    // The hook takes no manager, so it has to find this one through its global slot.
    SceneLoadInputTimeSeam()->ResetInputState();
    EXPECT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_EQ(m_Input->GetJoystickAxis(4, 2), 0.0f);
    EXPECT_EQ(m_Input->mouseDelta[0], 0.0f);

    // The text-field guard resets the axes when a field took focus since.
    m_Input->SetKeyState(KeyNameToCode("a"), true);
    // Stores the flag as it is now. The first guard call sees no change and keeps the held key;
    // once the flag has turned from false to true, the second call clears it.
    m_Input->RememberTextFieldInput();
    m_Input->ResetAxesWhenTextFieldGotFocus();
    EXPECT_TRUE(m_Input->GetAnyKey());
    m_Input->textFieldInput = true;
    m_Input->ResetAxesWhenTextFieldGotFocus();
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerTest, ProcessInputStepsWithTheTimeManagersFrameDeltaTime)
{
    m_Time->ResetTime(true);
    m_Time->Update();
    m_Time->Update(); // the start-up step: 0.02
    m_Input->SetKeyState(KeyNameToCode("up"), true);
    m_Input->ProcessInput();
    // Vertical ramps at 3 per second, so one step of 0.02 gives 0.06. The overload without an
    // argument takes that step from the time manager.
    EXPECT_NEAR(m_Input->GetAxis("Vertical"), 0.06f, 1e-6);
}

TEST_F(InputManagerTest, AxisLabelsForTheSettingsDialog)
{
    InputAxis axis("Move");
    // A negative button makes the axis two-sided. Without a label for the negative side, both
    // directions share one name and are told apart by (+) and (-).
    axis.negativeButton = KeyNameToCode("a");
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, false).CStr(), "Move (+)");
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, true).CStr(), "Move (-)");
    axis.descriptiveName = "Right";
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, false).CStr(), "Right (+)");
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, true).CStr(), "Right (-)");
    // With a label for each side the signs are no longer needed and each label stands alone.
    axis.descriptiveNegativeName = "Left";
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, false).CStr(), "Right");
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, true).CStr(), "Left");
    // Without a negative button the axis has one direction, so no sign is added, and an empty
    // label falls back to the axis name. The negative label is still set but plays no part here.
    axis.negativeButton = 0;
    axis.descriptiveName = "";
    EXPECT_STREQ(m_Input->GetAxisDescription(axis, false).CStr(), "Move");
}

TEST_F(InputManagerTest, QuitFlagsAreWrittenTogether)
{
    EXPECT_FALSE(m_Input->IsQuitRequested() || m_Input->IsQuitPending());
    m_Input->SetQuitRequested(true);
    EXPECT_TRUE(m_Input->IsQuitRequested() && m_Input->IsQuitPending());
    m_Input->SetQuitRequested(false);
    EXPECT_FALSE(m_Input->IsQuitRequested() || m_Input->IsQuitPending());
}

// The stored axis as version 1 wrote it, with the given names.
void AddStoredAxis(ByteWriter& data, const char* name, const char* positive)
{
    // Seven strings in the order of the tree below: the name, two labels, then the negative,
    // positive, alternative negative and alternative positive button. Buttons are stored by name,
    // not by code.
    data.WriteAlignedString(name);
    data.WriteAlignedString("");
    data.WriteAlignedString("");
    data.WriteAlignedString("");
    data.WriteAlignedString(positive);
    data.WriteAlignedString("");
    data.WriteAlignedString("");
    // Gravity, dead zone and sensitivity, in that order; the reading test looks for the 0.25 in
    // the dead zone.
    data.WriteFloat(3.0f);
    data.WriteFloat(0.25f);
    data.WriteFloat(2.0f);
    data.WriteU8(1);
    data.WriteU8(0);
    // Two bytes of padding after the one-byte snap and invert flags. They match the Align step in
    // the tree; without them the three integers that follow would be read from the wrong place.
    data.WriteU16(0);
    data.WriteI32(0);
    data.WriteI32(0);
    data.WriteI32(0);
}

void BuildStoredAxisTree(TypeTreeBuilder& tree, int16_t version)
{
    // The fields must have the same order and sizes as the bytes AddStoredAxis writes, since the
    // reader finds its way through the data by this tree.
    tree.Version(version).BeginArray("m_Axes").Begin("data", "InputAxis");
    for (const char* field : {"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                              "positiveButton", "altNegativeButton", "altPositiveButton"})
        tree.String(field);
    tree.Field("gravity", "float", 4)
        .Field("dead", "float", 4)
        .Field("sensitivity", "float", 4)
        .Field("snap", "bool", 1)
        .Field("invert", "bool", 1)
        .Align()
        .Field("type", "int", 4)
        .Field("axis", "int", 4)
        .Field("joyNum", "int", 4)
        .End()
        .End();
}

TEST_F(InputManagerTest, VersionOneSettingsGainTheSubmitAndCancelAxes)
{
    for (int16_t version : {1, 2})
    {
        SCOPED_TRACE(version);
        TypeTreeBuilder tree("InputManager");
        BuildStoredAxisTree(tree, version);
        ByteWriter data;
        data.WriteI32(15);
        for (int i = 0; i < 15; ++i)
            AddStoredAxis(data, i == 0 ? "Steer" : "Other", i == 0 ? "joystick 3 button 7" : "");
        // Starts out with the 18 default axes, so finding 15 after the version 2 read shows that
        // the stored list replaced them.
        ManagerInSlot<InputManager> read{kInputManagerSlot};
        ReadWithTypeTree(*read, tree, data);
        TransferVector<InputAxis>& axes = read->GetAxes();
        // Version 1 data gets two Submit axes and one Cancel axis added after its own 15; version
        // 2 data is taken as it is, even though it lacks them too.
        ASSERT_EQ(axes.size(), version == 1 ? 18u : 15u);
        EXPECT_STREQ(axes[0].GetName().CStr(), "Steer");
        // The file holds no hash, so reading the name has to work it out again; lookups by name
        // depend on it.
        EXPECT_EQ(axes[0].GetNameHash(), HashAxisName("Steer"));
        EXPECT_EQ(axes[0].positiveButton, 397);
        EXPECT_EQ(axes[0].dead, 0.25f);
        EXPECT_TRUE(axes[0].snap);
        if (version == 1)
        {
            EXPECT_STREQ(axes[15].GetName().CStr(), "Submit");
            EXPECT_STREQ(axes[16].GetName().CStr(), "Submit");
            EXPECT_STREQ(axes[17].GetName().CStr(), "Cancel");
            EXPECT_EQ(axes[17].positiveButton, KeyNameToCode("escape"));
        }
    }
}

TEST_F(InputManagerTest, StoredDataWithoutAButtonFieldKeepsTheButton)
{
    TypeTreeBuilder tree("InputManager");
    // This layout has the axis name as its one field, so no button is stored at all.
    tree.Version(2).BeginArray("m_Axes").Begin("data", "InputAxis").String("m_Name").End().End();
    ByteWriter data;
    data.WriteI32(1);
    data.WriteAlignedString("Fire1");
    InputManager& read = *Object::Produce<InputManager>();
    // The element must exist before the read: the stored count is also 1, so the list keeps it and
    // its button 306 can survive.
    read.GetAxes().resize(1);
    read.GetAxes()[0].positiveButton = 306;
    ReadWithTypeTree(read, tree, data);
    ASSERT_EQ(read.GetAxes().size(), 1u);
    EXPECT_EQ(read.GetAxes()[0].positiveButton, 306);
    EXPECT_TRUE(read.GetAxes()[0].HasName(HashAxisName("Fire1"), "Fire1"));
    DestroyObjectInstance(&read);
}

TEST_F(InputManagerTest, AxesRoundTripWithButtonsStoredAsNames)
{
    Axis(0).SetName("Steer");
    Axis(0).positiveButton = 397;
    Axis(0).gravity = 7.0f;
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        m_Input->TransferBinaryWrite(writer);
    }
    // The first axis: count, name, two empty labels, then the negative button's name.
    const std::string text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    // Finding the names in the bytes shows that buttons are saved as text and not as codes such as
    // 397.
    EXPECT_NE(text.find("joystick 3 button 7"), std::string::npos);
    EXPECT_NE(text.find("left"), std::string::npos);

    InputManager& read = *Object::Produce<InputManager>();
    // Starts from an empty list, so that what is checked below can have come from the data alone.
    read.GetAxes().clear();
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    read.TransferBinaryRead(reader);
    // Ending exactly at the last byte shows that reading and writing agree on the size of every
    // field.
    EXPECT_EQ(reader.GetPosition(), bytes.Size());
    ASSERT_EQ(read.GetAxes().size(), 18u);
    EXPECT_TRUE(read.GetAxes()[0].HasName(HashAxisName("Steer"), "Steer"));
    EXPECT_EQ(read.GetAxes()[0].positiveButton, 397);
    EXPECT_EQ(read.GetAxes()[0].negativeButton, KeyNameToCode("left"));
    EXPECT_EQ(read.GetAxes()[0].gravity, 7.0f);
    EXPECT_TRUE(read.GetAxes()[10].invert);
    DestroyObjectInstance(&read);
}

TEST_F(InputManagerTest, TheSyncStateCarriesAxesJoysticksKeysAndTheMouse)
{
    // Pressed before the frame ends, so key 100 is held but no longer newly pressed when the state
    // is written. Key 569 is pressed afterwards and keeps its press mark; it is also the highest
    // key code, at the far end of the key bits.
    m_Input->SetKeyState(100, true);
    m_Input->ClearFrameInput();
    m_Input->SetKeyState(569, true);
    // Uses the last axis, 27, to check that whole joystick rows are carried over.
    m_Input->SetJoystickAxis(5, 27, -0.5f);
    m_Input->mouseDelta[2] = 3.0f;
    m_Input->mousePosition[1] = 240.0f;
    Axis(3).SetName("Shoot");
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        m_Input->WriteSyncState(writer);
    }
    ManagerInSlot<InputManager> other{kInputManagerSlot};
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    other->ReadSyncState(reader);
    EXPECT_EQ(reader.GetPosition(), bytes.Size());
    EXPECT_TRUE(other->GetKey(100));
    EXPECT_FALSE(other->GetKeyDown(100));
    EXPECT_TRUE(other->GetKeyDown(569));
    EXPECT_EQ(other->GetJoystickAxis(5, 27), -0.5f);
    EXPECT_EQ(other->mouseDelta[2], 3.0f);
    EXPECT_EQ(other->mousePosition[1], 240.0f);
    EXPECT_STREQ(other->GetAxes()[3].GetName().CStr(), "Shoot");
    EXPECT_FALSE(other->GetButton("Shoot"));

    // A bit count larger than the block reads no words.
    {
        ManagerInSlot<InputManager> empty{kInputManagerSlot};
        // Removing the axes gives the part before the key bits a fixed length, so the bit count
        // can be found by a plain sum.
        empty->GetAxes().clear();
        empty->SetKeyState(5, true);
        DynamicArray<uint8_t> block(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(block, 0);
            empty->WriteSyncState(writer);
        }
        // Two 4-byte values come first, then 12 joystick rows, each a 4-byte value and 28 floats:
        // 8 + 12 * 116 = 1400.
        const size_t bitCountOffset = 4 + 4 + 12 * (4 + 28 * 4);
        const int32_t huge = 0x7fffffff;
        std::memcpy(block.Data() + bitCountOffset, &huge, sizeof(huge));
        LogCapture log;
        BinaryReadTransfer reader(block.Data(), block.Size(), 0, kMemTempAlloc);
        empty->ReadSyncState(reader);
        // Key 5 was held before the read, so the refused count must still leave the keys cleared
        // instead of keeping the old state.
        EXPECT_FALSE(empty->GetKey(5));
        EXPECT_FALSE(log.Messages().empty());
    }

    // A truncated block is refused where it runs out; nothing is read past it.
    LogCapture log;
    // The cuts fall at the start, inside the second 4-byte value, halfway, and 5 bytes before the
    // end, so the data runs out in different parts of the block.
    for (size_t size : {size_t(0), size_t(7), bytes.Size() / 2, bytes.Size() - 5})
    {
        ManagerInSlot<InputManager> truncated{kInputManagerSlot};
        BinaryReadTransfer cut(bytes.Data(), size, 0, kMemTempAlloc);
        truncated->ReadSyncState(cut);
        EXPECT_LE(cut.GetPosition(), size);
    }
}

TEST(JoystickNameRegistryTest, RegisteredJoysticksFollowTheSystemOnes)
{
    JoystickNameRegistry registry;
    // Read by the registry's function pointers; set afresh for each run.
    static double s_Now;
    static int s_Refreshes;
    s_Now = 0.0;
    s_Refreshes = 0;
    registry.SetClock([] { return s_Now; });
    registry.SetSystemNamesFunction(
        [](std::vector<String>& names)
        {
            ++s_Refreshes;
            names.push_back(String("Pad"));
            names.push_back(String("Stick"));
        });
    // Asking without adding leaves an unknown name at -1, yet it still fetches the system names
    // once.
    EXPECT_EQ(registry.GetJoystickIndex("Left Hand", false), -1);
    EXPECT_EQ(s_Refreshes, 1);
    // The two system names take indices 0 and 1, so the first registered joystick gets 2 and the
    // next one 3.
    EXPECT_EQ(registry.GetJoystickIndex("Left Hand", true), 2);
    EXPECT_EQ(registry.GetJoystickIndex("Right Hand", true), 3);
    EXPECT_EQ(registry.GetJoystickIndex("Left Hand", false), 2);
    EXPECT_EQ(s_Refreshes, 1); // at most once a second
    // 1.5 seconds after the first fetch the one-second limit has passed, so the next lookup
    // fetches again.
    s_Now = 1.5;
    registry.GetJoystickIndex("Left Hand", false);
    EXPECT_EQ(s_Refreshes, 2);
    registry.SetJoystickConnected("Left Hand", false);
    // The old entry must be gone afterwards: the function replaces the list and does not add to
    // it.
    std::vector<String> names{String("stale")};
    registry.GetRegisteredJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    // A disconnected joystick keeps its place under an empty name, so Right Hand does not move to
    // another index.
    EXPECT_STREQ(names[0].CStr(), "");
    EXPECT_STREQ(names[1].CStr(), "Right Hand");
    // The names function appends two names and has run twice by now; a size of 2 shows that the
    // list is emptied before each fetch.
    EXPECT_EQ(registry.GetSystemJoystickNames().size(), 2u);
    EXPECT_EQ(&GetJoystickNameRegistry(), &GetJoystickNameRegistry());
}

TEST(SensorRecordsTest, ADesktopReportsEmptySensors)
{
    EXPECT_EQ(GetEmptyCompassData().trueHeading, 0.0f);
    EXPECT_EQ(GetEmptyCompassData().timestamp, 0.0);
    unsigned char location[32];
    // Filled with ones first, so that a zero can come from ClearLocationData alone; all 32 bytes
    // must be cleared.
    std::fill(std::begin(location), std::end(location), 0xff);
    ClearLocationData(location);
    for (unsigned char byte : location)
        EXPECT_EQ(byte, 0);
    float vector[3] = {1, 2, 3};
    ClearVector3(vector);
    EXPECT_EQ(vector[2], 0.0f);
}
} // namespace

namespace
{
TEST(InputPhasesTest, ThePlayerLoopStepsTheAxesAndClearsTheFrameState)
{
    ManualClock clock;
    ManagerInSlot<TimeManager> time{kTimeManagerSlot};
    ManagerInSlot<InputManager> input{kInputManagerSlot};
    time->SetClock(clock.Get());
    time->ResetTime(true);
    // Two updates are needed to reach the start-up step of 0.02, which the axes phase then uses: 3
    // * 0.02 = 0.06.
    time->Update();
    time->Update();
    InputEventRecord record;
    record.Init(0);
    record.type = 4;
    // This goes into the global queue, which outlives the test; the GUI end-of-frame phase below
    // has to empty it.
    GetGUIEventManager().QueueEvent(record);

    input->SetKeyState(KeyNameToCode("right"), true);
    input->inputString = "typed";
    RunPlayerLoopPhase(PlayerLoopPhase::kInputManagerAxes);
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.06f, 1e-6);
    // Ends the frame for the press mark and the typed text, while the key itself stays held.
    RunPlayerLoopPhase(PlayerLoopPhase::kInputManagerEndOfFrame);
    EXPECT_FALSE(input->GetKeyDown(KeyNameToCode("right")));
    EXPECT_TRUE(input->GetKey(KeyNameToCode("right")));
    EXPECT_TRUE(input->inputString.Empty());
    RunPlayerLoopPhase(PlayerLoopPhase::kGUIEventManagerEndOfFrame);
    EXPECT_EQ(GetGUIEventManager().Size(), 0u);

    // A text field that takes focus during the GUI phases resets the axes.
    RunPlayerLoopPhase(PlayerLoopPhase::kRememberTextFieldInput);
    input->textFieldInput = true;
    RunPlayerLoopPhase(PlayerLoopPhase::kResetAxesWhenTextFieldGotFocus);
    EXPECT_FALSE(input->GetKey(KeyNameToCode("right")));
}
} // namespace
