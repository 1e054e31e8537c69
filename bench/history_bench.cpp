// Undo and redo of the two steps that touch every row, a sort and a search, at 1,000,000 rows,
// each beside the command itself: the sort that the step records, the search that replaces
// the table. The steps are the program's own (document/TableCommands.h), on a model no view shows.
//
//   history_bench [google benchmark flags]
//
// The data file goes to $TMPDIR (or /tmp): 104 MB.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "catalogue/catalogue.h"
#include "document/CatalogueModel.h"
#include "document/TableCommands.h"

namespace {

namespace fs = std::filesystem;
using catalogue::Table;

constexpr int Rows = 1000000;

std::string RandomWord(std::mt19937& rng)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5";
    std::uniform_int_distribution<int> length(5, 30);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string word(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : word) {
        c = letters[pick(rng)];
    }
    return word;
}

const Table& Stock()
{
    static const Table table = [] {
        std::mt19937 rng(17);
        std::uniform_int_distribution<int> price(1, 99999);
        Table t;
        t.PrintHeader();
        t.SetRowCount(1);
        t.Reserve(Rows + 1);
        for (int i = 0; i < Rows; ++i) {
            t.Append({RandomWord(rng), RandomWord(rng), RandomWord(rng), std::to_string(price(rng)),
                      std::to_string(i % 50)});
        }
        return t;
    }();
    return table;
}

const fs::path& StockFile()
{
    static const fs::path file = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path path = fs::path(tmp != nullptr ? tmp : "/tmp") /
                        ("kloverin-history-bench-" + std::to_string(::getpid()) + ".dat");
        catalogue::Save(path, Stock());
        return path;
    }();
    return file;
}

// The sort command as the document runs it: the plan, then its step, whose first redo moves
// the rows.
std::unique_ptr<TTableStep> SortCommand(TCatalogueModel& model, Table& table, int column)
{
    catalogue::SortPlan plan = catalogue::PlanSort(table, column);
    if (!MovesRows(plan.order)) {
        return nullptr;
    }
    auto step = SortStep(model, table, column, std::move(plan.order));
    step->redo();
    return step;
}

// The search command as the document runs it: the rows found read apart, then its step, whose
// first redo swaps them in and keeps the replaced rows.
std::unique_ptr<TTableStep> SearchCommand(TCatalogueModel& model, Table& table)
{
    auto step =
        SearchStep(model, table, catalogue::ReadMatches(StockFile(), catalogue::Criteria{}));
    step->redo();
    return step;
}

void BM_Sort(benchmark::State& state)
{
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Table table = Stock();
        TCatalogueModel model(table);
        state.ResumeTiming();
        auto step = SortCommand(model, table, column);
        benchmark::DoNotOptimize(step);
        state.PauseTiming();
        step.reset();
        state.ResumeTiming();
    }
}

// Undo and redo alternate on one step; each is timed alone.
void BM_SortUndoRedo(benchmark::State& state)
{
    const int column = static_cast<int>(state.range(0)) % catalogue::ColumnCount;
    const bool undo = state.range(0) < catalogue::ColumnCount;
    Table table = Stock();
    TCatalogueModel model(table);
    auto step = SortCommand(model, table, column);
    for (auto _ : state) {
        if (undo) {
            step->undo();
        } else {
            step->redo();
        }
        state.PauseTiming();
        if (undo) {
            step->redo();
        } else {
            step->undo();
        }
        state.ResumeTiming();
    }
    state.SetLabel(undo ? "undo" : "redo");
}

void BM_Search(benchmark::State& state)
{
    StockFile();
    for (auto _ : state) {
        state.PauseTiming();
        Table table = Stock();
        TCatalogueModel model(table);
        state.ResumeTiming();
        auto step = SearchCommand(model, table);
        benchmark::DoNotOptimize(step);
        state.PauseTiming();
        step.reset();
        state.ResumeTiming();
    }
}

void BM_SearchUndoRedo(benchmark::State& state)
{
    Table table = Stock();
    TCatalogueModel model(table);
    auto step = SearchCommand(model, table);
    for (auto _ : state) {
        step->undo();
        step->redo();
    }
    state.SetLabel("undo and redo");
}

// 1 is the model column (text), 3 the price; ranges of 5 and up redo what 0..4 undo.
BENCHMARK(BM_Sort)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortUndoRedo)->Arg(1)->Arg(3)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchUndoRedo)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!StockFile().empty()) {
        fs::remove(StockFile());
    }
    return 0;
}
