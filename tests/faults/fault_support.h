#pragma once

// Helpers for the fault tests: a scratch folder, a child process that reports back, and data
// files encoded by hand from the record layout.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/child_report.h"

namespace faults {

namespace fs = std::filesystem;

// The unprivileged account the permission cases run as when the suite runs as root.
inline constexpr uid_t NobodyId = 65534;

inline bool IsRoot()
{
    return ::geteuid() == 0;
}

inline std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The 104 bytes of a record with zero padding.
inline std::string RecordBytes(const catalogue::RowTexts& row)
{
    std::string r(104, '\0');
    const auto field = [&r](std::size_t at, const std::string& text) {
        r[at] = static_cast<char>(text.size());
        r.replace(at + 1, text.size(), text);
    };
    field(0, row[0]);
    field(31, row[1]);
    field(62, row[2]);
    const auto number = [&r](std::size_t at, const std::string& text) {
        const auto u = static_cast<std::uint32_t>(std::stol(text));
        for (std::size_t i = 0; i < 4; ++i) {
            r[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        }
    };
    number(96, row[3]);
    number(100, row[4]);
    return r;
}

// A table of `count` data rows whose texts depend on `seed`, and the file bytes it saves to.
struct Stock
{
    catalogue::Table table;
    std::string bytes;
};

inline Stock MakeStock(int count, int seed)
{
    Stock stock;
    stock.table.SetRowCount(1);
    stock.table.Reserve(count + 1);
    stock.bytes.reserve(static_cast<std::size_t>(count) * 104);
    for (int i = 0; i < count; ++i) {
        const catalogue::RowTexts row{
            "kind " + std::to_string(seed), "model " + std::to_string(i * 7 + seed),
            "maker " + std::to_string(i % 97), std::to_string(i * 13 - seed), std::to_string(seed)};
        stock.bytes += RecordBytes(row);
        stock.table.Append(row);
    }
    return stock;
}

inline std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Everything below `folder`: relative path to the file's bytes, "<folder>" for a folder.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const fs::path& folder)
{
    Snapshot snapshot;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        snapshot[name] = e.is_directory() ? "<folder>" : ReadBytes(e.path());
    }
    return snapshot;
}

// Runs `scenario` in a forked child and returns what it reports. Run as root, the child first
// becomes the user nobody, for whom permission bits bind; the folders it works in must then
// belong to nobody (ScratchFolder does that).
inline std::string InChild(const std::function<std::string()>& scenario)
{
    return testsupport::ReportFromChild([&]() -> std::string {
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 ||
                         ::setuid(NobodyId) != 0 || ::setuid(0) == 0)) {
            return "could not become an unprivileged user";
        }
        try {
            return scenario();
        } catch (const std::exception& e) {
            return std::string("unexpected exception: ") + e.what();
        }
    });
}

// Saves and reports "saved" or the error's message.
inline std::string SaveReport(const fs::path& file, const catalogue::Table& table)
{
    try {
        catalogue::Save(file, table);
    } catch (const catalogue::Error& e) {
        return e.what();
    }
    return "saved";
}

// A fresh folder per test, owned by nobody when the test runs as root; removed afterwards
// whatever permissions the test left on it and inside it.
class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kloverin-faults-XXXXXX").string();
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
        fs::remove_all(dir_, ec);
    }

    // Gives the owner full access to every folder below dir_ again, so that the test can look
    // at what a child left behind.
    void OpenUp() const
    {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(dir_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
    }

    fs::path dir_;
};

} // namespace faults
