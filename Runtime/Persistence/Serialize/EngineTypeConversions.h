#pragma once

// Every conversion of the guided reader: the numeric ones and 16- and 32-bit
// type ids to "Type*". Registered when the serialized-file registry starts.
void RegisterTypeTreeConversions();
void ClearTypeTreeConversions();
