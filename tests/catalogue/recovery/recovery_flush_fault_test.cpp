#include <string>

#include <gtest/gtest.h>

#include "recovery_support.h"
#include "tests/catalogue/file/faults/full_disk.h"
#include "tests/support/child_report.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace recoverytest;
namespace rec = catalogue::recovery;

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
        RecoveryCopy copy(Path("copies"));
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

} // namespace
