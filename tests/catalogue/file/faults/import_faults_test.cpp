// A CSV file the import may not read, tried as an unprivileged user in a forked child: refused
// before anything is read, with the open's message.

#include <string>

#include "catalogue/csv_import.h"
#include "fault_support.h"

namespace faults {
namespace {

class ImportFaults : public ScratchFolder
{};

TEST_F(ImportFaults, AFileNotToBeReadIsRefused)
{
    const fs::path file = Path("stock.csv");
    WriteBytes(file, "a;b;c;1;2\r\n");
    // Root's file, or the test's own with no permission at all: nobody may read it.
    fs::permissions(file,
                    IsRoot() ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none,
                    fs::perm_options::replace);
    const std::string report = InChild([&file] {
        try {
            return "imported " +
                   std::to_string(catalogue::ImportCsvFile(file, "stock.csv").RowCount());
        } catch (const catalogue::OpenError& e) {
            return std::string(e.what());
        }
    });
    EXPECT_EQ(report, "File access denied");
    // The same file is read by whoever may read it.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    if (IsRoot()) {
        EXPECT_EQ(catalogue::ImportCsvFile(file, "stock.csv").RowCount(), 2);
    }
}

} // namespace
} // namespace faults
