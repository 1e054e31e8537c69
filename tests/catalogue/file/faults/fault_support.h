#pragma once

// Helpers for the fault tests: tables with the data file bytes they save to, a snapshot of a
// folder, and a child process that reports back as an unprivileged user.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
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

// A user the permission cases run as: ids that no account uses (or nobody's), so that only
// the permission bits, the ACL and the ownership a test sets up decide what it may do.
struct User
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary groups
};

inline constexpr gid_t SharedGroup = 61010;
inline const User Nobody{testsupport::NobodyId, testsupport::NobodyId, {}};
inline const User UserA{61001, 61001, {SharedGroup}};
inline const User UserB{61002, 61002, {SharedGroup}};

// Makes this process `user` for good, groups first while it still may. Returns false when it
// could not, or could become root again.
inline bool Become(const User& user)
{
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 &&
           ::setresgid(user.gid, user.gid, user.gid) == 0 &&
           ::setresuid(user.uid, user.uid, user.uid) == 0 && ::setuid(0) != 0;
}

// `scenario` as `user` (or, when `user` is empty, as the test's own), to run in a forked child
// (testsupport::ChildProcess): what it returns, or the message of what it threw.
inline std::function<std::string()> AsUser(std::optional<User> user,
                                           std::function<std::string()> scenario)
{
    return [user = std::move(user), scenario = std::move(scenario)]() -> std::string {
        if (user && !Become(*user)) {
            return "could not become user " + std::to_string(user->uid);
        }
        try {
            return scenario();
        } catch (const std::exception& e) {
            return std::string("unexpected exception: ") + e.what();
        }
    };
}

// Runs `scenario` in a forked child and returns what it reports. Run as root, the child first
// becomes the user nobody, for whom permission bits bind; the folders it works in must then
// belong to nobody (ScratchFolder does that).
inline std::string InChild(const std::function<std::string()>& scenario)
{
    return testsupport::ReportFromChild(
        AsUser(IsRoot() ? std::optional<User>(Nobody) : std::nullopt, scenario));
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

// Waits until process `pid` has the file `st` open. Each save opens the file it locks just
// before it waits for the lock, so this is when the save is waiting for it; a deadline far
// beyond any machine's pace only keeps a broken save from hanging the test.
inline void WaitUntilOpenIn(pid_t pid, const struct stat& st)
{
    const auto opened = [&] {
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            struct stat target
            {};
            if (::stat(entry.path().c_str(), &target) == 0 && target.st_dev == st.st_dev &&
                target.st_ino == st.st_ino) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!opened()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "process " << pid << " never opened the file";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace faults
