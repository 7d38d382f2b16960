#pragma once

class Texture;

// Copies between formats by drawing the source into a temporary render
// texture of the destination's format, then copying that on the device.
bool ConvertTexture_Full(Texture* source, Texture* destination);
bool ConvertTexture_Slice(Texture* source, int sourceElement, Texture* destination, int destinationElement);
