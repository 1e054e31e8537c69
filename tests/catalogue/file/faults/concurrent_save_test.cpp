// Two copies of the program saving one file (two shop computers on a shared folder, or the
// program started twice): every save completes, and the file is always one whole version.

#include <chrono>

#include "fault_support.h"

namespace {

using namespace faults;
using Clock = std::chrono::steady_clock;

constexpr auto SavingTime = std::chrono::seconds(3);

class ConcurrentSaves : public ScratchFolder
{};

TEST_F(ConcurrentSaves, EverySaveCompletesAndTheFileIsAlwaysOneWholeVersion)
{
    const fs::path file = dir_ / "stock.dat";
    const Stock a = MakeStock(3000, 5); // 312 KB
    const Stock b = MakeStock(2000, 6);
    WriteBytes(file, a.bytes);

    // Each copy saves its own table over and over for the same few seconds.
    const auto saveInALoop = [&file](const Stock& stock) {
        return [&file, &stock]() -> std::string {
            int saves = 0;
            for (const auto end = Clock::now() + SavingTime; Clock::now() < end; ++saves) {
                const std::string report = SaveReport(file, stock.table);
                if (report != "saved") {
                    return "save " + std::to_string(saves + 1) + " failed: " + report;
                }
            }
            return "saved " + std::to_string(saves) + " times";
        };
    };
    testsupport::ChildProcess first(saveInALoop(a));
    testsupport::ChildProcess second(saveInALoop(b));

    int reads = 0;
    for (const auto end = Clock::now() + SavingTime; Clock::now() < end; ++reads) {
        const std::string content = ReadBytes(file);
        ASSERT_TRUE(content == a.bytes || content == b.bytes)
            << "read " << reads << " found " << content.size() << " bytes that are neither version";
    }
    const std::string firstReport = first.Wait();
    const std::string secondReport = second.Wait();
    EXPECT_EQ(firstReport.rfind("saved ", 0), 0U) << firstReport;
    EXPECT_EQ(secondReport.rfind("saved ", 0), 0U) << secondReport;
    std::cout << "first copy " << firstReport << ", second copy " << secondReport << ", " << reads
              << " reads\n";

    const std::string content = ReadBytes(file);
    EXPECT_TRUE(content == a.bytes || content == b.bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"stock.dat"});
}

} // namespace
