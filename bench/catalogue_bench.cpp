// Speed of the catalogue operations at 1,000 and 1,000,000 records, each figure also given as a
// ratio to its floor: reading the same file with read() into a buffer allocated and touched
// beforehand, or for a save writing the same bytes with fsync and rename.
//
//   catalogue_bench [google benchmark flags]
//
// The data files go to $TMPDIR (or /tmp); 1,000,000 records are 104 MB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "catalogue/catalogue.h"

namespace {

namespace fs = std::filesystem;
using catalogue::RowTexts;
using catalogue::Table;

constexpr int Small = 1000;
constexpr int Large = 1000000;

// Windows-1251 words, so that the texts look like the shop's own.
const std::vector<std::string> kinds = {
    "\xCA\xED\xEE\xEF\xEE\xF7\xED\xFB\xE9",             // Кнопочный
    "\xC4\xE8\xF1\xEA\xEE\xE2\xFB\xE9",                 // Дисковый
    "\xD1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9",             // Системный
    "\xD0\xE0\xE4\xE8\xEE\xF2\xE5\xEB\xE5\xF4\xEE\xED", // Радиотелефон
    "\xD1\xEE\xF2\xEE\xE2\xFB\xE9",                     // Сотовый
};

std::string RandomWord(std::mt19937& rng, int minLength, int maxLength)
{
    static const std::string letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-"
        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
        "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string word(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : word) {
        c = letters[pick(rng)];
    }
    return word;
}

struct Fixture
{
    fs::path file;
    Table table;
};

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(tmp != nullptr ? tmp : "/tmp") / "kloverin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(pattern);
    }();
    return folder;
}

const std::vector<std::string>& Makers()
{
    static const std::vector<std::string> makers = [] {
        std::mt19937 rng(7);
        std::vector<std::string> names;
        names.reserve(40);
        for (int i = 0; i < 40; ++i) {
            names.push_back(RandomWord(rng, 5, 30));
        }
        return names;
    }();
    return makers;
}

// The generated file and the table it loads into, made once per size.
Fixture& Data(int records)
{
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& slot = made[records];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        std::mt19937 rng(static_cast<unsigned>(records));
        std::uniform_int_distribution<std::size_t> kind(0, kinds.size() - 1);
        std::uniform_int_distribution<std::size_t> maker(0, Makers().size() - 1);
        std::uniform_int_distribution<int> price(100, 99999);
        std::uniform_int_distribution<int> quantity(0, 500);
        Table& table = slot->table;
        table.SetRowCount(1);
        table.Reserve(records + 1);
        for (int i = 0; i < records; ++i) {
            table.Append({kinds[kind(rng)], RandomWord(rng, 5, 30), Makers()[maker(rng)],
                          std::to_string(price(rng)), std::to_string(quantity(rng))});
        }
        slot->file = Folder() / ("stock-" + std::to_string(records) + ".dat");
        catalogue::Save(slot->file, table);
    }
    return *slot;
}

void ReadBaseline(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    const std::size_t size = fs::file_size(data.file);
    std::vector<char> buffer(size + 1, '\1'); // allocated and touched before timing
    for (auto _ : state) {
        const int fd = ::open(data.file.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t got = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data() + got, buffer.size() - got)) > 0;) {
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
        if (got != size) {
            state.SkipWithError("short read");
        }
    }
}

void Load(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto table = std::make_unique<Table>();
        catalogue::Load(data.file, *table);
        benchmark::DoNotOptimize(table.get());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

// Resident memory of a loaded table, per byte of its file. Runs first, before other
// benchmarks have left freed memory behind for the allocator to reuse.
long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

void LoadedTableMemory(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    double perByte = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const long before = ResidentBytes();
        auto table = std::make_unique<Table>();
        catalogue::Load(data.file, *table);
        const long after = ResidentBytes();
        perByte =
            static_cast<double>(after - before) / static_cast<double>(fs::file_size(data.file));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["resident_per_file_byte"] = perByte;
}

void Save(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    const fs::path out = Folder() / "saved.dat";
    for (auto _ : state) {
        catalogue::Save(out, data.table);
    }
}

// The floor of a save: the same bytes written to a new file with write(), alone, and then
// with what a save that can lose nothing must add: fsync() of the file, rename() over the
// target and fsync() of the folder.
void WriteBaseline(benchmark::State& state, bool replace)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    const std::size_t size = fs::file_size(data.file);
    std::vector<char> buffer(size + 1, '\1');
    const fs::path out = Folder() / "raw.dat";
    const fs::path target = Folder() / "replaced.dat";
    for (auto _ : state) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        for (ssize_t n; done < size && (n = ::write(fd, buffer.data() + done, size - done)) > 0;) {
            done += static_cast<std::size_t>(n);
        }
        if (replace) {
            ::fsync(fd);
        }
        ::close(fd);
        if (replace) {
            ::rename(out.c_str(), target.c_str());
            const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(folder);
            ::close(folder);
        }
    }
}

void WriteNoSync(benchmark::State& state)
{
    WriteBaseline(state, false);
}

void WriteSyncRename(benchmark::State& state)
{
    WriteBaseline(state, true);
}

void SortBy(benchmark::State& state, int column)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Table>(data.table);
        state.ResumeTiming();
        catalogue::Sort(*table, column);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

void SortByModel(benchmark::State& state)
{
    SortBy(state, 1);
}

void SortByKind(benchmark::State& state)
{
    SortBy(state, 0);
}

void SortByPrice(benchmark::State& state)
{
    SortBy(state, 3);
}

void Search(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    catalogue::Criteria criteria;
    // Typed in small letters: the search must fold the case of every record it looks at.
    std::string kind = kinds[4];
    for (char& c : kind) {
        c = static_cast<char>(catalogue::AnsiLowerByte(static_cast<unsigned char>(c)));
    }
    criteria[0] = {true, kind};
    criteria[2] = {true, Makers()[3]};
    criteria[4] = {true, "250"};
    std::size_t found = 0;
    for (auto _ : state) {
        Table table;
        catalogue::Search(data.file, criteria, table);
        found = static_cast<std::size_t>(table.RowCount());
    }
    state.counters["rows_found"] = static_cast<double>(found - 1);
}

// Collects the time per iteration of each benchmark, averaged over repetitions, for the summary
// with ratios.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                const double time =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const int n = ++repetitions[name];
                seconds[name] += (time - seconds[name]) / n;
                for (const auto& [name, counter] : run.counters) {
                    counters[run.benchmark_name() + " " + name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
    std::map<std::string, int> repetitions;
    std::map<std::string, double> counters;
};

} // namespace

BENCHMARK(LoadedTableMemory)->Arg(Large)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBaseline)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Search)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNoSync)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSyncRename)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByModel)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByKind)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByPrice)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // Each operation against its floor: a warm read() of the file for what reads or sorts it,
    // writing the same bytes with fsync and rename for a save.
    std::printf(
        "\n| Operation | Records | Time (ms) | Ratio to its floor |\n|---|---:|---:|---:|\n");
    const char* const operations[] = {"ReadBaseline", "Load",        "Search",
                                      "Save",         "WriteNoSync", "WriteSyncRename",
                                      "SortByModel",  "SortByKind",  "SortByPrice"};
    for (const int records : {Small, Large}) {
        const std::string suffix = "/" + std::to_string(records);
        for (const char* op : operations) {
            const auto it = collector.seconds.find(op + suffix);
            if (it == collector.seconds.end()) {
                continue;
            }
            const std::string floorName =
                std::string(op).starts_with("Save") || std::string(op).starts_with("Write")
                    ? "WriteSyncRename"
                    : "ReadBaseline";
            const auto floor = collector.seconds.find(floorName + suffix);
            const double ratio = floor != collector.seconds.end() ? it->second / floor->second : 0;
            std::printf("| %s | %d | %.3f | %.2f |\n", op, records, it->second * 1e3, ratio);
        }
    }
    for (const auto& [name, value] : collector.counters) {
        std::printf("%s: %.3f\n", name.c_str(), value);
    }
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    benchmark::Shutdown();
    return 0;
}
