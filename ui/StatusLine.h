#pragma once

// The main window's status line, under the client area. On the right, always: the number of
// data rows ("Записей: 12"), the stock value ("Стоимость: 1 234 567 (без 2 строк)") and,
// while the table differs from its file, "Изменён", and before it, while no recovery copy
// keeps those changes, "Копия не ведётся", whose tooltip says why: the error as the error box
// shows it ("Disk full."), or "Папка <folder> доступна другим пользователям". On the left, what
// a search did, until the next change of the table. A text longer than the window is wide is
// cut with "…".

#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class TCatalogueDocument;
class TStockValue;

namespace catalogue {
struct StockValue;
}

class TStatusLine : public QStatusBar
{
    Q_OBJECT

public:
    TStatusLine(TCatalogueDocument& document, QWidget* parent);

    // After a search of `file`: "Найдено: N в склад.dat", or "Ничего не найдено в склад.dat"
    // when `found` is 0. Nothing when nothing was searched (no file to search).
    void ShowSearch(std::optional<int> found, const QString& file);

    // The texts as the labels show them.
    static QString RecordsText(int dataRows);
    static QString StockText(const catalogue::StockValue& value);
    static QString SearchText(int found, const QString& file);
    // Digits grouped in threes by the Russian locale's separator: "1 234 567", "-12 345".
    static QString Grouped(const QString& decimal);

private:
    void ShowTable();
    // Why no copy is kept, empty while one is; shown only while the table differs from its file.
    void ShowCopyNotKept(const QString& why);
    void ShowCopyState();
    QLabel* AddLabel(const char* name, bool permanent);

    TCatalogueDocument& document_;
    TStockValue* stock_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* noCopy_ = nullptr;
    QLabel* modified_ = nullptr;
    QLabel* records_ = nullptr;
    QLabel* value_ = nullptr;
};
