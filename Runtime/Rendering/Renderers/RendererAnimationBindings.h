#pragma once

#include "Runtime/Foundation/ModuleSlots/AnimationBindingInterface.h"

// The animation bindings a renderer offers, by handler class: 21 its material
// slots, 22 the properties of its material (through its property block), 26
// its receive-shadows setting as a float.
enum RendererBindingClass
{
    kRendererBindingMaterialReference = 21,
    kRendererBindingMaterialProperty = 22,
    kRendererBindingReceiveShadows = 26,
};

// The handler of a class, or null for another number.
const AnimationBindingInterface* GetRendererAnimationBinding(int handlerClass);

// Fields of a material-property binding word.
namespace MaterialBindingWord
{
constexpr uint32_t kHashMask = 0x0FFFFFFFu;
constexpr int kComponentShift = 28;
constexpr int kKindShift = 30;
constexpr uint32_t kKindVector = 0;
constexpr uint32_t kKindColor = 1;
constexpr uint32_t kKindFloat = 2;
} // namespace MaterialBindingWord
