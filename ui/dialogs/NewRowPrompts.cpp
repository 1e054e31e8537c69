/*
 * Asks five questions in turn and packs the answers into one row of Windows-1251 texts. Price and
 * quantity go through StrToInt and back through IntToStr, so the row holds the number's own
 * spelling, not the typed one.
 */
#include "ui/dialogs/NewRowPrompts.h"

#include "catalogue/integer_text.h"
#include "document/CodePage1251.h"
#include "ui/dialogs/InputBox.h"

#include <QString>

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

catalogue::RowTexts AskNewRow(QWidget* owner)
{
    const QString caption = QStringLiteral("Добавление записи");
    // InputBox returns the offered text on "Cancel", so cancelling a question does not end the
    // command: the row takes the default.
    std::string kind = InputBox(
        owner, caption,
        QStringLiteral(
            "Введите тип телефона: (кнопочный, дисковый, системный, радиотелефон, сотовый"),
        ToCp1251(u"кнопочный"));
    std::string model =
        InputBox(owner, caption, QStringLiteral("Введите наименование телефона"), "Samsung N456");
    std::string maker = InputBox(
        owner, caption, QStringLiteral("Введите наименование фирмы-изготовителя"), "Samsung");
    // The price is converted as soon as it is given: a bad one ends the command before the
    // quantity is asked.
    const std::int32_t price =
        catalogue::StrToInt(InputBox(owner, caption, QStringLiteral("Цену телефона"), "1"));
    const std::int32_t quantity = catalogue::StrToInt(
        InputBox(owner, caption, QStringLiteral("Введите количество телефонов на складе"), "1"));
    return {std::move(kind), std::move(model), std::move(maker), catalogue::IntToStr(price),
            catalogue::IntToStr(quantity)};
}

} // namespace platform
