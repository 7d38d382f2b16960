#pragma once

// The animatable width multiplier ("m_Parameters.widthMultiplier") of the line
// and trail renderers (binding kinds 29 and 30), registered with the
// animation module's interface when it exists (their class initialisation)
// and freed at their class cleanup.
constexpr int kLineRendererBindingKind = 29;
constexpr int kTrailRendererBindingKind = 30;

void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
void RegisterTrailRendererAnimationBinding();
void UnregisterTrailRendererAnimationBinding();
