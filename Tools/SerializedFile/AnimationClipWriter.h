#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/AnimationCurve.h"

class AnimationClip;
class MonoScript;

// One float curve of a transform: path below the animated root ("" for the
// root itself) and attribute ("localPosition.x", "localEulerAngles.y",
// "localScale.z", or the "m_Local..." forms), or "Animator.<parameter>" for
// a curve on the animated object's Animator that drives a controller
// parameter, or, on the root, "MotionT.x" ... "MotionQ.w" and "RootT.x" ...
// "RootQ.w" (the clip's root motion) and the humanoid goal and muscle
// curves ("LeftFootT.x", "Spine Front-Back", ...), or "<Class>::<field>"
// for a float or bool field of the object's script of that class.
struct ComposedClipCurve
{
    std::string path;
    std::string attribute;
    AnimationCurve curve{kMemAnimation};
};

// An event of a clip: the function the animated object's scripts have
// called at the time, with the argument its one parameter takes (an int,
// float or string handler reads its own field; the others stay 0 or empty).
struct ComposedClipEvent
{
    float time = 0.0f;
    std::string function;
    std::string text;
    float floatValue = 0.0f;
    int32_t intValue = 0;
};

// The three values a transform family keeps where the clip has no curve:
// the animated transform's own local position, Euler angles (degrees) or
// scale, for its path. False when the transform is not known.
enum class ClipTransformFamily
{
    kPosition,
    kEuler,
    kScale
};
using ClipRestValues = std::function<bool(const std::string& path, ClipTransformFamily family, float values[3])>;
// The family and axis (0 x, 1 y, 2 z) of a transform curve's attribute
// ("localPosition.x", "m_LocalScale.z", ...); false for other attributes.
bool ClipTransformAxis(const std::string& attribute, ClipTransformFamily& family, int& axis);

// Fills the clip's runtime blob (what the Animator samples) from the
// curves: one binding per transform property, each property's components
// streamed as the curves' own cubic segments; a component without a curve
// holds the rest value (else 0, 1 for scales). The clip runs from 0 to the
// last key. Script field curves bind to the script the resolver gives for
// the class. False with the complaint in error.
using ClipScriptResolver = std::function<MonoScript*(const std::string& className)>;
bool WriteAnimatorClip(AnimationClip& clip, const std::vector<ComposedClipCurve>& curves, bool loop, std::string& error,
                       const ClipScriptResolver& scriptOf = ClipScriptResolver(),
                       const ClipRestValues& restOf = ClipRestValues());

// Gives the clip the events, in time order.
void WriteClipEvents(AnimationClip& clip, const std::vector<ComposedClipEvent>& events);
