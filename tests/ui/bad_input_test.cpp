// Bad input through the windows: answers that are no numbers, texts too long or outside the
// code page, data files that other software wrote or broke, a folder for a file, a file
// removed behind the program's back and a file too large for memory. Each ends as the
// program promises or in a clear error box; the program goes on and the user loses nothing.

#include "catalogue/file/memory_room.h"
#include "test_support.h"
#include "tests/support/integer_texts.h"
#include "tests/support/memory_limit.h"
#include "tests/support/record_bytes.h"

#include "document/CatalogueModel.h"
#include "document/CodePage1251.h"
#include "document/MemoryReserve.h"
#include "ui/LongOperation.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/InputBox.h"
#include "ui/platform/ApplicationSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "(cannot be read)";
    }
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// One text field of a record as other software may write it: any length byte, then the
// character bytes, zeros after them (as the program itself writes).
QByteArray Field(unsigned char length, const QByteArray& characters)
{
    return QByteArray::fromStdString(testsupport::FieldBytes(length, characters.toStdString()));
}

QByteArray Record(const QByteArray& kind, const QByteArray& model, const QByteArray& maker,
                  std::int32_t price, std::int32_t quantity)
{
    return QByteArray::fromStdString(testsupport::RecordOfFields(
        kind.toStdString(), model.toStdString(), maker.toStdString(), price, quantity));
}

// A field holding its whole text.
QByteArray Text(const QByteArray& characters)
{
    return Field(static_cast<unsigned char>(characters.size()), characters);
}

// The program with a file of the three phones open.
struct Opened
{
    explicit Opened(const QString& name = u"склад.dat"_s) : path(program.PathOf(name))
    {
        WriteDataFile(path, ThreePhones());
        program.ChooseFiles({path});
        Click(program.Form1(), "Button4");
        if (!program.ErrorBoxes().empty() || RowsShown(program.Form1()) != ThreePhonesShown()) {
            qFatal("the stock file did not open");
        }
        title = program.Form1().windowTitle();
    }

    Program program;
    QString path;
    QString title;
};

} // namespace

class BadInputTest : public QObject
{
    Q_OBJECT

private slots:
    void numberAnswersOfAdd_data();
    void numberAnswersOfAdd();
    void badNumberInTheTableKeepsTheFormerFile();
    void textOf255CharactersKeepsWhatARecordHolds();
    void charactersOutsideTheCodePageBecomeQuestionMarks();
    void bytesWithoutACharacterSurviveOpenEditAndSave();
    void lengthByteAbove30ReadsAs30();
    void incompleteLastRecord_data();
    void incompleteLastRecord();
    void folderChosenAsTheDataFile();
    void fileDeletedBetweenOpenAndSaveIsWrittenAnew();
    void fileTooLargeForMemoryEndsInTheErrorBox_data();
    void fileTooLargeForMemoryEndsInTheErrorBox();
    void smallFileOpensWithLittleAddressSpace_data();
    void smallFileOpensWithLittleAddressSpace();
    void openNeedsRoomForTheRowsAndTheReserveTogether_data();
    void openNeedsRoomForTheRowsAndTheReserveTogether();
    void commandShortOfMemoryKeepsTheTable_data();
    void commandShortOfMemoryKeepsTheTable();
};

void BadInputTest::numberAnswersOfAdd_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown"); // the decimal text the table shows; none when refused
    for (const testsupport::IntegerText& c : testsupport::IntegerTexts) {
        QTest::newRow(c.name) << QString::fromUtf8(c.text)
                              << (c.valid ? QString::number(c.value) : QString());
    }
}

// The answer as price and then as quantity: refused, it ends the command at once with its
// message (a bad price before the quantity is asked) and the table stays as it was.
void BadInputTest::numberAnswersOfAdd()
{
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    Opened o;
    TForm1& form = o.program.Form1();
    const bool refused = shown.isNull();
    const QString message = u"'"_s + answer + u"' is not a valid integer value."_s;
    QStringList expected = ThreePhonesShown();

    o.program.Answer({{}, {}, {}, answer, u"4"_s});
    Click(form, "Button1");
    QCOMPARE(o.program.AskedPrompts().size(), refused ? 4u : 5u);
    if (refused) {
        QCOMPARE(o.program.ErrorBoxes().size(), 1u);
        QCOMPARE(o.program.ErrorBoxes()[0].text, message);
    } else {
        QVERIFY(o.program.ErrorBoxes().empty());
        expected << u"кнопочный|Samsung N456|Samsung|"_s + shown + u"|4"_s;
    }
    QCOMPARE(RowsShown(form), expected);

    o.program.ForgetWhatWasShown();
    o.program.Answer({{}, {}, {}, u"4"_s, answer});
    Click(form, "Button1");
    QCOMPARE(o.program.AskedPrompts().size(), 5u);
    if (refused) {
        QCOMPARE(o.program.ErrorBoxes().size(), 1u);
        QCOMPARE(o.program.ErrorBoxes()[0].text, message);
    } else {
        QVERIFY(o.program.ErrorBoxes().empty());
        expected << u"кнопочный|Samsung N456|Samsung|4|"_s + shown;
    }
    QCOMPARE(RowsShown(form), expected);
    QCOMPARE(form.windowTitle(), o.title);
    QVERIFY(form.isEnabled());
    QCOMPARE(Contents(o.path).size(), 3 * 104);
}

// A price changed into a word cannot be saved; the file keeps its former content, and the
// table keeps the word for the user to correct.
void BadInputTest::badNumberInTheTableKeepsTheFormerFile()
{
    Opened o;
    TForm1& form = o.program.Form1();
    const QByteArray before = Contents(o.path);
    form.CatalogueTable().SetCurrent(3, 2);
    o.program.Answer({u"дёшево"_s});
    Choose(form, "N11");
    Click(form, "Button3");
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes()[0].text, u"'дёшево' is not a valid integer value."_s);
    QCOMPARE(Contents(o.path), before);
    QCOMPARE(RowsShown(form)[1], u"кнопочный|Русь-2|Телта|дёшево|12"_s);
    QCOMPARE(form.windowTitle(), o.title);

    // Corrected, it saves.
    o.program.Answer({u"650"_s});
    Choose(form, "N11");
    Click(form, "Button3");
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    WriteDataFile(o.program.PathOf(u"ожидается.dat"_s),
                  {ThreePhones()[0],
                   Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"650"_s, u"12"_s),
                   ThreePhones()[2]});
    QCOMPARE(Contents(o.path), Contents(o.program.PathOf(u"ожидается.dat"_s)));
}

// The longest answer the prompt takes: Add and Change value keep 30 characters of each text,
// so the table shows what a save stores.
void BadInputTest::textOf255CharactersKeepsWhatARecordHolds()
{
    Opened o;
    TForm1& form = o.program.Form1();
    const QString cyrillic = u"Щ"_s.repeated(255);
    const QString latin = QString(u"0123456789abcdefghijklmnopqrstuvwxyz"_s).repeated(8).left(255);
    o.program.Answer({cyrillic, latin, cyrillic, u"1"_s, u"2"_s});
    Click(form, "Button1");
    QVERIFY(o.program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(form).last(),
             cyrillic.left(30) + u"|"_s + latin.left(30) + u"|"_s + cyrillic.left(30) + u"|1|2"_s);

    form.CatalogueTable().SetCurrent(1, 1);
    o.program.Answer({latin});
    Choose(form, "N11");
    QCOMPARE(RowsShown(form)[0], u"сотовый|"_s + latin.left(30) + u"|Nokia|1500|3"_s);
    // The cut text is what the file then holds: the list counts as unchanged once saved.
    Click(form, "Button3");
    QVERIFY(o.program.ErrorBoxes().empty());
    QCOMPARE(Contents(o.path).size(), 4 * 104);
    o.program.ChooseFiles({o.path});
    Click(form, "Button4");
    QCOMPARE(RowsShown(form)[0], u"сотовый|"_s + latin.left(30) + u"|Nokia|1500|3"_s);
    QCOMPARE(RowsShown(form)[3],
             cyrillic.left(30) + u"|"_s + latin.left(30) + u"|"_s + cyrillic.left(30) + u"|1|2"_s);
}

// Each typed character the code page has no byte for becomes one "?", in the table and in
// the file; those it has stay (Ё, €, №).
void BadInputTest::charactersOutsideTheCodePageBecomeQuestionMarks()
{
    Opened o;
    TForm1& form = o.program.Form1();
    o.program.Answer({u"日本の電話"_s, u"Ω-фон ✓ 😀"_s, u"Ёлка €№"_s, u"1"_s, u"1"_s});
    Click(form, "Button1");
    QVERIFY(o.program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(form).last(), u"?????|?-фон ? ?|Ёлка €№|1|1"_s);
    Click(form, "Button3");
    const QByteArray saved = Contents(o.path);
    QCOMPARE(saved.size(), 4 * 104);
    const QByteArray record = saved.mid(qsizetype{3} * 104);
    QCOMPARE(record.mid(0, 6), QByteArray("\x05?????"));
    QCOMPARE(record.mid(31, 10), QByteArray("\x09?-\xF4\xEE\xED ? ?"));
    QCOMPARE(record.mid(62, 8), QByteArray("\x07\xA8\xEB\xEA\xE0 \x88\xB9"));
}

// Bytes the code page gives no printable character (0x00, and 0x98, which it leaves
// unassigned) show as their own code points and go back to the file unchanged: through a
// save, and through the real prompt answered "OK" without an edit.
void BadInputTest::bytesWithoutACharacterSurviveOpenEditAndSave()
{
    Program program;
    const QString path = program.PathOf(u"чужой.dat"_s);
    const QByteArray bytes =
        Record(Text(QByteArray("a\0b\x98", 4)), Text("\x98\x98"), Text(QByteArray(1, '\0')), 5, 6) +
        Record(Text(QByteArray("\xC0\x00\x98", 3)), Text(""), Text("\x98"), -1, 0);
    WriteBytes(path, bytes);
    OpenThroughButton(program, path);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(program.Form1()),
             (QStringList{u"a"_s + QChar(0) + u"b\u0098|\u0098\u0098|"_s + QChar(0) + u"|5|6"_s,
                          u"А"_s + QChar(0) + u"\u0098||\u0098|-1|0"_s}));

    // The real prompt, on the first cell, accepted as it stands.
    program.Answerers().inputBox = {};
    QString offered;
    const ModalAnswer answer = WhenModal<QInputDialog>([&](QInputDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>()->text();
        QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    });
    program.Form1().CatalogueTable().SetCurrent(0, 1);
    Choose(program.Form1(), "N11");
    QCOMPARE(offered, u"a"_s + QChar(0) + u"b\u0098"_s);

    Click(program.Form1(), "Button3");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(Contents(path).toHex(), bytes.toHex());
}

// Software other than this program may write a length byte above 30: the reader takes the
// field's 30 characters and not one byte of the next field; a save writes 30.
void BadInputTest::lengthByteAbove30ReadsAs30()
{
    Program program;
    const QString path = program.PathOf(u"длинный.dat"_s);
    const QByteArray thirty = QByteArray("\xC4\xEB\xE8\xED\xED\xFB\xE9").repeated(5).left(30);
    WriteBytes(path, Record(Field(255, thirty), Field(31, "Model"), Field(200, ""), 10, 20));
    OpenThroughButton(program, path);
    QVERIFY(program.ErrorBoxes().empty());
    const QString shown = platform::FromCp1251(std::string(thirty.constData(), 30));
    QCOMPARE(shown.left(7), u"Длинный"_s);
    // Of the model's field too (length 31) only its 30 character bytes count.
    QCOMPARE(RowsShown(program.Form1()), QStringList{shown + u"|Model"_s + QString(25, QChar(0)) +
                                                     u"|"_s + QString(30, QChar(0)) + u"|10|20"_s});
    Click(program.Form1(), "Button3");
    QVERIFY(program.ErrorBoxes().empty());
    const QByteArray saved = Contents(path);
    QCOMPARE(static_cast<unsigned char>(saved[0]), 30u);
    QCOMPARE(saved.mid(1, 30), thirty);
    QCOMPARE(static_cast<unsigned char>(saved[31]), 30u);
    QCOMPARE(static_cast<unsigned char>(saved[62]), 30u);
}

void BadInputTest::incompleteLastRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("1 byte alone") << 0;
    QTest::newRow("1 record and 1 byte") << 1;
    QTest::newRow("3 records and 1 byte") << 3;
}

// A file of 104 k + 1 bytes: the k records are shown, then "Read beyond end of file" for the
// last byte; the file stays as it was and the window goes on.
void BadInputTest::incompleteLastRecord()
{
    QFETCH(int, records);
    Opened o;
    TForm1& form = o.program.Form1();
    const QString path = o.program.PathOf(u"обрывок.dat"_s);
    const std::vector<catalogue::RowTexts> reversed(ThreePhones().rbegin(), ThreePhones().rend());
    WriteDataFile(path,
                  std::vector<catalogue::RowTexts>(reversed.begin(), reversed.begin() + records));
    const QByteArray bytes = Contents(path) + QByteArray(1, '\x07');
    WriteBytes(path, bytes);

    o.program.ChooseFiles({path});
    Click(form, "Button4");
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes()[0].text, u"Read beyond end of file."_s);
    const QStringList shown = RowsShown(form);
    // The k records, and the row raised for the incomplete one, which the read left as it was.
    QCOMPARE(shown.size(), records + 1);
    for (int r = 0; r < records; ++r) {
        QCOMPARE(shown[r], ThreePhonesShown()[2 - r]);
    }
    // Row 1 of a file with no complete record was never dropped and keeps its texts; a row
    // raised again after the load had lowered the count comes back empty.
    QCOMPARE(shown[records], records == 0 ? ThreePhonesShown()[0] : u"||||"_s);
    // The table holds part of that file: it is the current one, and the title says so.
    QCOMPARE(form.DataFileName(), path);
    QCOMPARE(form.windowTitle(), u"Кловерин <"_s + path + u">"_s);
    QCOMPARE(Contents(path), bytes);
    QCOMPARE(Contents(o.path).size(), 3 * 104);

    // The program goes on: the former file opens again, after the question, since what the
    // table shows is not the file's.
    o.program.ChooseFiles({o.path});
    o.program.AnswerQuestions({platform::Answer::No});
    Click(form, "Button4");
    QCOMPARE(o.program.QuestionsAsked().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(RowsShown(form), ThreePhonesShown());
}

// A folder is no data file: opening it ends in "File access denied" before anything is read, so
// the table, the current file and the title stay, and the next save goes to the former file;
// saving to the folder itself is refused alike. The folder stays as it was.
void BadInputTest::folderChosenAsTheDataFile()
{
    Opened o;
    TForm1& form = o.program.Form1();
    const QString folder = o.program.PathOf(u"папка.dat"_s);
    QVERIFY(QDir().mkdir(folder));
    WriteBytes(folder + u"/внутри.txt"_s, "keep");

    o.program.ChooseFiles({folder});
    Click(form, "Button4");
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes()[0].text, u"File access denied."_s);
    QCOMPARE(RowsShown(form), ThreePhonesShown());
    QCOMPARE(form.DataFileName(), o.path);
    QCOMPARE(form.windowTitle(), o.title);

    Click(form, "Button3");
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    o.program.ChooseFiles({folder});
    Choose(form, "N13");
    QCOMPARE(o.program.ErrorBoxes().size(), 2u);
    QCOMPARE(o.program.ErrorBoxes()[1].text, u"File access denied."_s);

    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"внутри.txt"_s});
    QCOMPARE(Contents(folder + u"/внутри.txt"_s), QByteArray("keep"));
    QCOMPARE(RowsShown(form), ThreePhonesShown());
    QCOMPARE(Contents(o.path).size(), 3 * 104);

    // Nothing is lost: the table saves under another name.
    o.program.ChooseFiles({o.program.PathOf(u"спасено.dat"_s)});
    Choose(form, "N13");
    QCOMPARE(o.program.ErrorBoxes().size(), 2u);
    QCOMPARE(Contents(o.program.PathOf(u"спасено.dat"_s)), Contents(o.path));
}

// Removed by another program after it was opened, the file is written anew by Save.
void BadInputTest::fileDeletedBetweenOpenAndSaveIsWrittenAnew()
{
    Opened o;
    const QByteArray before = Contents(o.path);
    QVERIFY(QFile::remove(o.path));
    Click(o.program.Form1(), "Button3");
    QVERIFY(o.program.ErrorBoxes().empty());
    QCOMPARE(Contents(o.path), before);
    QCOMPARE(o.program.Form1().windowTitle(), o.title);
    QCOMPARE(QDir(o.program.Folder()).entryList(QDir::Files), QStringList{u"склад.dat"_s});
}

namespace {

constexpr std::string_view MemoryChildOption = "--memory-child";

// How long a memory child may take before it counts as hung: far beyond any machine's pace.
constexpr std::chrono::seconds ChildDeadline{300};

// Caps the address space of this process at what it maps now and `headroom` bytes more.
// Qt's painting thread is let end first, as it does once the window has been idle, so that
// the command under the cap has to start it again.
bool CapAddressSpace(std::uint64_t headroom)
{
    QThreadPool::globalInstance()->waitForDone();
    const rlim_t cap = testsupport::MappedBytes() + headroom;
    const rlimit limit{cap, cap};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Opens `file` ("open"), or searches it with no criterion ("search"), through the windows.
void RunOnFile(Program& program, const QString& command, const QString& file)
{
    if (command == u"open"_s) {
        OpenThroughButton(program, file);
    } else {
        program.Form1().Document().SetFileName(file);
        Click(program.Form1(), "Button5");
        Click(program.Form2(), "Button1");
    }
}

// The children below are the program in a process of its own (a fresh start of this test
// program: a fork would share Qt's painting threads with the test), its address space
// capped once its windows are up.

// Runs `command` on the data file `big` of `records` records and reports, a line each: the
// real error box's caption and text, the grid's rows after it and DataFileName, the rows
// after Create and Add, and the error boxes those two showed.
QString RunOutOfMemory(const QString& command, const QString& big, std::uint64_t records)
{
    QString report;
    Opened o;
    // Room for what the windows set aside to show the rows, then for about two thirds of
    // the rows of three million records (312 MB).
    if (!CapAddressSpace(platform::MemoryReserve::BytesFor(records * 104) +
                         (std::uint64_t{224} << 20))) {
        return u"setrlimit failed"_s;
    }
    o.program.Answerers().errorBox = {}; // the real box
    // The search fills the memory for as long as the machine takes. Had it lasted past the
    // progress window's delay, that window would have come up over the filling, and the
    // answer below, given up at its deadline, would have rejected it, stopping the search
    // before any box: the window stays away here, and the answer waits for the box alone,
    // its deadline (as the child's alarm) only a guard against a hang.
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    const ModalAnswer answer = WhenModal<QMessageBox>(
        [&](QMessageBox* box) {
            report = box->windowTitle() + u"\n"_s + box->text();
            QTest::keyClick(box, Qt::Key_Return);
        },
        ChildDeadline);
    RunOnFile(o.program, command, big);
    if (command == u"search"_s) {
        // Open for the criteria to be corrected, until "Отмена".
        if (!o.program.Form2().isVisible() || o.program.Form1().isEnabled()) {
            report += u" (the search window closed)"_s;
        }
        Click(o.program.Form2(), "Button2");
    }
    const int rows = o.program.Form1().CatalogueModel().rowCount();
    report += u"\n"_s + QString::number(rows) + u"\n"_s + o.program.Form1().DataFileName();
    // Still at work: a new list gives the memory back, and an entry goes in.
    QStringList later;
    o.program.Answerers().errorBox = [&](const QString&, const QString& text) { later << text; };
    // What the failed command left shown is no file's: "Нет" to the question.
    o.program.AnswerQuestions({platform::Answer::No});
    o.program.Answer({u"новый.dat"_s, {}, {}, {}, {}, {}});
    Click(o.program.Form1(), "Button2");
    Click(o.program.Form1(), "Button1");
    report += u"\n"_s + RowsShown(o.program.Form1()).join(u'/') + u"\n"_s + later.join(u'/');
    return report;
}

// With 256 MB of address space left (far less than a desktop under strict overcommit leaves
// a program), runs `command` on a small data file and reports, a line each, the texts of the
// error boxes shown and the grid's rows after it.
QString RunWithLittleAddressSpace(const QString& command)
{
    Program program;
    const QString file = program.PathOf(u"склад.dat"_s);
    WriteDataFile(file, ThreePhones());
    if (!CapAddressSpace(std::uint64_t{256} << 20)) {
        return u"setrlimit failed"_s;
    }
    RunOnFile(program, command, file);
    QStringList boxes;
    for (const Shown& box : program.ErrorBoxes()) {
        boxes << box.text;
    }
    return boxes.join(u'/') + u"\n"_s + RowsShown(program.Form1()).join(u'/');
}

// Arguments: "little" and a command, or "too-large", a command, a file and its records.
int MemoryChildMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::PrepareApplication(application);
    // A child that hangs dies, and the test reports it.
    ::alarm(static_cast<unsigned>(ChildDeadline.count()) + 10);
    const QStringList arguments = QApplication::arguments();
    QString report;
    try {
        report = arguments.at(2) == u"little"_s ? RunWithLittleAddressSpace(arguments.at(3))
                                                : RunOutOfMemory(arguments.at(3), arguments.at(4),
                                                                 arguments.at(5).toULongLong());
    } catch (const std::exception& error) {
        report = u"the child itself failed: "_s + QString::fromLocal8Bit(error.what());
    }
    const QByteArray bytes = report.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// Runs a memory child with `arguments` and returns its report, or how it failed. (Unused
// where the address sanitizer skips the memory tests.)
[[maybe_unused]] QString ReportOfMemoryChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(MemoryChildOption)} + arguments);
    if (!child.waitForFinished(static_cast<int>((ChildDeadline.count() + 30) * 1000))) {
        return u"the program did not end: "_s + child.errorString();
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return u"the program died of a signal or failed: "_s + child.errorString();
    }
    return QString::fromUtf8(child.readAllStandardOutput());
}

} // namespace

void BadInputTest::smallFileOpensWithLittleAddressSpace_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << u"open"_s;
    QTest::newRow("search") << u"search"_s;
}

// Open and Search set aside no more memory than a small file needs shown: with little
// address space left they still show its rows, with no error box.
void BadInputTest::smallFileOpensWithLittleAddressSpace()
{
#ifdef KLOVERIN_ADDRESS_SANITIZER
    QSKIP("the address sanitizer needs more address space than the limit leaves");
#else
    QFETCH(QString, command);
    const QString report = ReportOfMemoryChild({u"little"_s, command});
    QCOMPARE(report, u"\n"_s + ThreePhonesShown().join(u'/'));
#endif
}

void BadInputTest::fileTooLargeForMemoryEndsInTheErrorBox_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<bool>("sparse");
    QTest::addColumn<QString>("rows"); // the grid's rows after the failed command, where known
    // Whether the file became the current one: not when the open failed before reading.
    QTest::addColumn<bool>("current");
    // 4 GB of empty records: the row list alone is far beyond the limit; the table keeps
    // what it had.
    QTest::newRow("open, sparse 4 GB")
        << u"open"_s << (qint64{4} << 30) / 104 << true << u"3"_s << false;
    // Three million records of full texts: the table keeps a loaded row in its 104 bytes, so
    // the rows of a file as large as the limit are what does not fit, which the load sees
    // before it makes room: nothing is read.
    QTest::newRow("open, full texts") << u"open"_s << qint64{3'000'000} << false << u"3"_s << false;
    // The search cannot know beforehand how many records match: it fills the memory up, and
    // the box comes with almost nothing left.
    QTest::newRow("search, full texts")
        << u"search"_s << qint64{3'000'000} << false << QString() << true;
}

// A data file too large for memory, opened or searched under a capped address space: the
// real error box says "Out of memory", the program neither crashes nor hangs, and it goes on
// working.
void BadInputTest::fileTooLargeForMemoryEndsInTheErrorBox()
{
#ifdef KLOVERIN_ADDRESS_SANITIZER
    QSKIP("the address sanitizer needs more address space than the limit leaves");
#else
    QFETCH(QString, command);
    QFETCH(qint64, records);
    QFETCH(bool, sparse);
    QFETCH(QString, rows);
    QFETCH(bool, current);
    QTemporaryDir folder;
    const QString big = folder.filePath(u"огромный.dat"_s);
    if (sparse) {
        const int fd =
            ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        const bool sized = ::ftruncate(fd, static_cast<off_t>(records * 104)) == 0;
        ::close(fd);
        QVERIFY(sized);
    } else {
        const QByteArray full = QByteArray(1, 30) + QByteArray(30, 'W');
        const QByteArray record = full + full + full + QByteArray(11, '\1');
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = record.repeated(10'000);
        for (qint64 i = 0; i < records / 10'000; ++i) {
            QCOMPARE(file.write(block), block.size());
        }
    }
    const QString text =
        ReportOfMemoryChild({u"too-large"_s, command, big, QString::number(records)});
    const QStringList report = text.split(u'\n');
    QVERIFY2(report.size() == 6, qPrintable(text));
    QCOMPARE(report[0], platform::ApplicationTitle());
    QCOMPARE(report[1], u"Out of memory."_s);
    if (!rows.isEmpty()) {
        QCOMPARE(report[2], rows);
    }
    if (current) {
        QCOMPARE(report[3], big);
    } else {
        QVERIFY2(report[3] != big, qPrintable(report[3]));
    }
    QCOMPARE(report[4], u"||||/кнопочный|Samsung N456|Samsung|1|1"_s);
    QCOMPARE(report[5], QString());
#endif
}

void BadInputTest::openNeedsRoomForTheRowsAndTheReserveTogether_data()
{
    QTest::addColumn<qint64>("beyondBoth"); // the room measured beyond what both need
    QTest::addColumn<bool>("opens");
    QTest::newRow("a mebibyte short of both") << qint64{-(1 << 20)} << false;
    QTest::newRow("a mebibyte beyond both") << qint64{1 << 20} << true;
}

// The memory is measured as a memory cgroup would, which does not see the reserve's pages
// until they are written: the rows and the window's reserve must fit together, where each
// alone would.
void BadInputTest::openNeedsRoomForTheRowsAndTheReserveTogether()
{
    QFETCH(qint64, beyondBoth);
    QFETCH(bool, opens);
    constexpr std::uint64_t Records = 200'000;
    Opened o;
    const QString big = o.program.PathOf(u"большой.dat"_s);
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(static_cast<qint64>(Records * 104)));
    }
    const std::uint64_t rows = Records * catalogue::Table::BytesPerRow;
    const std::uint64_t reserve = platform::MemoryReserve::BytesFor(Records * 104);
    QVERIFY(rows > (std::uint64_t{1} << 20) && reserve > (std::uint64_t{1} << 20));
    catalogue::MeasureMemoryRoomAsForTests(static_cast<std::uint64_t>(
        static_cast<qint64>(rows + reserve + catalogue::MemoryHeadroom) + beyondBoth));
    OpenThroughButton(o.program, big);
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    if (opens) {
        QVERIFY(o.program.ErrorBoxes().empty());
        QCOMPARE(o.program.Form1().CatalogueModel().rowCount(), static_cast<int>(Records));
        QCOMPARE(o.program.Form1().DataFileName(), big);
    } else {
        QCOMPARE(o.program.ErrorBoxes().size(), 1u);
        QCOMPARE(o.program.ErrorBoxes()[0].text, u"Out of memory."_s);
        QCOMPARE(RowsShown(o.program.Form1()), ThreePhonesShown());
        QCOMPARE(o.program.Form1().DataFileName(), o.path);
    }
}

void BadInputTest::commandShortOfMemoryKeepsTheTable_data()
{
    QTest::addColumn<bool>("search"); // else the sort by name
    QTest::newRow("search with nothing ticked") << true;
    QTest::newRow("sort by name") << false;
}

// With no memory to spare, the command ends in "Out of memory." and the table stays as opened.
void BadInputTest::commandShortOfMemoryKeepsTheTable()
{
    QFETCH(bool, search);
    Opened o;
    catalogue::MeasureMemoryRoomAsForTests(0);
    if (search) {
        Click(o.program.Form1(), "Button5");
        Click(o.program.Form2(), "Button1");
        Click(o.program.Form2(), "Button2");
    } else {
        Choose(o.program.Form1(), "N9");
    }
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes()[0].text, u"Out of memory."_s);
    QCOMPARE(RowsShown(o.program.Form1()), ThreePhonesShown());
    QCOMPARE(o.program.Form1().windowTitle(), o.title);
}

int main(int argc, char** argv)
{
    if (argc >= 4 && argv[1] == MemoryChildOption) {
        return MemoryChildMain(argc, argv);
    }
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    BadInputTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "bad_input_test.moc"
