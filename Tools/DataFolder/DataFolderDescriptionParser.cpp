#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/DataFolder/DataFolderParsing.h"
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
};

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
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t'))
        {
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
    if (end == word.c_str() || *end != '\0')
        complaint = "not a number: '" + word + "'";
    else if (!std::isfinite(out))
        complaint = "not a finite number: '" + word + "'";
    else
        return true;
    return false;
}

bool ReadFloats(const std::vector<std::string>& words, size_t& at, float* out, std::string& error, int count)
{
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

bool ReadInt(const std::vector<std::string>& words, size_t& at, int& out, std::string& error)
{
    float value = 0;
    if (!ReadFloats(words, at, &value, error, 1))
        return false;
    if (value != float(int(value)))
    {
        error = "not a whole number: '" + words[at] + "'";
        return false;
    }
    out = int(value);
    return true;
}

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

bool ReadColor(const std::vector<std::string>& words, size_t& at, std::optional<std::vector<float>>& out,
               std::string& error)
{
    std::vector<float> color(4);
    if (!ReadFloats(words, at, color.data(), error, 4))
        return false;
    out = color;
    return true;
}

bool IsStatementWord(const std::string& word)
{
    static const char* const kStatements[] = {"anisotropic-textures",
                                              "assembly",
                                              "audio-clip",
                                              "bundle",
                                              "cloud-project",
                                              "color-space",
                                              "company",
                                              "connect-test-mode",
                                              "connect-test-urls",
                                              "crash-reporting",
                                              "gpu-skinning",
                                              "hdr-rendering",
                                              "legacy-curve",
                                              "light-flags",
                                              "material",
                                              "maximum-timestep",
                                              "movie",
                                              "network-prefab",
                                              "no-dynamic-batching",
                                              "object",
                                              "omit-manager",
                                              "pack",
                                              "product",
                                              "realtime-reflection-probes",
                                              "scene",
                                              "scene-bundle",
                                              "screen-space-shadows",
                                              "shader",
                                              "shadow-quality",
                                              "skybox",
                                              "splash-screen",
                                              "video-clip",
                                              "vr-devices",
                                              "vsync"};
    for (const char* statement : kStatements)
        if (word == statement)
            return true;
    return word.rfind("animation-", 0) == 0 || word.rfind("animator-", 0) == 0 || IsClusterStatement(word) ||
           IsNavigationStatement(word) || IsOcclusionStatement(word) || IsRealtimeGIStatement(word) ||
           IsTerrainStatement(word);
}

bool ParseObject(const std::vector<std::string>& words, ComposedObject& object, std::string& error)
{
    if (words.size() < 2)
    {
        error = "an object needs a name";
        return false;
    }
    object.name = words[1];
    for (size_t at = 2; at < words.size(); ++at)
    {
        if (words[at] == "position")
        {
            if (!ReadFloats(words, at, object.position, error))
                return false;
        }
        else if (words[at] == "probe-size")
        {
            object.probeSize.emplace(3);
            if (!ReadFloats(words, at, object.probeSize->data(), error))
                return false;
        }
        else if (words[at] == "probe-realtime")
            object.probeRealtime = true;
        else if (words[at] == "rotation" || words[at] == "scale")
        {
            if (!ReadFloats(words, at, words[at] == "scale" ? object.scale : object.rotationDegrees, error))
                return false;
        }
        else if (words[at] == "clip")
        {
            if (!ReadWord(words, at, object.audioClip, error))
                return false;
        }
        else if (words[at] == "volume" || words[at] == "spatial-blend")
        {
            float value = 0.0f;
            const bool volume = words[at] == "volume";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (volume ? object.audioVolume : object.spatialBlend) = value;
        }
        else if (words[at] == "canvas-mode")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < 0 || value > 2)
            {
                error = "'canvas-mode' takes 0 to 2";
                return false;
            }
            object.canvasRenderMode = value;
        }
        else if (words[at] == "canvas-camera")
        {
            if (!ReadWord(words, at, object.canvasCamera, error))
                return false;
        }
        else if (words[at] == "plane-distance" || words[at] == "group-alpha")
        {
            float value = 0.0f;
            const bool distance = words[at] == "plane-distance";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (distance ? object.canvasPlaneDistance : object.groupAlpha) = value;
        }
        else if (words[at] == "text")
        {
            std::string text;
            if (!ReadWord(words, at, text, error))
                return false;
            object.text = text;
        }
        else if (words[at] == "text-anchor")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < 0 || value > 8)
            {
                error = "'text-anchor' takes 0 to 8";
                return false;
            }
            object.textAnchor = value;
        }
        else if (words[at] == "character-size")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.characterSize = value;
        }
        else if (words[at] == "text-color")
        {
            if (!ReadColor(words, at, object.textColor, error))
                return false;
        }
        else if (words[at] == "texture")
        {
            if (!ReadColor(words, at, object.guiTextureColor, error))
                return false;
        }
        else if (words[at] == "script")
        {
            if (++at >= words.size())
            {
                error = "a script class name expected";
                return false;
            }
            object.scripts.push_back(words[at]);
        }
        else if (words[at] == "mesh" || words[at] == "material")
        {
            if (!ReadWord(words, at, words[at] == "mesh" ? object.mesh : object.material, error))
                return false;
        }
        else if (words[at] == "clear" || words[at] == "light")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            (words[at - 1] == "clear" ? object.clearFlags : object.lightType) = value;
        }
        else if (words[at] == "rendering-path")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value < -1 || value > 3)
            {
                error = "'rendering-path' takes -1 to 3";
                return false;
            }
            object.renderingPath = value;
        }
        else if (words[at] == "msaa")
        {
            int value = 0;
            if (!ReadInt(words, at, value, error))
                return false;
            if (value != 0 && value != 1)
            {
                error = "'msaa' takes 0 or 1";
                return false;
            }
            object.allowMSAA = value == 1;
        }
        else if (words[at] == "background" || words[at] == "color")
        {
            if (!ReadColor(words, at, words[at] == "background" ? object.background : object.lightColor, error))
                return false;
        }
        else if (words[at] == "animator")
        {
            if (!ReadWord(words, at, object.animatorController, error))
                return false;
        }
        else if (words[at] == "legacy-move")
        {
            std::vector<float> move(4);
            if (!ReadFloats(words, at, move.data(), error, 4))
                return false;
            if (!(move[3] > 0.0f))
            {
                error = "'legacy-move' needs a positive length";
                return false;
            }
            object.legacyMove = move;
        }
        else if (words[at] == "legacy-cull-renderers")
            object.legacyCullByRenderers = true;
        else if (words[at] == "intensity" || words[at] == "strength")
        {
            const bool intensity = words[at] == "intensity";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (intensity ? object.lightIntensity : object.shadowStrength) = value;
        }
        else if (words[at] == "light-range" || words[at] == "spot-angle")
        {
            const bool range = words[at] == "light-range";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (range ? object.lightRange : object.spotAngle) = value;
        }
        else if (words[at] == "shadows" || words[at] == "receive-shadows")
        {
            const bool shadows = words[at] == "shadows";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            if (shadows)
                object.lightShadows = int(value);
            else
                object.receiveShadows = value != 0.0f;
        }
        else if (words[at] == "collider-convex" || words[at] == "collider-trigger")
        {
            const bool convex = words[at] == "collider-convex";
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (convex ? object.colliderConvex : object.colliderTrigger) = value != 0.0f;
        }
        else if (words[at] == "parent")
        {
            if (!ReadWord(words, at, object.parent, error))
                return false;
        }
        else if (words[at] == "joint-motions")
        {
            std::vector<float> values(6);
            if (!ReadFloats(words, at, values.data(), error, 6))
                return false;
            for (float value : values)
                if (value != 0 && value != 1 && value != 2)
                {
                    error = "joint-motions takes 0 (locked), 1 (limited) or 2 (free) for each motion";
                    return false;
                }
            object.jointMotions = values;
        }
        else if (words[at] == "terrain-data")
        {
            if (!ReadWord(words, at, object.terrainData, error))
                return false;
        }
        else if (words[at] == "tree-distances")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.treeDistances = values;
        }
        else if (words[at] == "tree-wind")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.treeWind = values;
        }
        else if (words[at] == "terrain-slope")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.terrainSlope = values;
        }
        else if (words[at] == "joint-break-force")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.jointBreakForce = value;
        }
        else if (words[at] == "joint-anchor" || words[at] == "joint-axis")
        {
            std::vector<float> values(3);
            const bool anchor = words[at] == "joint-anchor";
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            (anchor ? object.jointAnchor : object.jointAxis) = values;
        }
        else if (words[at] == "mass" || words[at] == "collider-radius")
        {
            float value = 0;
            const bool mass = words[at] == "mass";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (mass ? object.mass : object.colliderRadius) = value;
        }
        else if (words[at] == "collider-size" || words[at] == "collider-center")
        {
            std::vector<float> values(3);
            const bool size = words[at] == "collider-size";
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            (size ? object.colliderSize : object.colliderCenter) = values;
        }
        else if (words[at] == "orthographic" || words[at] == "stereo-separation")
        {
            float value = 0;
            const bool orthographic = words[at] == "orthographic";
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            (orthographic ? object.orthographicSize : object.stereoSeparation) = value;
        }
        else if (words[at] == "sprite")
        {
            std::vector<float> values(17);
            if (!ReadFloats(words, at, values.data(), error, 17))
                return false;
            object.spritePixelsPerUnit = values[0];
            object.spriteTexels = std::vector<float>(values.begin() + 1, values.end());
        }
        else if (words[at] == "sprite-border")
        {
            if (!ReadFloats(words, at, object.spriteBorder, error, 4))
                return false;
        }
        else if (words[at] == "sprite-mode")
        {
            int mode = 0;
            if (!ReadInt(words, at, mode, error) || !ReadFloats(words, at, object.spriteSize, error, 2))
                return false;
            object.spriteDrawMode = mode;
        }
        else if (words[at] == "tint")
        {
            if (!ReadColor(words, at, object.tint, error))
                return false;
        }
        else if (words[at] == "flip-x")
            object.flipX = true;
        else if (words[at] == "line-points")
        {
            int count = 0;
            if (!ReadInt(words, at, count, error))
                return false;
            if (count < 0)
            {
                error = "'line-points' takes a count of 0 or more";
                return false;
            }
            if (words.size() - 1 - at < size_t(count) * 3)
            {
                error = "'line-points' takes a count and x y z of each point";
                return false;
            }
            object.linePoints.resize(size_t(count) * 3);
            if (count > 0 && !ReadFloats(words, at, object.linePoints.data(), error, count * 3))
                return false;
        }
        else if (words[at] == "line-width")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.lineWidth = value;
        }
        else if (words[at] == "trail-time")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.trailTime = value;
        }
        else if (words[at] == "particles")
        {
            std::vector<float> values(6);
            if (!ReadFloats(words, at, values.data(), error, 6))
                return false;
            object.particles = values;
        }
        else if (words[at] == "particle-world-collision")
            object.particleWorldCollision = true;
        else if (words[at] == "death-sub-emitter")
        {
            if (!ReadWord(words, at, object.deathSubEmitter, error))
                return false;
        }
        else if (words[at] == "video-clip")
        {
            if (!ReadWord(words, at, object.videoClip, error))
                return false;
        }
        else if (words[at] == "video-loop")
            object.videoLoop = true;
        else if (words[at] == "particle-start")
        {
            std::vector<float> values(9);
            if (!ReadFloats(words, at, values.data(), error, 9))
                return false;
            object.particleStart = values;
        }
        else if (words[at] == "legacy-emitter")
        {
            std::vector<float> values(5);
            if (!ReadFloats(words, at, values.data(), error, 5))
                return false;
            object.legacyEmitter = values;
        }
        else if (words[at] == "particle-shape")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.particleShape = values;
        }
        else if (words[at] == "particle-seed")
        {
            float value = 0;
            if (!ReadFloats(words, at, &value, error, 1))
                return false;
            object.particleSeed = uint32_t(value);
        }
        else if (words[at] == "particle-render")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.particleRender = values;
        }
        else if (words[at] == "skinned-box")
            object.skinnedBox = true;
        else if (words[at] == "avatar")
            object.avatar = true;
        else if (words[at] == "root-motion-bone")
        {
            if (!ReadWord(words, at, object.rootMotionBone, error))
                return false;
        }
        else if (words[at] == "cloth-pin-top")
            object.clothPinTop = true;
        else if (words[at] == "root-bone")
        {
            if (!ReadWord(words, at, object.rootBone, error))
                return false;
        }
        else if (words[at] == "bones")
        {
            // Names up to a lone ";".
            while (++at < words.size() && words[at] != ";")
                object.bones.push_back(words[at]);
            if (at >= words.size())
            {
                error = "'bones' takes object names ended by ';'";
                return false;
            }
        }
        else if (words[at] == "billboard")
        {
            std::vector<float> values(3);
            if (!ReadFloats(words, at, values.data(), error, 3))
                return false;
            object.billboard = values;
        }
        else if (words[at] == "lods")
        {
            // Pairs of an object name and a screen height, up to a lone ";".
            while (++at < words.size() && words[at] != ";")
            {
                std::string name = words[at];
                float height = 0;
                if (!ReadFloats(words, at, &height, error, 1))
                    return false;
                object.lodLevels.emplace_back(name, height);
            }
            if (at >= words.size())
            {
                error = "'lods' takes object names and heights ended by ';'";
                return false;
            }
        }
        else if (IsNavigationObjectWord(words[at]))
        {
            if (!ParseNavigationObjectWord(words, at, object.navigation, error))
                return false;
        }
        else if (IsNetworkViewObjectWord(words[at]))
        {
            if (!ParseNetworkViewObjectWord(words, at, object.networkView, error))
                return false;
        }
        else if (words[at] == "components")
        {
            // Class names start with a capital letter; a description word
            // after "components" was meant for another line or before it.
            for (size_t i = at + 1; i < words.size(); ++i)
            {
                if (words[i].empty() || !std::islower(static_cast<unsigned char>(words[i][0])))
                    continue;
                error = IsStatementWord(words[i]) ? "'components' ends the object line: '" + words[i] +
                                                        "' is a statement and takes a line of its own"
                                                  : "'components' ends the object line: '" + words[i] +
                                                        "' is no component class; put object words before 'components'";
                return false;
            }
            object.components.assign(words.begin() + static_cast<long>(at) + 1, words.end());
            break;
        }
        else
        {
            error = "unknown object word '" + words[at] + "'";
            return false;
        }
    }
    return true;
}
} // namespace DataFolderParsing

using namespace DataFolderParsing;

bool ReadDescriptionNumber(const std::string& word, float& out, std::string& complaint)
{
    return ReadNumber(word, out, complaint);
}

namespace
{
ComposedAnimatorController* FindComposedController(DataFolderDescription& description, const std::string& name)
{
    for (ComposedAnimatorController& controller : description.animatorControllers)
        if (controller.controller.name == name)
            return &controller;
    return nullptr;
}

int32_t FindComposedState(const ComposedAnimatorController& controller, const std::string& name)
{
    const std::vector<ComposedControllerState>& states = controller.controller.layers[0].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return int32_t(i);
    return -1;
}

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
            const std::string parameter = words[++at];
            if (!ReadFloats(words, at, &value, complaint, 1))
                return false;
            transition.conditions.push_back({parameter, key == "greater" ? 3u : 4u, value});
        }
        else if ((key == "exit-time" || key == "duration") && ReadFloats(words, at, &value, complaint, 1))
            (key == "exit-time" ? transition.exitTime : transition.duration) = value;
        else
        {
            if (complaint.empty())
                complaint = "unknown animator-transition word '" + key + "'";
            return false;
        }
    }
    controller.controller.layers[0].transitions.push_back(transition);
    return true;
}

bool ParseParameter(const std::vector<std::string>& words, ComposedAnimatorController& controller,
                    std::string& complaint)
{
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
        parameter.defaultFloat = value;
        parameter.defaultInt = int32_t(value);
        parameter.defaultBool = value != 0.0f;
    }
    controller.controller.parameters.push_back(parameter);
    return true;
}

// Time and value pairs from words[first] on; a key time is finite and at
// most a day of seconds.
bool ReadKeys(const std::vector<std::string>& words, size_t first, std::vector<std::pair<float, float>>& keys,
              std::string& complaint)
{
    constexpr float kLongestKeyTime = 86400.0f;
    for (size_t at = first; at + 1 < words.size(); at += 2)
    {
        float time = 0.0f, value = 0.0f;
        if (!ReadNumber(words[at], time, complaint) || !ReadNumber(words[at + 1], value, complaint))
            return false;
        if (std::fabs(time) > kLongestKeyTime)
        {
            complaint = "'" + words[0] + "' takes key times of at most 86400 s, not '" + words[at] + "'";
            return false;
        }
        keys.push_back({time, value});
    }
    return true;
}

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
            if (ReadFloats(words, at, values, complaint, 2))
            {
                movie.width = int(values[0]);
                movie.height = int(values[1]);
            }
        }
        else if (word == "color")
        {
            if (ReadFloats(words, at, values, complaint, 3))
                movie.colors.push_back({uint8_t(std::clamp(values[0], 0.0f, 255.0f)),
                                        uint8_t(std::clamp(values[1], 0.0f, 255.0f)),
                                        uint8_t(std::clamp(values[2], 0.0f, 255.0f))});
        }
        else if (word == "sound" && statement == "movie")
        {
            if (ReadFloats(words, at, values, complaint, 2))
            {
                movie.soundChannels = int(values[0]);
                movie.soundRate = int(values[1]);
            }
        }
        else
            complaint = "unknown " + statement + " word '" + word + "'";
    }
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
    if (words.size() < 7 || words.size() % 2 == 0)
    {
        complaint = "'legacy-curve' takes an object, a path, a class, an attribute and time value pairs";
        return;
    }
    ComposedObject* object = nullptr;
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
    if (ReadKeys(words, 5, curve.keys, complaint))
        object->legacyCurves.push_back(curve);
}

// animation-clip, animation-curve and the animator-... statements.
void ParseAnimatorStatement(const std::vector<std::string>& words, DataFolderDescription& description,
                            std::string& complaint)
{
    const std::string& word = words[0];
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
        controller.controller.layers.resize(1);
        description.animatorControllers.push_back(controller);
        return;
    }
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
    ComposedAnimatorController* controller =
        words.size() >= 2 ? FindComposedController(description, words[1]) : nullptr;
    if (word == "animator-parameter" && words.size() >= 4 && controller != nullptr)
        ParseParameter(words, *controller, complaint);
    else if (word == "animator-state" && words.size() >= 4 && controller != nullptr)
    {
        ComposedControllerState state;
        state.name = words[2];
        if (words.size() == 6 && words[4] == "speed")
        {
            ReadNumber(words[5], state.speed, complaint);
        }
        else if (words.size() != 4)
            complaint = "'animator-state' takes a controller, a state, a clip and [speed s]";
        controller->controller.layers[0].states.push_back(state);
        controller->stateClips.push_back(words[3]);
    }
    else if (word == "animator-transition" && words.size() >= 4 && controller != nullptr)
        ParseTransition(words, *controller, complaint);
    else if (word == "animator-behaviour" && words.size() == 4 && controller != nullptr)
        controller->stateBehaviours.push_back({words[2], words[3]});
    else
        complaint = "'" + word + "' is incomplete or names an unknown controller";
}
} // namespace

bool ParseDataFolderDescription(const std::string& text, const std::string& baseFolder,
                                DataFolderDescription& description, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (const size_t comment = line.find('#'); comment != std::string::npos)
            line.erase(comment);
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;
        const std::string& word = words[0];
        std::string complaint;
        if ((word == "company" || word == "product" || word == "scene" || word == "assembly" ||
             word == "omit-manager" || word == "cloud-project") &&
            words.size() != 2)
            complaint = "'" + word + "' takes one value";
        else if (word == "company")
            description.company = words[1];
        else if (word == "product")
            description.product = words[1];
        else if (word == "scene")
        {
            ComposedScene scene;
            scene.path = words[1];
            description.scenes.push_back(scene);
        }
        else if (word == "assembly")
            description.assemblies.push_back((fs::path(baseFolder) / words[1]).string());
        else if (word == "omit-manager")
            description.omittedManagers.push_back(words[1]);
        else if (IsTerrainStatement(word))
            ParseTerrainStatement(words, description.terrains, complaint);
        else if (IsNavigationStatement(word))
            ParseNavigationStatement(
                words, description.scenes.empty() ? nullptr : &description.scenes.back().navigation, complaint);
        else if (IsRealtimeGIStatement(word))
            ParseRealtimeGIStatement(
                words, description.scenes.empty() ? nullptr : &description.scenes.back().realtimeGI, complaint);
        else if (IsClusterStatement(word))
            ParseClusterStatement(words, description.cluster, complaint);
        else if (IsOcclusionStatement(word))
            ParseOcclusionStatement(words, description.scenes.empty() ? nullptr : &description.scenes.back().occlusion,
                                    complaint);
        else if (word == "pack")
            description.packed = true;
        else if (word == "cloud-project")
            description.cloudProjectId = words[1];
        else if (word == "connect-test-mode")
            description.connectTestMode = true;
        else if (word == "connect-test-urls" && words.size() == 3)
        {
            description.connectTestConfigUrl = words[1];
            description.connectTestEventUrl = words[2];
        }
        else if (word == "crash-reporting" && words.size() == 2)
            description.crashReportUrl = words[1];
        else if (word == "bundle")
            ParseBundleStatement(words, description.bundles, complaint);
        else if (word == "scene-bundle")
            ParseSceneBundleStatement(words, int(description.scenes.size()) - 1, description.bundles, complaint);
        else if (word == "vsync")
        {
            if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > '9')
                complaint = "'vsync' takes a count from 0 to 9";
            else
                description.vSyncCount = words[1][0] - '0';
        }
        else if (word == "anisotropic-textures")
        {
            if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > '2')
                complaint = "'anisotropic-textures' takes 0 (off), 1 (per texture) or 2 (forced on)";
            else
                description.anisotropicTextures = words[1][0] - '0';
        }
        else if (word == "maximum-timestep")
        {
            float seconds = 0.0f;
            std::string fault;
            if (words.size() != 2 || !ReadNumber(words[1], seconds, fault) || !(seconds > 0.0f) || seconds > 10.0f)
                complaint = "'maximum-timestep' takes a number of seconds above 0, at most 10";
            else
                description.maximumTimestep = seconds;
        }
        else if (word == "light-flags")
        {
            for (size_t i = 1; i < words.size() && complaint.empty(); ++i)
                if (words[i] == "linear-intensity")
                    description.lightsUseLinearIntensity = true;
                else if (words[i] == "cct")
                    description.lightsUseCCT = true;
                else
                    complaint = "'light-flags' takes 'linear-intensity' and 'cct'";
        }
        else if (word == "color-space")
        {
            if (words.size() != 2 || (words[1] != "gamma" && words[1] != "linear"))
                complaint = "'color-space' takes 'gamma' or 'linear'";
            else
                description.activeColorSpace = words[1] == "linear" ? 1 : 0;
        }
        else if (word == "realtime-reflection-probes")
            description.realtimeReflectionProbes = true;
        else if (word == "no-dynamic-batching")
            description.dynamicBatching = false;
        else if (word == "gpu-skinning")
            description.gpuSkinning = true;
        else if (word == "vr-devices")
        {
            if (words.size() < 2)
                complaint = "'vr-devices' takes one or more device names";
            else
                description.enabledVRDevices.assign(words.begin() + 1, words.end());
        }
        else if (word == "screen-space-shadows")
            description.screenSpaceShadows = true;
        else if (word == "hdr-rendering")
            description.hdrRendering = true;
        else if (word == "shadow-quality")
        {
            DataFolderDescription::ShadowQuality shadows;
            float values[4] = {};
            size_t at = 0;
            if (words.size() != 5 || !ReadFloats(words, at, values, complaint, 4))
                complaint = "'shadow-quality' takes a resolution, a projection, a cascade count and a distance";
            else
            {
                shadows.resolution = int(values[0]);
                shadows.projection = int(values[1]);
                shadows.cascades = int(values[2]);
                shadows.distance = values[3];
                description.shadowQuality = shadows;
            }
        }
        else if (word == "splash-screen")
        {
            description.splashScreen = true;
            if (words.size() == 6 && words[1] == "background")
                for (size_t i = 2; i < 6 && complaint.empty(); ++i)
                {
                    float value = 0.0f;
                    std::string fault;
                    if (!ReadNumber(words[i], value, fault))
                        complaint = "'splash-screen background' takes four numbers";
                    description.splashBackground.push_back(value);
                }
            else if (words.size() != 1)
                complaint = "'splash-screen' takes nothing or 'background r g b a'";
        }
        else if (word == "shader")
        {
            if (words.size() != 3 || FindShaderKind(words[2]) == nullptr)
                complaint = "'shader' takes a name and " + ShaderKindNames();
            else
                description.shaders.push_back({words[1], words[2]});
        }
        else if (word == "material")
        {
            ComposedMaterial material;
            if (words.size() < 3)
                complaint = "'material' takes a name and a shader name";
            for (size_t at = 3; at < words.size() && complaint.empty(); ++at)
            {
                float number = 0.0f;
                if (words[at] == "color")
                {
                    if (!ReadFloats(words, at, material.color, complaint, 4))
                        break;
                }
                else if (words[at] == "procedural-checker" && at + 2 < words.size() &&
                         ReadNumber(words[at + 1], number, complaint))
                {
                    material.checkerCells = int(number);
                    if (!ReadNumber(words[at + 2], number, complaint))
                        break;
                    material.checkerLog2Size = int(number);
                    at += 2;
                }
                else if (words[at] == "loading-behavior" && at + 1 < words.size() &&
                         ReadNumber(words[at + 1], number, complaint))
                {
                    material.loadingBehavior = int(number);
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
            if (complaint.empty())
            {
                material.name = words[1];
                material.shader = words[2];
                description.materials.push_back(material);
            }
        }
        else if (word == "movie")
            ParseMovie(words, description.movies, complaint);
        else if (word == "video-clip")
            ParseMovie(words, description.videoClips, complaint);
        else if (word == "audio-clip")
        {
            ComposedAudioClip clip;
            if (words.size() < 2)
                complaint = "'audio-clip' takes a name";
            else
                clip.name = words[1];
            for (size_t at = 2; at < words.size() && complaint.empty(); ++at)
            {
                float value = 0.0f;
                const std::string& key = words[at];
                if (key == "streaming")
                    clip.streaming = true;
                else if (key != "tone" && key != "amplitude" && key != "seconds" && key != "channels" && key != "rate")
                    complaint = "unknown audio-clip word '" + key + "'";
                else if (ReadFloats(words, at, &value, complaint, 1))
                {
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
            if (complaint.empty() && (clip.channels < 1 || clip.channels > 8 || clip.rate < 1 || clip.seconds <= 0.0f))
                complaint = "'audio-clip' needs 1 to 8 channels, a positive rate and a positive length";
            if (complaint.empty())
                description.audioClips.push_back(clip);
        }
        else if (word.rfind("animation-", 0) == 0 || word.rfind("animator-", 0) == 0)
            ParseAnimatorStatement(words, description, complaint);
        else if (word == "legacy-curve")
            ParseLegacyCurve(words, description, complaint);
        else if (word == "skybox")
        {
            if (description.scenes.empty())
                complaint = "a skybox before any scene";
            else if (words.size() != 2)
                complaint = "'skybox' takes a material name";
            else
                description.scenes.back().skyboxMaterial = words[1];
        }
        else if (word == "network-prefab" && words.size() >= 3)
        {
            ComposedObject object;
            object.line = number;
            ComposedNetworkPrefab prefab;
            bool listed = false;
            const std::vector<std::string> objectWords(words.begin() + 1, words.end());
            if (ParseNetworkPrefabGUID(words[1], words[2], prefab, listed, complaint) &&
                ParseObject(objectWords, object, complaint))
            {
                description.networkPrefabObjects.objects.push_back(object);
                if (listed)
                    description.networkPrefabs.push_back(prefab);
            }
        }
        else if (word == "object")
        {
            if (description.scenes.empty())
                complaint = "an object before any scene";
            else
            {
                ComposedObject object;
                object.line = number;
                if (ParseObject(words, object, complaint))
                    description.scenes.back().objects.push_back(object);
            }
        }
        else
            complaint = "unknown statement '" + word + "'";
        if (!complaint.empty())
        {
            error = "line " + std::to_string(number) + ": " + complaint;
            return false;
        }
    }
    return true;
}
