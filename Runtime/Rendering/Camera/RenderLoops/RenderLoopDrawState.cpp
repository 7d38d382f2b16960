/*
 * Builds the draw state with its pending storage labelled kMemTempAlloc.
 */
#include "Runtime/Rendering/Camera/RenderLoops/RenderLoopDrawState.h"

DrawState::DrawState() : m_Pending(kMemTempAlloc) {}
DrawState::~DrawState() = default;
