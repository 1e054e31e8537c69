// The paste and the CSV import as long steps: a text read in parts on several threads gives
// what one thread gives, the progress, a stop, the memory asked first, and the file read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "catalogue/clipboard_text.h"
#include "catalogue/csv_import.h"
#include "catalogue/error.h"
#include "catalogue/file/memory_room.h"
#include "catalogue/progress.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/table_builder.h"

using testsupport::W;

namespace {

// Enough lines for many parts of a megabyte: every tenth holds a quoted field across two
// lines, so that some parts are cut inside quotes and must be read again.
std::string ManyLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 7) {
            text += "\"two\nlines " + std::to_string(i) + "\"\tmodel\tmaker\t" + std::to_string(i) +
                    "\t1\n";
        } else {
            text += "kind\tmodel " + std::to_string(i) + "\tmaker\t" + std::to_string(i) + "\t2\n";
        }
    }
    return text;
}

// The physical line each of ManyLines' records starts on, from 1.
std::uint64_t LineOfRecord(int record)
{
    return static_cast<std::uint64_t>(record) + 1 + static_cast<std::uint64_t>(record + 2) / 10;
}

TEST(ImportInParts, GivesEveryRowInOrder)
{
    const int lines = 200000;
    const catalogue::Table rows = catalogue::PastedRows(ManyLines(lines));
    ASSERT_EQ(rows.RowCount(), lines + 1);
    for (int i = 0; i < lines; ++i) {
        const catalogue::RowTexts texts = rows.RowAt(i + 1);
        ASSERT_EQ(texts[3], std::to_string(i)) << "row " << i;
        ASSERT_EQ(texts[0], i % 10 == 7 ? "two\nlines " + std::to_string(i) : "kind");
    }
}

TEST(ImportInParts, NamesTheFirstBadLineAcrossParts)
{
    const int lines = 200000;
    // Bad lines near the end and in the middle: the middle one, counted over the quoted line
    // breaks of all parts before it, is named.
    std::string text = ManyLines(lines);
    const std::string bad = "\tmodel 131000\tmaker\t";
    const std::size_t at = text.find(bad);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + bad.size(), 0, "y");
    text += "short\n";
    EXPECT_EQ(testsupport::ErrorOf([&] { (void)catalogue::PastedRows(text); }),
              W("Строка ") + std::to_string(LineOfRecord(131000)) +
                  ": 'y131000' is not a valid integer value");
}

// Lines without quotes, one record each.
std::string ManyBareLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "kind\tmodel " + std::to_string(i) + "\tmaker\t" + std::to_string(i) + "\t2\n";
    }
    return text;
}

TEST(ImportInParts, AQuoteNeverClosedRunsToTheEnd)
{
    // Every part but the first begins inside the quote, without knowing it.
    const std::string text = "\"" + ManyBareLines(200000);
    EXPECT_EQ(testsupport::ErrorOf([&] { (void)catalogue::PastedRows(text); }),
              W("Строка 1: полей 1, нужно 5"));
    // One opened midway: the part it starts in cannot see its end.
    std::string midway = ManyBareLines(200000);
    const std::size_t line = midway.find("kind\tmodel 100000\t");
    ASSERT_NE(line, std::string::npos);
    midway.insert(line, "\"");
    EXPECT_EQ(testsupport::ErrorOf([&] { (void)catalogue::PastedRows(midway); }),
              W("Строка 100001: полей 1, нужно 5"));
}

// Asks the operation to stop at its first advance.
class StopAtFirstAdvance : public catalogue::ProgressObserver
{
public:
    void Advanced(catalogue::Progress& progress) noexcept override { progress.RequestStop(); }
};

TEST(ImportProgress, AdvancesThroughEveryByte)
{
    const std::string text = ManyLines(200000);
    catalogue::Progress progress;
    progress.SetTotal(text.size());
    const catalogue::Table rows = catalogue::PastedRows(text, &progress);
    EXPECT_EQ(rows.RowCount(), 200001);
    EXPECT_EQ(progress.Done(), text.size());
}

TEST(ImportProgress, AStopThrowsCancelled)
{
    for (const std::string& text : {ManyLines(200000), ManyLines(3)}) {
        StopAtFirstAdvance stop;
        catalogue::Progress progress(&stop);
        EXPECT_THROW((void)catalogue::PastedRows(text, &progress), catalogue::Cancelled);
    }
}

TEST(ImportMemory, IsAskedBeforeAnyRowIsMade)
{
    const std::string text = ManyLines(1000);
    // Room for the text, which is there already, but not for its rows.
    catalogue::MeasureMemoryRoomAsForTests(catalogue::MemoryHeadroom + std::uint64_t{1000} * 100);
    try {
        (void)catalogue::PastedRows(text);
        ADD_FAILURE() << "no error";
    } catch (const catalogue::OpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Out of memory");
    }
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    EXPECT_EQ(catalogue::PastedRows(text).RowCount(), 1001);
}

// Lines of two-byte UTF-8 letters, cut at any byte by the parts that check the code.
std::string ManyCyrillicLines(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "сотовый;Трубка " + std::to_string(i) + ";Заря;" + std::to_string(i) + ";1\n";
    }
    return text;
}

TEST(ImportCode, ALargeFileIsUtf8UnlessOneByteSaysOtherwise)
{
    std::string text = ManyCyrillicLines(200000);
    const catalogue::Table utf8 = catalogue::CsvRows(text, "stock.csv");
    ASSERT_EQ(utf8.RowCount(), 200001);
    EXPECT_EQ(utf8.RowAt(200000)[1], W("Трубка 199999"));
    // One Windows-1251 letter near the end: the whole file is Windows-1251.
    text += W("Я") + ";x;y;1;2\n";
    const catalogue::Table cp1251 = catalogue::CsvRows(text, "stock.csv");
    ASSERT_EQ(cp1251.RowCount(), 200002);
    EXPECT_EQ(cp1251.RowAt(200001)[0], W("Я"));
    EXPECT_EQ(cp1251.RowAt(1)[0], "\xD1\x81\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2\xD1\x8B"
                                  "\xD0\xB9"); // "сотовый" as bytes, 14 characters
}

class ImportCsvFile : public testsupport::ScratchFolder
{};

TEST_F(ImportCsvFile, ReadsTheFileThenItsRows)
{
    const std::string bytes = "\xEF\xBB\xBF" + std::string("a;b;c;1;2\r\nd;e;f;3;4\r\n");
    testsupport::WriteBytes(Path("stock.csv"), bytes);
    catalogue::Progress progress;
    const catalogue::Table rows =
        catalogue::ImportCsvFile(Path("stock.csv"), "stock.csv", &progress);
    ASSERT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.RowAt(2), (catalogue::RowTexts{"d", "e", "f", "3", "4"}));
    EXPECT_EQ(progress.Total(), 2 * bytes.size());
    EXPECT_EQ(progress.Done(), 2 * bytes.size());
}

TEST_F(ImportCsvFile, ReadsAFileOfManyBlocks)
{
    // Blocks of 8 MB are read side by side.
    const std::string text = ManyCyrillicLines(600000);
    ASSERT_GT(text.size(), std::size_t{3} * (8 << 20));
    testsupport::WriteBytes(Path("stock.csv"), text);
    const catalogue::Table rows = catalogue::ImportCsvFile(Path("stock.csv"), "stock.csv");
    ASSERT_EQ(rows.RowCount(), 600001);
    EXPECT_EQ(rows.RowAt(600000)[1], W("Трубка 599999"));
}

TEST_F(ImportCsvFile, AStopWhileTheFileIsReadThrowsCancelled)
{
    testsupport::WriteBytes(Path("stock.csv"), ManyCyrillicLines(300000));
    StopAtFirstAdvance stop;
    catalogue::Progress progress(&stop);
    EXPECT_THROW((void)catalogue::ImportCsvFile(Path("stock.csv"), "stock.csv", &progress),
                 catalogue::Cancelled);
    // The stop came while the file was read: nothing was parsed.
    EXPECT_LE(progress.Done(), progress.Total() / 2);
}

TEST_F(ImportCsvFile, RefusesWhatItCannotRead)
{
    std::filesystem::create_directory(Path("folder.csv"));
    testsupport::WriteBytes(Path("wide.csv"), std::string("\xFF\xFEx\0", 4));
    const struct
    {
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {Path("missing.csv"), "File not found"},
        {Path("no folder") / "x.csv", "Invalid filename"},
        {Path("folder.csv"), "File access denied"},
        {"", "Invalid filename"},
        {Path("wide.csv"),
         W("Файл wide.csv в кодировке UTF-16 не читается; сохраните его в UTF-8")},
    };
    for (const auto& c : cases) {
        try {
            (void)catalogue::ImportCsvFile(c.file, c.file.filename().string());
            ADD_FAILURE() << c.file << ": no error";
        } catch (const catalogue::OpenError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.file;
        }
    }
}

TEST_F(ImportCsvFile, AFileLargerThanTheMemoryLeftIsNotRead)
{
    testsupport::WriteBytes(Path("big.csv"), std::string(4096, 'x'));
    catalogue::MeasureMemoryRoomAsForTests(catalogue::MemoryHeadroom + 1000);
    EXPECT_EQ(
        testsupport::ErrorOf([&] { (void)catalogue::ImportCsvFile(Path("big.csv"), "big.csv"); }),
        "Out of memory");
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
}

} // namespace
