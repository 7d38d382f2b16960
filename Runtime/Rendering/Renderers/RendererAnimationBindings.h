#pragma once

// The animatable properties of the renderers, each registered with the
// animation module's interface when it exists (the class initialisation of
// its renderer) and freed at the class cleanup: the renderer base's
// "m_ReceiveShadows" (binding kind 26) and the line and trail renderers'
// "m_Parameters.widthMultiplier" (kinds 29 and 30).
constexpr int kRendererReceiveShadowsBindingKind = 26;
constexpr int kLineRendererBindingKind = 29;
constexpr int kTrailRendererBindingKind = 30;

void RegisterRendererAnimationBinding();
void UnregisterRendererAnimationBinding();
void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
void RegisterTrailRendererAnimationBinding();
void UnregisterTrailRendererAnimationBinding();
