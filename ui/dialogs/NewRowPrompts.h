#pragma once

// The questions Add asks for a new row of the stock list.

#include "catalogue/columns.h"

class QWidget;

namespace platform {

// Asks over `owner`, one prompt after the other under the caption "Добавление записи", the
// kind, the model, the maker, the price and the quantity, each offered a text to keep; the
// returned texts are Windows-1251 bytes, the numbers written back as IntToStr writes them. A
// price or a quantity that is no integer throws catalogue::Error at once (StrToInt): a bad
// price ends the questions before the quantity is asked.
catalogue::RowTexts AskNewRow(QWidget* owner);

} // namespace platform
