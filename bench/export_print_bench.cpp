// Speed of the ways a table leaves the program, next to Save of the same table: the CSV text
// and the CSV export (written and flushed as Save writes), and printing pages to a PDF file.
//
//   export_print_bench [google benchmark flags]
//
// Runs in Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise; the files go to
// $TMPDIR (or /tmp).

#include "catalogue/catalogue.h"
#include "ui/output/CsvExport.h"
#include "ui/output/TablePrinter.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Small = 1000;
constexpr int Large = 1000000;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kloverin-export-XXXXXX"));
    return folder;
}

std::filesystem::path PathOf(const char* name)
{
    return std::filesystem::path(Folder().filePath(QString::fromLatin1(name)).toStdString());
}

// A stock list of Windows-1251 texts like the shop's: five kinds, a numbered Cyrillic model
// and a maker of twenty, every tenth model with a semicolon and every hundredth with a quote,
// so that quoting is paid for too.
const catalogue::Table& Stock(int rows)
{
    static std::map<int, std::unique_ptr<catalogue::Table>> made;
    auto& table = made[rows];
    if (!table) {
        static const std::array<std::string, 5> kinds = {
            "\xF1\xEE\xF2\xEE\xE2\xFB\xE9", "\xEA\xED\xEE\xEF\xEE\xF7\xED\xFB\xE9",
            "\xE4\xE8\xF1\xEA\xEE\xE2\xFB\xE9", "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9",
            "\xF0\xE0\xE4\xE8\xEE\xF2\xE5\xEB\xE5\xF4\xEE\xED"};
        table = std::make_unique<catalogue::Table>();
        table->SetRowCount(1);
        table->PrintHeader();
        table->Reserve(rows + 1);
        for (int row = 1; row <= rows; ++row) {
            std::string model = "\xD2\xF0\xF3\xE1\xEA\xE0 \xC3\xF0\xE0\xED\xE8\xF2-" +
                                std::to_string(row); // Трубка Гранит-N
            if (row % 10 == 0) {
                model += "; \xE1\xE5\xEB\xE0\xFF"; // ; белая
            }
            if (row % 100 == 0) {
                model += " \"\xCC\"";
            }
            table->Append({kinds[row % kinds.size()], std::move(model),
                           "Maker " + std::to_string(row % 20), std::to_string(100 + row % 9000),
                           std::to_string(row % 50)});
        }
    }
    return *table;
}

void CsvText(benchmark::State& state)
{
    const catalogue::Table& table = Stock(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string csv = platform::CsvText(table);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}

void ExportCsv(benchmark::State& state)
{
    const catalogue::Table& table = Stock(static_cast<int>(state.range(0)));
    const std::filesystem::path file = PathOf("stock.csv");
    for (auto _ : state) {
        platform::ExportCsv(file, table);
    }
}

void Save(benchmark::State& state)
{
    const catalogue::Table& table = Stock(static_cast<int>(state.range(0)));
    const std::filesystem::path file = PathOf("stock.dat");
    for (auto _ : state) {
        catalogue::Save(file, table);
    }
}

// The first `range(0)` pages of the million-row list to a PDF file.
void PrintPages(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    const catalogue::Table& table = Stock(Large);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Folder().filePath(QStringLiteral("stock.pdf")));
        platform::SetDefaultPage(printer);
        const platform::TablePrinter layout(table, printer, QStringLiteral("stock.dat"),
                                            QDate(2026, 12, 23));
        layout.Print(printer, [pages](int page, int) { return page <= pages; });
        state.counters["rows_per_page"] = layout.RowsPerPage();
        state.counters["pages_of_1M_rows"] = layout.PageCount();
    }
    state.SetItemsProcessed(state.iterations() * pages);
}

} // namespace

BENCHMARK(CsvText)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsv)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPages)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
