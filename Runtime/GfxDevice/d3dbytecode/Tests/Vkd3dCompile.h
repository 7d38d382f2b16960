/*
 * Test helpers that write a DXBC program into a temporary folder, run vkd3d-compiler on it through
 * the shell and let spirv-val judge the SPIR-V that comes out. Whether both tools are there is
 * asked separately, so a test can find out before it compiles.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tools/Testing/TemporaryFolder.h"

inline bool ToolInstalled(const char* path)
{
    return access(path, X_OK) == 0;
}

inline bool Vkd3dToolsInstalled()
{
    return ToolInstalled("/usr/bin/vkd3d-compiler") && ToolInstalled("/usr/bin/spirv-val");
}

// vkd3d-compiler's SPIR-V of a program, checked by spirv-val; false when
// either refuses it, with their output in `log`.
inline bool CompilesToValidSpirv(const TemporaryFolder& folder, const std::vector<uint8_t>& program, std::string& log)
{
    const std::string in = folder / "program.dxbc";
    const std::string out = folder / "program.spv";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the compiler reads it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(program.data()), program.size());
    const std::string compile = "vkd3d-compiler -x dxbc-tpf -o " + out + " " + in + " > " + (folder / "log") + " 2>&1";
    const bool compiled = std::system(compile.c_str()) == 0;
    // A failed compile skips the validator; >> keeps the compiler's output in the log.
    const bool valid = compiled && std::system(("spirv-val " + out + " >> " + (folder / "log") + " 2>&1").c_str()) == 0;
    std::ifstream text(folder / "log");
    log.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return valid;
}
