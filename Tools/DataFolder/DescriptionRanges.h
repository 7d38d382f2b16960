#pragma once

// The ranges the description's numbers are held to, and how a number
// outside its range is refused: "'volume' takes 0 to 1", "'mass' takes more
// than 0", "'particles' takes a rate of 0 or more", "'particle-render' takes
// a whole sort mode from 0 to 3".
#include <string>

namespace DescriptionRanges
{
// No bound on that side.
constexpr float kUnbounded = 3.0e38f;

struct ValueRange
{
    // The value's name in the complaint; none for a word of one kind of value.
    const char* what = nullptr;
    float lowest = -kUnbounded;
    float highest = kUnbounded;
    bool aboveLowest = false; // the lowest itself is refused
    bool whole = false;
};

// Ranges of the common kinds.
constexpr ValueRange Any(const char* what = nullptr)
{
    return {what};
}
constexpr ValueRange NotNegative(const char* what = nullptr)
{
    return {what, 0.0f};
}
constexpr ValueRange Positive(const char* what = nullptr)
{
    return {what, 0.0f, kUnbounded, true};
}
constexpr ValueRange Fraction(const char* what = nullptr)
{
    return {what, 0.0f, 1.0f};
}
constexpr ValueRange Within(const char* what, float lowest, float highest)
{
    return {what, lowest, highest};
}
constexpr ValueRange WholeWithin(const char* what, float lowest, float highest)
{
    return {what, lowest, highest, false, true};
}

bool IsWithin(float value, const ValueRange& range);
// "'<key>' takes ..." for the range.
std::string RangeComplaint(const std::string& key, const ValueRange& range);
// Each value against its range; false with the complaint of the first one
// outside.
bool CheckRanges(const std::string& key, const float* values, const ValueRange* ranges, int count,
                 std::string& complaint);
} // namespace DescriptionRanges
