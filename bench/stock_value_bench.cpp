// The status line's stock value at 1,000,000 and 10,000,000 rows: the full recount a load (or
// a search) asks of it, and what one change (add, change a cell, delete, a sort) costs the
// window's thread with the stock value following the model, beside the same step without it.
// The steps are the program's own (document/TableCommands.h), on a model no view shows. Not
// registered with ctest: run it by hand on a Release build.
//
//   stock_value_bench [google benchmark flags]
//
// The tables are built in memory as a load leaves them (rows kept as records): 1.1 GB for the
// larger one.

#include <array>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/catalogue.h"
#include "catalogue/record.h"
#include "catalogue/stock_value.h"
#include "document/CatalogueModel.h"
#include "document/TableCommands.h"
#include "ui/StockValue.h"

namespace {

using catalogue::Table;

// A table of `rows` records, built once per size, as a load leaves it, with room for the row
// Add puts after them (else the first Add moves all rows to room twice the size, once).
Table& TableOf(int rows)
{
    static std::map<int, std::unique_ptr<Table>> tables;
    auto& table = tables[rows];
    if (!table) {
        table = std::make_unique<Table>();
        table->PrintHeader();
        table->Reserve(rows + 2);
        table->SetRowCount(rows + 1);
        std::array<char, catalogue::RecordSize> record{};
        for (int r = 1; r <= rows; ++r) {
            catalogue::EncodeRow({"kind " + std::to_string(r % 5), "model " + std::to_string(r),
                                  "maker " + std::to_string(r % 40),
                                  std::to_string((r * 7919) % 100000), std::to_string(r % 17)},
                                 record);
            table->PutRecordBytes(r, record);
        }
        table->CleanRecords(1, rows + 1);
    }
    return *table;
}

// The model, with the stock value following it when `following` is set, as the status line
// keeps it.
struct Fixture
{
    Fixture(int rows, bool following) : table(TableOf(rows)), model(table)
    {
        if (following) {
            stock = std::make_unique<TStockValue>(table, model);
        }
    }

    Table& table;
    TCatalogueModel model;
    std::unique_ptr<TStockValue> stock;
};

void Label(benchmark::State& state)
{
    state.SetLabel(state.range(1) != 0 ? "with the stock value" : "without");
}

// The recount after a load or a search: every row, over all cores (the caller's thread takes
// part).
void BM_Recount(benchmark::State& state)
{
    const Table& table = TableOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue::TableStockValue(table));
    }
}

// Add as the last row, then its undo: two changes.
void BM_AddAndUndo(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const auto step =
            AddStep(fixture.model, fixture.table, {"kind", "model", "maker", "1500", "3"});
        step->redo();
        step->undo();
    }
    Label(state);
}

// The price of a row in the middle changed, then its undo: two changes.
void BM_ChangeAndUndo(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    fixture.table.SetCurrent(catalogue::PriceColumn, fixture.table.RowCount() / 2);
    for (auto _ : state) {
        const auto step = ChangeStep(fixture.model, fixture.table, "2750");
        step->redo();
        step->undo();
    }
    Label(state);
}

// The last row deleted, then its undo: two changes. (A row in the middle costs the table a
// move of the rows after it, the same with the stock value or without.)
void BM_DeleteAndUndo(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    fixture.table.SetCurrent(catalogue::PriceColumn, fixture.table.RowCount() - 1);
    for (auto _ : state) {
        const auto step = DeleteStep(fixture.model, fixture.table);
        step->redo();
        step->undo();
    }
    Label(state);
}

// A sort by price as the document runs it (the plan, then its step's first redo), then its
// undo, which puts the rows back in the order the next repetition sorts again.
void BM_SortAndUndo(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        catalogue::SortPlan plan = catalogue::PlanSort(fixture.table, catalogue::PriceColumn);
        const auto step =
            SortStep(fixture.model, fixture.table, catalogue::PriceColumn, std::move(plan.order));
        step->redo();
        step->undo();
    }
    Label(state);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const int rows : {1000000, 10000000}) {
        bench->Args({rows, 0})->Args({rows, 1});
    }
}

BENCHMARK(BM_Recount)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAndUndo)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeAndUndo)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteAndUndo)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortAndUndo)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
