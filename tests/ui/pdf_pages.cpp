/*
 * Makes numbered tables and PDF printers for the tests, and reads the printed files back through
 * the poppler command line tools. Numbered names its rows with RowName, and PdfPages returns the
 * text page by page, so a test can look for a row on the page where it belongs. A tool that cannot
 * be run or fails ends the whole test program through qFatal.
 */
#include "pdf_pages.h"

#include "platform_support.h"
#include "ui/output/TablePrinter.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace testing_ui {
namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qFatal("%s did not run: is poppler-utils installed?", qPrintable(program));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QStringList PdfPages(const QString& pdf)
{
    QStringList pages = Run(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}).split(u'\f');
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // piece, which is not a page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

bool IsA4Portrait(const QString& pdf)
{
    const QString info = Run(u"pdfinfo"_s, {pdf});
    // A4 upright is about 595 x 842 points, so the width must be the smaller number.
    const QRegularExpressionMatch size =
        QRegularExpression(u"Page size: *([0-9.]+) x ([0-9.]+) pts \\(A4\\)"_s).match(info);
    return size.hasMatch() && size.captured(1).toDouble() < size.captured(2).toDouble();
}

PdfPrinter::PdfPrinter() : printer(QPrinter::HighResolution)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(u"printed.pdf"_s));
    platform::SetDefaultPage(printer);
}

QString RowName(int row)
{
    // Padding to five digits keeps one name from being the start of another: row 1 is "Ряд 00001",
    // which is not found inside "Ряд 00010".
    return u"Ряд %1"_s.arg(row, 5, 10, QChar(u'0'));
}

catalogue::Table Numbered(int rows)
{
    catalogue::Table table;
    table.SetRowCount(1);
    table.PrintHeader();
    table.Reserve(rows + 1);
    for (int row = 1; row <= rows; ++row) {
        table.Append(Row(u"сотовый"_s, RowName(row), u"Телта"_s, QString::number(row * 10),
                         QString::number(-row)));
    }
    return table;
}

int RowsPerA4Page()
{
    PdfPrinter pdf;
    const catalogue::Table table;
    return platform::TablePrinter(table, pdf.printer, QString(), QDate()).RowsPerPage();
}

} // namespace testing_ui
