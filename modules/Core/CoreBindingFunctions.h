#pragma once

// The core bindings this module implements, named in CoreBindings.def.
