#pragma once

// The sRGB curve of one colour channel, extended past 1 with a plain power:
// gamma to linear divides values up to 0.04045 by 12.92, raises values below 1
// along the curve and values above 1 to the power 2.2; exactly 1 stays 1.
float GammaToLinearSpace(float value);
// The inverse: up to 0 gives 0, up to 0.0031308 is multiplied by 12.92,
// values below 1 follow the curve, values above 1 take the power 1/2.2.
float LinearToGammaSpace(float value);
