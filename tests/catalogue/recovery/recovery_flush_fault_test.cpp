#include <sched.h>
#include <sys/mount.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/progress.h"
#include "catalogue/recovery/base_rows.h"
#include "recovery_support.h"
#include "tests/catalogue/file/faults/full_disk.h"
#include "tests/support/child_report.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace recoverytest;
namespace rec = catalogue::recovery;
namespace fs = std::filesystem;

class RecoveryFlushFaultTest : public testsupport::ScratchFolder
{};

// What the copy gives back, in a few words: its row count, its first cell, whether partial.
std::string Summary(const RecoveredWork& work)
{
    return std::to_string(work.table.RowCount()) + " " + work.table.Cells(0, 1) +
           (work.partial ? " partial" : "");
}

TEST_F(RecoveryFlushFaultTest, FailedFlushClaimsNothingItDidNotWrite)
{
    testsupport::ChildProcess child([&] {
        RecoveryCopy copy(Path("data/copies"));
        StartCopy(copy, ThreeRows());
        copy.Record(SetCell(0, 1, "flushed"));
        copy.Flush();
        const std::string before = Summary(rec::ReadRecoveryCopy(copy.File()));
        faults::FillTheDisk();
        copy.Record(AppendOne({"lost", "", "", "", ""}));
        std::string report;
        try {
            copy.Flush();
            report = "flush succeeded; ";
        } catch (const catalogue::Error& error) {
            report = std::string(error.what()) + "; ";
        }
        try {
            copy.WriteBaseFromTable(copy.BeginBase(),
                                    testsupport::MakeTable({{"new", "", "", "", ""}}), {});
            report += "base succeeded; ";
        } catch (const catalogue::Error& error) {
            report += std::string(error.what()) + "; ";
        }
        report += before + "; " + Summary(rec::ReadRecoveryCopy(copy.File()));
        report += copy.UpToDate() ? " up to date" : " not up to date";
        return report;
    });
    EXPECT_EQ(child.Wait(), "Disk full; Disk full; 4 flushed; 4 flushed not up to date");
}

// A base that a full disk cuts short leaves nothing behind: neither its partial file nor the
// journal that never held a header. A later base of a copy already kept fails the same way and
// leaves the copy as it was.
TEST_F(RecoveryFlushFaultTest, FailedBaseLeavesNothingBehind)
{
    testsupport::ChildProcess child([&] {
        const fs::path folder = Path("data/copies");
        std::string report;
        {
            RecoveryCopy copy(folder);
            faults::FillTheDisk();
            try {
                StartCopy(copy, ThreeRows());
                report = "base succeeded; ";
            } catch (const catalogue::Error& error) {
                report = std::string(error.what()) + "; ";
            }
            report += std::to_string(testsupport::Entries(folder).size()) + " files";
        }
        return report;
    });
    EXPECT_EQ(child.Wait(), "Disk full; 0 files");
    testsupport::ChildProcess later([&] {
        const fs::path folder = Path("data/later");
        RecoveryCopy copy(folder);
        StartCopy(copy, ThreeRows());
        const std::vector<std::string> kept = testsupport::Entries(folder);
        faults::FillTheDisk();
        std::string report;
        try {
            copy.WriteBaseFromTable(copy.BeginBase(),
                                    testsupport::MakeTable({{"new", "", "", "", ""}}), {});
            report = "base succeeded; ";
        } catch (const catalogue::Error& error) {
            report = std::string(error.what()) + "; ";
        }
        report += testsupport::Entries(folder) == kept ? "as it was; " : "files changed; ";
        return report + Summary(rec::ReadRecoveryCopy(copy.File()));
    });
    EXPECT_EQ(later.Wait(), "Disk full; as it was; 4 " + W("Сотовый"));
}

// A base larger than the free space of the copy's file system is not begun: nothing is
// written, "Disk full" is said at once. Shown on a small tmpfs mounted in a namespace of the
// child's own.
TEST_F(RecoveryFlushFaultTest, BaseLargerThanTheFreeSpaceIsNotBegun)
{
    const fs::path small = Path("small");
    fs::create_directory(small);
    testsupport::ChildProcess child([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            return "no tmpfs here";
        }
        catalogue::Table table = testsupport::MakeTable({});
        for (int i = 0; i < 20000; ++i) {
            table.Append({"kind", "model " + std::to_string(i), "maker", "100", "1"});
        }
        RecoveryCopy copy(small / "kloverin" / "recovery");
        catalogue::Progress progress;
        rec::BaseRows rows(table);
        std::string report;
        try {
            copy.WriteBaseFromRows(copy.BeginBase(), rows, {}, &progress);
            report = "base succeeded; ";
        } catch (const catalogue::Error& error) {
            report = std::string(error.what()) + "; ";
        }
        return report + std::to_string(progress.Done()) + " bytes written, " +
               std::to_string(testsupport::Entries(small / "kloverin" / "recovery").size()) +
               " files";
    });
    const std::string report = child.Wait();
    if (report == "no tmpfs here") {
        GTEST_SKIP() << "this process may not mount a tmpfs";
    }
    EXPECT_EQ(report, "Disk full; 0 bytes written, 0 files");
}

} // namespace
