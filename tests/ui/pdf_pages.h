#pragma once

// What the print tests share: a printer to a PDF file, the pages of a PDF file read back with
// pdftotext, and a table of numbered rows to print.

#include "catalogue/table.h"

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_ui {

// The text of each page of the PDF file.
QStringList PdfPages(const QString& pdf);
// Whether every page of the PDF file is A4 in portrait.
bool IsA4Portrait(const QString& pdf);

// A printer that prints to a PDF file of its own, on the program's page.
struct PdfPrinter
{
    PdfPrinter();
    QString Pdf() const { return printer.outputFileName(); }

    QTemporaryDir folder;
    QPrinter printer;
};

// A name that no other row's name contains.
QString RowName(int row);
// A table of `rows` data rows under the header, each named by RowName.
catalogue::Table Numbered(int rows);
// The data rows a page holds, for the program's page.
int RowsPerA4Page();

} // namespace testing_ui
