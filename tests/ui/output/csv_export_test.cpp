// The CSV text a spreadsheet reads: quoting, the code page, the header. The export command
// through the main window, its dialog and a failed export are in output_commands_test.cpp.

#include "document/CodePage1251.h"
#include "ui/output/CsvExport.h"

#include "catalogue/csv_import.h"
#include "catalogue/table.h"

#include <QTest>

using namespace Qt::StringLiterals;

class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreQuotedOnlyWhenTheyMustBe_data();
    void fieldsAreQuotedOnlyWhenTheyMustBe();
    void everyByteReadsAsOnScreen();
    void headerOnlyTableIsOneLine();
    void exportReadsBackByteForByte();
};

void CsvExportTest::fieldsAreQuotedOnlyWhenTheyMustBe_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("field");
    // Name, the cell as the table holds it (Windows-1251), the field as written (UTF-8).
    const char* rows[][3] = {
        {"empty", "", ""},
        {"blanks and a comma", " a, b ", " a, b "},
        {"semicolon", "a;b", "\"a;b\""},
        {"quote alone", "\"", "\"\"\"\""},
        {"quotes inside", "say \"hi\" twice \"\"", "\"say \"\"hi\"\" twice \"\"\"\"\""},
        {"CR", "a\rb", "\"a\rb\""},
        {"LF", "a\nb", "\"a\nb\""},
        {"apostrophe and tab", "'\t'", "'\t'"},
        {"Cyrillic with a quote", "\xC4\xE0\"", "\"\xD0\x94\xD0\xB0\"\"\""},
    };
    for (const auto& row : rows) {
        QTest::newRow(row[0]) << QByteArray(row[1]) << QByteArray(row[2]);
    }
}

void CsvExportTest::fieldsAreQuotedOnlyWhenTheyMustBe()
{
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, field);
    catalogue::Table table;
    table.SetCells(1, 0, cell.toStdString());
    table.SetCells(4, 1, cell.toStdString());
    const QByteArray csv = QByteArray::fromStdString(platform::CsvText(table));
    QCOMPARE(csv, "\xEF\xBB\xBF;"_ba + field + ";;;\r\n;;;;"_ba + field + "\r\n"_ba);
}

// Each of the 256 bytes is written as the UTF-8 of the character the grid shows for it.
void CsvExportTest::everyByteReadsAsOnScreen()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    std::string utf8;
    platform::AppendUtf8(bytes, utf8);
    QCOMPARE(QByteArray::fromStdString(utf8), platform::FromCp1251(bytes).toUtf8());
}

void CsvExportTest::headerOnlyTableIsOneLine()
{
    catalogue::Table table;
    table.SetRowCount(1);
    table.PrintHeader();
    QCOMPARE(QByteArray::fromStdString(platform::CsvText(table)),
             "\xEF\xBB\xBF"_ba +
                 u"Тип;Наименование;Фирма изготовитель;Цена, руб;Количество"_s.toUtf8() +
                 "\r\n"_ba);
}

// The export of a list, imported into a list with no data row, gives the same records: every
// byte in the texts (quotes, separators, line breaks, 0x98, the no-break space among them),
// texts of 30 characters, the extreme numbers.
void CsvExportTest::exportReadsBackByteForByte()
{
    std::string every;
    for (int b = 0; b < 256; ++b) {
        every.push_back(static_cast<char>(b));
    }
    catalogue::Table table;
    table.SetRowCount(1);
    table.PrintHeader();
    for (std::size_t at = 0; at < every.size(); at += 30) {
        std::string quoted(1, '"');
        quoted.append(every, at, 5).push_back('"');
        table.Append({every.substr(at, 30), quoted, "\r\n;\"", std::to_string(at),
                      std::to_string(-static_cast<int>(at) - 1)});
    }
    table.Append({"", "", "", "-2147483648", "2147483647"});
    const auto exported = table.StoredDataRecords();
    QVERIFY(exported.has_value());

    const catalogue::Table imported = catalogue::CsvRows(platform::CsvText(table), "export.csv");
    QCOMPARE(imported.RowCount(), table.RowCount());
    const auto records = imported.StoredDataRecords();
    QVERIFY(records.has_value());
    QVERIFY(std::equal(records->begin(), records->end(), exported->begin(), exported->end()));
}

QTEST_MAIN(CsvExportTest)
#include "csv_export_test.moc"
