/*
 * Translates between key codes and their fixed names. Both directions come from one table, built
 * on first use and constant afterwards, which the free functions below query. Joystick buttons are
 * looked up by composing their name and searching for it, so the table alone decides which ones
 * exist.
 */
#include "Runtime/Devices/KeyNames.h"

#include <cstdio>
#include <map>
#include <string>

namespace
{
// The first string is a single character whose byte value is the key code, so "\x1b" names code
// 27.
const char* const kNamedKeys[][2] = {{"\x08", "backspace"}, {"\x09", "tab"},    {"\x0c", "clear"}, {"\x0d", "return"},
                                     {"\x13", "pause"},     {"\x1b", "escape"}, {" ", "space"},    {"\x7f", "delete"}};

// Position gives the code, 266 plus the index, so an entry can't be inserted or moved without
// renaming the codes after it. The loop in KeyNameTable repeats the length, 16, as a literal.
const char* const kNavigationAndModifierNames[] = {
    // 266..281
    "[.]",  "[/]",   "[*]",  "[-]",    "[+]",  "enter", "equals",  "up",
    "down", "right", "left", "insert", "home", "end",   "page up", "page down"};

// Also positional, from 300, with its length of 23 repeated in the constructor's loop.
const char* const kLockAndModifierNames[] = {
    // 300..322
    "numlock",      "caps lock", "scroll lock", "right shift", "left shift",  "right ctrl", "left ctrl", "right alt",
    "left alt",     "right cmd", "left cmd",    "left super",  "right super", "alt gr",     "compose",   "help",
    "print screen", "sys req",   "break",       "menu",        "power",       "euro",       "undo"};

// Every code's name, built once.
class KeyNameTable
{
public:
    KeyNameTable()
    {
        for (const auto& named : kNamedKeys)
            m_Names[static_cast<unsigned char>(named[0][0])] = named[1];
        // Printable characters name themselves, except that '%' (37) and the capitals (65 to 90)
        // stay without a name.
        for (int c = 33; c <= 64; ++c)
            if (c != '%')
                m_Names[c] = std::string(1, static_cast<char>(c));
        for (int c = 91; c <= 122; ++c)
            m_Names[c] = std::string(1, static_cast<char>(c));
        for (int i = 0; i < 96; ++i)
            m_Names[160 + i] = "world " + std::to_string(i);
        for (int i = 0; i < 10; ++i)
            m_Names[256 + i] = "[" + std::to_string(i) + "]";
        for (int i = 0; i < 16; ++i)
            m_Names[266 + i] = kNavigationAndModifierNames[i];
        for (int i = 0; i < 15; ++i)
            m_Names[282 + i] = "f" + std::to_string(i + 1);
        for (int i = 0; i < 23; ++i)
            m_Names[300 + i] = kLockAndModifierNames[i];
        for (int i = 0; i < kMouseButtonCount; ++i)
            m_Names[kMouseButton0KeyCode + i] = "mouse " + std::to_string(i);
        for (int i = 0; i < kJoystickButtonsPerJoystick; ++i)
            m_Names[kAnyJoystickButton0KeyCode + i] = "joystick button " + std::to_string(i);
        // Joystick 2 button 3 is 350 + 20 + 3 = 373. The last one, joystick 11 button 19, is 569,
        // which just fits kKeyCodeCount.
        for (int joystick = 1; joystick <= kJoystickNumberCount; ++joystick)
            for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
                m_Names[kJoystick1Button0KeyCode + (joystick - 1) * kJoystickButtonsPerJoystick + button] =
                    "joystick " + std::to_string(joystick) + " button " + std::to_string(button);

        // KeyNameMap: a later code with the same name replaces an earlier one.
        for (int code = 0; code < kKeyCodeCount; ++code)
            m_Codes[m_Names[code]] = code;
    }

    // The pointer goes into the static table's own string, so callers need not free or copy it.
    const char* Name(int code) const { return code >= 0 && code < kKeyCodeCount ? m_Names[code].c_str() : ""; }
    int Code(const char* name) const
    {
        // Nameless codes are all stored in m_Codes under the empty string. Without this test an
        // empty name would return the last of them, 299, instead of 0.
        if (name == nullptr || name[0] == '\0')
            return 0;
        auto found = m_Codes.find(name);
        return found != m_Codes.end() ? found->second : 0;
    }

private:
    std::string m_Names[kKeyCodeCount];
    // The transparent comparison lets find() take a C string without building a std::string for
    // each lookup.
    std::map<std::string, int, std::less<>> m_Codes;
};

const KeyNameTable& GetKeyNameTable()
{
    // A local static is constructed on the first call, and the language guarantees this happens
    // once even if several threads arrive together.
    static const KeyNameTable table;
    return table;
}
} // namespace

const char* KeyCodeToName(int code)
{
    return GetKeyNameTable().Name(code);
}

int KeyNameToCode(const char* name)
{
    return GetKeyNameTable().Code(name);
}

int JoystickButtonToCode(int joystick, int button)
{
    // Going through the name keeps numbers in range: joystick 1 button 20 has no name and gives 0,
    // where arithmetic would give 370, the code of joystick 2 button 0.
    char name[100];
    if (joystick == 0)
        std::snprintf(name, sizeof(name), "joystick button %d", button);
    else
        std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return KeyNameToCode(name);
}
