// The player executable's entry point.
#include "Player/PlayerProgram.h"

int main(int argc, char** argv)
{
    return RunPlayerProgram(argc, argv);
}
