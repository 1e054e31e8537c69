#pragma once

// Tables, copies and checks shared by the recovery copy's tests.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/recovery/recovered_copy.h"
#include "catalogue/recovery/recovery_copy.h"
#include "tests/support/table_builder.h"

namespace recoverytest {

using catalogue::RowTexts;
using catalogue::Table;
using catalogue::recovery::CopyOrigin;
using catalogue::recovery::JournalStep;
using catalogue::recovery::RecoveredWork;
using catalogue::recovery::RecoveryCopy;
using testsupport::W;

// Journal steps of one change each, without a current cell.
inline JournalStep AppendOne(RowTexts row)
{
    return {catalogue::AppendRows{{std::move(row)}}};
}
inline JournalStep InsertOne(int row, RowTexts texts)
{
    return {catalogue::InsertRows{{row}, {std::move(texts)}}};
}
inline JournalStep DeleteOne(int row)
{
    return {catalogue::DeleteRows{{row}}};
}
inline JournalStep SetCell(int col, int row, std::string text)
{
    return {catalogue::SetCellText{col, row, std::move(text)}};
}
inline JournalStep SortStep(int column)
{
    return {catalogue::ReorderRows{{}, column, std::nullopt}};
}
inline JournalStep Permute(std::vector<int> order)
{
    return {catalogue::ReorderRows{std::move(order), std::nullopt, std::nullopt}};
}
// The step with the current cell of `table` as it is after the step.
inline JournalStep WithCurrentOf(JournalStep step, const Table& table)
{
    step.currentCol = table.Col();
    step.currentRow = table.Row();
    return step;
}

inline CopyOrigin NamedOrigin(const std::string& name)
{
    CopyOrigin origin;
    origin.hasName = true;
    origin.name = name;
    return origin;
}

// Three rows of Cyrillic texts, one of them with a price that is no number.
inline Table ThreeRows()
{
    Table table = testsupport::MakeTable({
        {W("Сотовый"), W("Нокиа 3310"), W("Финляндия"), "2500", "4"},
        {W("Дисковый"), W("ТА-68"), W("Россия"), "990", "12"},
        {W("Кнопочный"), W("Панасоник"), W("Япония"), "1500", "7"},
    });
    table.PrintHeader();
    return table;
}

// A copy in `folder` whose base is `table`.
inline void StartCopy(RecoveryCopy& copy, const Table& table)
{
    copy.WriteBaseFromTable(copy.BeginBase(), table, NamedOrigin("stock.dat"));
}

// The recovered table is `expected`: every cell byte for byte, the header and the current cell.
inline void ExpectSameTable(const Table& expected, const Table& recovered)
{
    ASSERT_EQ(recovered.RowCount(), expected.RowCount());
    for (int row = 0; row < expected.RowCount(); ++row) {
        EXPECT_EQ(recovered.RowAt(row), expected.RowAt(row)) << "row " << row;
    }
    EXPECT_EQ(recovered.Col(), expected.Col());
    EXPECT_EQ(recovered.Row(), expected.Row());
}

} // namespace recoverytest
