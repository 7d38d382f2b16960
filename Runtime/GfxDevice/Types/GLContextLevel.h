#pragma once

// What the OpenGL device asks of the driver: 0 no level, 1 to 4 the ES family
// (ES 2.0, 3.0, 3.1, 3.1 with its extension pack), 5 to 12 desktop OpenGL 3.2,
// 3.3 and 4.0 to 4.5.
using GLContextLevel = int;

constexpr GLContextLevel kGLContextLevelNone = 0;
constexpr GLContextLevel kGLContextLevelES20 = 1;
constexpr GLContextLevel kGLContextLevelES30 = 2;
constexpr GLContextLevel kGLContextLevelES31 = 3;
constexpr GLContextLevel kGLContextLevelES31AEP = 4;
constexpr GLContextLevel kGLContextLevelCore32 = 5;
constexpr GLContextLevel kGLContextLevelCore33 = 6;
constexpr GLContextLevel kGLContextLevelCore40 = 7;
constexpr GLContextLevel kGLContextLevelCore41 = 8;
constexpr GLContextLevel kGLContextLevelCore42 = 9;
constexpr GLContextLevel kGLContextLevelCore43 = 10;
constexpr GLContextLevel kGLContextLevelCore44 = 11;
constexpr GLContextLevel kGLContextLevelCore45 = 12;
constexpr GLContextLevel kGLContextLevelMax = 12;

// Profile bits as the context creation attributes carry them.
constexpr int kGLProfileCore = 1;
constexpr int kGLProfileCompatibility = 2;
constexpr int kGLProfileES = 4;
// The forward-compatible context flag of core profiles.
constexpr int kGLContextFlagForwardCompatible = 2;

inline bool IsGLESLevel(GLContextLevel level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}
inline bool IsGLES3PlusLevel(GLContextLevel level)
{
    return level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP;
}
inline bool IsGLDesktopLevel(GLContextLevel level)
{
    return level >= kGLContextLevelCore32 && level <= kGLContextLevelCore45;
}
inline bool IsGLLevelInRange(GLContextLevel level, GLContextLevel first, GLContextLevel last)
{
    return level >= first && level <= last;
}

// One row of the context version table.
struct GLContextVersion
{
    int major;
    int minor;
    int profile;
};
