#pragma once

// The printed stock list: how the table is laid out on the pages of a printer.

#include <QDate>
#include <QFont>
#include <QString>

#include <array>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace catalogue {
class Table;
}

namespace platform {

// The page the stock list is printed on unless the user chooses another: A4 portrait, margins
// of 15 mm on the left (for a binder's holes) and 12 mm elsewhere.
void SetDefaultPage(QPrinter& printer);

// Every page carries a heading (the program's name, the file's name and the date), the five
// column captions (the table's header row), as many whole rows as fit below them, and
// "Страница N из M" at its foot. The columns share the page's width, the texts more of it than
// the numbers; a text too long for its column is cut with an ellipsis. The layout is measured
// for the printer's page as set when it is made.
class TablePrinter
{
public:
    // `fileName` is shown as given ("—" when empty); the table must outlive the printer and
    // stay unchanged while it prints.
    TablePrinter(const catalogue::Table& table, QPrinter& printer, QString fileName, QDate date);

    // The data rows a page holds (at least one) and the pages the table takes (at least one,
    // a table without data rows prints its heading and captions).
    int RowsPerPage() const { return rowsPerPage_; }
    int PageCount() const { return pageCount_; }

    // Draws page `page` (1..PageCount()) with a painter that is active on the printer.
    void DrawPage(QPainter& painter, int page) const;

    // Prints to `printer` every page, or the pages of the range chosen in the print dialog
    // (those that exist). Before the n-th page printed, `goOn(n, pages to print)` is asked
    // whether to go on (an empty function always goes on); when it says no, the print is
    // aborted and Print returns false. Throws std::runtime_error when the printer cannot be
    // started (a printer that is gone).
    // A print to a PDF file is made in memory and then written as Save writes a data file
    // (catalogue::WriteFileSafely): through a temporary file beside it, flushed and renamed over
    // it, owner, mode and links kept, so a failed, stopped or killed print leaves any former
    // file, link or device as it was. Throws catalogue::Error with the messages of Save ("Disk
    // full", "File access denied" for what is no regular file, ...).
    bool Print(QPrinter& printer, const std::function<bool(int done, int pages)>& goOn = {}) const;

private:
    // Paints the pages to `device`, the printer itself or a PDF writer set up like it; the page
    // range is the printer's.
    bool PrintPages(QPagedPaintDevice& device, QPrinter& printer,
                    const std::function<bool(int done, int pages)>& goOn) const;
    void DrawHeading(QPainter& painter) const;
    void DrawRow(QPainter& painter, double top, int row, bool captions) const;

    const catalogue::Table& table_;
    QString fileName_;
    QDate date_;
    QFont textFont_;
    QFont captionFont_;
    QFont titleFont_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double padding_ = 0;
    double headingHeight_ = 0;
    double rowHeight_ = 0;
    double footHeight_ = 0;
    std::array<double, 6> columnEdges_{};
    int rowsPerPage_ = 1;
    int pageCount_ = 1;
};

} // namespace platform
