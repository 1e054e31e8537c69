// Data files far beyond a few screens: three million records open, sort, search and save, and
// a file too large for the memory the process may use ends in an error the windows can show.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "tests/support/child_report.h"
#include "tests/support/memory_limit.h"
#include "tests/support/record_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/table_builder.h"

namespace {

namespace fs = std::filesystem;
using catalogue::RowTexts;

// A few kinds of telephone.
const std::array<std::string, 4> kinds = {testsupport::W("Сотовый"), testsupport::W("Дисковый"),
                                          testsupport::W("Кнопочный"),
                                          testsupport::W("Радиотелефон")};

// Deterministic record i: texts of 5 to 30 characters, prices in a small range so that a
// search finds many.
struct Generator
{
    std::uint64_t state = 88172645463325252ULL;
    std::size_t shortest = 5; // texts are `shortest` to 30 characters long
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state);
    }
    std::string Text(std::string prefix)
    {
        const std::size_t length =
            std::max<std::size_t>(prefix.size(), shortest + Next() % (31 - shortest));
        while (prefix.size() < length) {
            prefix += static_cast<char>(Next() % 2 ? 'a' + Next() % 26 : 0xE0 + Next() % 32);
        }
        prefix.resize(length);
        return prefix;
    }
};

struct Record
{
    RowTexts texts;
    std::int32_t price;
    std::int32_t quantity;
};

Record MakeRecord(Generator& g, int i)
{
    Record r;
    r.price = static_cast<std::int32_t>(g.Next() % 20000) - 100;
    r.quantity = static_cast<std::int32_t>(g.Next() % 1000);
    std::string model = "M";
    model += std::to_string(i);
    model += '-';
    r.texts = {kinds[g.Next() % kinds.size()], g.Text(std::move(model)), g.Text(""),
               std::to_string(r.price), std::to_string(r.quantity)};
    return r;
}

class LargeFile : public testsupport::ScratchFolder
{
protected:
    // Writes `count` generated records; `visit` sees each one.
    template <typename Visit>
    void Generate(const fs::path& file, int count, Visit&& visit, std::size_t shortest = 5)
    {
        std::ofstream out(file, std::ios::binary);
        Generator g;
        g.shortest = shortest;
        std::vector<char> block(std::size_t{104} * 10000);
        for (int i = 0; i < count;) {
            const int n = std::min(10000, count - i);
            for (int k = 0; k < n; ++k, ++i) {
                const Record r = MakeRecord(g, i);
                const std::string bytes = testsupport::RecordBytes(r.texts[0], r.texts[1],
                                                                   r.texts[2], r.price, r.quantity);
                std::copy(bytes.begin(), bytes.end(), block.begin() + std::ptrdiff_t{104} * k);
                visit(i, r);
            }
            out.write(block.data(), 104 * static_cast<std::streamsize>(n));
        }
        ASSERT_TRUE(out.good());
    }
};

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::vector<char> bx(1 << 20);
    std::vector<char> by(1 << 20);
    while (true) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) {
            return false;
        }
        if (x.gcount() == 0) {
            return true;
        }
    }
}

bool TextBefore(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// An order-independent digest of the data rows, to show a sort only moved them.
std::uint64_t Digest(const catalogue::Table& table)
{
    std::uint64_t sum = 0;
    for (int r = 1; r < table.RowCount(); ++r) {
        std::uint64_t h = 1469598103934665603ULL;
        for (const std::string& cell : table.RowAt(r)) {
            for (const char c : cell) {
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
            }
            h = (h ^ 0xFF) * 1099511628211ULL;
        }
        sum += h;
    }
    return sum;
}

TEST_F(LargeFile, ThreeMillionRecordsOpenSortSearchAndSave)
{
    constexpr int count = 3'000'000;
    const fs::path file = dir_ / "stock.dat";
    const std::string& wantedKind = kinds[1];
    const std::int32_t wantedPrice = 4321;
    std::vector<int> wanted; // the records a search for that kind and price must find
    Generate(file, count, [&](int i, const Record& r) {
        if (r.texts[0] == wantedKind && r.price == wantedPrice) {
            wanted.push_back(i);
        }
    });
    ASSERT_EQ(fs::file_size(file), std::uintmax_t{104} * count);
    ASSERT_FALSE(wanted.empty());

    catalogue::Table table;
    catalogue::Load(file, table);
    ASSERT_EQ(table.RowCount(), count + 1);
    {
        Generator g;
        for (int i = 0; i < count; ++i) {
            const Record r = MakeRecord(g, i);
            if (i % 9973 == 0 || i == count - 1) {
                ASSERT_EQ(table.RowAt(i + 1), r.texts) << "record " << i;
            }
        }
    }

    // Saved unchanged, the table gives the file back byte for byte.
    catalogue::Save(dir_ / "copy.dat", table);
    EXPECT_TRUE(SameBytes(file, dir_ / "copy.dat"));
    fs::remove(dir_ / "copy.dat");

    // By model, then by price: the second sort is stable, so equal prices stay in model order.
    const std::uint64_t digest = Digest(table);
    catalogue::Sort(table, 1);
    EXPECT_EQ(Digest(table), digest);
    for (int r = 2; r < table.RowCount(); ++r) {
        ASSERT_FALSE(TextBefore(table.Cells(1, r), table.Cells(1, r - 1))) << "row " << r;
    }
    catalogue::Sort(table, 3);
    EXPECT_EQ(Digest(table), digest);
    for (int r = 2; r < table.RowCount(); ++r) {
        const int before = std::stoi(table.Cells(3, r - 1));
        const int now = std::stoi(table.Cells(3, r));
        ASSERT_TRUE(before < now ||
                    (before == now && !TextBefore(table.Cells(1, r), table.Cells(1, r - 1))))
            << "row " << r;
    }

    // The sorted table saves in its new order.
    catalogue::Save(dir_ / "sorted.dat", table);
    ASSERT_EQ(fs::file_size(dir_ / "sorted.dat"), std::uintmax_t{104} * count);
    {
        std::ifstream in(dir_ / "sorted.dat", std::ios::binary);
        std::vector<char> record(104);
        for (int r = 1; r < table.RowCount(); ++r) {
            in.read(record.data(), 104);
            const std::string_view model(record.data() + 32,
                                         static_cast<unsigned char>(record[31]));
            ASSERT_EQ(model, table.Cells(1, r)) << "row " << r;
        }
    }
    fs::remove(dir_ / "sorted.dat");

    // The search reads the file, not the table: in file order, the kind in other case.
    catalogue::Criteria criteria;
    std::string kindOtherCase = wantedKind;
    for (char& c : kindOtherCase) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x20);
    }
    criteria[0] = {true, kindOtherCase};
    criteria[3] = {true, std::to_string(wantedPrice)};
    catalogue::Search(file, criteria, table);
    ASSERT_EQ(table.RowCount(), static_cast<int>(wanted.size()) + 1);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const std::string& model = table.Cells(1, static_cast<int>(k) + 1);
        std::string expected = "M"; // built by append: GCC 12 warns falsely about operator+
        expected.append(std::to_string(wanted[k]));
        EXPECT_EQ(model.substr(0, model.find('-')), expected) << "match " << k;
        EXPECT_EQ(table.Cells(0, static_cast<int>(k) + 1), wantedKind);
        EXPECT_EQ(table.Cells(3, static_cast<int>(k) + 1), std::to_string(wantedPrice));
    }
}

// Loads, saves or searches in a child whose address space is capped `headroom` bytes above
// what it has mapped, and returns what the operation reports.
template <typename Operation>
std::string UnderMemoryLimit(std::uint64_t headroom, Operation&& operation)
{
    return testsupport::ReportFromChild([&]() -> std::string {
        const rlim_t cap = testsupport::MappedBytes() + headroom;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            return "setrlimit failed";
        }
        try {
            operation();
            return "no error";
        } catch (const catalogue::Error& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("not a catalogue::Error: ") + e.what();
        }
    });
}

TEST_F(LargeFile, FileTooLargeForMemoryIsAClearError)
{
#ifdef KLOVERIN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    const fs::path file = dir_ / "big.dat";
    Generate(
        file, 1'000'000, [](int, const Record&) {}, 30); // texts too long to sit in a string
    const auto load = [&] {
        catalogue::Table table;
        catalogue::Load(file, table);
    };
    // A loaded row takes at least its record's 104 bytes, so a load can never fit in less
    // address space than the file's size (threads it cannot start only make it slower).
    const std::uint64_t size = fs::file_size(file);
    for (const int percent : {5, 50, 95}) {
        SCOPED_TRACE(std::to_string(percent) + "% of the file's " + std::to_string(size >> 20) +
                     " MB");
        EXPECT_EQ(UnderMemoryLimit(size / 100 * static_cast<unsigned>(percent), load),
                  "Out of memory");
    }
#endif
}

} // namespace
