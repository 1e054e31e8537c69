// The recovery copy's cost per change of a large table: the time on the caller's thread (the
// window's: Record) and the bytes a flush writes for it (on a worker), at 1,000,000 and
// 10,000,000 rows. Not registered with ctest: run it by hand on a Release build.
//   recovery_bench [google benchmark flags]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "catalogue/record.h"
#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/recovery_copy.h"
#include "catalogue/table.h"

namespace {

namespace fs = std::filesystem;
namespace rec = catalogue::recovery;

// Steps flushed together, as the window's few seconds between flushes gather them.
constexpr int Batch = 100;

// A table of `rows` records, built once per size.
const catalogue::Table& TableOf(int rows)
{
    static std::map<int, std::unique_ptr<catalogue::Table>> tables;
    auto& table = tables[rows];
    if (!table) {
        table = std::make_unique<catalogue::Table>();
        table->SetRowCount(rows + 1);
        std::array<char, catalogue::RecordSize> record{};
        for (int r = 1; r <= rows; ++r) {
            catalogue::EncodeRow({"kind", "model " + std::to_string(r % 9973), "maker",
                                  std::to_string(r % 5000), std::to_string(r % 17)},
                                 record);
            table->PutRecordBytes(r, record);
        }
        table->CleanRecords(1, rows + 1);
    }
    return *table;
}

fs::path BenchFolder()
{
    return fs::temp_directory_path() / ("kloverin-recovery-bench-" + std::to_string(::getpid()));
}

void PerChange(benchmark::State& state, rec::JournalStep (*make)(int))
{
    const int rows = static_cast<int>(state.range(0));
    const catalogue::Table& table = TableOf(rows);
    rec::RecoveryCopy copy(BenchFolder());
    copy.WriteBaseFromTable(copy.BeginBase(), table, {});
    double flushSeconds = 0;
    std::int64_t changes = 0;
    for (auto _ : state) {
        copy.Record(make(rows));
        if (++changes % Batch == 0) {
            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            copy.Flush();
            flushSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.ResumeTiming();
        }
    }
    copy.Flush();
    const rec::CopyHeader header = copy.Header();
    const double flushes = static_cast<double>(header.sequence - 1);
    state.counters["journal_bytes_per_change"] =
        static_cast<double>(header.journalLength) / static_cast<double>(changes);
    state.counters["header_bytes_per_flush"] =
        static_cast<double>(rec::EncodeHeader(header).size());
    state.counters["flush_ms_per_batch_of_100"] = flushes > 0 ? flushSeconds * 1e3 / flushes : 0;
    copy.Remove();
}

rec::JournalStep Change(int rows)
{
    return {catalogue::SetCellText{catalogue::PriceColumn, rows / 2, "12345"}};
}

rec::JournalStep Add(int /*rows*/)
{
    return {catalogue::AppendRows{{{"kind", "a new model", "maker", "1000", "3"}}}};
}

rec::JournalStep Delete(int rows)
{
    return {catalogue::DeleteRows{{rows / 2}}};
}

rec::JournalStep Sort(int /*rows*/)
{
    return {catalogue::ReorderRows{{}, catalogue::ModelColumn, std::nullopt}};
}

void ChangeCell(benchmark::State& state)
{
    PerChange(state, Change);
}
void AddRow(benchmark::State& state)
{
    PerChange(state, Add);
}
void DeleteRow(benchmark::State& state)
{
    PerChange(state, Delete);
}
void SortColumn(benchmark::State& state)
{
    PerChange(state, Sort);
}

// A new base from the table (a search, Create, the first change): read and written on a worker.
void BaseFromTable(benchmark::State& state)
{
    const catalogue::Table& table = TableOf(static_cast<int>(state.range(0)));
    rec::RecoveryCopy copy(BenchFolder());
    for (auto _ : state) {
        copy.WriteBaseFromTable(copy.BeginBase(), table, {});
    }
    state.counters["bytes"] = static_cast<double>(copy.Header().baseSize);
    copy.Remove();
}

// What a new base from the table costs the window's thread: the rows' handle and a ticket.
void NewBaseOnWindowThread(benchmark::State& state)
{
    const catalogue::Table& table = TableOf(static_cast<int>(state.range(0)));
    rec::RecoveryCopy copy(BenchFolder());
    for (auto _ : state) {
        auto rows = std::make_shared<rec::BaseRows>(table);
        benchmark::DoNotOptimize(copy.BeginBase());
        benchmark::DoNotOptimize(rows.get());
    }
}

// An edit of the window while the worker reads a base from the table: the bracket around it,
// which waits for the part the worker is copying. The edit adds a row past the base's end, so
// that the base stands and the worker reads on to its end.
void ChangeWhileBaseIsRead(benchmark::State& state)
{
    const catalogue::Table& table = TableOf(static_cast<int>(state.range(0)));
    rec::RecoveryCopy copy(BenchFolder());
    const catalogue::TableEdit added = catalogue::AppendRows{{{"k", "m", "f", "1", "2"}}};
    double longest = 0;
    std::int64_t brackets = 0;
    for (auto _ : state) {
        rec::BaseRows rows(table);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            copy.WriteBaseFromRows(copy.BeginBase(), rows, {});
            done = true;
        });
        while (!done) {
            const auto start = std::chrono::steady_clock::now();
            rows.AboutToApply(added);
            rows.Changed();
            longest = std::max(
                longest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ++brackets;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
    }
    state.counters["brackets"] = static_cast<double>(brackets);
    state.counters["longest_wait_ms"] = longest * 1e3;
    copy.Remove();
}

#define SIZES ->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond)
BENCHMARK(ChangeCell) SIZES->Iterations(10'000);
BENCHMARK(AddRow) SIZES->Iterations(10'000);
BENCHMARK(DeleteRow) SIZES->Iterations(10'000);
BENCHMARK(SortColumn) SIZES->Iterations(10'000);
BENCHMARK(BaseFromTable) SIZES->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NewBaseOnWindowThread) SIZES->Iterations(1000);
BENCHMARK(ChangeWhileBaseIsRead) SIZES->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(BenchFolder(), ignored);
    return 0;
}
