#pragma once

#include <cstdint>

// One input event on its way from the platform input layer to the
// immediate-mode GUI. A record lives by value in queues and locals; whoever
// holds it frees its owned text when done, and copies never share that text.
struct InputEventRecord
{
    int32_t type;
    float position[2];
    float delta[2];
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    // Text of a command event, not owned.
    const char* commandName;
    // Zero-terminated text the record owns (IME composition text), or null.
    char* ownedText;
    int32_t displayIndex;
    // Key and character events: the key was already down (auto-repeat).
    bool keyRepeat;

    static constexpr int32_t kIgnore = 11;

    // Type 11 (the empty record), every other field 0 or null, and the display.
    void Init(int32_t display);
    // The empty record carrying a command event's name (not owned).
    void Init(const char* command);
    // The copy into a record that holds no owned text: every field, the owned
    // text duplicated.
    void Assign(const InputEventRecord& other);
    // The assignment into a record that may hold owned text: frees it first.
    void CopyFrom(const InputEventRecord& other);
    void FreeOwnedText();
    // Replaces the owned text with a copy of the text (null clears it).
    void SetOwnedText(const char* text);
};
