// The printed pages, as printed to a PDF file and read back with pdftotext: heading,
// captions, whole rows, page numbers and a chosen range. The print command through the main
// window is in output_commands_test.cpp.

#include "pdf_pages.h"
#include "platform_support.h"

#include "ui/output/TablePrinter.h"

#include <QDate>
#include <QPrinter>
#include <QTest>

#include <csignal>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

const QStringList Captions = {u"Тип"_s, u"Наименование"_s, u"Фирма изготовитель"_s, u"Цена, руб"_s,
                              u"Количество"_s};

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPageCarriesHeadingCaptionsRowsAndItsNumber();
    void longTextsAreCut();
    void aChosenPageRangePrintsThosePages();
    void tableWithoutDataRowsPrintsOnePage();
};

void PrintTest::everyPageCarriesHeadingCaptionsRowsAndItsNumber()
{
    PdfPrinter pdf;
    QPrinter& printer = pdf.printer;
    const int perPage = RowsPerA4Page();
    // Two full pages and a part of a third.
    const int rows = perPage * 2 + perPage / 2;
    const catalogue::Table table = Numbered(rows);
    const platform::TablePrinter layout(table, printer, u"склад.dat"_s, QDate(2026, 12, 23));
    // 9-point rows on A4: dozens to a page, not a handful and not hundreds.
    QVERIFY2(perPage >= 30 && perPage <= 80, qPrintable(QString::number(perPage)));
    QCOMPARE(layout.RowsPerPage(), perPage);
    QCOMPARE(layout.PageCount(), 3);
    QVERIFY(layout.Print(printer));

    QVERIFY(IsA4Portrait(pdf.Pdf()));
    const QStringList pages = PdfPages(pdf.Pdf());
    QCOMPARE(pages.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString& text = pages[page - 1];
        const QString where = u"page %1"_s.arg(page);
        for (const QString& expected : QStringList{u"Кловерин"_s, u"склад.dat"_s, u"23.12.2026"_s,
                                                   u"Страница %1 из 3"_s.arg(page)} +
                                           Captions) {
            QVERIFY2(text.contains(expected), qPrintable(where + u": "_s + expected));
        }
        // Exactly its own rows, whole: the first and the last of them, none of the next page.
        const int first = (page - 1) * perPage + 1;
        const int last = std::min(page * perPage, rows);
        QVERIFY2(text.contains(RowName(first)), qPrintable(where));
        QVERIFY2(text.contains(RowName(last)), qPrintable(where));
        QVERIFY2(!text.contains(RowName(first - 1)) || first == 1, qPrintable(where));
        QVERIFY2(!text.contains(RowName(last + 1)), qPrintable(where));
        QCOMPARE(text.count(u"Телта"_s), last - first + 1);
    }
}

void PrintTest::longTextsAreCut()
{
    PdfPrinter pdf;
    QPrinter& printer = pdf.printer;
    catalogue::Table table;
    table.PrintHeader();
    const QString wide = QString(30, u'Ж');
    table.SetRow(1, Row(wide, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s));
    QVERIFY(platform::TablePrinter(table, printer, QString(), QDate(2026, 1, 2)).Print(printer));
    const QString text = PdfPages(pdf.Pdf()).value(0);
    QVERIFY(text.contains(u"ЖЖЖЖЖ"_s));
    QVERIFY(!text.contains(wide));
    QVERIFY(text.contains(u"…"_s));
    // The short texts beside it are whole.
    QVERIFY(text.contains(u"Nokia 3310"_s));
}

// Pages 2 to 3 of four, as the print dialog's range sets them; a range past the end is cut.
void PrintTest::aChosenPageRangePrintsThosePages()
{
    const int perPage = RowsPerA4Page();
    const catalogue::Table table = Numbered(perPage * 4);
    struct Range
    {
        int from;
        int to;
        int firstPrinted;
        int lastPrinted;
    };
    for (const Range range : {Range{2, 3, 2, 3}, Range{3, 9, 3, 4}}) {
        PdfPrinter pdf;
        pdf.printer.setPrintRange(QPrinter::PageRange);
        pdf.printer.setFromTo(range.from, range.to);
        const platform::TablePrinter layout(table, pdf.printer, QString(), QDate(2026, 1, 2));
        // (done, pages to print) before each page.
        std::vector<std::pair<int, int>> asked;
        QVERIFY(layout.Print(pdf.printer, [&asked](int done, int pages) {
            asked.emplace_back(done, pages);
            return true;
        }));
        const QStringList pages = PdfPages(pdf.Pdf());
        QCOMPARE(pages.size(), range.lastPrinted - range.firstPrinted + 1);
        QVERIFY(asked == (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
        QVERIFY(pages[0].contains(u"Страница %1 из 4"_s.arg(range.firstPrinted)));
        QVERIFY(pages[0].contains(RowName((range.firstPrinted - 1) * perPage + 1)));
        QVERIFY(pages.last().contains(u"Страница %1 из 4"_s.arg(range.lastPrinted)));
    }
}

void PrintTest::tableWithoutDataRowsPrintsOnePage()
{
    PdfPrinter pdf;
    QPrinter& printer = pdf.printer;
    catalogue::Table table;
    table.SetRowCount(1);
    table.PrintHeader();
    const platform::TablePrinter layout(table, printer, QString(), QDate(2026, 1, 2));
    QCOMPARE(layout.PageCount(), 1);
    QVERIFY(layout.Print(printer));
    const QStringList pages = PdfPages(pdf.Pdf());
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains(u"Страница 1 из 1"_s));
    QVERIFY(pages[0].contains(u"Количество"_s));
    // No file yet: a dash stands for its name.
    QVERIFY(pages[0].contains(u"—"_s));
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
