// Loads a data file of arbitrary bytes and checks the load against a literal model of the
// format, then that the table saves to canonical bytes and loads back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

using fuzz::Work;

// What a load does to `model` for these file bytes: record r raises the row count to r + 1
// and fills row r; returns the expected error.
std::string ModelLoad(const std::uint8_t* data, std::size_t size, fuzz::TableModel& model)
{
    const std::size_t records = size / 104;
    int r = 1;
    for (std::size_t i = 0; i < records; ++i, ++r) {
        model.SetRowCount(r + 1);
        model.rows[static_cast<std::size_t>(r)] = fuzz::DecodeRow(data + 104 * i);
    }
    if (size % 104 != 0) {
        model.SetRowCount(r + 1);
        return "Read beyond end of file";
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 104 * 64) {
        return -1; // longer inputs find nothing new and slow the run
    }
    const auto in = Work() / "in.dat";
    const auto out = Work() / "out.dat";
    fuzz::WriteFile(in, data, size);

    catalogue::Table table = fuzz::FormerTable();
    fuzz::TableModel expected = fuzz::ModelOf(table);
    const std::string expectedError = ModelLoad(data, size, expected);
    std::string error;
    try {
        catalogue::Load(in, table);
    } catch (const catalogue::Error& e) {
        error = e.what();
    }
    FUZZ_CHECK_TEXT(error, expectedError, "load error differs from the model");
    const fuzz::TableModel loaded = fuzz::ModelOf(table);
    FUZZ_CHECK(loaded.rows == expected.rows, "loaded table differs from the model");
    for (std::size_t r = 1; r < loaded.rows.size(); ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            FUZZ_CHECK(loaded.rows[r][c].size() <= 30, "a cell holds more than 30 characters");
        }
    }
    if (size == 0) {
        return 0; // the former table stays; nothing of the file to save
    }

    // Save the complete records only: the row of a short tail has no numbers.
    const int records = static_cast<int>(size / 104);
    table.SetRowCount(records + 1);
    catalogue::Save(out, table);
    std::string canonical;
    for (int i = 0; i < records; ++i) {
        canonical += fuzz::CanonicalRecord(data + 104 * static_cast<std::size_t>(i));
    }
    FUZZ_CHECK(fuzz::ReadFile(out) == canonical, "saved bytes are not the canonical records");

    catalogue::Table again = fuzz::FormerTable();
    catalogue::Load(out, again);
    if (records == 0) {
        FUZZ_CHECK(fuzz::ModelOf(again).rows == fuzz::ModelOf(fuzz::FormerTable()).rows,
                   "loading an empty file changed the table");
    } else {
        FUZZ_CHECK(fuzz::ModelOf(again).rows == fuzz::ModelOf(table).rows,
                   "load, save, load does not give the same table");
    }
    return 0;
}
