#pragma once

// Improved gradient noise in the plane z = 0, over the absolute values of
// the coordinates: 0 at integer points, repeating every 256 units. Pure; safe
// on any thread.
float PerlinNoise2D(float x, float y);
