#pragma once

class Material;

// The material primitives get: made once, on the first request, while a
// shader named "Standard" is loaded, and kept for the process; null while
// none can be made.
Material* GetDefaultPrimitiveMaterial();
