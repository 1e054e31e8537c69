// Speed of the catalogue operations at 1,000 and 1,000,000 records (and 10,000,000 with
// --huge), each figure also given as a ratio to its floor: reading the same file with read()
// into a buffer allocated and touched beforehand, for a save writing the same bytes with fsync
// and rename, for a sort a straightforward std::stable_sort of the rows by that column. The
// growth from 1,000,000 to 10,000,000 records follows, and the peak memory of each operation
// per byte of the file.
//
//   catalogue_bench [--huge] [google benchmark flags]
//
// The data files go to $TMPDIR (or /tmp); 1,000,000 records are 104 MB, 10,000,000 are
// 1.04 GB (and the run then needs about 8 GB of memory).

#include "random_words.h"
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
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "catalogue/catalogue.h"

namespace {

using bench::RandomWord;

namespace fs = std::filesystem;
using catalogue::RowTexts;
using catalogue::Table;

constexpr int Small = 1000;
constexpr int Large = 1000000;
constexpr int Huge = 10000000;

// Windows-1251 words, so that the texts look like the shop's own.
const std::vector<std::string> kinds = {
    "\xCA\xED\xEE\xEF\xEE\xF7\xED\xFB\xE9",             // Кнопочный
    "\xC4\xE8\xF1\xEA\xEE\xE2\xFB\xE9",                 // Дисковый
    "\xD1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9",             // Системный
    "\xD0\xE0\xE4\xE8\xEE\xF2\xE5\xEB\xE5\xF4\xEE\xED", // Радиотелефон
    "\xD1\xEE\xF2\xEE\xE2\xFB\xE9",                     // Сотовый
};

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

// The process's resident memory now, and the most it has had since ResetPeak (Linux).
long StatusField(const char* field)
{
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, field, length) == 0) {
                kb = std::atol(line + length);
            }
        }
        std::fclose(f);
    }
    return kb * 1024;
}

void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The most resident memory an operation takes beyond what the process held before it, per
// byte of the file: loading into a new table (what is left then is the table itself), sorting
// the loaded table by model and by price, saving it.
void PeakMemory(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    const double fileBytes = static_cast<double>(fs::file_size(data.file));
    std::map<std::string, double> perByte;
    const auto measure = [&](const std::string& name, auto&& operation) {
        ::malloc_trim(0);
        const long before = StatusField("VmRSS:");
        ResetPeak();
        operation();
        perByte[name] = static_cast<double>(StatusField("VmHWM:") - before) / fileBytes;
    };
    for (auto _ : state) {
        auto table = std::make_unique<Table>();
        measure("load_peak", [&] { catalogue::Load(data.file, *table); });
        ::malloc_trim(0);
        const long withTable = StatusField("VmRSS:");
        table.reset();
        ::malloc_trim(0);
        perByte["loaded_table"] =
            static_cast<double>(withTable - StatusField("VmRSS:")) / fileBytes;
        table = std::make_unique<Table>();
        catalogue::Load(data.file, *table);
        measure("sort_model_peak", [&] { catalogue::Sort(*table, 1); });
        measure("sort_price_peak", [&] { catalogue::Sort(*table, 3); });
        measure("save_peak", [&] { catalogue::Save(Folder() / "peak.dat", *table); });
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    for (const auto& [name, value] : perByte) {
        state.counters[name] = value;
    }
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

// The floor a sort is measured against: the rows copied out as they are (not timed), then
// std::stable_sort of them comparing the column's texts, or their values by the integer text
// rule.
void StableSortBy(benchmark::State& state, int column)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RowTexts> rows;
        rows.reserve(static_cast<std::size_t>(data.table.RowCount() - 1));
        for (int r = 1; r < data.table.RowCount(); ++r) {
            rows.push_back(data.table.RowAt(r));
        }
        state.ResumeTiming();
        const auto c = static_cast<std::size_t>(column);
        if (column >= 3) {
            std::stable_sort(rows.begin(), rows.end(), [c](const RowTexts& a, const RowTexts& b) {
                return catalogue::StrToInt(a[c]) < catalogue::StrToInt(b[c]);
            });
        } else {
            std::stable_sort(rows.begin(), rows.end(),
                             [c](const RowTexts& a, const RowTexts& b) { return a[c] < b[c]; });
        }
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        rows = {};
        state.ResumeTiming();
    }
}

void StableSortByModel(benchmark::State& state)
{
    StableSortBy(state, 1);
}

void StableSortByKind(benchmark::State& state)
{
    StableSortBy(state, 0);
}

void StableSortByPrice(benchmark::State& state)
{
    StableSortBy(state, 3);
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

// A search with nothing ticked finds every record: the table it builds is that of a load.
void SearchAll(benchmark::State& state)
{
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    const catalogue::Criteria none;
    std::size_t found = 0;
    for (auto _ : state) {
        Table table;
        catalogue::Search(data.file, none, table);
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
                // The name without the "/iterations:N" that a fixed count adds.
                const std::string name = run.run_name.function_name + "/" + run.run_name.args;
                const double time =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const int n = ++repetitions[name];
                seconds[name] += (time - seconds[name]) / n;
                for (const auto& [counterName, counter] : run.counters) {
                    std::string key = name;
                    key.append(" ").append(counterName);
                    counters[key] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
    std::map<std::string, int> repetitions;
    std::map<std::string, double> counters;
};

// Every benchmark at 1,000 and 1,000,000 records, and at 10,000,000 with --huge (once each
// there: a stable sort of ten million rows of texts takes many seconds).
void Register(bool huge)
{
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> all[] = {
        {"ReadBaseline", ReadBaseline},
        {"Load", Load},
        {"Search", Search},
        {"SearchAll", SearchAll},
        {"Save", Save},
        {"WriteNoSync", WriteNoSync},
        {"WriteSyncRename", WriteSyncRename},
        {"SortByModel", SortByModel},
        {"SortByKind", SortByKind},
        {"SortByPrice", SortByPrice},
        {"StableSortByModel", StableSortByModel},
        {"StableSortByKind", StableSortByKind},
        {"StableSortByPrice", StableSortByPrice},
    };
    benchmark::RegisterBenchmark("PeakMemory", PeakMemory)
        ->Arg(Large)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, function] : all) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(Small)
            ->Arg(Large)
            ->Unit(benchmark::kMillisecond);
    }
    if (huge) {
        benchmark::RegisterBenchmark("PeakMemory", PeakMemory)
            ->Arg(Huge)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        for (const auto& [name, function] : all) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(Huge)
                ->Iterations(std::string_view(name).starts_with("StableSort") ? 1 : 3)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool huge = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--huge") {
            huge = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    Register(huge);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // Each operation against its floor: a warm read() of the file for what reads it, writing
    // the same bytes with fsync and rename for a save, a straightforward stable sort for a sort.
    const auto floorOf = [](const std::string& op) -> std::string {
        if (op.starts_with("Save") || op.starts_with("Write")) {
            return "WriteSyncRename";
        }
        if (op.starts_with("SortBy")) {
            std::string stable = "Stable"; // appended: GCC 12 warns falsely about operator+
            return stable.append(op);
        }
        if (op.starts_with("StableSortBy")) {
            return op;
        }
        return "ReadBaseline";
    };
    const auto time = [&](const std::string& name) {
        const auto it = collector.seconds.find(name);
        return it != collector.seconds.end() ? it->second : 0.0;
    };
    const char* const operations[] = {"ReadBaseline",
                                      "Load",
                                      "Search",
                                      "SearchAll",
                                      "Save",
                                      "WriteNoSync",
                                      "WriteSyncRename",
                                      "SortByModel",
                                      "SortByKind",
                                      "SortByPrice",
                                      "StableSortByModel",
                                      "StableSortByKind",
                                      "StableSortByPrice"};
    std::printf("\n| Operation | Records | Time (ms) | Floor | Ratio to its floor |\n"
                "|---|---:|---:|---|---:|\n");
    for (const int records : {Small, Large, Huge}) {
        std::string suffix = "/"; // appended: GCC 12 warns falsely about operator+
        suffix.append(std::to_string(records));
        for (const char* op : operations) {
            const double t = time(op + suffix);
            if (t == 0) {
                continue;
            }
            const std::string floor = floorOf(op);
            const double f = time(floor + suffix);
            std::printf("| %s | %d | %.3f | %s | %.2f |\n", op, records, t * 1e3, floor.c_str(),
                        f > 0 ? t / f : 0.0);
        }
    }
    std::printf("\n| Operation | 1,000,000 to 10,000,000 records |\n|---|---:|\n");
    for (const char* op : operations) {
        const double large = time(std::string(op) + "/" + std::to_string(Large));
        const double huge10 = time(std::string(op) + "/" + std::to_string(Huge));
        if (large > 0 && huge10 > 0) {
            std::printf("| %s | %.1fx |\n", op, huge10 / large);
        }
    }
    std::printf("\n");
    for (const auto& [name, value] : collector.counters) {
        std::printf("%s: %.3f\n", name.c_str(), value);
    }
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    benchmark::Shutdown();
    return 0;
}
