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

// Holds a save in the child once it has written some of its bytes (less work is left than
// the bytes it writes): tells the parent through `ready` and waits there to be killed.
class HoldOnceWriting : public catalogue::ProgressObserver
{
public:
    HoldOnceWriting(std::uint64_t bytes, int ready) : bytes_(bytes), ready_(ready) {}

    void Advanced(catalogue::Progress& progress) noexcept override
    {
        if (progress.Total() - progress.Done() < bytes_) {
            const char told = 1;
            [[maybe_unused]] const ssize_t written = ::write(ready_, &told, 1);
            while (true) {
                ::pause();
            }
        }
    }

private:
    std::uint64_t bytes_;
    int ready_;
};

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
        // Every tenth save is killed while it is certainly writing, held there through its
        // Progress, however fast the machine; the others at a random moment.
        const bool held = round % 10 == 0;
        int ready[2] = {-1, -1};
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            HoldOnceWriting hold(next.bytes.size(), ready[1]);
            catalogue::Progress progress(held ? &hold : nullptr);
            try {
                catalogue::Save(file, next.table, &progress);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        if (held) {
            char told = 0;
            ASSERT_EQ(::read(ready[0], &told, 1), 1) << "round " << round << ": no hold";
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        }
        ::close(ready[0]);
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
        if (held) {
            EXPECT_TRUE(content == (&next == &a ? b.bytes : a.bytes)) << "round " << round;
            EXPECT_GT(leftBehind, 0) << "round " << round << ": no temporary while writing";
        }
        if (completed) {
            EXPECT_EQ(leftBehind, 0) << "round " << round << ": a completed save left files behind";
        } else if (leftBehind > 0) {
            ++killedHalfWay;
        }
    }
    // Without kills that hit the writing, this test would prove nothing; the held rounds
    // make sure of some.
    EXPECT_GE(killedHalfWay, 10);

    catalogue::Save(file, a.table);
    EXPECT_EQ(Entries(), std::vector<std::string>{"stock.dat"});
    EXPECT_EQ(ReadBytes(file), a.bytes);
}

} // namespace
