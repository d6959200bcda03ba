#pragma once

// The version of this build, the same in every program: the project version and, for a build
// from a git repository, its commit ("0.1.0 (git 0e26d86a1b)"). Plain C++ so that a program
// can answer --version before it starts Qt (without a display, for instance).
namespace BuildVersion {

const char* text();

// When the arguments hold "--version", prints "<program> <version>" to standard output and
// returns true: the program then ends with code 0.
bool printIfAsked(int argc, char** argv, const char* program);

} // namespace BuildVersion
