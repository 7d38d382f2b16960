#pragma once

class Material;

// The material primitives get: made once, on the first request, of the
// loaded shader named "Standard", or without one of the built-in lit
// "Diffuse" the script mapper finds, and kept for the process; null while
// neither is there.
Material* GetDefaultPrimitiveMaterial();
