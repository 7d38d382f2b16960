#pragma once

// The grab textures of this frame: released to the temporary pool when a
// render loop's context is cleaned up, or only forgotten (core cleanup).
void ReleaseGrabTextures();
void ForgetGrabTextures();
