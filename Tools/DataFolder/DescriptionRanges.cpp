/*
 * Tests numbers against a ValueRange and words the refusal when one lies outside. CheckRanges
 * walks values and ranges side by side, asks IsWithin about each pair and, at the first failure,
 * has RangeComplaint build the text, which spells the bounds through NumberText. Nothing is kept
 * between calls.
 */
#include "Tools/DataFolder/DescriptionRanges.h"

#include <cmath>

namespace DescriptionRanges
{
namespace
{
// 1, 0.5, -32768: no trailing zeros.
std::string NumberText(float value)
{
    std::string text = std::to_string(value);
    // std::to_string writes six decimals: 0.5 arrives as 0.500000 and 10 as 10.000000. The erasing
    // stops at the point, which protects the last 0 of 10.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}
} // namespace

bool IsWithin(float value, const ValueRange& range)
{
    if (range.whole && std::floor(value) != value)
        return false;
    // A NaN fails these comparisons, so it is refused even by a range without bounds.
    return value >= range.lowest && value <= range.highest && !(range.aboveLowest && value == range.lowest);
}

std::string RangeComplaint(const std::string& key, const ValueRange& range)
{
    const bool named = range.what != nullptr;
    std::string text = "'" + key + "' takes ";
    if (named || range.whole)
    {
        const std::string what = std::string(range.whole ? "whole " : "") + (named ? range.what : "number");
        text += std::string(std::string("aeiou").find(what[0]) != std::string::npos ? "an " : "a ") + what + " ";
    }
    // A side still at kUnbounded is left out of the text; with neither side bounded, only the
    // trailing space remains to be removed.
    const bool low = range.lowest > -kUnbounded, high = range.highest < kUnbounded;
    const bool of = named || range.whole;
    if (low && high)
        text += std::string(of ? "from " : "") + NumberText(range.lowest) + " to " + NumberText(range.highest);
    else if (low && range.aboveLowest)
        text += (of ? "above " : "more than ") + NumberText(range.lowest);
    else if (low)
        text += (of ? "of " : "") + NumberText(range.lowest) + " or more";
    else if (high)
        text += (of ? "of " : "") + NumberText(range.highest) + " or less";
    else if (text.back() == ' ')
        text.pop_back();
    return text;
}

bool CheckRanges(const std::string& key, const float* values, const ValueRange* ranges, int count,
                 std::string& complaint)
{
    for (int i = 0; i < count; ++i)
        if (!IsWithin(values[i], ranges[i]))
        {
            // The complaint is written only on failure; a passing call leaves it as it was.
            complaint = RangeComplaint(key, ranges[i]);
            return false;
        }
    return true;
}
} // namespace DescriptionRanges
