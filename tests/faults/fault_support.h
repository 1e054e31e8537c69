#pragma once

// Helpers for the fault tests: tables with the data file bytes they save to, a snapshot of a
// folder, and a child process that reports back as an unprivileged user.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/child_report.h"
#include "tests/support/files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scratch_folder.h"

namespace faults {

namespace fs = std::filesystem;
using testsupport::IsRoot;
using testsupport::NobodyId;
using testsupport::ReadBytes;
using testsupport::ScratchFolder;
using testsupport::WriteBytes;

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
        stock.bytes +=
            testsupport::RecordBytes(row[0], row[1], row[2], std::stoi(row[3]), std::stoi(row[4]));
        stock.table.Append(row);
    }
    return stock;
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

} // namespace faults
