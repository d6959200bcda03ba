/*
 * Serves the build's version text and answers a --version argument by printing it before any
 * further start-up.
 */
#include "BuildVersion.h"

#include <cstdio>
#include <cstring>

namespace BuildVersion {

// Written at build time (cmake/WriteBuildVersion.cmake).
extern const char* const buildText;

const char* text()
{
    return buildText;
}

bool printIfAsked(int argc, char** argv, const char* program)
{
    // Index 0 is the program name, so scanning starts at 1.
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--version") == 0) {
            std::printf("%s %s\n", program, buildText);
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

} // namespace BuildVersion
