// "Экспорт в CSV...": the file a spreadsheet reads, its dialog, and what a failed export
// leaves.

#include "test_support.h"

#include "ui/CatalogueModel.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/output/CsvExport.h"
#include "ui/platform/CodePage1251.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// The stock of the committed fixture: Cyrillic and Latin, a semicolon, a quote, an empty
// cell, a negative number, Ё and №.
std::vector<catalogue::RowTexts> FixtureStock()
{
    return {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Трубка; белая"_s, u"Телта"_s, u"-250"_s, u"12"_s),
        Row(u"радиотелефон"_s, u"Panasonic \"KX\""_s, QString(), u"90"_s, u"1"_s),
        Row(u"дисковый"_s, u"Ёлка №1"_s, u"Красная заря"_s, u"0"_s, u"0"_s),
    };
}

} // namespace

class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheFixtureByteForByte();
    void dialogIsTheCsvSaveDialog();
    void cancelWritesNothing();
    void anExistingFileIsReplaced();
    void failedExportShowsTheErrorAndKeepsTheFormerFile_data();
    void failedExportShowsTheErrorAndKeepsTheFormerFile();

    void fieldsAreQuotedOnlyWhenTheyMustBe_data();
    void fieldsAreQuotedOnlyWhenTheyMustBe();
    void everyByteReadsAsOnScreen();
    void headerOnlyTableIsOneLine();
};

// Through the menu, with a price typed as text that is not a number: every cell as the table
// holds it, and nothing of the window changes.
void CsvExportTest::exportWritesTheFixtureByteForByte()
{
    Program program;
    TForm1& form = program.Form1();
    const QString data = OpenStock(program, FixtureStock());
    form.CatalogueTable().SetCurrent(3, 3);
    program.Answer({u"abc"_s});
    form.StringGrid1Click();
    const QString title = form.windowTitle();
    const QStringList shown = RowsShown(form);

    const QString csv = program.PathOf(u"склад.csv"_s);
    program.ChooseFiles({csv});
    Choose(form, "N17");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(csv), FileBytes(QStringLiteral(KLOVERIN_UI_FIXTURES "/stock.csv")));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.DataFileName, data);
    QCOMPARE(RowsShown(form), shown);
    // No temporary file is left beside it.
    QCOMPARE(QDir(program.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void CsvExportTest::dialogIsTheCsvSaveDialog()
{
    Program program;
    QFileDialog* shown = nullptr;
    program.Answerers().fileDialog = [&shown](QFileDialog& dialog) -> std::optional<QString> {
        shown = &dialog;
        return std::nullopt;
    };
    Choose(program.Form1(), "N17");
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->objectName(), u"ExportDialog1"_s);
    QCOMPARE(shown->windowTitle(), u"Экспорт в CSV"_s);
    QCOMPARE(shown->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(shown->nameFilters(), QStringList{u"Файлы CSV (*.csv)"_s});
    QCOMPARE(shown->defaultSuffix(), u"csv"_s);
    QVERIFY(shown->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(QFileInfo(shown->directory().path()).canonicalFilePath(),
             QFileInfo(program.Folder()).canonicalFilePath());
    // The data file dialogs keep their own filter.
    QCOMPARE(Control<QFileDialog>(program.Form1(), "SaveDialog1")->nameFilters(),
             QStringList{u"Файлы данных (*.dat)"_s});
}

void CsvExportTest::cancelWritesNothing()
{
    Program program;
    program.ChooseFiles({std::nullopt});
    Choose(program.Form1(), "N17");
    QCOMPARE(program.FileDialogsShown(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QDir(program.Folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void CsvExportTest::anExistingFileIsReplaced()
{
    Program program;
    const QString csv = program.PathOf(u"old.csv"_s);
    {
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    program.ChooseFiles({csv});
    Choose(program.Form1(), "N17");
    QVERIFY(program.ErrorBoxes().empty());
    // The header and the one empty row of a new list.
    QCOMPARE(FileBytes(csv),
             "\xEF\xBB\xBF"_ba +
                 u"Тип;Наименование;Фирма изготовитель;Цена, руб;Количество"_s.toUtf8() +
                 "\r\n;;;;\r\n"_ba);
}

void CsvExportTest::failedExportShowsTheErrorAndKeepsTheFormerFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a folder") << u"folder.csv"_s;
    QTest::newRow("in a missing folder") << u"missing/stock.csv"_s;
    QTest::newRow("in a file as folder") << u"plain.txt/stock.csv"_s;
}

// The error box says what Save says for the same name, and nothing in the folder changes.
void CsvExportTest::failedExportShowsTheErrorAndKeepsTheFormerFile()
{
    QFETCH(QString, name);
    Program program;
    {
        // Rows that Save can write, so that only the name can fail it.
        TCatalogueModel::Change change(program.Form1().CatalogueModel());
        for (const catalogue::RowTexts& row : ThreePhones()) {
            program.Form1().CatalogueTable().Append(row);
        }
        program.Form1().CatalogueTable().SetCurrent(0, 1);
        program.Form1().CatalogueTable().DeleteRow();
    }
    QVERIFY(QDir(program.Folder()).mkdir(u"folder.csv"_s));
    QFile plain(program.PathOf(u"plain.txt"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QStringList before = QDir(program.Folder()).entryList(QDir::AllEntries | QDir::Hidden);
    program.ChooseFiles({program.PathOf(name)});
    Choose(program.Form1(), "N17");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    QVERIFY(!program.BusyCursorUnderErrorBox());
    QCOMPARE(QDir(program.Folder()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
    QVERIFY(program.Form1().DataFileName.isEmpty());

    program.ChooseFiles({program.PathOf(name)});
    Choose(program.Form1(), "N13");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{2});
    QCOMPARE(program.ErrorBoxes()[0].text, program.ErrorBoxes()[1].text);
}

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

QTEST_MAIN(CsvExportTest)
#include "csv_export_test.moc"
