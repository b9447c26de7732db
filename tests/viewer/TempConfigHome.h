#pragma once
// A test program's user defaults in a configuration folder of its own: XDG_CONFIG_HOME points
// at a fresh temporary folder before anything opens the standard store, and the folder is removed
// at the end. Register it once per test program, before the tests run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace viewertest {

class TempConfigHome : public ::testing::Environment {
public:
    TempConfigHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zss-viewer-config-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
            setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        }
    }
    void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no temporary configuration folder"; }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::filesystem::path dir_;
};

}  // namespace viewertest
