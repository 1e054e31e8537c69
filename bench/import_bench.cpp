// Speed of the CSV import of the export's own file at 1,000,000 and 10,000,000 lines (the
// second with --huge), beside a Load of the same rows from a data file: the file read and
// parsed into rows built apart (ImportCsvFile), and then the whole import as the window does
// it, those rows put after the last row of an empty list (Table::AppendDataRows), and through
// the document as the command does it (one step of the history).
//
//   import_bench [--huge] [google benchmark flags]
//
// The files go to $TMPDIR (or /tmp); 10,000,000 lines are about 0.8 GB of CSV beside the
// 1.04 GB data file, and the run then needs about 8 GB of memory.

#include "random_words.h"
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "catalogue/catalogue.h"
#include "catalogue/csv_import.h"
#include "catalogue/file/safe_file_write.h"
#include "document/CatalogueDocument.h"
#include "ui/output/CsvExport.h"

#include <QString>

namespace {

using bench::RandomWord;

namespace fs = std::filesystem;

constexpr int Large = 1000000;
constexpr int Huge = 10000000;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(tmp != nullptr ? tmp : "/tmp") / "kloverin-import-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(pattern);
    }();
    return folder;
}

struct Files
{
    fs::path data;
    fs::path csv;
};

// A stock list of `rows` saved as a data file and exported as CSV, made once per size: five
// kinds, random models, forty makers; every tenth model holds a semicolon and every hundredth
// a quote, so that the file has quoted fields as an export has.
const Files& Made(int rows)
{
    static std::map<int, std::unique_ptr<Files>> made;
    auto& slot = made[rows];
    if (!slot) {
        static const std::vector<std::string> kinds = {
            "\xF1\xEE\xF2\xEE\xE2\xFB\xE9", "\xEA\xED\xEE\xEF\xEE\xF7\xED\xFB\xE9",
            "\xE4\xE8\xF1\xEA\xEE\xE2\xFB\xE9", "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9",
            "\xF0\xE0\xE4\xE8\xEE\xF2\xE5\xEB\xE5\xF4\xEE\xED"};
        std::mt19937 rng(static_cast<unsigned>(rows));
        std::vector<std::string> makers;
        makers.reserve(40);
        for (int i = 0; i < 40; ++i) {
            makers.push_back(RandomWord(rng, 5, 30));
        }
        std::uniform_int_distribution<int> price(100, 99999);
        std::uniform_int_distribution<int> quantity(0, 500);
        catalogue::Table table;
        table.SetRowCount(1);
        table.PrintHeader();
        table.Reserve(rows + 1);
        for (int row = 1; row <= rows; ++row) {
            std::string model = RandomWord(rng, 5, 25);
            if (row % 10 == 0) {
                model += "; x";
            }
            if (row % 100 == 0) {
                model += "\"";
            }
            table.Append({kinds[static_cast<std::size_t>(row) % kinds.size()], std::move(model),
                          makers[static_cast<std::size_t>(row) % makers.size()],
                          std::to_string(price(rng)), std::to_string(quantity(rng))});
        }
        slot = std::make_unique<Files>();
        slot->data = Folder() / ("stock-" + std::to_string(rows) + ".dat");
        slot->csv = Folder() / ("stock-" + std::to_string(rows) + ".csv");
        catalogue::Save(slot->data, table);
        platform::ExportCsv(slot->csv, table);
    }
    return *slot;
}

void Load(benchmark::State& state)
{
    const Files& files = Made(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        catalogue::Table table;
        catalogue::Load(files.data, table);
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(files.data)) / 1e6;
}

void ImportCsvFile(benchmark::State& state)
{
    const Files& files = Made(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const catalogue::Table rows = catalogue::ImportCsvFile(files.csv, "stock.csv");
        if (rows.RowCount() != state.range(0) + 1) {
            state.SkipWithError("not every line imported");
        }
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(files.csv)) / 1e6;
}

// The import as the window does it: the rows built apart, then put after the last row of a
// list with no data row.
void ImportIntoAList(benchmark::State& state)
{
    const Files& files = Made(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        catalogue::Table table;
        table.SetRowCount(1);
        table.AppendDataRows(catalogue::ImportCsvFile(files.csv, "stock.csv"));
        benchmark::DoNotOptimize(table.RowCount());
    }
}

// Runs each step at once on the calling thread, as the document's tests do.
class InlineRunner final : public TStepRunner
{
public:
    void Run(const TStepName& /*step*/, OnExit /*onExit*/,
             const std::function<void(catalogue::Progress&)>& work) override
    {
        catalogue::Progress progress(nullptr);
        work(progress);
    }
};

// The import as the command does it, through the document: the rows built apart, then added
// as one step of the history (an edit of the rows' texts) into a list with no data row.
void ImportThroughTheDocument(benchmark::State& state)
{
    const Files& files = Made(static_cast<int>(state.range(0)));
    const QString csv = QString::fromStdString(files.csv.string());
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<TCatalogueDocument>();
        document->Table().SetRowCount(1);
        InlineRunner runner;
        state.ResumeTiming();
        if (document->Import(runner, csv) != state.range(0)) {
            state.SkipWithError("not every line imported");
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool huge = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--huge") == 0) {
            huge = true;
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            break;
        }
    }
    for (auto* b :
         {benchmark::RegisterBenchmark("Load", Load),
          benchmark::RegisterBenchmark("ImportCsvFile", ImportCsvFile),
          benchmark::RegisterBenchmark("ImportIntoAList", ImportIntoAList),
          benchmark::RegisterBenchmark("ImportThroughTheDocument", ImportThroughTheDocument)}) {
        b->Arg(Large)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        if (huge) {
            b->Arg(Huge);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
