#pragma once

class GenericPropertyBinding;

// The animatable properties of lights, made at the class initialisation when
// the animation module is present and freed at its cleanup.
void CreateLightAnimationBinding();
void DestroyLightAnimationBinding();
// Null while absent.
const GenericPropertyBinding* GetLightAnimationBinding();
