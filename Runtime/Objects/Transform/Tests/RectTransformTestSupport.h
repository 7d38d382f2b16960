#pragma once

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform/RectTransform.h"

// Records "dims:<name>" for "OnRectTransformDimensionsChange" and
// "rectRemoved:<name>" for "OnRectTransformRemoved" into RecordedEvents().
class RectRecorderComponent : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(RectRecorderComponent, Component)

    RectRecorderComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

// A game object with a RectTransform (reset to its defaults), a recorder of
// the transform messages and a recorder of the rect messages, optionally
// under a parent (without keeping the world pose), activated.
GameObject* MakeRectGameObject(const char* name, GameObject* parent = nullptr);
RectTransform* RectOf(GameObject* gameObject);
