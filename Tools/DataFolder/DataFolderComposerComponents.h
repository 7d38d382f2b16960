#pragma once

// What a description sets on an object's components, from a table of one row
// per component kind (DataFolderComposerComponents.cpp).
#include <string>

#include "Tools/DataFolder/DataFolderSceneAssets.h"

namespace DataFolderComposing
{
// Gives each of the object's components the first row of the table that
// applies to it; false with the error.
bool ApplyComponentSettings(const ComposedObject& description, GameObject& gameObject, SceneAssets& assets,
                            std::string& error);
} // namespace DataFolderComposing
