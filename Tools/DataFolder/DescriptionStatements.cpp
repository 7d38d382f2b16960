// The statements of the description language, one row per word that begins
// a line, and the help the composer prints from them.
#include <algorithm>
#include <filesystem>

#include "Tools/Bundles/BundleComposer.h"
#include "Tools/DataFolder/ClusterComposer.h"
#include "Tools/DataFolder/DataFolderParsing.h"
#include "Tools/DataFolder/DescriptionKeywords.h"
#include "Tools/DataFolder/DescriptionRanges.h"
#include "Tools/DataFolder/NavigationComposer.h"
#include "Tools/DataFolder/NetworkViewComposer.h"
#include "Tools/DataFolder/OcclusionComposer.h"
#include "Tools/DataFolder/RealtimeGIComposer.h"
#include "Tools/DataFolder/SceneBundleComposer.h"
#include "Tools/DataFolder/TerrainComposer.h"

namespace DataFolderParsing
{
namespace
{
using Words = std::vector<std::string>;
using Context = StatementContext;
namespace R = DescriptionRanges;

// Colour values lie in 0 to 1.
bool ColourWithin(const std::string& key, const float* colour, std::string& complaint)
{
    // Negating the whole test refuses a NaN too, since it fails both comparisons. The colour must
    // point to four floats.
    for (int i = 0; i < 4; ++i)
        if (!(colour[i] >= 0.0f && colour[i] <= 1.0f))
        {
            complaint = "'" + key + "' takes colour values from 0 to 1";
            return false;
        }
    return true;
}

// A statement of one value: words[1] into the field.
template <void (*Store)(Context&, const std::string&)>
void OneValue(const Words& words, Context& context, std::string& complaint)
{
    // The readers return nothing: a line is refused by filling the complaint, and an empty
    // complaint means it was taken. words[0] is the statement's own word, so one value makes two
    // words. Store is fixed at compile time, which turns each use into a plain function with the
    // signature the table needs.
    if (words.size() != 2)
        complaint = "'" + words[0] + "' takes one value";
    else
        Store(context, words[1]);
}

// A statement that stands alone and switches a setting.
template <void (*Store)(DataFolderDescription&)> void Switch(const Words&, Context& context, std::string&)
{
    // Sets no complaint and looks at no further words. The stores bound to it in the table assign
    // constants, so repeating the line changes nothing.
    Store(context.description);
}

// The scene that scene statements apply to is simply the last one added, or null before the first
// 'scene' line. Readers fetch it afresh for their line and do not keep the pointer, because a
// later 'scene' line grows the container it points into.
ComposedScene* LastScene(Context& context)
{
    return context.description.scenes.empty() ? nullptr : &context.description.scenes.back();
}

// Several table rows share this reader. The whole line is handed on, words[0] included, so that
// the parser can tell which terrain statement it has.
void ReadTerrain(const Words& words, Context& context, std::string& complaint)
{
    ParseTerrainStatement(words, context.description.terrains, complaint);
}

// With no scene described yet the parser gets null in place of the navigation settings; this
// reader sets no complaint of its own for that case.
void ReadNavmeshBake(const Words& words, Context& context, std::string& complaint)
{
    ComposedScene* scene = LastScene(context);
    ParseNavigationStatement(words, scene ? &scene->navigation : nullptr, complaint);
}

// Writes into the last scene's realtimeGI, or passes null when there is no scene, as
// ReadNavmeshBake does.
void ReadRealtimeGI(const Words& words, Context& context, std::string& complaint)
{
    ComposedScene* scene = LastScene(context);
    ParseRealtimeGIStatement(words, scene ? &scene->realtimeGI : nullptr, complaint);
}

// Same pattern as the two readers above, for the last scene's occlusion data.
void ReadOcclusion(const Words& words, Context& context, std::string& complaint)
{
    ComposedScene* scene = LastScene(context);
    ParseOcclusionStatement(words, scene ? &scene->occlusion : nullptr, complaint);
}

// Serves both 'cluster-rendering' and 'cluster-input'; the cluster settings belong to the whole
// description, so no scene is needed first.
void ReadCluster(const Words& words, Context& context, std::string& complaint)
{
    ParseClusterStatement(words, context.description.cluster, complaint);
}

// Both URLs must come together: with any other word count neither field is touched.
void ReadConnectTestUrls(const Words& words, Context& context, std::string& complaint)
{
    if (words.size() != 3)
    {
        complaint = "unknown statement '" + words[0] + "'";
        return;
    }
    context.description.connectTestConfigUrl = words[1];
    context.description.connectTestEventUrl = words[2];
}

void ReadCrashReporting(const Words& words, Context& context, std::string& complaint)
{
    if (words.size() != 2)
        complaint = "unknown statement '" + words[0] + "'";
    else
        context.description.crashReportUrl = words[1];
}

// Adds to the same bundle list that ReadSceneBundle passes on, so plain bundles and scene bundles
// end up together.
void ReadBundle(const Words& words, Context& context, std::string& complaint)
{
    ParseBundleStatement(words, context.description.bundles, complaint);
}

void ReadResources(const Words& words, Context& context, std::string& complaint)
{
    ParseResourcesStatement(words, context.line, context.description.resources, complaint);
}

// The scene is named by its index, not by a pointer. The size is cast to int before 1 is taken
// off, so an empty list gives -1 and not a huge unsigned number; with two scenes the index is 1.
void ReadSceneBundle(const Words& words, Context& context, std::string& complaint)
{
    ParseSceneBundleStatement(words, int(context.description.scenes.size()) - 1, context.description.bundles,
                              complaint);
}

// One digit from 0 to the highest.
bool ReadDigit(const Words& words, char highest, int& out)
{
    // Works on the single character, so '10', '-1' and '1.0' are refused by their length alone.
    // The length test must come before words[1][0] is compared. On failure out keeps its former
    // value, which leaves the setting's default in place. For '2' the result is '2' - '0' = 2.
    if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > highest)
        return false;
    out = words[1][0] - '0';
    return true;
}

// ReadDigit writes straight into the description and returns whether it did; the range in the
// complaint has to match the highest digit passed here.
void ReadVSync(const Words& words, Context& context, std::string& complaint)
{
    if (!ReadDigit(words, '9', context.description.vSyncCount))
        complaint = "'vsync' takes a count from 0 to 9";
}

// Only the digits 0, 1 and 2 pass, the three meanings the complaint lists.
void ReadAnisotropicTextures(const Words& words, Context& context, std::string& complaint)
{
    if (!ReadDigit(words, '2', context.description.anisotropicTextures))
        complaint = "'anisotropic-textures' takes 0 (off), 1 (per texture) or 2 (forced on)";
}

void ReadMaximumTimestep(const Words& words, Context& context, std::string& complaint)
{
    float seconds = 0.0f;
    std::string fault;
    // ReadNumber's own message goes into fault and is dropped, so a bad count, a bad number and a
    // bad range give the same complaint. Writing !(seconds > 0.0f) and not seconds <= 0.0f also
    // refuses a NaN. 10 itself is accepted, 0 is not.
    if (words.size() != 2 || !ReadNumber(words[1], seconds, fault) || !(seconds > 0.0f) || seconds > 10.0f)
        complaint = "'maximum-timestep' takes a number of seconds above 0, at most 10";
    else
        context.description.maximumTimestep = seconds;
}

void ReadLightFlags(const Words& words, Context& context, std::string& complaint)
{
    // The flags are only ever switched on here, in any order, and a second line adds to the first.
    // The loop ends at the first unknown word.
    for (size_t i = 1; i < words.size() && complaint.empty(); ++i)
        if (words[i] == "linear-intensity")
            context.description.lightsUseLinearIntensity = true;
        else if (words[i] == "cct")
            context.description.lightsUseCCT = true;
        else
            complaint = "'light-flags' takes 'linear-intensity' and 'cct'";
}

// The word check comes first, so by the time the value is stored 'gamma' is the only word left
// that gives 0.
void ReadColorSpace(const Words& words, Context& context, std::string& complaint)
{
    if (words.size() != 2 || (words[1] != "gamma" && words[1] != "linear"))
        complaint = "'color-space' takes 'gamma' or 'linear'";
    else
        context.description.activeColorSpace = words[1] == "linear" ? 1 : 0;
}

void ReadVRDevices(const Words& words, Context& context, std::string& complaint)
{
    if (words.size() < 2)
        complaint = "'vr-devices' takes one or more device names";
    else
        context.description.enabledVRDevices.assign(words.begin() + 1, words.end());
}

void ReadShadowQuality(const Words& words, Context& context, std::string& complaint)
{
    float values[4] = {};
    size_t at = 0;
    // at starts on the statement's word and ReadFloats takes the four words after it. Its
    // complaint is overwritten with one that names all four values.
    if (words.size() != 5 || !ReadFloats(words, at, values, complaint, 4))
    {
        complaint = "'shadow-quality' takes a resolution, a projection, a cascade count and a distance";
        return;
    }
    // The ranges stand in the order of the words, because CheckRanges pairs them with the values
    // by index. For 'shadow-quality 2 5 4 50' the second pair fails and the complaint reads
    // "'shadow-quality' takes a whole projection from 0 to 1".
    static constexpr R::ValueRange kRanges[] = {R::WholeWithin("resolution", 0, 3), R::WholeWithin("projection", 0, 1),
                                                R::WholeWithin("cascade count", 1, 4), R::NotNegative("distance")};
    if (!R::CheckRanges(words[0], values, kRanges, 4, complaint))
        return;
    // The range 1 to 4 cannot leave out 3, so it is refused separately. The exact comparison is
    // sound because CheckRanges has already proved the value whole.
    if (values[2] == 3.0f)
    {
        complaint = "'shadow-quality' takes a cascade count of 1, 2 or 4";
        return;
    }
    // Filled and stored only after all checks, so a refused line leaves the earlier shadow
    // settings alone. The casts to int lose nothing, as the first three values are whole.
    DataFolderDescription::ShadowQuality shadows;
    shadows.resolution = int(values[0]);
    shadows.projection = int(values[1]);
    shadows.cascades = int(values[2]);
    shadows.distance = values[3];
    context.description.shadowQuality = shadows;
}

void ReadSplashScreen(const Words& words, Context& context, std::string& complaint)
{
    DataFolderDescription& description = context.description;
    // The word alone turns the splash screen on; the background is an optional addition of exactly
    // four values, which makes six words in all.
    description.splashScreen = true;
    if (words.size() == 6 && words[1] == "background")
        for (size_t i = 2; i < 6 && complaint.empty(); ++i)
        {
            // fault takes ReadNumber's message so that the complaint can name the statement
            // instead. Once a complaint is set, the loop condition ends the reading.
            float value = 0.0f;
            std::string fault;
            if (!ReadNumber(words[i], value, fault))
                complaint = "'splash-screen background' takes four numbers";
            else if (!(value >= 0.0f && value <= 1.0f))
                complaint = "'splash-screen' takes colour values from 0 to 1";
            description.splashBackground.push_back(value);
        }
    else if (words.size() != 1)
        complaint = "'splash-screen' takes nothing or 'background r g b a'";
}

// sorting-layers <name>...: the sorting layers in drawing order, each once;
// "Default" stands among them or, when not named, first.
void ReadSortingLayers(const Words& words, Context& context, std::string& complaint)
{
    std::vector<std::string>& layers = context.description.sortingLayers;
    // A list that is not empty can only come from an earlier line, since a line without names is
    // refused and stores nothing.
    if (!layers.empty())
        complaint = "a second 'sorting-layers' line";
    else if (words.size() < 2)
        complaint = "'sorting-layers' takes one or more layer names";
    // Looks for the name among those before it, words 1 to i - 1; a result equal to the end of
    // that stretch means it is new. For 'sorting-layers Back Default Back', i = 3 searches 'Back
    // Default', finds the first 'Back' and refuses the line. At i = 1 the stretch is empty.
    for (size_t i = 1; i < words.size() && complaint.empty(); ++i)
        if (std::find(words.begin() + 1, words.begin() + long(i), words[i]) != words.begin() + long(i))
            complaint = "'sorting-layers' names '" + words[i] + "' twice";
    // Only the names written are stored; 'Default' is not added here when it is missing, so the
    // list alone does not say where it stands. The complaint must be empty on entry, or a good
    // line would not be stored.
    if (complaint.empty())
        layers.assign(words.begin() + 1, words.end());
}

void ReadShader(const Words& words, Context& context, std::string& complaint)
{
    // The kind is looked up only to check it; its name is stored, not the row found. The complaint
    // lists the kinds through ShaderKindNames, so it follows that list when kinds are added.
    if (words.size() != 3 || FindShaderKind(words[2]) == nullptr)
        complaint = "'shader' takes a name and " + ShaderKindNames();
    else
        context.description.shaders.push_back({words[1], words[2]});
}

void ReadMaterial(const Words& words, Context& context, std::string& complaint)
{
    // Collected in a local and added to the description at the end, so a refused line leaves no
    // half-filled material behind.
    ComposedMaterial material;
    if (words.size() < 3)
        complaint = "'material' takes a name and a shader name";
    // Words 0 to 2 are the statement, the name and the shader. A branch with values must leave at
    // on the last word it used, because the loop then steps to the next keyword. A break must
    // leave the complaint set, as that alone keeps the material from being stored.
    for (size_t at = 3; at < words.size() && complaint.empty(); ++at)
    {
        // Used to look ahead for a number after a keyword. When that fails, the chain falls
        // through to the last branch, whose general complaint replaces the one about the number.
        float number = 0.0f;
        // A checker of 1 to 64 cells a side, 2^0 to 2^12 pixels; loading
        // behaviours 0 (none) to 5 (none, cached).
        static constexpr R::ValueRange kChecker[] = {R::WholeWithin("cell count", 1, 64),
                                                     R::WholeWithin("log2-size", 0, 12)};
        static constexpr R::ValueRange kLoading = R::WholeWithin(nullptr, 0, 5);
        float checker[2] = {};
        if (words[at] == "color")
        {
            // The four values are read first and checked after, in the material's own array; the
            // order matters, since ColourWithin looks at all four.
            if (!ReadFloats(words, at, material.color, complaint, 4) ||
                !ColourWithin("material", material.color, complaint))
                break;
        }
        else if (words[at] == "procedural-checker" && at + 2 < words.size() &&
                 ReadNumber(words[at + 1], number, complaint))
        {
            // The look-ahead did not move at, so ReadFloats reads both values from the keyword on,
            // the first one a second time, and leaves at behind them.
            if (!ReadFloats(words, at, checker, complaint, 2) ||
                !R::CheckRanges("procedural-checker", checker, kChecker, 2, complaint))
                break;
            // For 'procedural-checker 8 6' this stores 8 cells and the exponent 6, which means 2^6
            // = 64 pixels. The exponent is kept as it is, not expanded.
            material.checkerCells = int(checker[0]);
            material.checkerLog2Size = int(checker[1]);
        }
        else if (words[at] == "loading-behavior" && at + 1 < words.size() &&
                 ReadNumber(words[at + 1], number, complaint))
        {
            // One value and one range, passed by address as arrays of length 1. The range has no
            // name, so the complaint reads "'loading-behavior' takes a whole number from 0 to 5".
            if (!R::CheckRanges("loading-behavior", &number, &kLoading, 1, complaint))
                break;
            material.loadingBehavior = int(number);
            // ReadNumber was given the word and not the index, so the value has to be stepped over
            // by hand; without this it would be taken for the next keyword.
            ++at;
        }
        else if (words[at] == "texture")
            ReadWord(words, at, material.texture, complaint);
        else if (words[at] == "tiles-input")
            material.checkerTilesInput = true;
        else
            complaint = "'material' takes a name, a shader name, 'color r g b a', "
                        "'procedural-checker cells log2-size', 'tiles-input', 'loading-behavior n' and "
                        "'texture <movie>'";
    }
    // An empty complaint also proves that there are at least three words, which makes words[1] and
    // words[2] valid here. The shader name is stored as text and not looked up.
    if (complaint.empty())
    {
        material.name = words[1];
        material.shader = words[2];
        context.description.materials.push_back(material);
    }
}

// Movies and video clips go through the same parser; the list handed to it decides which of the
// two the line adds to.
void ReadMovie(const Words& words, Context& context, std::string& complaint)
{
    ParseMovie(words, context.description.movies, complaint);
}

// Differs from ReadMovie in the target list alone, so a change to ParseMovie affects both
// statements.
void ReadVideoClip(const Words& words, Context& context, std::string& complaint)
{
    ParseMovie(words, context.description.videoClips, complaint);
}

void ReadAudioClip(const Words& words, Context& context, std::string& complaint)
{
    ComposedAudioClip clip;
    if (words.size() < 2)
        complaint = "'audio-clip' takes a name";
    else
        clip.name = words[1];
    for (size_t at = 2; at < words.size() && complaint.empty(); ++at)
    {
        float value = 0.0f;
        // The reference stays bound to the keyword itself. ReadFloats moves at on to the value,
        // yet key still names the right word in the checks and stores below.
        const std::string& key = words[at];
        // 'streaming' is the one word without a value, so it is handled before ReadFloats. Unknown
        // words are refused before any number is read; a new keyword needs an entry in this test,
        // in the range choice and in the store below.
        if (key == "streaming")
            clip.streaming = true;
        else if (key != "tone" && key != "amplitude" && key != "seconds" && key != "channels" && key != "rate")
            complaint = "unknown audio-clip word '" + key + "'";
        else if (ReadFloats(words, at, &value, complaint, 1))
        {
            // A tone of 0 Hz or more at an amplitude of 0 to 1; whole
            // channel counts and rates.
            const R::ValueRange range = key == "tone"        ? R::NotNegative()
                                        : key == "amplitude" ? R::Fraction()
                                        : key == "seconds"   ? R::Positive()
                                        : key == "channels"  ? R::WholeWithin(nullptr, 1, 8)
                                                             : R::WholeWithin(nullptr, 1, 1.0e9f);
            // The keyword itself is the name in the complaint, as in "'channels' takes a whole
            // number from 1 to 8". The last range stands for 'rate', the only keyword left at that
            // point; its limit of 1000000000 fits a 32-bit int, which keeps the cast below
            // defined.
            if (!R::CheckRanges(key, &value, &range, 1, complaint))
                break;
            if (key == "tone")
                clip.toneHz = value;
            else if (key == "amplitude")
                clip.amplitude = value;
            else if (key == "seconds")
                clip.seconds = value;
            else if (key == "channels")
                clip.channels = int(value);
            else
                clip.rate = int(value);
        }
    }
    // Looks at the finished clip, not at single words, so values the line never mentioned, and
    // which therefore still hold their defaults, are held to the same limits.
    if (complaint.empty() && (clip.channels < 1 || clip.channels > 8 || clip.rate < 1 || clip.seconds <= 0.0f))
        complaint = "'audio-clip' needs 1 to 8 channels, a positive rate and a positive length";
    if (complaint.empty())
        context.description.audioClips.push_back(clip);
}

// Clips, curves, events and controllers share this reader and arrive with their own word in
// words[0]. The parser gets the whole description, not one list.
void ReadAnimator(const Words& words, Context& context, std::string& complaint)
{
    ParseAnimatorStatement(words, context.description, complaint);
}

// Takes the whole description, because the curve names an object by its name and the objects lie
// inside the scenes.
void ReadLegacyCurve(const Words& words, Context& context, std::string& complaint)
{
    ParseLegacyCurve(words, context.description, complaint);
}

// The name is stored without looking the material up, and a later 'skybox' line for the same scene
// replaces it.
void ReadSkybox(const Words& words, Context& context, std::string& complaint)
{
    if (context.description.scenes.empty())
        complaint = "a skybox before any scene";
    else if (words.size() != 2)
        complaint = "'skybox' takes a material name";
    else
        context.description.scenes.back().skyboxMaterial = words[1];
}

// fog <linear|exp|exp2> [color r g b a] [density d] [start s] [end e]: the
// scene's fog; the density is 0 to 1, distances are not negative, the end
// lies past the start and colours are 0 to 1.
void ReadFog(const Words& words, Context& context, std::string& complaint)
{
    // The order matters: the position in this list decides the stored mode.
    static const char* const kModes[] = {"linear", "exp", "exp2"};
    ComposedScene* scene = LastScene(context);
    if (scene == nullptr)
    {
        complaint = "fog before any scene";
        return;
    }
    // Starts from the defaults and reaches the scene only at the end. A refused line leaves the
    // scene's fog alone, and a second line replaces the first without inheriting its values.
    ComposedFog fog;
    // A line without a mode is given the end of the list, the same result as an unknown mode, so
    // words[1] is not read when it does not exist.
    const auto mode = words.size() < 2 ? std::end(kModes) : std::find(std::begin(kModes), std::end(kModes), words[1]);
    if (mode == std::end(kModes))
    {
        complaint = "'fog' takes a mode: linear, exp or exp2";
        return;
    }
    // Modes count from 1: 'linear' gives 1, 'exp' 2 and 'exp2' 3.
    fog.mode = int(mode - std::begin(kModes)) + 1;
    for (size_t at = 2; at < words.size(); ++at)
    {
        const std::string key = words[at];
        // Points at the field the value goes to, and later also tells which word it was. It is
        // null for 'color' as well, which is why the colour branch must come before the test for
        // null.
        float* value = key == "density" ? &fog.density
                       : key == "start" ? &fog.start
                       : key == "end"   ? &fog.end
                                        : nullptr;
        if (key == "color")
        {
            if (!ReadFloats(words, at, fog.color, complaint, 4))
                return;
            for (float c : fog.color)
                if (c < 0.0f || c > 1.0f)
                {
                    complaint = "'fog' takes colour values from 0 to 1";
                    return;
                }
        }
        else if (value == nullptr)
        {
            complaint = "unknown fog word '" + key + "'";
            return;
        }
        else if (!ReadFloats(words, at, value, complaint, 1))
            return;
        else if (*value < 0.0f || (value == &fog.density && *value > 1.0f))
        {
            // The same pointer comparison picks the ending: a density of 2 gives "'fog' takes a
            // density from 0 to 1", a start of -1 gives "'fog' takes a start of 0 or more".
            complaint = "'fog' takes a " + key + (value == &fog.density ? " from 0 to 1" : " of 0 or more");
            return;
        }
    }
    // Checked after the loop, so 'start' and 'end' may come in either order. A line that gives
    // only one of them is compared with the other's default, and the check applies to all three
    // modes.
    if (fog.end <= fog.start)
    {
        complaint = "'fog' takes an end past its start";
        return;
    }
    scene->fog = fog;
}

void ReadNetworkPrefab(const Words& words, Context& context, std::string& complaint)
{
    if (words.size() < 3)
    {
        complaint = "unknown statement '" + words[0] + "'";
        return;
    }
    ComposedObject object;
    // The line number is set before parsing, so ParseObject receives an object that already knows
    // where it was described.
    object.line = context.line;
    ComposedNetworkPrefab prefab;
    bool listed = false;
    // Dropping the first word lines the rest up with an 'object' line: in 'network-prefab - Ball
    // ...' the '-' takes the place of the word 'object' and 'Ball' becomes words[1], the name, as
    // ParseObject gets it from ReadObject.
    const Words objectWords(words.begin() + 1, words.end());
    if (ParseNetworkPrefabGUID(words[1], words[2], prefab, listed, complaint) &&
        ParseObject(objectWords, object, complaint))
    {
        // Reached only when both parses succeed. The object is kept in either case, while the
        // prefab entry is added only if ParseNetworkPrefabGUID set listed.
        context.description.networkPrefabObjects.objects.push_back(object);
        if (listed)
            context.description.networkPrefabs.push_back(prefab);
    }
}

void ReadObject(const Words& words, Context& context, std::string& complaint)
{
    // Tested before parsing because back() on an empty scene list would be undefined.
    if (context.description.scenes.empty())
    {
        complaint = "an object before any scene";
        return;
    }
    ComposedObject object;
    object.line = context.line;
    // The object joins the last scene only if it parsed, so a refused line adds nothing.
    if (ParseObject(words, object, complaint))
        context.description.scenes.back().objects.push_back(object);
}

// A row holds the word, its arguments, the place it affects, the help and the reader. Words must
// be unique, as the lookup returns the first match, and rows are printed in this order. A row
// without arguments needs "" and not null, because the help reads its first character. The lambdas
// capture nothing, which lets them serve as template arguments. The 'scene' row makes its new
// scene the last one, so scene statements must follow it. In the 'assembly' row, an absolute path
// replaces the base folder, by the rules of std::filesystem.
const DescriptionStatement kStatements[] = {
    // The game.
    {"company", "<name>", "player settings", "the company name (default Sorvi)",
     &OneValue<[](Context& c, const std::string& v) { c.description.company = v; }>},
    {"product", "<name>", "player settings", "the product name (default \"Sorvi Game\")",
     &OneValue<[](Context& c, const std::string& v) { c.description.product = v; }>},
    {"scene", "<path>", "build settings", "starts a scene; the lines after it describe it (the first one loads first)",
     &OneValue<[](Context& c, const std::string& v) { c.description.scenes.emplace_back().path = v; }>},
    {"assembly", "<file>", "Managed folder", "a script assembly, relative to the description's folder",
     &OneValue<[](Context& c, const std::string& v)
               { c.description.assemblies.push_back((std::filesystem::path(c.baseFolder) / v).string()); }>},
    {"omit-manager", "<class>", "global managers", "leaves that manager out of the global managers",
     &OneValue<[](Context& c, const std::string& v) { c.description.omittedManagers.push_back(v); }>},
    {"break-manager", "<class>", "global managers", "stores that manager's entry broken, so the file cannot be read",
     &OneValue<[](Context& c, const std::string& v) { c.description.brokenManagers.push_back(v); }>},
    {"pack", "", "data archive", "packs the folder's files into data.sorvi3d",
     &Switch<[](DataFolderDescription& d) { d.packed = true; }>},
    {"splash-screen", "[background r g b a]", "player settings", "shows the splash screen, on that background",
     &ReadSplashScreen},
    {"cloud-project", "<id>", "player settings", "the cloud project id",
     &OneValue<[](Context& c, const std::string& v) { c.description.cloudProjectId = v; }>},
    {"connect-test-mode", "", "online services", "the analytics test mode",
     &Switch<[](DataFolderDescription& d) { d.connectTestMode = true; }>},
    {"connect-test-urls", "<config-url> <event-url>", "online services", "where analytics are configured and sent",
     &ReadConnectTestUrls},
    {"crash-reporting", "<url>", "online services", "where crash reports go", &ReadCrashReporting},
    // Quality and graphics settings.
    {"vsync", "0..9", "quality settings", "vertical syncs per frame on every quality level, 0 off", &ReadVSync},
    {"anisotropic-textures", "0|1|2", "quality settings", "0 off, 1 per texture, 2 forced on",
     &ReadAnisotropicTextures},
    {"maximum-timestep", "<seconds>", "time manager", "the largest frame step in seconds, above 0 and at most 10",
     &ReadMaximumTimestep},
    {"shadow-quality", "resolution projection cascades distance", "quality settings", "shadows of every quality level",
     &ReadShadowQuality},
    {"sorting-layers", "<name>...", "tag manager",
     "the sorting layers in drawing order, Default among them (first when not named)", &ReadSortingLayers},
    {"light-flags", "[linear-intensity] [cct]", "graphics settings", "lights' linear intensity and colour temperature",
     &ReadLightFlags},
    {"color-space", "gamma|linear", "player settings", "the colour space (default gamma)", &ReadColorSpace},
    {"realtime-reflection-probes", "", "quality settings", "allows realtime reflection probes",
     &Switch<[](DataFolderDescription& d) { d.realtimeReflectionProbes = true; }>},
    {"no-dynamic-batching", "", "player settings", "turns dynamic batching off",
     &Switch<[](DataFolderDescription& d) { d.dynamicBatching = false; }>},
    {"gpu-skinning", "", "player settings", "skins on the graphics device",
     &Switch<[](DataFolderDescription& d) { d.gpuSkinning = true; }>},
    {"screen-space-shadows", "", "graphics settings", "collects directional shadows in screen space",
     &Switch<[](DataFolderDescription& d) { d.screenSpaceShadows = true; }>},
    {"hdr-rendering", "", "graphics settings", "cameras render in HDR",
     &Switch<[](DataFolderDescription& d) { d.hdrRendering = true; }>},
    {"vr-devices", "<device>...", "player settings", "the VR devices to try, in order", &ReadVRDevices},
    {"cluster-rendering", "", "build settings", "turns cluster rendering on", &ReadCluster},
    {"cluster-input", "<name> <device> <server|-> <index> button|axis|tracker|custom", "cluster input manager",
     "a cluster input entry", &ReadCluster},
    // Assets.
    {"shader", "<name> <kind>", "shader asset", "a shader of one of the composer's kinds (a terrain tree's: tree)",
     &ReadShader},
    {"material", "<name> <shader> [color r g b a] [texture <movie>] [...]", "material asset",
     "a material of a shader named before", &ReadMaterial},
    {"audio-clip", "<name> [tone hz] [amplitude a] [seconds s] [channels n] [rate hz] [streaming]", "audio clip",
     "a sine tone sound", &ReadAudioClip},
    {"movie", "<name> [seconds s] [fps n] [size w h] [sound ch hz] color r g b...", "movie texture",
     "a movie texture of flat colours", &ReadMovie},
    {"video-clip", "<name> [seconds s] [fps n] [size w h] color r g b...", "video clip", "a video clip of flat colours",
     &ReadVideoClip},
    {"animation-clip", "<name> [loop]", "animation clip", "an animator clip", &ReadAnimator},
    {"animation-curve", "<clip> <path|.> <attribute> <time> <value>...", "animation clip",
     "a float curve of the clip; a position, Euler or scale axis with no curve holds its described value on the "
     "object at the path under the first object whose animator plays the clip",
     &ReadAnimator},
    {"animation-event", "<clip> <time> <function> [argument]", "animation clip",
     "an event calling the function on the animated object's scripts; a number with a point is its float argument, "
     "a whole number its int, any other word its string",
     &ReadAnimator},
    {"animator-controller", "<name>", "animator controller", "a controller of one layer", &ReadAnimator},
    {"animator-parameter", "<controller> <name> float|int|bool|trigger [default]", "animator controller", "a parameter",
     &ReadAnimator},
    {"animator-state", "<controller> <state> <clip> [speed s]", "animator controller", "a state playing the clip",
     &ReadAnimator},
    {"animator-blend-tree", "<controller> <state> <parameter> <clip> <threshold> <clip> <threshold>...",
     "animator controller", "a state blending the clips by the float parameter, the thresholds ascending",
     &ReadAnimator},
    {"animator-transition", "<controller> <from> <to> [trigger p] [greater p v] [less p v] [exit-time t] [duration d]",
     "animator controller", "a transition between states", &ReadAnimator},
    {"animator-behaviour", "<controller> <state> <class>", "animator controller", "a state machine behaviour script",
     &ReadAnimator},
    {"terrain", "<name> resolution <n> size x y z [alphamap r] [base-map b]", "terrain data", "a terrain data asset",
     &ReadTerrain},
    {"terrain-heights", "<name> formula \"<expression>\" | list <h>...", "terrain data", "its heights", &ReadTerrain},
    {"terrain-layer", "<name> color r g b a tile w h", "terrain data", "a splat layer of a solid texture",
     &ReadTerrain},
    {"terrain-paint", "<name> <layer> x0 z0 x1 z1", "terrain data", "a layer's full weight over a rectangle",
     &ReadTerrain},
    {"terrain-detail", "<name> color r g b a", "terrain data", "a grass layer of a solid texture", &ReadTerrain},
    {"terrain-tree-prototype", "<name> <object>", "terrain data", "a tree kind: an object of the scene", &ReadTerrain},
    {"terrain-tree", "<name> <prototype> x z [scale w h]", "terrain data", "a tree seated on the ground", &ReadTerrain},
    {"bundle", "<file> <name> [...]", "asset bundle", "an asset bundle beside the data folder", &ReadBundle},
    {"resources", "[prefab <object>] [material <material>] [clip <clip>]...", "resource manager",
     "what scripts load by name (Resources.Load): an object of a scene with all under it, a material, an animation "
     "or audio clip",
     &ReadResources},
    // The scene described last.
    {"object", "<name> <object words>...", "scene", "a game object; see the object words", &ReadObject},
    {"skybox", "<material>", "scene render settings", "the scene's skybox material", &ReadSkybox},
    {"fog", "linear|exp|exp2 [color r g b a] [density d] [start s] [end e]", "scene render settings", "the scene's fog",
     &ReadFog},
    {"legacy-curve", "<object> <path|.> <class> <attribute> <time> <value>...", "legacy animation clip",
     "a float curve of an object's legacy clip", &ReadLegacyCurve},
    {"navmesh-bake", "<object>... [agent-radius r] [agent-height h] [agent-climb c] [agent-slope deg] [cell-size s]",
     "navigation data", "bakes a navigation floor from the objects", &ReadNavmeshBake},
    {"realtime-gi", "<object> [face f] [output n] [clusters n] [albedo r g b] [sky v]", "lightmap settings",
     "a realtime GI surface", &ReadRealtimeGI},
    {"occlusion-data", "cells <n> gates <g> [version v] [static <object>...] | wall <axis> <plane> [...]",
     "occlusion data", "baked occlusion data", &ReadOcclusion},
    {"scene-bundle", "<path> <name> <scene path>", "scene bundle", "carries the scene in a bundle", &ReadSceneBundle},
    {"network-prefab", "<guid|-> <name> <object words>...", "network prefab file", "an object of the network prefabs",
     &ReadNetworkPrefab},
};
} // namespace

// A view of the static table, not a copy; it stays valid for the whole run.
std::span<const DescriptionStatement> DescriptionStatements()
{
    return kStatements;
}

// Matches the exact text, case included, and returns null for an unknown word. The pointer leads
// into the static table, so the caller must not free it.
const DescriptionStatement* FindDescriptionStatement(const std::string& word)
{
    for (const DescriptionStatement& row : kStatements)
        if (word == row.word)
            return &row;
    return nullptr;
}

std::string DescriptionLanguageHelp()
{
    std::string help = "Statements (one a line; '#' starts a comment):\n";
    // The space before the arguments is added only when there are some: 'pack' gives "  pack  --
    // packs the folder's files into data.sorvi3d". The place a statement affects is not printed.
    for (const DescriptionStatement& row : kStatements)
        help += std::string("  ") + row.word + (*row.arguments ? " " : "") + row.arguments + "  -- " + row.help + "\n";
    help += "Object words (after 'object <name>'):\n";
    // Object words come from their own table. Here the place they set is printed, in brackets
    // before the help.
    for (const ObjectWord& row : ObjectWords())
        help += std::string("  ") + row.word + (*row.arguments ? " " : "") + row.arguments + "  (" + row.sets +
                "): " + row.help + "\n";
    return help;
}
} // namespace DataFolderParsing
