/*
 * Answers script calls with fixed constants or an empty body, reading no argument and no state, so
 * call order does not matter.
 */
#include "modules/Core/CoreBindingFunctions.h"

void DoNothing() {}
intptr_t ReturnNull()
{
    return 0;
}
bool ReturnFalse()
{
    return false;
}
bool ReturnTrue()
{
    return true;
}
int32_t ReturnOne()
{
    return 1;
}
int32_t ReturnThree()
{
    return 3;
}
int32_t ReturnMinusOne()
{
    return -1;
}
float ReturnOneFloat()
{
    return 1.0f;
}
float ReturnZeroFloat()
{
    return 0.0f;
}
int64_t ReturnZeroLong()
{
    return 0;
}
