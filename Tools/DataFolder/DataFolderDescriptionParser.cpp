/*
 * Turns the text of a description into a DataFolderDescription, one line at a time.
 * ParseDataFolderDescription cuts each line into words and hands them to the reader its first word
 * selects: a row of the statement table, or ParseAnimatorStatement for the animation- and
 * animator- words. A reader reports failure by filling the complaint string, and the first
 * complaint ends the parse with its line number. The number and word readers share one index into
 * the words, which each moves forward as it consumes them. Lines build on earlier ones: clips,
 * controllers, states, parameters and objects are looked up by name in what has been read so far,
 * so they must come before the lines that name them.
 */
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/DataFolderParsing.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/DataFolder/DescriptionRanges.h"
#include "Tools/DataFolder/SceneBundleComposer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace DataFolderParsing
{

// The order of the rows is also the order in which ShaderKindNames lists them in complaints. Only
// the last row fills the third member, with the maker of a second shader text.
const ShaderKind kShaderKinds[] = {
    {"unlit", &MakeUnlitColorShaderText},
    {"lit", &MakeLitColorShaderText},
    {"sky", &MakeSkyShaderText},
    {"six-sided-sky", &MakeSixSidedSkyShaderText},
    {"vertex-color", &MakeVertexColorShaderText},
    {"billboard", &MakeBillboardShaderText},
    {"reflective", &MakeReflectiveShaderText},
    {"particle", &MakeParticleShaderText},
    {"particle-layered", &MakeLayeredParticleShaderText},
    {"unlit-texture", &MakeUnlitTextureShaderText},
    {"image-effect", &MakeImageEffectShaderText},
    {"tree", &MakeTreeShaderText, &MakeTreeBillboardShaderText},
};

// Compares names exactly, case included. The pointer leads into the constant table, so it stays
// valid while the program runs; an unknown name gives null.
const ShaderKind* FindShaderKind(const std::string& name)
{
    for (const ShaderKind& kind : kShaderKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// "'unlit', 'lit', ... or 'particle-layered'" for complaints.
std::string ShaderKindNames()
{
    std::string names;
    const size_t count = std::size(kShaderKinds);
    for (size_t i = 0; i < count; ++i)
        names += std::string(i == 0 ? "'" : i + 1 == count ? " or '" : ", '") + kShaderKinds[i].name + "'";
    return names;
}

// Cuts a line at spaces and tabs that stand outside double quotes. The quotes themselves are
// dropped and do not end a word: "big box"es becomes the single word big boxes. There is no escape
// for a quote character, and a quote left open runs to the end of the line.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line)
    {
        if (c == '"')
        {
            quoted = !quoted;
            // Marked as a word even before a character is added, so that a pair of quotes with
            // nothing between them still yields an empty word. Testing word.empty() instead would
            // lose it.
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t'))
        {
            // A run of several blanks ends a word only once, so it adds no empty words.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it, so it is added here.
    if (inWord)
        words.push_back(word);
    return words;
}

// A whole word that reads as a finite float (a value beyond the float range
// reads as infinite and is refused too); the complaint says which fault.
bool ReadNumber(const std::string& word, float& out, std::string& complaint)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // An unmoved end means that nothing was read, as with an empty word; a character left at end
    // means trailing text, as in 12px. The words inf and nan do parse, and are caught by the
    // finiteness test below. The output is written even when the word is refused.
    if (end == word.c_str() || *end != '\0')
        complaint = "not a number: '" + word + "'";
    else if (!std::isfinite(out))
        complaint = "not a finite number: '" + word + "'";
    else
        return true;
    return false;
}

// Reads the count words after words[at], which is the keyword and must exist. On success the index
// rests on the last value, not past it, so that the ++at of a caller's loop moves to the next
// keyword: with size 64 32 and at on size, at ends on 32. On failure the index has moved and part
// of the output may be filled.
bool ReadFloats(const std::vector<std::string>& words, size_t& at, float* out, std::string& error, int count)
{
    // Bound before the index moves, since the complaint below has to name the keyword and not the
    // value reached.
    const std::string& key = words[at];
    for (int i = 0; i < count; ++i)
    {
        if (++at >= words.size())
        {
            error = std::to_string(count) + (count == 1 ? " number" : " numbers") + " expected after '" + key + "'";
            return false;
        }
        if (!ReadNumber(words[at], out[i], error))
            return false;
    }
    return true;
}

// Reads through ReadFloats and so leaves the index on the number in the same way. The output is
// set only on success.
bool ReadInt(const std::vector<std::string>& words, size_t& at, int& out, std::string& error)
{
    float value = 0;
    if (!ReadFloats(words, at, &value, error, 1))
        return false;
    // The round trip through int drops any fraction: 2.5 comes back as 2 and is refused, while 3.0
    // comes back equal and is taken as 3.
    if (value != float(int(value)))
    {
        error = "not a whole number: '" + words[at] + "'";
        return false;
    }
    out = int(value);
    return true;
}

// Takes whatever word follows words[at], even one that is itself a keyword, and leaves the index
// on it. If there is none, the index and the output stay as they were.
bool ReadWord(const std::vector<std::string>& words, size_t& at, std::string& out, std::string& error)
{
    if (at + 1 >= words.size())
    {
        error = "a name expected after '" + words[at] + "'";
        return false;
    }
    out = words[++at];
    return true;
}

// Makes the same tests as the dispatch in ParseDataFolderDescription, so the two must change
// together. The prefixes alone are enough here: a word such as animation-foo counts as a
// statement, though ParseAnimatorStatement then refuses it.
bool IsStatementWord(const std::string& word)
{
    return FindDescriptionStatement(word) != nullptr || word.rfind("animation-", 0) == 0 ||
           word.rfind("animator-", 0) == 0;
}
} // namespace DataFolderParsing

using namespace DataFolderParsing;

bool ReadDescriptionNumber(const std::string& word, float& out, std::string& complaint)
{
    return ReadNumber(word, out, complaint);
}

namespace
{
// The first controller of that name wins. The pointer leads into the vector of controllers, so it
// must not be kept across an addition to that vector; here it lives for a single statement.
ComposedAnimatorController* FindComposedController(DataFolderDescription& description, const std::string& name)
{
    for (ComposedAnimatorController& controller : description.animatorControllers)
        if (controller.controller.name == name)
            return &controller;
    return nullptr;
}

// Returns the position of the first state of that name in layer 0, or -1. Transitions store this
// position and not the name, so the order of the states must not change afterwards. Layer 0 exists
// because the animator-controller statement creates it.
int32_t FindComposedState(const ComposedAnimatorController& controller, const std::string& name)
{
    const std::vector<ComposedControllerState>& states = controller.controller.layers[0].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return int32_t(i);
    return -1;
}

// Expects at least four words, which the caller checks: the statement, the controller, the state
// left and the state entered. Options follow in any order, and conditions add up when repeated.
bool ParseTransition(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                     std::string& complaint)
{
    ComposedControllerTransition transition;
    transition.from = FindComposedState(controller, words[2]);
    transition.to = FindComposedState(controller, words[3]);
    if (transition.from < 0 || transition.to < 0)
    {
        complaint = "'animator-transition' names an unknown state";
        return false;
    }
    for (size_t at = 4; at < words.size(); ++at)
    {
        const std::string& key = words[at];
        float value = 0.0f;
        if (key == "trigger" && at + 1 < words.size())
            transition.conditions.push_back({words[++at], 1, 0.0f});
        else if ((key == "greater" || key == "less") && at + 2 < words.size())
        {
            // The index now rests on the parameter, so ReadFloats takes the word after it. For
            // greater Speed 0.5 the condition becomes Speed, 3, 0.5; with less the middle number
            // is 4.
            const std::string parameter = words[++at];
            if (!ReadFloats(words, at, &value, complaint, 1))
                return false;
            transition.conditions.push_back({parameter, key == "greater" ? 3u : 4u, value});
        }
        else if ((key == "exit-time" || key == "duration") && ReadFloats(words, at, &value, complaint, 1))
        {
            if (!(value >= 0.0f))
            {
                complaint = std::string("'animator-transition' takes ") + (key == "exit-time" ? "an " : "a ") + key +
                            " of 0 or more";
                return false;
            }
            (key == "exit-time" ? transition.exitTime : transition.duration) = value;
        }
        else
        {
            // A failed ReadFloats for exit-time or duration also ends up in this branch. Its own
            // complaint is more exact and is kept.
            if (complaint.empty())
                complaint = "unknown animator-transition word '" + key + "'";
            return false;
        }
    }
    // Added only after every option has been read, so a refused line leaves the controller without
    // a half-filled transition.
    controller.controller.layers[0].transitions.push_back(transition);
    return true;
}

bool ParseParameter(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                    std::string& complaint)
{
    // ParseBlendTree compares a parameter's type with the 1 given to float here, so that number
    // has to change in both places.
    static const std::pair<const char*, uint32_t> kTypes[] = {{"float", 1}, {"int", 3}, {"bool", 4}, {"trigger", 9}};
    ComposedControllerParameter parameter;
    parameter.name = words[2];
    auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& t) { return words[3] == t.first; });
    if (type == std::end(kTypes))
    {
        complaint = "'animator-parameter' takes float, int, bool or trigger";
        return false;
    }
    parameter.type = type->second;
    if (words.size() > 4)
    {
        float value = 0.0f;
        if (!ReadNumber(words[4], value, complaint))
            return false;
        // One number fills all three defaults whatever the declared type: 0.5 gives the float 0.5,
        // the int 0 and the bool true.
        parameter.defaultFloat = value;
        parameter.defaultInt = int32_t(value);
        parameter.defaultBool = value != 0.0f;
    }
    controller.controller.parameters.push_back(parameter);
    return true;
}

// animator-blend-tree <controller> <state> <parameter> (<clip> <threshold>)...:
// a state blending two or more clips in 1D by a float parameter named
// before, the thresholds each above the last.
bool ParseBlendTree(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                    std::string& complaint)
{
    // Four words precede the pairs and two pairs are the least, which makes eight; whole pairs
    // keep the total even. The loop below relies on this when it reads words[at + 1] without a
    // check.
    if (words.size() < 8 || words.size() % 2 != 0)
    {
        complaint = "'animator-blend-tree' takes a controller, a state, a float parameter and at least two clips, "
                    "each with its threshold";
        return false;
    }
    const std::vector<ComposedControllerParameter>& parameters = controller.controller.parameters;
    if (std::none_of(parameters.begin(), parameters.end(),
                     [&](const ComposedControllerParameter& p) { return p.name == words[3] && p.type == 1; }))
    {
        complaint = "'animator-blend-tree' names no float parameter '" + words[3] + "' of the controller";
        return false;
    }
    ComposedControllerState state;
    state.name = words[2];
    state.blendParameter = words[3];
    std::vector<std::string> clips;
    for (size_t at = 4; at < words.size(); at += 2)
    {
        ComposedBlendChild child;
        if (!ReadNumber(words[at + 1], child.threshold, complaint))
            return false;
        // Equal thresholds are refused as well as falling ones, and the first clip has nothing to
        // be compared with. In the complaint words[at - 1] is the threshold of the previous pair:
        // at the second clip at is 6, so that is words[5].
        if (!state.blendChildren.empty() && !(child.threshold > state.blendChildren.back().threshold))
        {
            complaint = "'animator-blend-tree' takes thresholds in ascending order, not '" + words[at + 1] +
                        "' after '" + words[at - 1] + "'";
            return false;
        }
        state.blendChildren.push_back(child);
        clips.push_back(words[at]);
    }
    // The state and its clips are added together, as for animator-state, so that entry i of
    // stateClips belongs to state i. Adding to one list alone would shift the clips of all later
    // states.
    controller.controller.layers[0].states.push_back(state);
    controller.stateClips.push_back(clips);
    return true;
}

// The argument of animation-event: a number with a point (or a fraction) is
// its float, a whole number its int, any other word its string.
bool ReadEventArgument(const std::string& word, ComposedClipEvent& event, std::string& complaint)
{
    char* end = nullptr;
    // Read as a double because a float cannot hold every 32-bit whole number exactly; 16777217
    // would become 16777216.
    const double value = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0')
    {
        event.text = word;
        return true;
    }
    // The words inf and nan parse as numbers, so they are refused here and do not become strings.
    // The limit of float applies to whole numbers too, as it is tested before the kind is chosen.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
    {
        complaint = "not a finite number: '" + word + "'";
        return false;
    }
    // The point is looked for in the text because the value no longer shows it: 2.0 is a float and
    // 2 an int. The comparison with floor catches fractions written without a point, such as 1e-1,
    // while 1e3 goes on as the int 1000.
    if (word.find('.') != std::string::npos || value != std::floor(value))
    {
        event.floatValue = float(value);
        return true;
    }
    // Tested before the cast, since converting a double outside the range of the integer type is
    // undefined.
    if (value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
    {
        complaint = "'animation-event' takes a whole argument from -2147483648 to 2147483647, not '" + word + "'";
        return false;
    }
    event.intValue = int32_t(value);
    return true;
}

// animation-event <clip> <time> <function> [<argument>]: an event of a clip
// named before, at 0 to 86400 s.
void ParseClipEvent(const std::vector<std::string>& words, DataFolderDescription& description, std::string& complaint)
{
    if (words.size() < 4 || words.size() > 5)
    {
        complaint = "'animation-event' takes a clip, a time, a function and [an argument]";
        return;
    }
    // The first clip of that name receives the event, so the clip's own statement must stand on an
    // earlier line.
    auto clip = std::find_if(description.animatorClips.begin(), description.animatorClips.end(),
                             [&](const ComposedAnimatorClip& c) { return c.name == words[1]; });
    if (clip == description.animatorClips.end())
    {
        complaint = "'animation-event' names an unknown clip '" + words[1] + "'";
        return;
    }
    ComposedClipEvent event;
    event.function = words[3];
    if (!ReadNumber(words[2], event.time, complaint))
        return;
    if (!(event.time >= 0.0f && event.time <= 86400.0f))
    {
        complaint = "'animation-event' takes a time from 0 to 86400 s, not '" + words[2] + "'";
        return;
    }
    if (words.size() == 5 && !ReadEventArgument(words[4], event, complaint))
        return;
    // Events keep the order of their lines; they are not sorted by time.
    clip->events.push_back(event);
}

// Time and value pairs from words[first] on; a key time is finite and at
// most a day of seconds.
bool ReadKeys(const std::vector<std::string>& words, size_t first, std::vector<std::pair<float, float>>& keys,
              std::string& complaint)
{
    constexpr float kLongestKeyTime = 86400.0f;
    // Reads whole pairs only. Both callers have already checked the parity of the word count, so
    // no time is left without its value.
    for (size_t at = first; at + 1 < words.size(); at += 2)
    {
        float time = 0.0f, value = 0.0f;
        if (!ReadNumber(words[at], time, complaint) || !ReadNumber(words[at + 1], value, complaint))
            return false;
        // The limit holds on both sides of zero, so negative times down to -86400 are accepted.
        // The order of the keys is not checked here.
        if (std::fabs(time) > kLongestKeyTime)
        {
            complaint = "'" + words[0] + "' takes key times of at most 86400 s, not '" + words[at] + "'";
            return false;
        }
        keys.push_back({time, value});
    }
    return true;
}

} // namespace

namespace DataFolderParsing
{
// movie <name> [seconds s] [fps n] [size w h] color r g b [color r g b ...]:
// a movie texture of flat colours (bytes), each an equal share of the frames;
// video-clip takes the same words for a video clip.
void ParseMovie(const std::vector<std::string>& words, std::vector<ComposedMovie>& movies, std::string& complaint)
{
    const std::string& statement = words[0];
    ComposedMovie movie;
    if (words.size() < 2)
        complaint = "'" + statement + "' takes a name";
    else
        movie.name = words[1];
    // The complaint doubles as the stop signal: the helpers fill it when they fail, and the loop
    // then ends before the next word.
    for (size_t at = 2; at < words.size() && complaint.empty(); ++at)
    {
        float values[3] = {};
        // The word is taken before its values are read: a read moves past them.
        const std::string word = words[at];
        if (word == "seconds")
        {
            if (ReadFloats(words, at, values, complaint, 1))
                movie.seconds = values[0];
        }
        else if (word == "fps")
            ReadInt(words, at, movie.framesPerSecond, complaint);
        else if (word == "size")
        {
            // Frames of 16 to 4096 pixels a side.
            static constexpr DescriptionRanges::ValueRange kSize[] = {
                DescriptionRanges::WholeWithin("width", 16, 4096), DescriptionRanges::WholeWithin("height", 16, 4096)};
            // The ranges are checked only after both numbers have been read; the width and height
            // change together or not at all.
            if (ReadFloats(words, at, values, complaint, 2) &&
                DescriptionRanges::CheckRanges(statement, values, kSize, 2, complaint))
            {
                movie.width = int(values[0]);
                movie.height = int(values[1]);
            }
        }
        else if (word == "color")
        {
            static constexpr DescriptionRanges::ValueRange kByte = DescriptionRanges::WholeWithin(nullptr, 0, 255);
            static constexpr DescriptionRanges::ValueRange kBytes[] = {kByte, kByte, kByte};
            // The check for whole numbers from 0 to 255 comes before the casts, so each value fits
            // its byte. Each color adds one more entry, whereas a repeated seconds, fps or size
            // replaces the earlier one.
            if (ReadFloats(words, at, values, complaint, 3) &&
                DescriptionRanges::CheckRanges(statement, values, kBytes, 3, complaint))
                movie.colors.push_back({uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2])});
        }
        else if (word == "sound" && statement == "movie")
        {
            static constexpr DescriptionRanges::ValueRange kSound[] = {
                DescriptionRanges::WholeWithin("channel count", 1, 8),
                DescriptionRanges::WholeWithin("rate", 1, 1.0e9f)};
            if (ReadFloats(words, at, values, complaint, 2) &&
                DescriptionRanges::CheckRanges(statement, values, kSound, 2, complaint))
            {
                movie.soundChannels = int(values[0]);
                movie.soundRate = int(values[1]);
            }
        }
        else
            complaint = "unknown " + statement + " word '" + word + "'";
    }
    // Checked after the whole line because a colour may come anywhere in it. This is also where a
    // length or frame rate of zero or less is caught, as those words have no range check of their
    // own above.
    if (complaint.empty() && (movie.colors.empty() || movie.seconds <= 0.0f || movie.framesPerSecond < 1 ||
                              movie.width < 16 || movie.height < 16))
        complaint =
            "'" + statement + "' needs a colour, a positive length and frame rate, and a size of at least 16 x 16";
    if (complaint.empty())
        movies.push_back(movie);
}

// legacy-curve <object> <path> <class> <attribute> <time> <value>...: a float
// curve of the legacy clip of an object of the last scene ("." for the
// object itself).
void ParseLegacyCurve(const std::vector<std::string>& words, DataFolderDescription& description, std::string& complaint)
{
    // Five words precede the pairs, so one pair makes seven and a complete line has an odd count.
    if (words.size() < 7 || words.size() % 2 == 0)
    {
        complaint = "'legacy-curve' takes an object, a path, a class, an attribute and time value pairs";
        return;
    }
    ComposedObject* object = nullptr;
    // Only the scene added last is searched. The loop runs on after a match, so among objects of
    // the same name the last one gets the curve, unlike the clip and controller lookups, which
    // take the first.
    if (!description.scenes.empty())
        for (ComposedObject& candidate : description.scenes.back().objects)
            if (candidate.name == words[1])
                object = &candidate;
    if (object == nullptr)
    {
        complaint = "'legacy-curve' names an unknown object '" + words[1] + "'";
        return;
    }
    ComposedObject::LegacyCurve curve{words[2] == "." ? std::string() : words[2], words[3], words[4], {}};
    // The curve joins the object only if every key was read; a fault in a later pair drops the
    // whole curve.
    if (ReadKeys(words, 5, curve.keys, complaint))
        object->legacyCurves.push_back(curve);
}

// animation-clip, animation-curve and the animator-... statements.
void ParseAnimatorStatement(const std::vector<std::string>& words, DataFolderDescription& description,
                            std::string& complaint)
{
    const std::string& word = words[0];
    // A statement with the wrong number of words fails its own condition, falls through the others
    // and ends in the general complaint at the bottom.
    if (word == "animation-clip" && words.size() >= 2)
    {
        ComposedAnimatorClip clip;
        clip.name = words[1];
        clip.loop = words.size() > 2 && words[2] == "loop";
        description.animatorClips.push_back(clip);
        return;
    }
    if (word == "animator-controller" && words.size() == 2)
    {
        ComposedAnimatorController controller;
        controller.controller.name = words[1];
        // The single layer is made at once because the functions for states and transitions index
        // layers[0] without checking that it exists.
        controller.controller.layers.resize(1);
        description.animatorControllers.push_back(controller);
        return;
    }
    // Four words precede the pairs, so the least is six and the count is even. This is what lets
    // ReadKeys start at word 4 and find complete pairs.
    if (word == "animation-curve" && words.size() >= 6 && words.size() % 2 == 0)
    {
        auto clip = std::find_if(description.animatorClips.begin(), description.animatorClips.end(),
                                 [&](const ComposedAnimatorClip& c) { return c.name == words[1]; });
        if (clip == description.animatorClips.end())
        {
            complaint = "'animation-curve' names an unknown clip '" + words[1] + "'";
            return;
        }
        std::vector<std::pair<float, float>> keys;
        if (!ReadKeys(words, 4, keys, complaint))
            return;
        clip->curves.push_back({words[2] == "." ? std::string() : words[2], words[3], MakeComposedCurve(keys)});
        return;
    }
    if (word == "animation-event")
    {
        ParseClipEvent(words, description, complaint);
        return;
    }
    // The statements from here on act on an existing controller. A missing or unknown name gives
    // null, which each branch tests, so such a line reaches the last complaint.
    ComposedAnimatorController* controller =
        words.size() >= 2 ? FindComposedController(description, words[1]) : nullptr;
    if (word == "animator-parameter" && words.size() >= 4 && controller != nullptr)
        ParseParameter(words, *controller, complaint);
    else if (word == "animator-state" && words.size() >= 4 && controller != nullptr)
    {
        ComposedControllerState state;
        state.name = words[2];
        // Either exactly four words or six with speed in fifth place are accepted. On any other
        // form the state is still added, but the complaint ends the parse.
        if (words.size() == 6 && words[4] == "speed")
        {
            ReadNumber(words[5], state.speed, complaint);
        }
        else if (words.size() != 4)
            complaint = "'animator-state' takes a controller, a state, a clip and [speed s]";
        controller->controller.layers[0].states.push_back(state);
        // A plain state has a list of one clip, so that stateClips keeps one entry per state in
        // step with the blend trees.
        controller->stateClips.push_back({words[3]});
    }
    else if (word == "animator-blend-tree" && controller != nullptr)
        ParseBlendTree(words, *controller, complaint);
    else if (word == "animator-transition" && words.size() >= 4 && controller != nullptr)
        ParseTransition(words, *controller, complaint);
    else if (word == "animator-behaviour" && words.size() == 4 && controller != nullptr)
        controller->stateBehaviours.push_back({words[2], words[3]});
    else
        complaint = "'" + word + "' is incomplete or names an unknown controller";
}
} // namespace DataFolderParsing

// Returns false at the first faulty line. What earlier lines added to the description stays in it,
// so a caller that gets false holds a partial result.
bool ParseDataFolderDescription(const std::string& text, const std::string& baseFolder,
                                DataFolderDescription& description, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    // The number counts blank and comment lines too, so that it matches the line shown in an
    // editor.
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Cut before the words are split, so a line that holds only a comment gives no words and
        // is skipped below.
        if (const size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;
        const std::string& word = words[0];
        std::string complaint;
        StatementContext context{description, baseFolder, number};
        // The table is asked first, so a statement listed there goes to its own reader even if its
        // word starts with animation- or animator-.
        if (const DescriptionStatement* statement = FindDescriptionStatement(word))
            statement->read(words, context, complaint);
        else if (word.rfind("animation-", 0) == 0 || word.rfind("animator-", 0) == 0)
            ParseAnimatorStatement(words, description, complaint);
        else
            complaint = "unknown statement '" + word + "'";
        // An empty complaint is the only sign of success looked at here. A reader must therefore
        // leave it empty when it accepts a line and fill it whenever it refuses one.
        if (!complaint.empty())
        {
            error = "line " + std::to_string(number) + ": " + complaint;
            return false;
        }
    }
    return true;
}
