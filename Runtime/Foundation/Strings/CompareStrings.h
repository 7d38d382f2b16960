#pragma once

class String;

// Orders strings by their bytes taken unsigned: the first difference up to
// the shorter length, else length(a) - length(b). The ordering of
// string-keyed maps.
int CompareStrings(const String& a, const String& b);
