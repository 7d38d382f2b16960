// The object words of the description language: what follows
// "object <name>" up to "components", one row per word.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "Tools/DataFolder/DataFolderParsing.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/DataFolder/DescriptionRanges.h"

namespace DataFolderParsing
{
namespace
{
namespace R = DescriptionRanges;
using Words = std::vector<std::string>;

// The shapes most words share, each for one field of the object.
template <auto Field> bool Flag(const Words&, size_t&, ComposedObject& object, std::string&)
{
    // The switch is the word itself, so at stays on it and ParseObject's own step moves to the
    // next word. "flip-x tint 1 1 1 1" therefore goes straight on to "tint".
    object.*Field = true;
    return true;
}

// For words followed by one name, such as "parent" or "material". The name is stored as written:
// whether such an object or material exists is not looked up here.
template <auto Field> bool Name(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    return ReadWord(words, at, object.*Field, error);
}

template <auto Field> bool Number(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    float value = 0;
    if (!ReadFloats(words, at, &value, error, 1))
        return false;
    object.*Field = value;
    return true;
}

// 0 (off) or 1 (on).
template <auto Field> bool Switch(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Copied before ReadFloats moves at off the keyword, because the complaint below has to name
    // the keyword and not its value.
    const std::string key = words[at];
    float value = 0;
    if (!ReadFloats(words, at, &value, error, 1))
        return false;
    // Exact comparison is enough, as both 0 and 1 have exact float values. 0.5 or 2 is refused
    // instead of being rounded to on or off.
    if (value != 0.0f && value != 1.0f)
    {
        error = "'" + key + "' takes 0 or 1";
        return false;
    }
    object.*Field = value == 1.0f;
    return true;
}

template <auto Field> bool Whole(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    int value = 0;
    if (!ReadInt(words, at, value, error))
        return false;
    object.*Field = value;
    return true;
}

// Both limits are template arguments and both are included. With 0 and 31 for "layer", 31 is
// stored, while 32 is refused with "'layer' takes 0 to 31".
template <auto Field, int Lowest, int Highest>
bool WholeInRange(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // The reference is bound to the word itself and not to the index, so it still names the
    // keyword after ReadInt has moved at.
    const std::string& key = words[at];
    int value = 0;
    if (!ReadInt(words, at, value, error))
        return false;
    // The field is written only after this test, so a refused number leaves the object's earlier
    // value in place.
    if (value < Lowest || value > Highest)
    {
        error = "'" + key + "' takes " + std::to_string(Lowest) + " to " + std::to_string(Highest);
        return false;
    }
    object.*Field = value;
    return true;
}

using DescriptionRanges::kUnbounded;
using DescriptionRanges::ValueRange;

// "'volume' takes 0 to 1", "'mass' takes more than 0"...
std::string RangeComplaint(const std::string& key, float lowest, float highest, bool aboveLowest)
{
    // Packs the loose limits into a ValueRange, so that words with template limits and words with
    // a range table get their complaints from the same builder. The null first member means that
    // there is no separate name for the value, only the keyword.
    return DescriptionRanges::RangeComplaint(key, {nullptr, lowest, highest, aboveLowest});
}

// Count numbers, each in Lowest..Highest (above Lowest when AboveLowest), into
// an optional list (a single one into an optional number).
template <auto Field, int Count, float Lowest, float Highest, bool AboveLowest = false>
bool NumbersInRange(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // A copy of the keyword, taken while at is still on it.
    const std::string key = words[at];
    std::vector<float> values(Count);
    if (!ReadFloats(words, at, values.data(), error, Count))
        return false;
    // All numbers are tested before any is stored, so "background 1 1 1 2" changes nothing in the
    // object. The limits themselves are allowed unless AboveLowest is set: "volume 0" passes,
    // "mass 0" does not.
    for (float value : values)
        if (value < Lowest || value > Highest || (AboveLowest && value == Lowest))
        {
            error = RangeComplaint(key, Lowest, Highest, AboveLowest);
            return false;
        }
    // A single number goes into the field as a plain number, unless the field is itself an
    // optional list, which then gets a list of one. The choice must be made at compile time: the
    // branch not taken is not instantiated, and assigning a list to a numeric field would not
    // compile. remove_cvref_t is needed because decltype of object.*Field gives a reference type.
    if constexpr (Count == 1 &&
                  !std::is_same_v<std::remove_cvref_t<decltype(object.*Field)>, std::optional<std::vector<float>>>)
        object.*Field = values[0];
    else
        object.*Field = values;
    return true;
}

// A colour r g b a, each 0 to 1.
template <auto Field> constexpr auto Colour = &NumbersInRange<Field, 4, 0.0f, 1.0f>;
// A number of 0 or more, or above 0.
template <auto Field> constexpr auto NotNegative = &NumbersInRange<Field, 1, 0.0f, kUnbounded>;
// The final true excludes the lower limit, so 0 is refused. It serves words where zero makes no
// sense as a size, such as "mass", "orthographic" and "character-size".
template <auto Field> constexpr auto Positive = &NumbersInRange<Field, 1, 0.0f, kUnbounded, true>;
template <auto Field> constexpr auto Fraction = &NumbersInRange<Field, 1, 0.0f, 1.0f>;

// count numbers into an optional list.
template <auto Field, int Count>
bool Numbers(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Read into a local list first, so the optional field stays as it was when a number is missing
    // or malformed. No range is applied: centres, offsets and axes may be negative.
    std::vector<float> values(Count);
    if (!ReadFloats(words, at, values.data(), error, Count))
        return false;
    object.*Field = values;
    return true;
}

// Numbers each held to its range, into an optional list.
template <auto Field, const auto& Ranges>
bool Checked(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // The length of the range table decides how many numbers the word takes. Adding a row to
    // kTerrainSlope would make "terrain-slope" read four numbers instead of three, so the table,
    // the argument text in kObjectWords and the code that uses the field have to change together.
    constexpr int kCount = int(std::size(Ranges));
    const std::string key = words[at];
    std::vector<float> values(kCount);
    // The order matters: the ranges are checked only once every number has been read, and
    // whichever call fails first has set the error. CheckRanges gets the keyword as well as the
    // table, so it can say which word the bad value belongs to.
    if (!ReadFloats(words, at, values.data(), error, kCount) ||
        !DescriptionRanges::CheckRanges(key, values.data(), Ranges, kCount, error))
        return false;
    object.*Field = values;
    return true;
}

// The same into a fixed array of the object.
template <auto Field, const auto& Ranges>
bool CheckedArray(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // As in Checked, the table sets the count. Here it must also fit the length of the object's
    // array, since nothing compares the two.
    constexpr int kCount = int(std::size(Ranges));
    const std::string key = words[at];
    // A local buffer keeps the object's array, and any defaults in it, untouched until the numbers
    // have been read and have passed their ranges.
    float values[kCount];
    if (!ReadFloats(words, at, values, error, kCount) ||
        !DescriptionRanges::CheckRanges(key, values, Ranges, kCount, error))
        return false;
    std::copy_n(values, kCount, object.*Field);
    return true;
}

// count numbers into a fixed array of the object.
template <auto Field, int Count> bool Array(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Reads straight into the object's array, without a buffer or a range. Count is not compared
    // with the array's length, so a row in kObjectWords must not ask for more numbers than the
    // field holds.
    return ReadFloats(words, at, object.*Field, error, Count);
}

// Goes through a local string, so that object.text is assigned only when a word was really there.
// A failed read does not leave it looking as if a text had been given.
bool ReadText(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    std::string text;
    if (!ReadWord(words, at, text, error))
        return false;
    object.text = text;
    return true;
}

// Each "script" appends, so the word may be repeated and the scripts keep the order of the line.
// That order matters to ReadScriptField, which ties a field to the last entry.
bool ReadScript(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    if (++at >= words.size())
    {
        error = "a script class name expected";
        return false;
    }
    object.scripts.push_back(words[at]);
    return true;
}

// "field <name> <values...>": a serialized field of the script named last;
// the values run to the next object word.
bool ReadScriptField(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Besides giving a clear complaint, this guard keeps scripts.size() - 1 below from wrapping
    // round on an empty list.
    if (object.scripts.empty())
    {
        error = "'field' sets a field of the script named before it: put 'script <class>' first";
        return false;
    }
    // The name is at at + 1 and the first value at at + 2, so both must lie inside the line.
    // "field speed" at the end of a line stops here.
    if (at + 2 >= words.size())
    {
        error = "'field' takes a field name and its value";
        return false;
    }
    ComposedObject::ScriptField field;
    // An index and not a pointer, so it stays right when later "script" words make the list grow.
    // In "script A field x 1 script B field y 2", x gets index 0 and y index 1.
    field.script = object.scripts.size() - 1;
    field.path = words[at + 1];
    // A separate cursor is used because the end of the values is known only on reaching the next
    // object word or the end of the line.
    size_t next = at + 2;
    // The object words are the only separator, so a value spelled like one ends the list. In
    // "field speed 3 mass 2" the values are just "3", and "mass" is left for ParseObject.
    while (next < words.size() && FindObjectWord(words[next]) == nullptr)
        field.values.push_back(words[next++]);
    // Reached when the word after the field name is itself an object word, as in "field speed mass
    // 2". The earlier length test cannot catch that, because the line is long enough.
    if (field.values.empty())
    {
        error = "'field " + field.path + "' takes a value";
        return false;
    }
    object.scriptFields.push_back(std::move(field));
    // next is one past the last value. Stepping back keeps the rule that at ends on the last word
    // read; without it, ParseObject's increment would skip the following object word.
    at = next - 1;
    return true;
}

// The four numbers are dx, dy, dz and the seconds. Only the length is restricted; the offsets may
// be zero or negative.
bool ReadLegacyMove(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    std::vector<float> move(4);
    if (!ReadFloats(words, at, move.data(), error, 4))
        return false;
    // Written as a negated "greater than" so that a NaN, which compares false with everything,
    // would be refused together with zero and negative lengths.
    if (!(move[3] > 0.0f))
    {
        error = "'legacy-move' needs a positive length";
        return false;
    }
    object.legacyMove = move;
    return true;
}

bool ReadJointMotions(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Three linear motions, x y z, then three angular ones, ax ay az, in the order the help row
    // shows.
    std::vector<float> values(6);
    if (!ReadFloats(words, at, values.data(), error, 6))
        return false;
    // These are modes and not amounts, so only the three exact values pass. 1.5 is refused even
    // though it lies between two valid modes.
    for (float value : values)
        if (value != 0 && value != 1 && value != 2)
        {
            error = "joint-motions takes 0 (locked), 1 (limited) or 2 (free) for each motion";
            return false;
        }
    object.jointMotions = values;
    return true;
}

bool ReadSprite(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // One pixels-per-unit number and four colours of four channels: 1 + 4 * 4 = 17.
    std::vector<float> values(17);
    if (!ReadFloats(words, at, values.data(), error, 17))
        return false;
    if (!(values[0] > 0.0f))
    {
        error = "'sprite' takes a pixels-per-unit above 0";
        return false;
    }
    // Starts at the second value, because the first is the pixels-per-unit, which is commonly far
    // above 1 and would fail a colour test.
    if (std::any_of(values.begin() + 1, values.end(), [](float c) { return c < 0.0f || c > 1.0f; }))
    {
        error = "'sprite' takes colour values from 0 to 1";
        return false;
    }
    // The list is split only after both tests, so the scale and the 16 channels are set together
    // or not at all. The texels keep the order of the line: bottom left, bottom right, top left,
    // top right.
    object.spritePixelsPerUnit = values[0];
    object.spriteTexels = std::vector<float>(values.begin() + 1, values.end());
    return true;
}

// One row for each number of "sprite-mode", in the order of the line. ReadSpriteMode uses a
// literal 3 for its buffer, its read and its check, so that number must follow the length of this
// table.
constexpr ValueRange kSpriteModeRanges[] = {R::WholeWithin("mode", 0, 2), R::NotNegative("size"),
                                            R::NotNegative("size")};

// One word fills two fields: the first number becomes the draw mode and the other two the size.
// They are read together as floats and split after the check.
bool ReadSpriteMode(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    const std::string key = words[at];
    float values[3] = {};
    if (!ReadFloats(words, at, values, error, 3) ||
        !DescriptionRanges::CheckRanges(key, values, kSpriteModeRanges, 3, error))
        return false;
    // The range row for "mode" asks for a whole number from 0 to 2, so the conversion to int drops
    // nothing.
    object.spriteDrawMode = int(values[0]);
    std::copy_n(values + 1, 2, object.spriteSize);
    return true;
}

// The only object word here whose count of numbers is given on the line itself. "line-points 2 0 0
// 0 1 0 0" has a count of 2 and then 2 * 3 = 6 coordinates.
bool ReadLinePoints(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    int count = 0;
    if (!ReadInt(words, at, count, error))
        return false;
    // Must come before the conversions to size_t below, which would turn a negative count into a
    // huge one.
    if (count < 0)
    {
        error = "'line-points' takes a count of 0 or more";
        return false;
    }
    // at is now on the count, so words.size() - 1 - at is the number of words after it. Testing
    // this before the resize stops a mistyped, very large count from allocating memory for points
    // the line does not have.
    if (words.size() - 1 - at < size_t(count) * 3)
    {
        error = "'line-points' takes a count and x y z of each point";
        return false;
    }
    object.linePoints.resize(size_t(count) * 3);
    // With a count of 0 the list has just been emptied and no coordinates follow, so at stays on
    // the count and the read is skipped.
    return count == 0 || ReadFloats(words, at, object.linePoints.data(), error, count * 3);
}

// Named values of a word: "particles duration 5 loop rate 20 ..." reads the
// names given (in any order, each once at most) up to the first word that is
// none of them; the others keep their defaults. Any other word right after
// it (a number) keeps the positional form, all values in order.
struct NamedValue
{
    // Compared by content with the words of the line. It is also used as the value's name in range
    // complaints.
    const char* name;
    int count; // numbers after the name; 0: a switch, its one value 1 when named
    // Four is the largest count in the tables, for "color". ReadNamedOrPositional copies Slots()
    // of these, so a name with more numbers needs a longer array.
    float defaults[4];
    ValueRange range = {}; // of each of its numbers
};

// A switch takes no number on the line but still owns one place in the value list. Every walk over
// the list must step by this and not by count, or each value after "loop" would be off by one.
int Slots(const NamedValue& name)
{
    return name.count == 0 ? 1 : name.count;
}

// Each value against the range of its name: "'particles' takes a rate of 0 or more".
bool CheckNamedValues(const std::string& key, std::span<const NamedValue> names, const std::vector<float>& values,
                      std::string& error)
{
    // Index of the first value of the current name. For kParticleStartNames it runs 0, 1, 2, 6, 7,
    // 8, because "color" takes four places.
    size_t first = 0;
    for (const NamedValue& name : names)
    {
        // A copy, since the table rows are const and mostly carry no name of their own. Filling in
        // the name here lets one range, such as kCount, serve several rows and still give a
        // complaint naming the right value.
        ValueRange range = name.range;
        range.what = name.name;
        for (int slot = 0; slot < Slots(name); ++slot)
            if (!DescriptionRanges::IsWithin(values[first + size_t(slot)], range))
            {
                error = DescriptionRanges::RangeComplaint(key, range);
                return false;
            }
        first += size_t(Slots(name));
    }
    return true;
}

// The word right after the keyword chooses the form: if it is one of the names, the named form is
// read, otherwise all numbers are expected in table order. Both forms fill the same layout, one
// slot after another, so whoever uses the list need not know which was written.
bool ReadNamedOrPositional(const Words& words, size_t& at, std::span<const NamedValue> names,
                           std::vector<float>& values, std::string& error)
{
    // Returns the row of the name at that word, or names.size() when it is none of them. offset
    // becomes the sum of the slots before the row: for "gravity" in kParticleStartNames it is 1 +
    // 1 + 4 = 6.
    const auto find = [&](size_t word, size_t& offset)
    {
        size_t i = 0;
        for (offset = 0; i < names.size() && words[word] != names[i].name; ++i)
            offset += size_t(Slots(names[i]));
        return i;
    };
    // The length of the full list, switches included: 6 for kParticlesNames and 9 for
    // kParticleStartNames. This is also how many numbers the positional form needs.
    int total = 0;
    for (const NamedValue& name : names)
        total += Slots(name);
    values.assign(size_t(total), 0.0f);
    size_t offset = 0;
    const std::string key = words[at];
    // The length test must come first, because find reads the word it is given. In the positional
    // form no defaults apply and a switch is written as a number, so "particles" needs all six.
    if (at + 1 >= words.size() || find(at + 1, offset) == names.size())
        return ReadFloats(words, at, values.data(), error, total) && CheckNamedValues(key, names, values, error);

    // One mark for each name, to refuse a repeat. Comparing with the defaults would not do, since
    // a value may be given that equals its default.
    std::vector<bool> given(names.size());
    // In the loop step, first is advanced before i, because it needs the slots of the row just
    // copied. Swapping the two would use the next row's size and read past the table at the end.
    for (size_t i = 0, first = 0; i < names.size(); first += size_t(Slots(names[i])), ++i)
        std::copy_n(names[i].defaults, Slots(names[i]), values.begin() + long(first));
    // find sets i anew on each pass, so the loop has no step of its own; the body moves at.
    // "particles rate 20 loop mass 2" starts from 5 0 10 5 0 0, becomes 5 1 20 5 0 0 and stops
    // before "mass" with at on "loop". A name wins over an object word spelled the same: "color"
    // among the names of "particle-start" is the start colour and not the light's.
    for (size_t i = 0; at + 1 < words.size() && (i = find(at + 1, offset)) < names.size();)
    {
        if (given[i])
        {
            error = "'" + key + "' names '" + names[i].name + "' twice";
            return false;
        }
        given[i] = true;
        // Puts at on the name, which then plays the part of the keyword for ReadFloats. For a
        // switch this is the last word read, so at is already right.
        ++at;
        if (names[i].count == 0)
            values[offset] = 1.0f;
        else if (!ReadFloats(words, at, values.data() + offset, error, names[i].count))
            return false;
    }
    // Defaults are checked along with the given values, so a default in a table must lie within
    // its own range or the named form would be refused even when that name is left out.
    return CheckNamedValues(key, names, values, error);
}

// The engine's own defaults of a new particle system, but for "loop", which
// a named form says when it wants it.
// The system keeps a duration of at least 0.1 s; counts are whole.
constexpr ValueRange kCount = R::WholeWithin(nullptr, 0, 1.0e9f);
// The row order is the order of the positional form and of the stored list, so a row can't be
// moved or inserted without changing existing descriptions and whatever reads object.particles by
// index.
const NamedValue kParticlesNames[] = {{"duration", 1, {5}, R::Within(nullptr, 0.1f, kUnbounded)},
                                      {"loop", 0, {0}},
                                      {"rate", 1, {10}, R::NotNegative()},
                                      {"lifetime", 1, {5}, R::Positive()},
                                      {"burst-time", 1, {0}, R::NotNegative()},
                                      {"burst-count", 1, {0}, kCount}};
// Here too the row order fixes the layout: speed 0, size 1, color 2 to 5, gravity 6, max-particles
// 7, world 8. "particle-start speed 2 color 1 0 0 1" gives 2 1 1 0 0 1 0 1000 0. "world" takes a
// number in both forms, unlike the switch "loop".
const NamedValue kParticleStartNames[] = {
    {"speed", 1, {5}},   {"size", 1, {1}, R::NotNegative()},   {"color", 4, {1, 1, 1, 1}, R::Fraction()},
    {"gravity", 1, {0}}, {"max-particles", 1, {1000}, kCount}, {"world", 1, {0}}};

// A fault leaves object.particles as it was, because the list is handed over only when it has been
// read and checked in full.
bool ReadParticles(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    std::vector<float> values;
    if (!ReadNamedOrPositional(words, at, kParticlesNames, values, error))
        return false;
    object.particles = values;
    return true;
}

bool ReadParticleStart(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    std::vector<float> values;
    if (!ReadNamedOrPositional(words, at, kParticleStartNames, values, error))
        return false;
    object.particleStart = values;
    return true;
}

// A seed is read as a whole number itself: a float would round the large ones.
bool ReadParticleSeed(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    std::string word;
    if (!ReadWord(words, at, word, error))
        return false;
    // errno is cleared first because strtoull sets it on overflow but does not reset it on
    // success; an old error would otherwise refuse a good seed.
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(word.c_str(), &end, 10);
    // strtoull alone accepts too much: it skips leading spaces and turns "-1" into a huge number,
    // so the first character must be a digit. The end test refuses "12x", errno catches numbers
    // beyond 64 bits, and the last test those beyond 32, such as 4294967296. The cast is needed
    // because isdigit is undefined for negative char values.
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0])) || *end != '\0' || errno != 0 ||
        seed > 0xFFFFFFFFull)
    {
        error = "'particle-seed' takes a whole number from 0 to 4294967295";
        return false;
    }
    object.particleSeed = uint32_t(seed);
    return true;
}

// The names have no count and may be spelled like object words, so only ";" can end them. "bones
// ;" is accepted and adds nothing; a second "bones" adds to the first.
bool ReadBones(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Names up to a lone ";".
    while (++at < words.size() && words[at] != ";")
        object.bones.push_back(words[at]);
    // The loop ends either on the ";" or past the last word. Only the first is good, and it leaves
    // at on the ";", ready for ParseObject's increment.
    if (at >= words.size())
    {
        error = "'bones' takes object names ended by ';'";
        return false;
    }
    return true;
}

// Each turn takes two words: the loop puts at on the name and ReadFloats moves it on to the
// height. "lods Near 0.5 Far 0.1 ;" gives two levels in that order; whether the heights fall from
// level to level is not checked here.
bool ReadLods(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Pairs of an object name and a screen height, up to a lone ";".
    while (++at < words.size() && words[at] != ";")
    {
        std::string name = words[at];
        float height = 0;
        if (!ReadFloats(words, at, &height, error, 1))
            return false;
        // Both limits are allowed. The negated form would refuse a NaN too.
        if (!(height >= 0.0f && height <= 1.0f))
        {
            error = "'lods' takes screen heights from 0 to 1";
            return false;
        }
        object.lodLevels.emplace_back(name, height);
    }
    if (at >= words.size())
    {
        error = "'lods' takes object names and heights ended by ';'";
        return false;
    }
    return true;
}

// Shared by several rows of kObjectWords. It is called with at on the keyword, so the parser it
// calls can tell from words[at] which setting is meant.
bool ReadNavigation(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    return ParseNavigationObjectWord(words, at, object.navigation, error);
}

// Shared by the "network-" rows in the same way: the keyword at at tells the called parser which
// of them to read.
bool ReadNetworkView(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    return ParseNetworkViewObjectWord(words, at, object.networkView, error);
}

// The rest of the line: component class names.
bool ReadComponents(const Words& words, size_t& at, ComposedObject& object, std::string& error)
{
    // Class names start with a capital letter; a description word after
    // "components" was meant for another line or before it.
    for (size_t i = at + 1; i < words.size(); ++i)
    {
        // Only a lower-case first letter raises suspicion; an empty word or one that begins with
        // anything else is taken as a class name here. The cast keeps islower defined for
        // characters outside ASCII.
        if (words[i].empty() || !std::islower(static_cast<unsigned char>(words[i][0])))
            continue;
        // Two likely slips get their own hint: a statement joined to the object line, or an object
        // word written too late, as in "components Rigidbody mass 2", where "mass" is reported.
        error = IsStatementWord(words[i])
                    ? "'components' ends the object line: '" + words[i] + "' is a statement and takes a line of its own"
                    : "'components' ends the object line: '" + words[i] +
                          "' is no component class; put object words before 'components'";
        return false;
    }
    // Replaces the list with all words after the keyword. When "components" is the last word, the
    // range is empty and so is the list.
    object.components.assign(words.begin() + static_cast<long>(at) + 1, words.end());
    // Past the end instead of on the last word, as nothing may follow. ParseObject increments it
    // once more, and its "less than" test still ends the loop.
    at = words.size();
    return true;
}

using O = ComposedObject;
// Four rows, so "sprite-border" reads four numbers. They carry no names of their own, unlike the
// tables below.
constexpr ValueRange kBorder[] = {R::NotNegative(), R::NotNegative(), R::NotNegative(), R::NotNegative()};
// Rows follow the order of the numbers on the line, as in the tables after it. These arrays are
// passed as template arguments by reference, which requires constants with static storage and not
// locals.
constexpr ValueRange kTerrainSlope[] = {R::WholeWithin("sample count", 2, 4097), R::Positive("size"),
                                        R::NotNegative("height")};
constexpr ValueRange kTreeDistances[] = {R::NotNegative("tree distance"), R::NotNegative("billboard start"),
                                         R::NotNegative("fade length")};
constexpr ValueRange kTreeWind[] = {R::NotNegative("global height"), R::NotNegative("strength response"),
                                    R::NotNegative("direction response")};
// A negative kind: no shape. Cone angles lie in 0 to 90.
constexpr ValueRange kParticleShape[] = {R::WholeWithin("kind", -kUnbounded, 16), R::Within("angle", 0, 90),
                                         R::NotNegative("radius")};
constexpr ValueRange kParticleRender[] = {R::WholeWithin("render mode", 0, 5), R::WholeWithin("sort mode", 0, 3),
                                          R::Any("mesh")};
constexpr ValueRange kLegacyEmitter[] = {R::Any("one-shot"), R::NotNegative("emission"), R::NotNegative("energy"),
                                         R::NotNegative("size"), R::NotNegative("radius")};
constexpr ValueRange kBillboard[] = {R::Positive("width"), R::Positive("height"), R::Any("bottom")};

// Adding a word means adding a row: the parser, the help and the search for the end of a script
// field's values all use this table. A new word therefore also ends "field" values spelled like
// it. Each word must be unique, as FindObjectWord returns the first match. The templates make one
// plain function for each field, so a row needs no state beyond its pointer.
const ObjectWord kObjectWords[] = {
    // Placement.
    {"position", "x y z", "Transform", "local position in units (default 0 0 0)", &Array<&O::position, 3>},
    {"rotation", "x y z", "Transform", "Euler angles in degrees, applied z, x, y (default 0 0 0)",
     &Array<&O::rotationDegrees, 3>},
    {"scale", "x y z", "Transform", "local scale (default 1 1 1)", &Array<&O::scale, 3>},
    {"parent", "<object>", "Transform", "hangs under an object named earlier in the scene, keeping its world pose",
     &Name<&O::parent>},
    {"tag", "<name>", "GameObject", "its tag (\"Main Camera\" with a Camera: MainCamera, else Untagged)",
     &Name<&O::tag>},
    {"layer", "0..31", "GameObject", "its layer (default 0)", &WholeInRange<&O::layer, 0, 31>},
    {"script", "<class>", "MonoBehaviour",
     "adds a script of the game's assembly (may repeat), and what its [RequireComponent] attributes name", &ReadScript},
    {"field", "<name> <value...>", "MonoBehaviour",
     "sets a serialized field of the script named before it (numbers, text, vectors, colours, object and asset names)",
     &ReadScriptField},
    {"mesh", "<Cube|Sphere|Capsule|...>", "MeshFilter, MeshCollider, ParticleSystemRenderer",
     "the primitive mesh drawn (or collided with)", &Name<&O::mesh>},
    {"material", "<material>", "renderer", "one of the description's materials", &Name<&O::material>},
    {"receive-shadows", "0|1", "MeshRenderer", "whether the renderer receives shadows", &Switch<&O::receiveShadows>},
    {"sorting-layer", "<name>", "renderer, Canvas",
     "its sorting layer: Default or one of the 'sorting-layers' line (default Default)", &Name<&O::sortingLayer>},
    {"sorting-order", "-32768..32767", "renderer, Canvas",
     "its order within the sorting layer, drawn over lower orders (default 0)",
     &WholeInRange<&O::sortingOrder, -32768, 32767>},
    // Camera and reflection probe.
    {"clear", "<flags>", "Camera, ReflectionProbe", "clear flags: 1 skybox, 2 solid colour, 3 depth only, 4 nothing",
     &WholeInRange<&O::clearFlags, 1, 4>},
    {"background", "r g b a", "Camera, ReflectionProbe", "background colour (0 to 1 each)", Colour<&O::background>},
    {"msaa", "0|1", "Camera", "whether the camera may render with MSAA", &Switch<&O::allowMSAA>},
    {"rendering-path", "-1..3", "Camera",
     "-1 the graphics settings', 0 vertex lit, 1 forward, 2 legacy pre-pass, 3 deferred",
     &WholeInRange<&O::renderingPath, -1, 3>},
    {"orthographic", "<size>", "Camera", "orthographic, half the view's height in units",
     Positive<&O::orthographicSize>},
    {"stereo-separation", "<distance>", "Camera", "distance between the eyes in stereo, in units",
     NotNegative<&O::stereoSeparation>},
    {"viewport", "x y w h", "Camera", "viewport rectangle, 0 to 1 of the screen (default 0 0 1 1)",
     &NumbersInRange<&O::viewport, 4, 0.0f, 1.0f>},
    {"probe-size", "x y z", "ReflectionProbe", "box size in units",
     &NumbersInRange<&O::probeSize, 3, 0.0f, kUnbounded>},
    {"probe-realtime", "", "ReflectionProbe", "rendered every frame without time slicing", &Flag<&O::probeRealtime>},
    // Light.
    {"light", "0..2", "Light", "0 spot, 1 directional, 2 point", &WholeInRange<&O::lightType, 0, 2>},
    {"color", "r g b a", "Light", "light colour", Colour<&O::lightColor>},
    {"intensity", "<i>", "Light", "intensity", NotNegative<&O::lightIntensity>},
    {"shadows", "0|1|2", "Light", "shadows: 0 none, 1 hard, 2 soft", &WholeInRange<&O::lightShadows, 0, 2>},
    {"strength", "<s>", "Light", "shadow strength, 0 to 1", Fraction<&O::shadowStrength>},
    {"light-range", "<units>", "Light", "range of a point or spot light", NotNegative<&O::lightRange>},
    {"spot-angle", "<degrees>", "Light", "spot light's cone angle", &NumbersInRange<&O::spotAngle, 1, 1.0f, 179.0f>},
    // Sound.
    {"clip", "<audio-clip>", "AudioSource", "one of the description's audio clips", &Name<&O::audioClip>},
    {"volume", "<v>", "AudioSource", "volume, 0 to 1", Fraction<&O::audioVolume>},
    {"spatial-blend", "<b>", "AudioSource", "0 2D (the default) to 1 3D", Fraction<&O::spatialBlend>},
    // Canvas, text and GUI.
    {"canvas-mode", "0..2", "Canvas", "0 screen overlay, 1 screen camera, 2 world space",
     &WholeInRange<&O::canvasRenderMode, 0, 2>},
    {"canvas-camera", "<object>", "Canvas", "the camera object of a screen-camera canvas", &Name<&O::canvasCamera>},
    {"plane-distance", "<units>", "Canvas", "distance of a screen-camera canvas from its camera",
     NotNegative<&O::canvasPlaneDistance>},
    {"group-alpha", "<a>", "CanvasGroup", "alpha of the group, 0 to 1", Fraction<&O::groupAlpha>},
    {"text", "<text>", "TextMesh, GUIText", "the text (quote it for spaces)", &ReadText},
    {"text-anchor", "0..8", "TextMesh, GUIText", "anchor: 0 upper left ... 4 middle centre ... 8 lower right",
     &WholeInRange<&O::textAnchor, 0, 8>},
    {"character-size", "<size>", "TextMesh", "character size (default 1)", Positive<&O::characterSize>},
    {"text-color", "r g b a", "TextMesh, GUIText", "text colour (default white)", Colour<&O::textColor>},
    {"texture", "r g b a", "GUITexture", "colour of its 4 x 4 texture", Colour<&O::guiTextureColor>},
    // Animation.
    {"animator", "<controller>", "Animator", "one of the description's animator controllers",
     &Name<&O::animatorController>},
    {"avatar", "", "Animator", "a generic avatar built from the object's hierarchy", &Flag<&O::avatar>},
    {"root-motion-bone", "<object>", "Animator", "the transform that carries the avatar's root motion",
     &Name<&O::rootMotionBone>},
    {"legacy-move", "dx dy dz seconds", "Animation",
     "a legacy clip moving the object by dx dy dz and back over the seconds", &ReadLegacyMove},
    {"legacy-cull-renderers", "", "Animation", "culls the animation by its renderers",
     &Flag<&O::legacyCullByRenderers>},
    // Physics.
    {"mass", "<kg>", "Rigidbody, Rigidbody2D", "mass", Positive<&O::mass>},
    {"collider-size", "x y z", "BoxCollider, BoxCollider2D, CapsuleCollider2D", "box size in units (2D: x and y)",
     &NumbersInRange<&O::colliderSize, 3, 0.0f, kUnbounded>},
    {"collider-radius", "<units>", "SphereCollider, CapsuleCollider, CharacterController, CircleCollider2D", "radius",
     NotNegative<&O::colliderRadius>},
    {"collider-height", "<units>", "CapsuleCollider, CharacterController", "whole height, caps included",
     NotNegative<&O::colliderHeight>},
    {"collider-center", "x y z", "any collider", "centre in the object's space (2D: the offset's x and y)",
     &Numbers<&O::colliderCenter, 3>},
    {"collider-offset", "x y", "any 2D collider", "offset in the object's space", &Numbers<&O::colliderOffset, 2>},
    {"collider-convex", "0|1", "MeshCollider", "its hull instead of its triangles", &Switch<&O::colliderConvex>},
    {"collider-trigger", "0|1", "any collider", "a trigger, which only reports what enters and leaves",
     &Switch<&O::colliderTrigger>},
    {"joint-anchor", "x y z", "HingeJoint, FixedJoint", "anchor in the object's space", &Numbers<&O::jointAnchor, 3>},
    {"joint-axis", "x y z", "HingeJoint, FixedJoint", "axis in the object's space", &Numbers<&O::jointAxis, 3>},
    {"joint-break-force", "<newtons>", "joint", "force that breaks the joint", NotNegative<&O::jointBreakForce>},
    {"joint-motions", "x y z ax ay az", "ConfigurableJoint", "each motion 0 locked, 1 limited, 2 free",
     &ReadJointMotions},
    // Terrain and trees.
    {"terrain-data", "<terrain>", "Terrain, TerrainCollider", "one of the description's terrains",
     &Name<&O::terrainData>},
    {"terrain-slope", "n size height", "TerrainCollider", "n x n samples rising along x to the height",
     &Checked<&O::terrainSlope, kTerrainSlope>},
    {"tree-distances", "tree billboard fade", "Terrain", "tree distance, billboard start, cross-fade length",
     &Checked<&O::treeDistances, kTreeDistances>},
    {"tree-wind", "height strength direction", "Tree",
     "wind asset: global height, strength response, direction response", &Checked<&O::treeWind, kTreeWind>},
    // 2D, lines and trails.
    {"sprite", "ppu r g b a x4", "SpriteRenderer",
     "a 2 x 2 sprite at ppu pixels per unit: bottom left, bottom right, top left, top right colours", &ReadSprite},
    {"sprite-border", "left bottom right top", "SpriteRenderer", "9-slice border in pixels",
     &CheckedArray<&O::spriteBorder, kBorder>},
    {"sprite-mode", "mode w h", "SpriteRenderer", "draw mode (0 simple, 1 sliced, 2 tiled) and size", &ReadSpriteMode},
    {"tint", "r g b a", "SpriteRenderer", "tint colour", Colour<&O::tint>},
    {"flip-x", "", "SpriteRenderer", "mirrors the sprite along x", &Flag<&O::flipX>},
    {"line-points", "n x y z ...", "LineRenderer", "n points in world space", &ReadLinePoints},
    {"line-width", "<units>", "LineRenderer, TrailRenderer", "width", NotNegative<&O::lineWidth>},
    {"trail-time", "<seconds>", "TrailRenderer", "lifetime of the trail's points", NotNegative<&O::trailTime>},
    // Particles.
    {"particles", "duration loop rate lifetime burst-time burst-count", "ParticleSystem",
     "main values, positional or named (particles rate 20 lifetime 2)", &ReadParticles},
    {"particle-start", "speed size r g b a gravity max-particles world", "ParticleSystem",
     "start values, positional or named (particle-start speed 2 color 1 0 0 1)", &ReadParticleStart},
    {"particle-shape", "kind angle radius", "ParticleSystem", "shape: 0 sphere, 4 cone, negative none",
     &Checked<&O::particleShape, kParticleShape>},
    {"particle-seed", "<seed>", "ParticleSystem", "a fixed random seed", &ReadParticleSeed},
    {"particle-world-collision", "", "ParticleSystem", "particles collide with 3D colliders and tell scripts",
     &Flag<&O::particleWorldCollision>},
    {"death-sub-emitter", "<object>", "ParticleSystem", "that object's system emits where a particle dies",
     &Name<&O::deathSubEmitter>},
    {"particle-render", "mode sort mesh", "ParticleSystemRenderer",
     "render mode (0 billboard ... 4 mesh), sort mode, non-zero: the object's mesh",
     &Checked<&O::particleRender, kParticleRender>},
    {"legacy-emitter", "one-shot emission energy size radius", "EllipsoidParticleEmitter",
     "legacy emitter: one shot, emission, energy, size, ellipsoid half-axes",
     &Checked<&O::legacyEmitter, kLegacyEmitter>},
    // Video.
    {"video-clip", "<video-clip>", "VideoPlayer", "plays that clip on start through the renderer's material",
     &Name<&O::videoClip>},
    {"video-loop", "", "VideoPlayer", "plays the clip again and again", &Flag<&O::videoLoop>},
    // Skinning, cloth, billboards and LODs.
    {"skinned-box", "", "SkinnedMeshRenderer", "the two-segment skinned box mesh", &Flag<&O::skinnedBox>},
    {"bones", "<object>... ;", "SkinnedMeshRenderer", "the bone objects in bind-pose order, ended by ';'", &ReadBones},
    {"root-bone", "<object>", "SkinnedMeshRenderer", "the root bone", &Name<&O::rootBone>},
    {"cloth-pin-top", "", "Cloth", "fixes the particles at the box's top", &Flag<&O::clothPinTop>},
    {"billboard", "width height bottom", "BillboardRenderer", "a square billboard asset",
     &Checked<&O::billboard, kBillboard>},
    {"lods", "<object> <height>... ;", "LODGroup", "levels, highest detail first, ended by ';'", &ReadLods},
    // Navigation.
    {"agent-speed", "<units/s>", "NavMeshAgent", "top speed", &ReadNavigation},
    {"agent-radius", "<units>", "NavMeshAgent", "radius", &ReadNavigation},
    {"obstacle-size", "x y z", "NavMeshObstacle", "size", &ReadNavigation},
    {"obstacle-shape", "0|1", "NavMeshObstacle", "0 capsule, 1 box", &ReadNavigation},
    {"obstacle-carve", "0|1", "NavMeshObstacle", "whether it carves the floor", &ReadNavigation},
    // Network view.
    {"network-sync", "0|1|2", "NetworkView", "off, reliable delta compressed, unreliable", &ReadNetworkView},
    {"network-group", "0..31", "NetworkView", "group", &ReadNetworkView},
    {"network-scene-id", "<n>", "NetworkView", "scene view id", &ReadNetworkView},
    {"network-observe", "<class>", "NetworkView", "the observed component (default the Transform)", &ReadNetworkView},
    // Last: the rest of the line.
    {"components", "<Class>...", "the object", "component classes beside the Transform; ends the line",
     &ReadComponents},
};
} // namespace

// A view of the static table and not a copy, so it stays valid for the whole run and keeps the
// rows in table order.
std::span<const ObjectWord> ObjectWords()
{
    return kObjectWords;
}

// Compares whole words by content and with regard to case: "Mass" is not "mass". Null is an
// ordinary answer, used by ParseObject for an unknown word and by ReadScriptField to recognise a
// value.
const ObjectWord* FindObjectWord(const std::string& word)
{
    for (const ObjectWord& row : kObjectWords)
        if (word == row.word)
            return &row;
    return nullptr;
}

// Each row's read gets at on its keyword and leaves it on the last word it used; the loop then
// steps to the next keyword. For "object Ball position 0 1 0 mass 2", at goes 2, is left on 5,
// steps to 6, is left on 7, and the loop ends at 8. On a fault the object keeps what was read
// before it.
bool ParseObject(const std::vector<std::string>& words, ComposedObject& object, std::string& error)
{
    if (words.size() < 2)
    {
        error = "an object needs a name";
        return false;
    }
    // Taken as it stands, without looking it up in the table, so an object may be called "light"
    // or "text".
    object.name = words[1];
    for (size_t at = 2; at < words.size(); ++at)
    {
        const ObjectWord* row = FindObjectWord(words[at]);
        if (row == nullptr)
        {
            error = "unknown object word '" + words[at] + "'";
            return false;
        }
        // Recorded before the values are read, in the order of the line and with repeats, so the
        // list shows which words were written even where a field still holds its default.
        object.words.push_back(row->word);
        if (!row->read(words, at, object, error))
            return false;
    }
    return true;
}
} // namespace DataFolderParsing
