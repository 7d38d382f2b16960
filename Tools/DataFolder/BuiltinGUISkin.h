#pragma once

#include <vector>

class Object;
class SerializedFileWriter;

// The built-in GUI skin "GameSkin/GameSkin.guiskin": a script object of the
// engine assembly's GUISkin class whose box, button, label, toggle and window
// styles are written as its fields, with the box's and the button's
// background textures. The objects made in memory are added to made (the
// caller destroys them).
void AddBuiltinGUISkin(SerializedFileWriter& writer, std::vector<Object*>& made);
