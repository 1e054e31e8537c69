// "Печать...": the pages as printed to a PDF file (read back with pdftotext), the preview for
// a short list, the print dialog and its progress for a long one.

#include "test_support.h"

#include "ui/CatalogueModel.h"
#include "ui/output/PrintDialogs.h"
#include "ui/output/TablePrinter.h"
#include "ui/platform/CodePage1251.h"
#include "ui/platform/StandardKeys.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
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

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qFatal("%s did not run: is poppler-utils installed?", qPrintable(program));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page of the PDF file.
QStringList PdfPages(const QString& pdf)
{
    QStringList pages = Run(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// Whether every page of the PDF file is A4 in portrait.
bool IsA4Portrait(const QString& pdf)
{
    const QString info = Run(u"pdfinfo"_s, {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(u"Page size: *([0-9.]+) x ([0-9.]+) pts \\(A4\\)"_s).match(info);
    return size.hasMatch() && size.captured(1).toDouble() < size.captured(2).toDouble();
}

// A printer that prints to a PDF file of its own, on the program's page.
struct PdfPrinter
{
    PdfPrinter() : printer(QPrinter::HighResolution)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(u"printed.pdf"_s));
        platform::SetDefaultPage(printer);
    }
    QString Pdf() const { return printer.outputFileName(); }

    QTemporaryDir folder;
    QPrinter printer;
};

// A name that no other row's name contains.
QString RowName(int row)
{
    return u"Ряд %1"_s.arg(row, 5, 10, QChar(u'0'));
}

// A table of `rows` data rows under the header, each named by RowName.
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

// The data rows a page holds, for the program's page.
int RowsPerA4Page()
{
    PdfPrinter pdf;
    const catalogue::Table table;
    return platform::TablePrinter(table, pdf.printer, QString(), QDate()).RowsPerPage();
}

// Fills the main window's table with `rows` numbered rows.
void Fill(TForm1& form, int rows)
{
    TCatalogueModel::Change change(form.CatalogueModel());
    form.CatalogueTable() = Numbered(rows);
}

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPageCarriesHeadingCaptionsRowsAndItsNumber();
    void longTextsAreCut();
    void aChosenPageRangePrintsThosePages();
    void tableWithoutDataRowsPrintsOnePage();

    void printEntryIsInTheMenuWithItsKey();
    void shortListIsPreviewedAndPrinted();
    void cancelledPreviewPrintsNothing();
    void failedPrintShowsTheErrorBox();
    void longListIsPrintedUnderAProgressDialog();
    void longPrintCanBeCancelled();
    void failedOrStoppedPrintLeavesWhatTheNameHeld_data();
    void failedOrStoppedPrintLeavesWhatTheNameHeld();
    void printReplacesAFormerPdfThroughALink();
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

void PrintTest::printEntryIsInTheMenuWithItsKey()
{
    Program program;
    TForm1& form = program.Form1();
    QStringList entries;
    for (QAction* action : Control<QWidget>(form, "N1")->actions()) {
        entries << (action->isSeparator() ? u"-"_s : action->objectName() + u' ' + action->text());
    }
    QCOMPARE(entries, (QStringList{u"N3 Создать"_s, u"N4 Открыть"_s, u"N5 Сохранить"_s,
                                   u"N13 Сохранить как..."_s, u"-"_s, u"N17 Экспорт в CSV..."_s,
                                   u"N18 Печать..."_s, u"-"_s, u"N6 Выход"_s}));
    auto* print = Control<QAction>(form, "N18");
    QCOMPARE(print->shortcuts(), platform::StandardKeys(QKeySequence::Print));
    QVERIFY(print->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_P)));

    // Ctrl+P in the window opens the preview.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    program.PrintTo({std::nullopt});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(program.PrintDialogsShown(), QStringList{u"PrintPreviewDialog"_s});
}

void PrintTest::shortListIsPreviewedAndPrinted()
{
    Program program;
    TForm1& form = program.Form1();
    const QString data = OpenStock(program, ThreePhones());
    const QString title = form.windowTitle();
    const QString pdf = program.PathOf(u"склад.pdf"_s);
    program.PrintTo({pdf});
    Choose(form, "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(program.PrintDialogsShown(), QStringList{u"PrintPreviewDialog"_s});

    QVERIFY(IsA4Portrait(pdf));
    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    for (const QString& expected :
         QStringList{u"Кловерин"_s, u"Страница 1 из 1"_s, u"Русь-2"_s, u"Panasonic KX"_s,
                     u"радиотелефон"_s, QDate::currentDate().toString(u"dd.MM.yyyy"_s)}) {
        QVERIFY2(pages[0].contains(expected), qPrintable(expected));
    }
    // The heading names the current file (pdftotext may break a long path, so its name).
    QVERIFY(pages[0].contains(u"склад.dat"_s));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.DataFileName, data);
    QCOMPARE(RowsShown(form), ThreePhonesShown());
}

void PrintTest::cancelledPreviewPrintsNothing()
{
    Program program;
    program.PrintTo({std::nullopt});
    Choose(program.Form1(), "N18");
    QCOMPARE(program.PrintDialogsShown().size(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QDir(program.Folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void PrintTest::failedPrintShowsTheErrorBox()
{
    Program program;
    program.PrintTo({program.PathOf(u"missing/stock.pdf"_s)});
    Choose(program.Form1(), "N18");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    // What a save to that name would say.
    QCOMPARE(program.ErrorBoxes()[0].text, u"Invalid filename."_s);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void PrintTest::longListIsPrintedUnderAProgressDialog()
{
    Program program;
    TForm1& form = program.Form1();
    const int rows = platform::PreviewRowLimit + 1;
    Fill(form, rows);
    const QString pdf = program.PathOf(u"long.pdf"_s);
    program.PrintTo({pdf});
    QString progressShown;
    WhenModal<QProgressDialog>(
        [&progressShown](QProgressDialog* progress) { progressShown = progress->windowTitle(); });
    Choose(form, "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(program.PrintDialogsShown(), QStringList{u"PrintDialog"_s});
    QCOMPARE(progressShown, u"Печать"_s);

    const int perPage = RowsPerA4Page();
    const int pageCount = (rows + perPage - 1) / perPage;
    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), pageCount);
    QVERIFY(pages.last().contains(RowName(rows)));
    QVERIFY(pages.last().contains(u"Страница %1 из %1"_s.arg(pageCount)));
    QCOMPARE(form.CatalogueTable().RowCount(), rows + 1);
}

void PrintTest::longPrintCanBeCancelled()
{
    Program program;
    Fill(program.Form1(), platform::PreviewRowLimit * 3);
    const QString pdf = program.PathOf(u"cancelled.pdf"_s);
    program.PrintTo({pdf});
    WhenModal<QProgressDialog>([](QProgressDialog* progress) { progress->cancel(); });
    Choose(program.Form1(), "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the folder holds, each entry with its type and, for a file, its bytes.
QStringList FolderState(const QString& folder)
{
    QStringList state;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QString line = entry.fileName() + u' ';
        if (entry.isSymLink()) {
            line += u"link to "_s + entry.symLinkTarget();
        } else if (entry.isFile()) {
            QFile file(entry.filePath());
            line += file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                                   : u"unreadable"_s;
        } else {
            line += u"other"_s;
        }
        state << line;
    }
    return state;
}

void PrintTest::failedOrStoppedPrintLeavesWhatTheNameHeld_data()
{
    QTest::addColumn<QString>("target"); // "file", "link" (to former.pdf) or "fifo"
    QTest::addColumn<bool>("stopped");   // "Отмена" in the progress of a long print
    QTest::addColumn<bool>("sizeLimit"); // a file size limit far below the PDF's size
    QTest::addColumn<QString>("message");
    QTest::newRow("stopped over a former PDF") << u"file"_s << true << false << QString();
    QTest::newRow("stopped over a link") << u"link"_s << true << false << QString();
    QTest::newRow("stopped over a FIFO") << u"fifo"_s << true << false << QString();
    QTest::newRow("full disk over a former PDF") << u"file"_s << false << true << u"Disk full."_s;
    QTest::newRow("full disk over a link") << u"link"_s << false << true << u"Disk full."_s;
    QTest::newRow("a FIFO is no file to print to")
        << u"fifo"_s << false << false << u"File access denied."_s;
}

// A long print to a PDF file that is stopped or cannot be written leaves the former file, the
// link and what it points to, or the FIFO exactly as they were, and no file of its own; a
// failure says why in the error box.
void PrintTest::failedOrStoppedPrintLeavesWhatTheNameHeld()
{
    QFETCH(QString, target);
    QFETCH(bool, stopped);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, message);
    Program program;
    Fill(program.Form1(), platform::PreviewRowLimit + 1);
    const QString pdf = program.PathOf(u"printed.pdf"_s);
    const QString former = program.PathOf(u"former.pdf"_s);
    WriteBytes(former, "%PDF-1.4 the former print");
    if (target == u"file"_s) {
        QVERIFY(QFile::copy(former, pdf));
    } else if (target == u"link"_s) {
        QVERIFY(QFile::link(former, pdf));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(pdf).constData(), 0600), 0);
    }
    const QStringList before = FolderState(program.Folder());

    program.PrintTo({pdf});
    if (stopped) {
        WhenModal<QProgressDialog>([](QProgressDialog* progress) { progress->cancel(); });
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    if (sizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    Choose(program.Form1(), "N18");
    ::setrlimit(RLIMIT_FSIZE, &unlimited);

    QCOMPARE(program.ErrorBoxes().size(), message.isEmpty() ? 0U : 1U);
    if (!message.isEmpty()) {
        QCOMPARE(program.ErrorBoxes()[0].text, message);
    }
    QCOMPARE(FolderState(program.Folder()), before);
}

// A complete print replaces the former PDF file behind a link, and the link stays.
void PrintTest::printReplacesAFormerPdfThroughALink()
{
    Program program;
    const QString former = program.PathOf(u"former.pdf"_s);
    WriteBytes(former, "%PDF-1.4 the former print");
    QVERIFY(QFile::setPermissions(former, QFile::ReadOwner | QFile::WriteOwner));
    const QString pdf = program.PathOf(u"printed.pdf"_s);
    QVERIFY(QFile::link(former, pdf));
    OpenStock(program, ThreePhones());
    program.PrintTo({pdf});
    Choose(program.Form1(), "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QFileInfo(pdf).isSymLink());
    QVERIFY(PdfPages(former).value(0).contains(u"Panasonic KX"_s));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(former).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0600U);
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
