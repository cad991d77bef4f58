/*
 * Checks that engine::ReadWholeFile gives back a file's exact bytes, or an empty optional when the
 * path has no file to read. The scratch folder carries the process id in its name, so test
 * processes running side by side do not share it.
 */
#include "engine/FileRead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path Scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("swapstead-fileread-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(ReadWholeFile, GivesEveryByteOfFilesOfAnySize) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{70000}}) {
        std::string bytes(size, '\0');
        // The cast keeps the low byte: i = 219 gives 1536, a multiple of 256, and so the first
        // NUL.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);  // NULs included
        const auto file = Scratch("bytes.bin");
        // The temporary stream closes at the end of this statement, so the data is written out
        // before the read.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const auto read = engine::ReadWholeFile(file);
        ASSERT_TRUE(read.has_value()) << size;
        EXPECT_EQ(*read, bytes) << size;
    }
    std::filesystem::remove_all(Scratch("bytes.bin").parent_path());
}

TEST(ReadWholeFile, ReadsAFileThatStatesNoSizeToItsEnd) {
    // Files of /proc say they are empty and are not.
    const auto read = engine::ReadWholeFile("/proc/self/status");
    ASSERT_TRUE(read.has_value());
    EXPECT_NE(read->find("Name:"), std::string::npos);
    EXPECT_EQ(read->back(), '\n');
}

TEST(ReadWholeFile, IsNullForAMissingFileOrAFolder) {
    EXPECT_FALSE(engine::ReadWholeFile(Scratch("none-here.txt")).has_value());
    EXPECT_FALSE(engine::ReadWholeFile(Scratch("x").parent_path()).has_value());
}

}  // namespace
