#pragma once
// The engine fixture with an assets folder of the test's own: tests write the
// templates and tables they need under Resources/ before loading them.
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "engine/Clock.h"
#include "engine/Runtime.h"

class FrameworkTest : public testsupport::EngineTest {
protected:
    FrameworkTest() {
        assetsDir_ = testsupport::MakeTempDir("fwassets");
        std::filesystem::create_directories(assetsDir_ / "Resources");
        std::filesystem::create_directories(assetsDir_ / "StreamingAssets");
    }
    ~FrameworkTest() override {
        std::error_code ec;
        std::filesystem::remove_all(assetsDir_, ec);
    }

    // Writes a resource file (path relative to Resources/, with extension).
    void WriteResource(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_ / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    void WriteFile(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Moves the wall clock to `unixSeconds`.
    static void SetNow(double unixSeconds) { engine::Clock::Set(unixSeconds); }
};
