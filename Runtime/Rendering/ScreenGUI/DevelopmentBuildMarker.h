#pragma once

class Texture;

// The name of the built-in texture a development build shows.
constexpr const char* kDevelopmentBuildMarkerTexture = "SorviWaterMark-dev.png";

// In a development build, draws the marker texture at its natural size in the
// lower right corner of the window (one pixel from the right edge, three above
// the bottom), in pixel projection; the device matrices are kept. The player
// frame calls it per display (per eye in stereo) with sRGB writes off.
void DrawDevelopmentBuildMarker();
// Draws a marker texture so, whatever the build.
void DrawDevelopmentBuildMarker(Texture& texture);

// The marker texture, loaded from the built-in resources on first use; null
// when there is none (the resource manager says so once; no retries).
Texture* GetDevelopmentBuildMarkerTexture();
