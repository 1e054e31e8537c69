#pragma once

// The scratch folder of a GoogleTest test.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace testsupport {

// A fresh, empty folder per test, owned by nobody when the test runs as root (so that a child
// that becomes nobody may work in it); removed afterwards whatever permissions the test left
// on it and inside it.
class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kloverin-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        if (IsRoot()) {
            ASSERT_EQ(::chown(dir_.c_str(), NobodyId, NobodyId), 0);
        }
    }
    void TearDown() override
    {
        OpenUp();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path Path(std::string_view name) const { return dir_ / name; }
    std::vector<std::string> Entries() const { return testsupport::Entries(dir_); }

    // Gives the owner full access to every folder below dir_ again, so that the test can look
    // at what a child left behind.
    void OpenUp() const
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(dir_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
    }

    std::filesystem::path dir_;
};

} // namespace testsupport
