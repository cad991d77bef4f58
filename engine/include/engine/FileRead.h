#pragma once
// A file's whole contents in one string, sized from the file before it is read
// (a stream copied into a string stream grows and copies its buffer step by
// step: at start-up the templates, tables and art rules are megabytes).
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Null when the file cannot be opened or a read fails. A file that grows or
// shrinks while it is read gives what was there when the read ended.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace engine
