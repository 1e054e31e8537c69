/*
 * Lays the table out for one page size and paints it, straight to the printer or, for a PDF file,
 * into memory first. The constructor measures row heights, column edges and the page count once,
 * and the pages are drawn from those numbers. Print picks the target, PrintPages opens the painter
 * and walks the page range, and DrawPage places heading, captions, rows and foot. Positions are in
 * the printer's device units, so the page must be set up before the constructor runs.
 */
#include "ui/output/TablePrinter.h"

#include "catalogue/file/safe_file_write.h"
#include "catalogue/table.h"
#include "document/CodePage1251.h"
#include "document/FileSystem.h"
#include "ui/platform/ApplicationSetup.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Shares of the page's width: the three texts hold up to 30 characters, the numbers a few
// digits.
constexpr std::array<double, catalogue::ColumnCount> ColumnShares = {0.18, 0.27, 0.27, 0.13, 0.15};

constexpr double TextPoints = 9;
constexpr double TitlePoints = 13;

// Binding the font to the printer makes its point size resolve at the printer's resolution rather
// than the screen's.
QFont PrintFont(QPrinter& printer, double points, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return {font, &printer};
}

QString PageFoot(int page, int pages)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}

} // namespace

void SetDefaultPage(QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
}

// The heights depend on the font metrics, the rows per page on the heights, and the page count on
// the rows per page, so the steps keep this order.
TablePrinter::TablePrinter(const catalogue::Table& table, QPrinter& printer, QString fileName,
                           QDate date)
    : table_(table), fileName_(std::move(fileName)), date_(date),
      textFont_(PrintFont(printer, TextPoints, false)),
      captionFont_(PrintFont(printer, TextPoints, true)),
      titleFont_(PrintFont(printer, TitlePoints, true)), pageWidth_(printer.width()),
      pageHeight_(printer.height())
{
    if (fileName_.isEmpty()) {
        fileName_ = QStringLiteral("—");
    }
    const QFontMetricsF text(textFont_, &printer);
    const QFontMetricsF title(titleFont_, &printer);
    padding_ = text.averageCharWidth() / 2;
    rowHeight_ = text.lineSpacing() * 1.5;
    // The title line, the file's line and a blank half line before the captions.
    headingHeight_ = title.lineSpacing() + text.lineSpacing() * 1.5;
    footHeight_ = text.lineSpacing() * 2;

    double edge = 0;
    for (int c = 0; c < catalogue::ColumnCount; ++c) {
        columnEdges_[c] = edge;
        edge += pageWidth_ * ColumnShares[c];
    }
    // The last edge is the page width itself, not the running sum, so rounding in the shares
    // cannot shift the right border.
    columnEdges_[catalogue::ColumnCount] = pageWidth_;

    const double room = pageHeight_ - headingHeight_ - rowHeight_ - footHeight_;
    // On a page too low for even one row the quotient is 0 or less; the minimum of 1 also keeps
    // the division below from dividing by zero.
    rowsPerPage_ = std::max(1, static_cast<int>(room / rowHeight_));
    const int dataRows = table_.RowCount() - 1;
    // Rounds up: with 40 rows a page, 80 data rows give 119 / 40 = 2 pages and 81 give 120 / 40 =
    // 3.
    pageCount_ = std::max(1, (dataRows + rowsPerPage_ - 1) / rowsPerPage_);
}

void TablePrinter::DrawHeading(QPainter& painter) const
{
    const QFontMetricsF title(titleFont_, painter.device());
    const QFontMetricsF text(textFont_, painter.device());
    const QRectF titleLine(0, 0, pageWidth_, title.lineSpacing());
    painter.setFont(titleFont_);
    painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, ProgramName());
    painter.setFont(textFont_);
    const QString date = date_.toString(QStringLiteral("dd.MM.yyyy"));
    painter.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter, date);
    const QRectF fileLine(0, titleLine.bottom(), pageWidth_, text.lineSpacing());
    // Cutting in the middle keeps both the start of a long path and the file name at its end.
    painter.drawText(fileLine, Qt::AlignLeft | Qt::AlignVCenter,
                     text.elidedText(fileName_, Qt::ElideMiddle, pageWidth_));
}

void TablePrinter::DrawRow(QPainter& painter, double top, int row, bool captions) const
{
    const QFont& font = captions ? captionFont_ : textFont_;
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    for (int c = 0; c < catalogue::ColumnCount; ++c) {
        const QRectF cell(columnEdges_[c], top, columnEdges_[c + 1] - columnEdges_[c], rowHeight_);
        // The fill comes before the border, which it would otherwise partly cover.
        if (captions) {
            painter.fillRect(cell, QColor(225, 225, 225));
        }
        painter.drawRect(cell);
        const QRectF inside = cell.adjusted(padding_, 0, -padding_, 0);
        // A line break in a cell stays in its row.
        const int flags =
            (catalogue::IsNumberColumn(c) && !captions ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter | Qt::TextSingleLine;
        const QString shown = FromCp1251(table_.Cells(c, row));
        painter.drawText(inside, flags, metrics.elidedText(shown, Qt::ElideRight, inside.width()));
    }
}

void TablePrinter::DrawPage(QPainter& painter, int page) const
{
    painter.save();
    QPen pen(Qt::black);
    // A line of half a point (1/144 inch), but at least one device unit: at 1200 dpi about 8.3
    // units.
    pen.setWidthF(std::max(1.0, painter.device()->logicalDpiX() / 144.0));
    painter.setPen(pen);

    DrawHeading(painter);
    double top = headingHeight_;
    DrawRow(painter, top, 0, true);
    // Row 0 holds the captions, so data starts at row 1: with 40 rows a page, page 2 takes rows 41
    // to 80, or fewer at the table's end.
    const int first = (page - 1) * rowsPerPage_ + 1;
    const int last = std::min(first + rowsPerPage_, table_.RowCount());
    for (int row = first; row < last; ++row) {
        top += rowHeight_;
        DrawRow(painter, top, row, false);
    }

    painter.setFont(textFont_);
    const QRectF foot(0, pageHeight_ - footHeight_, pageWidth_, footHeight_);
    painter.drawText(foot, Qt::AlignHCenter | Qt::AlignBottom, PageFoot(page, pageCount_));
    painter.restore();
}

bool TablePrinter::PrintPages(QPagedPaintDevice& device, QPrinter& printer,
                              const std::function<bool(int, int)>& goOn) const
{
    QPainter painter;
    if (!painter.begin(&device)) {
        throw std::runtime_error("Printing could not start");
    }
    int first = 1;
    int last = pageCount_;
    // A first page of 0 means that no range was set, and then every page is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // Capping the first page also keeps the clamp's bounds in order. With 3 pages, a range of
        // 2 to 9 prints pages 2 and 3, and one of 5 to 9 prints page 3.
        first = std::min(printer.fromPage(), pageCount_);
        last = std::clamp(printer.toPage(), first, pageCount_);
    }
    for (int page = first; page <= last; ++page) {
        // The count is relative to the range: pages 4 to 6 are reported as 1, 2 and 3 of 3.
        if (goOn && !goOn(page - first + 1, last - first + 1)) {
            // Only a print painted on the printer itself has a job to abort; a stopped PDF is
            // dropped with its buffer by Print.
            if (&device == &printer) {
                printer.abort();
            }
            painter.end();
            return false;
        }
        // The painter starts on a fresh first page, so a new one is asked for only between pages;
        // otherwise the output would open with a blank page.
        if (page > first) {
            device.newPage();
        }
        DrawPage(painter, page);
    }
    if (!painter.end()) {
        throw std::runtime_error("Printing failed");
    }
    return true;
}

namespace {

// A print to a PDF file, not to a printer nor into the preview's pages (its engine records
// pictures).
bool PrintsToAPdfFile(QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.paintEngine() != nullptr &&
           printer.paintEngine()->type() != QPaintEngine::Picture;
}

} // namespace

bool TablePrinter::Print(QPrinter& printer, const std::function<bool(int, int)>& goOn) const
{
    if (!PrintsToAPdfFile(printer)) {
        return PrintPages(printer, printer, goOn);
    }
    // The PDF is made in memory with the printer's page and resolution, and then written as a
    // data file is saved, so that a failed, stopped or killed print leaves what the name held.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    // The layout was measured on the printer, so the writer needs the same resolution and page
    // layout for the positions to fit.
    writer.setPdfVersion(printer.pdfVersion());
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
    if (!PrintPages(writer, printer, goOn)) {
        return false;
    }
    // The bytes are complete only now, since ending the painter in PrintPages finishes the PDF.
    // The view below points into the buffer, which outlives the write.
    const QByteArray& bytes = pdf.data();
    catalogue::WriteFileSafely(
        FilePath(printer.outputFileName()),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

} // namespace platform
