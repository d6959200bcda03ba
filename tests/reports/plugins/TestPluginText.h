#pragma once

// Helpers of the test plug-ins: texts they hand out stay valid until the next call, and tests
// steer them through files named by environment variables.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Internal linkage: a static inside an function would become one object shared by every
// plug-in loaded (a unique symbol), and would keep the library from being unloaded.
namespace TestPluginText {
namespace {

// The returned text of the last call (the interface's ownership rule).
std::string& lastText()
{
    static std::string text;
    return text;
}

const char* keep(std::string text)
{
    lastText() = std::move(text);
    return lastText().c_str();
}

// The content of the file named by the variable, or fallback when it is not set.
std::string fileOr(const char* variable, const std::string& fallback)
{
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return fallback;
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const char* variable, const char* text)
{
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << (text ? text : "");
}

} // namespace
} // namespace TestPluginText
