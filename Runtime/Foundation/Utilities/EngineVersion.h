#pragma once

#include <cstdint>

// An engine version such as "5.6.0b4": major, minor and patch numbers, a
// release type and a release number.
struct EngineVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,        // 'a'
        kBeta = 1,         // 'b'
        kFinal = 2,        // 'f'
        kPatch = 3,        // 'p'
        kExperimental = 4, // 'x': has no release number
    };

    int32_t m_Major = 0;
    int32_t m_Minor = 0;
    int32_t m_Patch = 0;
    int32_t m_ReleaseType = 0;
    int32_t m_ReleaseNumber = 0;

    EngineVersion() = default;
    explicit EngineVersion(const char* text) { Parse(text); }

    // Clears all five fields, then parses. On an error (logged) the fields
    // parsed so far keep their values and the rest stay 0; returns false.
    bool Parse(const char* text);

    // Field by field, the first difference decides.
    bool IsLess(const EngineVersion& other) const;
    bool operator<(const EngineVersion& other) const { return IsLess(other); }
    bool operator==(const EngineVersion& other) const = default;
};
