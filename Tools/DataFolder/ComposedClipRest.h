#pragma once

// Where a composed clip's transform axes without a curve stand: at the pose
// the description gives the object the curve's path names below the
// animated object.
#include "Tools/DataFolder/DataFolderComposer.h"

namespace DataFolderComposing
{
// The object of the scene at the path below root ("" for root itself; a
// name per level, joined by "/", each a child named so); null for none.
const ComposedObject* FindComposedObjectAtPath(const ComposedScene& scene, const ComposedObject& root,
                                               const std::string& path);

// The local pose the composer gives the object: its described one, made
// relative to its parent's (a child keeps its described world pose).
void ComposedLocalPose(const ComposedScene& scene, const ComposedObject& object, float position[3],
                       float eulerDegrees[3], float scale[3]);

// The rest values of the clips the animated object of the scene plays.
ClipRestValues ComposedClipRest(const ComposedScene& scene, const ComposedObject& animated);

// The scene's file holds one copy of a clip, its axes without a curve
// standing as on the first object of the scene that plays it: each later
// object playing it whose own values there differ is warned of (into the
// description's warnings), with its line.
void WarnOfClipRestsApart(const DataFolderDescription& description, const ComposedScene& scene);

// The first object of the description's scenes whose animator controller
// plays the clip, and its scene; false for none.
bool FindObjectPlayingClip(const DataFolderDescription& description, const std::string& clip,
                           const ComposedScene*& scene, const ComposedObject*& object);
} // namespace DataFolderComposing
