// A save killed at any moment leaves the data file holding exactly its old or its new content,
// and at most temporary files that are named after it and that its next save removes.

#include <chrono>
#include <random>
#include <thread>

#include "fault_support.h"

namespace {

using namespace faults;
using Clock = std::chrono::steady_clock;

class KilledSave : public ScratchFolder
{};

TEST_F(KilledSave, FileIsAlwaysTheOldOrTheNewContent)
{
    const fs::path file = dir_ / "stock.dat";
    const Stock a = MakeStock(150000, 3); // 15.6 MB
    const Stock b = MakeStock(140000, 4);
    ASSERT_NE(a.bytes.substr(0, 104), b.bytes.substr(0, 104));
    WriteBytes(file, a.bytes);

    // Kill moments spread over the whole of a save as long as one takes here.
    const auto started = Clock::now();
    catalogue::Save(dir_ / "timing.dat", b.table);
    const auto saveTime = Clock::now() - started;
    fs::remove(dir_ / "timing.dat");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 13 / 10);

    bool holdsA = true;
    int killedHalfWay = 0;
    for (int round = 0; round < 100; ++round) {
        const Stock& next = holdsA ? b : a;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                catalogue::Save(file, next.table);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool completed = WIFEXITED(status);
        ASSERT_FALSE(completed && WEXITSTATUS(status) != 0)
            << "round " << round << ": the save failed";

        const std::string content = ReadBytes(file);
        ASSERT_TRUE(content == a.bytes || content == b.bytes)
            << "round " << round << ": the file holds " << content.size()
            << " bytes that are neither the old nor the new content";
        holdsA = content == a.bytes;

        int leftBehind = 0;
        for (const std::string& name : Entries()) {
            if (name == "stock.dat") {
                continue;
            }
            ++leftBehind;
            EXPECT_NE(name.find("stock.dat"), std::string::npos)
                << name << " is not named after its target";
            EXPECT_NE(name.find("kloverin"), std::string::npos)
                << name << " is not recognisably the program's";
        }
        if (completed) {
            EXPECT_EQ(leftBehind, 0) << "round " << round << ": a completed save left files behind";
        } else if (leftBehind > 0) {
            ++killedHalfWay;
        }
    }
    // Without kills that hit the writing, this test would prove nothing.
    EXPECT_GT(killedHalfWay, 0);

    catalogue::Save(file, a.table);
    EXPECT_EQ(Entries(), std::vector<std::string>{"stock.dat"});
    EXPECT_EQ(ReadBytes(file), a.bytes);
}

} // namespace
