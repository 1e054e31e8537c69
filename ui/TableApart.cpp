#include "ui/TableApart.h"

#include "catalogue/record.h"

#include <string>
#include <utility>

namespace platform {
namespace {

// A text longer than a record holds, so no row that a step puts in place has it.
const std::string& Marker()
{
    static const std::string marker(catalogue::FieldTextCapacity + 1, '#');
    return marker;
}

} // namespace

TableApart::TableApart()
{
    // Two marked data rows: setting the count to 2 drops the second, putting rows in place
    // drops both.
    apart_.SetRowCount(3);
    apart_.SetCells(0, 1, Marker());
    apart_.SetCells(0, 2, Marker());
}

bool TableApart::PutInPlace(catalogue::Table& table)
{
    if (apart_.RowCount() < 2 || apart_.Cells(0, 1) != Marker()) {
        table.TakeDataRows(std::move(apart_));
        return true;
    }
    if (apart_.RowCount() == 2) {
        table.SetRowCount(2);
        return true;
    }
    return false;
}

} // namespace platform
