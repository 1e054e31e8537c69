// The main window's "Экспорт в CSV..." and "Печать...": the menu entries, what the commands
// leave of the window, and the error box of a failed one.

#include "pdf_pages.h"
#include "test_support.h"

#include "document/CatalogueModel.h"
#include "ui/output/PrintDialogs.h"
#include "ui/platform/StandardKeys.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTest>

#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// The stock of the committed fixture: Cyrillic and Latin, a semicolon, a quote, an empty
// cell, a negative number, Ё and №.
std::vector<catalogue::RowTexts> FixtureStock()
{
    // The order and the texts are fixed: exportWritesTheFixtureByteForByte compares the export of
    // these rows with stock.csv byte by byte, so a change here needs the same change in that
    // fixture.
    return {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Трубка; белая"_s, u"Телта"_s, u"-250"_s, u"12"_s),
        Row(u"радиотелефон"_s, u"Panasonic \"KX\""_s, QString(), u"90"_s, u"1"_s),
        Row(u"дисковый"_s, u"Ёлка №1"_s, u"Красная заря"_s, u"0"_s, u"0"_s),
    };
}

// Fills the main window's table with `rows` numbered rows.
void Fill(TForm1& form, int rows)
{
    // The rows given replace the data rows only. The header row stays above them, so 100 rows make
    // a table whose RowCount is 101.
    form.CatalogueModel().Apply(catalogue::ReplaceRows{Numbered(rows)});
}

// A failed check in here marks the running test as failed but returns only from this helper, so
// the caller goes on with its next line.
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
    // Sorting by name lets two snapshots be compared as plain lists. Hidden brings in files whose
    // names start with a dot, and System brings in FIFOs and broken links, which QDir otherwise
    // leaves out.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QString line = entry.fileName() + u' ';
        // Links are tested first because isFile follows a link: a link to a PDF would otherwise be
        // recorded as the PDF's bytes, and replacing the link by a real file would go unnoticed.
        if (entry.isSymLink()) {
            line += u"link to "_s + entry.symLinkTarget();
        } else if (entry.isFile()) {
            QFile file(entry.filePath());
            // Hex digits keep every byte value distinct in the text, and the word for a failed
            // open cannot be mistaken for them.
            line += file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                                   : u"unreadable"_s;
        } else {
            // Folders and FIFOs end here without being opened. Opening a FIFO for reading would
            // block until some process opened it for writing.
            line += u"other"_s;
        }
        state << line;
    }
    return state;
}

} // namespace

// Each test builds its own Program and queues the answers to dialogs before it chooses the menu
// entry, because the command runs its modal dialogs to the end before Choose returns. Error boxes,
// dialogs shown and files are then checked afterwards. N17 is the export entry, N18 the print
// entry and N13 "Сохранить как...".
class OutputCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheFixtureByteForByte();
    void dialogIsTheCsvSaveDialog();
    void cancelWritesNothing();
    void anExistingFileIsReplaced();
    void failedExportShowsTheErrorAndKeepsTheFormerFile_data();
    void failedExportShowsTheErrorAndKeepsTheFormerFile();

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

// Through the menu, with a price typed as text that is not a number: every cell as the table
// holds it, and nothing of the window changes.
void OutputCommandsTest::exportWritesTheFixtureByteForByte()
{
    Program program;
    TForm1& form = program.Form1();
    const QString data = OpenStock(program, FixtureStock());
    // Column first, then row, with the header as row 0: this is the price of the third phone, 90
    // in the stock, which the answer below turns into "abc".
    form.CatalogueTable().SetCurrent(3, 3);
    program.Answer({u"abc"_s});
    form.StringGrid1Click();
    // Title and rows are taken after the edit, so the comparisons below see only what the export
    // itself changes.
    const QString title = form.windowTitle();
    const QStringList shown = RowsShown(form);

    const QString csv = program.PathOf(u"склад.csv"_s);
    program.ChooseFiles({csv});
    Choose(form, "N17");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(csv), FileBytes(QStringLiteral(KLOVERIN_UI_FIXTURES "/stock.csv")));
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.DataFileName(), data);
    // The two files are the opened data file and the CSV. Hidden is needed for the count to
    // include a leftover whose name starts with a dot.
    QCOMPARE(RowsShown(form), shown);
    // No temporary file is left beside it.
    QCOMPARE(QDir(program.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void OutputCommandsTest::dialogIsTheCsvSaveDialog()
{
    Program program;
    // The pointer is read after the command has returned, so the checks below rely on the window
    // keeping its dialog object alive once it has closed.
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
    // With this option off, Qt asks the user before an existing file is chosen for replacement.
    QVERIFY(!shown->testOption(QFileDialog::DontConfirmOverwrite));
    // Both paths are resolved first, since the temporary folder may be reached through a symbolic
    // link and the same folder would then have two spellings.
    QCOMPARE(QFileInfo(shown->directory().path()).canonicalFilePath(),
             QFileInfo(program.Folder()).canonicalFilePath());
    // The data file dialogs keep their own filter.
    QCOMPARE(Control<QFileDialog>(program.Form1(), "SaveDialog1")->nameFilters(),
             QStringList{u"Файлы данных (*.dat)"_s});
}

void OutputCommandsTest::cancelWritesNothing()
{
    Program program;
    program.ChooseFiles({std::nullopt});
    Choose(program.Form1(), "N17");
    // Without this check the test would also pass if the menu entry did nothing at all.
    QCOMPARE(program.FileDialogsShown(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QDir(program.Folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void OutputCommandsTest::anExistingFileIsReplaced()
{
    Program program;
    const QString csv = program.PathOf(u"old.csv"_s);
    {
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is far longer than the new one, so an export that wrote over it without
        // truncating would leave a tail of x bytes. The enclosing block closes the file before the
        // export starts.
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

void OutputCommandsTest::failedExportShowsTheErrorAndKeepsTheFormerFile_data()
{
    QTest::addColumn<QString>("name");
    // The test creates folder.csv as a folder and plain.txt as an ordinary file. The folder named
    // missing is deliberately not created.
    QTest::newRow("a folder") << u"folder.csv"_s;
    QTest::newRow("in a missing folder") << u"missing/stock.csv"_s;
    QTest::newRow("in a file as folder") << u"plain.txt/stock.csv"_s;
}

// The error box says what Save says for the same name, and nothing in the folder changes.
void OutputCommandsTest::failedExportShowsTheErrorAndKeepsTheFormerFile()
{
    QFETCH(QString, name);
    Program program;
    {
        // Rows that Save can write, so that only the name can fail it: the empty first row goes.
        TCatalogueModel& model = program.Form1().CatalogueModel();
        model.Apply(catalogue::AppendRows{ThreePhones()});
        // Row 0 is the header, so index 1 is the empty row a new list starts with. The three
        // phones were appended after it and move up to rows 1 to 3.
        model.Apply(catalogue::DeleteRows{{1}});
    }
    QVERIFY(QDir(program.Folder()).mkdir(u"folder.csv"_s));
    QFile plain(program.PathOf(u"plain.txt"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Taken after the obstacles are in place, so any difference later comes from the export. It
    // lists names only, not contents.
    const QStringList before = QDir(program.Folder()).entryList(QDir::AllEntries | QDir::Hidden);
    program.ChooseFiles({program.PathOf(name)});
    Choose(program.Form1(), "N17");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    // The wait cursor has to be gone by the time the box opens, since the user must click in it.
    QVERIFY(!program.BusyCursorUnderErrorBox());
    QCOMPARE(QDir(program.Folder()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
    QVERIFY(program.Form1().DataFileName().isEmpty());

    // The answer was used up by the export, so it is queued again. Error boxes accumulate: index 0
    // is the export's, index 1 the save's.
    program.ChooseFiles({program.PathOf(name)});
    Choose(program.Form1(), "N13");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{2});
    QCOMPARE(program.ErrorBoxes()[0].text, program.ErrorBoxes()[1].text);
}

void OutputCommandsTest::printEntryIsInTheMenuWithItsKey()
{
    Program program;
    TForm1& form = program.Form1();
    QStringList entries;
    // The actions come in menu order, so the comparison below also pins the position of each entry
    // and separator.
    for (QAction* action : Control<QWidget>(form, "N1")->actions()) {
        entries << (action->isSeparator() ? u"-"_s : action->objectName() + u' ' + action->text());
    }
    QCOMPARE(entries,
             (QStringList{u"N3 Создать"_s, u"N4 Открыть"_s, u"N5 Сохранить"_s,
                          u"N13 Сохранить как..."_s, u"-"_s, u"N17 Экспорт в CSV..."_s,
                          u"N24 Импорт из CSV..."_s, u"N18 Печать..."_s, u"-"_s, u"N6 Выход"_s}));
    auto* print = Control<QAction>(form, "N18");
    QCOMPARE(print->shortcuts(), platform::StandardKeys(QKeySequence::Print));
    QVERIFY(print->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_P)));

    // Ctrl+P in the window opens the preview.
    form.activateWindow();
    // The key goes to the focus widget, which is null until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form, WindowDeadlineMs));
    program.PrintTo({std::nullopt});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(program.PrintDialogsShown(), QStringList{u"PrintPreviewDialog"_s});
}

void OutputCommandsTest::shortListIsPreviewedAndPrinted()
{
    Program program;
    TForm1& form = program.Form1();
    const QString data = OpenStock(program, ThreePhones());
    const QString title = form.windowTitle();
    const QString pdf = program.PathOf(u"склад.pdf"_s);
    // Three rows are few enough for the preview. Lists longer than PreviewRowLimit get the print
    // dialog instead, as longListIsPrintedUnderAProgressDialog checks.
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
    QCOMPARE(form.DataFileName(), data);
    QCOMPARE(RowsShown(form), ThreePhonesShown());
}

void OutputCommandsTest::cancelledPreviewPrintsNothing()
{
    Program program;
    program.PrintTo({std::nullopt});
    Choose(program.Form1(), "N18");
    QCOMPARE(program.PrintDialogsShown().size(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QDir(program.Folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void OutputCommandsTest::failedPrintShowsTheErrorBox()
{
    Program program;
    program.PrintTo({program.PathOf(u"missing/stock.pdf"_s)});
    Choose(program.Form1(), "N18");
    QCOMPARE(program.ErrorBoxes().size(), std::size_t{1});
    // What a save to that name would say.
    QCOMPARE(program.ErrorBoxes()[0].text, u"Invalid filename."_s);
    QCOMPARE(program.Form1().windowTitle(), u"Кловерин"_s);
}

void OutputCommandsTest::longListIsPrintedUnderAProgressDialog()
{
    Program program;
    TForm1& form = program.Form1();
    // The shortest list that skips the preview.
    const int rows = platform::PreviewRowLimit + 1;
    Fill(form, rows);
    const QString pdf = program.PathOf(u"long.pdf"_s);
    program.PrintTo({pdf});
    QString progressShown;
    // Set up before Choose, which does not return until the print is over, and held in a variable
    // so that it lasts through that call.
    const ModalAnswer answer = WhenModal<QProgressDialog>(
        [&progressShown](QProgressDialog* progress) { progressShown = progress->windowTitle(); });
    Choose(form, "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(program.PrintDialogsShown(), QStringList{u"PrintDialog"_s});
    QCOMPARE(progressShown, u"Печать"_s);

    const int perPage = RowsPerA4Page();
    // Division rounded up: with 50 rows to a page, 101 rows give (101 + 49) / 50 = 3 pages, and
    // 100 rows give 149 / 50 = 2.
    const int pageCount = (rows + perPage - 1) / perPage;
    const QStringList pages = PdfPages(pdf);
    QCOMPARE(pages.size(), pageCount);
    QVERIFY(pages.last().contains(RowName(rows)));
    // One arg call fills both markers, because both have the number 1: the last page's number
    // equals the page count.
    QVERIFY(pages.last().contains(u"Страница %1 из %1"_s.arg(pageCount)));
    QCOMPARE(form.CatalogueTable().RowCount(), rows + 1);
}

void OutputCommandsTest::longPrintCanBeCancelled()
{
    Program program;
    Fill(program.Form1(), platform::PreviewRowLimit * 3);
    const QString pdf = program.PathOf(u"cancelled.pdf"_s);
    program.PrintTo({pdf});
    const ModalAnswer answer =
        WhenModal<QProgressDialog>([](QProgressDialog* progress) { progress->cancel(); });
    Choose(program.Form1(), "N18");
    QVERIFY(program.ErrorBoxes().empty());
    // Cancelling is no error, so there is no box, but no partial PDF may remain either.
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void OutputCommandsTest::failedOrStoppedPrintLeavesWhatTheNameHeld_data()
{
    QTest::addColumn<QString>("target"); // "file", "link" (to former.pdf) or "fifo"
    QTest::addColumn<bool>("stopped");   // "Отмена" in the progress of a long print
    QTest::addColumn<bool>("sizeLimit"); // a file size limit far below the PDF's size
    QTest::addColumn<QString>("message");
    // An empty message means that no error box is expected.
    QTest::newRow("stopped over a former PDF") << u"file"_s << true << false << QString();
    QTest::newRow("stopped over a link") << u"link"_s << true << false << QString();
    QTest::newRow("stopped over a FIFO") << u"fifo"_s << true << false << QString();
    QTest::newRow("full disk over a former PDF") << u"file"_s << false << true << u"Disk full."_s;
    QTest::newRow("full disk over a link") << u"link"_s << false << true << u"Disk full."_s;
    // The same target as in the stopped FIFO case, but nobody cancels here, so the refusal is
    // reported.
    QTest::newRow("a FIFO is no file to print to")
        << u"fifo"_s << false << false << u"File access denied."_s;
}

// A long print to a PDF file that is stopped or cannot be written leaves the former file, the
// link and what it points to, or the FIFO exactly as they were, and no file of its own; a
// failure says why in the error box.
void OutputCommandsTest::failedOrStoppedPrintLeavesWhatTheNameHeld()
{
    QFETCH(QString, target);
    QFETCH(bool, stopped);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, message);
    Program program;
    // One row over the limit, so that the print runs under the progress dialog that the stopped
    // cases cancel.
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
    // Taken after the target is set up, with contents and link targets, so a rewritten file shows
    // up even if its name stays.
    const QStringList before = FolderState(program.Folder());

    program.PrintTo({pdf});
    std::optional<ModalAnswer> stop;
    if (stopped) {
        stop.emplace(
            [](QWidget* modal) {
                // Other modal widgets may come up first. Only a progress dialog is cancelled and
                // reported as handled.
                auto* progress = qobject_cast<QProgressDialog*>(modal);
                if (progress != nullptr) {
                    progress->cancel();
                }
                return progress != nullptr;
            },
            ModalDeadline);
    }
    // The limit applies to the whole process. The former value is kept and put back right after
    // the command, ahead of the checks, because a failing check returns from the test at once.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    if (sizeLimit) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, so it can be raised again without privileges.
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
void OutputCommandsTest::printReplacesAFormerPdfThroughALink()
{
    Program program;
    const QString former = program.PathOf(u"former.pdf"_s);
    WriteBytes(former, "%PDF-1.4 the former print");
    // Owner-only permissions differ from what a newly created file usually gets, so the mode check
    // at the end shows whether the former file's permissions survive.
    QVERIFY(QFile::setPermissions(former, QFile::ReadOwner | QFile::WriteOwner));
    const QString pdf = program.PathOf(u"printed.pdf"_s);
    QVERIFY(QFile::link(former, pdf));
    OpenStock(program, ThreePhones());
    program.PrintTo({pdf});
    Choose(program.Form1(), "N18");
    QVERIFY(program.ErrorBoxes().empty());
    QVERIFY(QFileInfo(pdf).isSymLink());
    // Read through the target's own name, which proves that the new pages went to the file behind
    // the link.
    QVERIFY(PdfPages(former).value(0).contains(u"Panasonic KX"_s));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(former).constData(), &st), 0);
    // The mask drops the file type bits: a regular file's mode 0100600 becomes 0600.
    QCOMPARE(st.st_mode & 07777, 0600U);
}

// The macro supplies main. The include after it is needed because a class with Q_OBJECT is defined
// in a source file, not in a header.
QTEST_MAIN(OutputCommandsTest)
#include "output_commands_test.moc"
