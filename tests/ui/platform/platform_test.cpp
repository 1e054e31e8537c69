// The platform layer: the code page, the error box, the prompt and the file dialogs, the
// last three answered as real modal dialogs.

#include "test_support.h"

#include "document/CodePage1251.h"
#include "document/FileSystem.h"
#include "ui/CommandGuard.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InputBox.h"
#include "ui/dialogs/QuestionBox.h"
#include "ui/platform/ApplicationSetup.h"

#include "catalogue/catalogue.h"
#include "tests/support/files.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// Collects the texts of the buttons on show, leaving out hidden ones. Sorting makes the result
// independent of the order in which the style or the dialog lays its buttons out, so a test
// compares against a sorted list: "OK" and "Cancel" come back as Cancel, OK.
QStringList ButtonTexts(QWidget* dialog)
{
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible()) {
            texts << b->text();
        }
    }
    texts.sort();
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase, which runs once before them, and
// the slots ending in _data, which supply the rows for the test of the same name. The dialog tests
// share a pattern: arm a WhenModal answer, make the call that blocks in the dialog, then compare
// what the answer noted down.
class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void codePageRoundTripsEveryByte();
    void errorBoxTextEndsWithAFullStop_data();
    void errorBoxTextEndsWithAFullStop();
    void applicationTitleIsTheProgramFileName_data();
    void applicationTitleIsTheProgramFileName();
    void fileExistsCountsFilesOnly();
    void fileSizeLimitSignalIsIgnored();
    void windowsHaveAnIconWithoutATheme();
    void nameInAnOldCodePageOpensAndSavesBackToItself();

    void inputBoxReturnsTheTypedTextOnOk();
    void inputBoxReturnsTheDefaultOnCancelAndClose();
    void inputBoxShowsAWholeStoredTextOfWideLetters();
    void errorBoxIsTheRealModalBox();
    void questionBoxIsTheRealModalBox();
    void inputBoxOrCancelTellsCancelApart();
    void commandGuardShowsEachError();
    void openDialogAcceptsANewNameAndAddsTheSuffix();
    void saveDialogAsksBeforeReplacingAFile_data();
    void saveDialogAsksBeforeReplacingAFile();
};

void PlatformTest::initTestCase()
{
    // QTEST_MAIN has made the application object before this runs. instance() is typed as
    // QCoreApplication, so it is cast back; the result is dereferenced at once and must be a
    // QApplication.
    platform::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

// Where no theme holds the program's icon (the program not installed), the one built into the
// program stands in.
void PlatformTest::windowsHaveAnIconWithoutATheme()
{
    // With a theme icon present the window icon need not be the built-in picture, so the pixel
    // comparison below would say nothing about the fallback.
    if (QIcon::hasThemeIcon(u"kloverin"_s)) {
        QSKIP("the program's icon is installed on this machine");
    }
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(64, 64).toImage(), QIcon(u":/kloverin.png"_s).pixmap(64, 64).toImage());
}

void PlatformTest::codePageRoundTripsEveryByte()
{
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. Byte 0 is included: std::string keeps its own length, so a zero does not cut the
    // text short.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString shown = platform::FromCp1251(all);
    // 256 characters for 256 bytes: none is dropped, the zero byte included, and none turns into a
    // pair of QChars.
    QCOMPARE(shown.size(), 256);
    QCOMPARE(platform::ToCp1251(shown), all);
    // No two bytes share a character.
    QCOMPARE(QSet<QChar>(shown.begin(), shown.end()).size(), 256);
    // A character outside the basic plane is two QChars, and one '?'.
    QCOMPARE(platform::ToCp1251(u"a\U0001F4F1b"_s), std::string("a?b"));
}

// The last character decides, and the rows sit on both sides of the full stop (0x2E). '!' is 0x21,
// below it, and the text stays as it is; '/' is 0x2F, just above, and gets a full stop. The
// Cyrillic row ends in byte 0xE0, which is negative as a signed char and would fall on the wrong
// side if compared that way.
void PlatformTest::errorBoxTextEndsWithAFullStop_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QByteArray("File not found") << u"File not found."_s;
    QTest::newRow("full stop") << QByteArray("Done.") << u"Done."_s;
    QTest::newRow("below the full stop") << QByteArray("Stop!") << u"Stop!"_s;
    QTest::newRow("quote") << QByteArray("'x' is not a valid integer value")
                           << u"'x' is not a valid integer value."_s;
    QTest::newRow("slash, just above") << QByteArray("a/") << u"a/."_s;
    QTest::newRow("Cyrillic") << QByteArray("\xEE\xF8\xE8\xE1\xEA\xE0") << u"ошибка."_s;
    // An empty message stays empty rather than becoming a lone full stop. QString() is a null
    // string, which compares equal to an empty one.
    QTest::newRow("empty") << QByteArray("") << QString();
}

void PlatformTest::errorBoxTextEndsWithAFullStop()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    // The view only borrows the bytes of message, which lives until the end of the function.
    QCOMPARE(platform::ErrorBoxText(
                 std::string_view(message.constData(), static_cast<std::size_t>(message.size()))),
             shown);
}

// The folder is dropped, the name is cut at its first dot, the first letter keeps its case and the
// rest becomes lower case. "/a.b/Stock.List.bin" gives "Stock": the dot in the folder does not
// count, and the cut comes at the first dot of the name, not the last. "kLoVeRiN" keeps its small
// k.
void PlatformTest::applicationTitleIsTheProgramFileName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("program") << u"/usr/bin/kloverin"_s << u"kloverin"_s;
    QTest::newRow("capitals") << u"C:/Shop/KLOVERIN.EXE"_s << u"Kloverin"_s;
    QTest::newRow("first letter kept") << u"/opt/kLoVeRiN"_s << u"kloverin"_s;
    QTest::newRow("from the first dot") << u"/a.b/Stock.List.bin"_s << u"Stock"_s;
}

void PlatformTest::applicationTitleIsTheProgramFileName()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(platform::ApplicationTitleOf(file), title);
}

void PlatformTest::fileExistsCountsFilesOnly()
{
    QTemporaryDir dir;
    // The file is left empty, so a file of no bytes must count as existing. Its Cyrillic name also
    // takes the check through the conversion of file names.
    QFile file(dir.filePath(u"файл.dat"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(platform::FileExists(file.fileName()));
    QVERIFY(!platform::FileExists(dir.path()));
    QVERIFY(!platform::FileExists(dir.filePath(u"нет.dat"_s)));
    QVERIFY(!platform::FileExists(QString()));
}

// A folder and a file named in Windows-1251 bytes ("Папка/Склад.dat"), which Qt shows with
// U+FFFD in place of each byte: the file opens under that name, and a save goes back into it
// instead of creating a file named with U+FFFD.
void PlatformTest::nameInAnOldCodePageOpensAndSavesBackToItself()
{
    Program program;
    // The names are appended as raw bytes, because a QString could not carry them: alone they are
    // not valid UTF-8. Both the folder and the file are named so, which makes every step of the
    // path pass the conversion.
    const std::filesystem::path folder =
        platform::FilePath(program.Folder()) / std::string("\xCF\xE0\xEF\xEA\xE0");
    const std::filesystem::path file = folder / std::string("\xD1\xEA\xEB\xE0\xE4.dat");
    std::filesystem::create_directory(folder);
    catalogue::Table table;
    table.SetRowCount(1);
    for (const catalogue::RowTexts& row : ThreePhones()) {
        table.Append(row);
    }
    catalogue::Save(file, table);
    // This is the name as a Qt file dialog would hand it over. The original bytes are gone from
    // the text, so the path compared below cannot be worked out from the characters of the name
    // alone.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(file.native()));
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    QCOMPARE(platform::FilePath(shown), file);

    OpenThroughButton(program, shown);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(program.Form1()), ThreePhonesShown());
    // Saves under the current name, with no dialog, so the name kept since opening has to lead
    // back to the same file.
    Click(program.Form1(), "Button3");
    QVERIFY(program.ErrorBoxes().empty());
    // One entry in each folder shows that the save went into the old file: a name with U+FFFD
    // would have left a second file here, or a second folder one level up.
    QCOMPARE(testsupport::Entries(folder), std::vector<std::string>{file.filename().string()});
    QCOMPARE(testsupport::Entries(platform::FilePath(program.Folder())),
             std::vector<std::string>{folder.filename().string()});
}

void PlatformTest::fileSizeLimitSignalIsIgnored()
{
    // Otherwise a save that meets the limit would end the program instead of failing.
    struct sigaction current
    {};
    // With a null new action, sigaction changes nothing and only reports the current disposition.
    QCOMPARE(sigaction(SIGXFSZ, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_IGN);
}

void PlatformTest::inputBoxReturnsTheTypedTextOnOk()
{
    QString caption, prompt, selected;
    int maxLength = 0;
    QStringList buttons;
    // The answer is armed before the call, since InputBox does not return until its dialog closes;
    // the timer inside ModalAnswer fires in the dialog's own event loop. Values are copied out and
    // compared after the call, because a failing QCOMPARE in here would leave only this callback,
    // with the dialog still open.
    const ModalAnswer typed = WhenModal<QInputDialog>([&](QInputDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        caption = dialog->windowTitle();
        prompt = dialog->labelText();
        selected = edit->selectedText();
        maxLength = edit->maxLength();
        buttons = ButtonTexts(dialog);
        // The default is selected, so typing replaces it. '€' is in the code page, '中' not.
        Type(edit, u"Ёлка €中"_s);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const std::string answer = platform::InputBox(
        nullptr, u"Изменить"_s, u"Введите новое значение"_s, platform::ToCp1251(u"старое"_s));
    QCOMPARE(caption, u"Изменить"_s);
    QCOMPARE(prompt, u"Введите новое значение"_s);
    QCOMPARE(selected, u"старое"_s);
    QCOMPARE(maxLength, 255);
    QCOMPARE(buttons, (QStringList{u"Cancel"_s, u"OK"_s}));
    // The euro sign comes back as its own byte, and the Chinese character, which the code page
    // lacks, as a single '?'. Nothing is left of the default, which the first typed letter
    // replaced.
    QCOMPARE(answer, platform::ToCp1251(u"Ёлка €?"_s));
    QCOMPARE(answer.back(), '?');
}

void PlatformTest::inputBoxReturnsTheDefaultOnCancelAndClose()
{
    // Bytes with no printable character come back unchanged.
    const std::string original = "\x98\x01 \xFF";
    const ModalAnswer cancelled = WhenModal<QInputDialog>([](QInputDialog* dialog) {
        Type(dialog->findChild<QLineEdit*>(), u"другое"_s);
        // The button is found by the text on it, so this loop depends on the dialog showing
        // "Cancel" in English. If no button matched, the dialog would stay open until the answer's
        // deadline rejects it.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == u"Cancel"_s) {
                b->click();
            }
        }
    });
    // The typed text must be thrown away and the stored bytes returned as they were, not as a copy
    // passed through the field.
    QCOMPARE(platform::InputBox(nullptr, u"c"_s, u"p"_s, original), original);
    // The earlier answer is still alive here, but its timer stopped once it had answered, so it
    // cannot take this second dialog.
    const ModalAnswer closed = WhenModal<QInputDialog>([](QInputDialog* dialog) {
        Type(dialog->findChild<QLineEdit*>(), u"другое"_s);
        dialog->close();
    });
    QCOMPARE(platform::InputBox(nullptr, u"c"_s, u"p"_s, original), original);
    const ModalAnswer tooLong = WhenModal<QInputDialog>([](QInputDialog* dialog) {
        Type(dialog->findChild<QLineEdit*>(), QString(300, u'я'));
        QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    });
    // The field holds at most 255 characters, so of the 300 typed the last 45 are dropped. The
    // letter is byte 0xFF in Windows-1251, hence 255 bytes of 0xFF.
    QCOMPARE(platform::InputBox(nullptr, u"c"_s, u"p"_s, ""), std::string(255, '\xFF'));
}

void PlatformTest::inputBoxShowsAWholeStoredTextOfWideLetters()
{
    // The widest letter, as many as a record holds: the field shows them all from the first,
    // with the cursor after the last, so it has not scrolled.
    const QString widest(30, u'Ж');
    int firstShown = -1;
    int lastShown = -1;
    const ModalAnswer answer = WhenModal<QInputDialog>([&](QInputDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        // The field scrolls to its cursor when it paints: it is painted here, once shown.
        QVERIFY(QTest::qWaitForWindowExposed(dialog, WindowDeadlineMs));
        edit->repaint();
        const QRect inside = edit->contentsRect();
        // The two probes lie three pixels inside the left and right edges, at half height, and ask
        // which cursor position is nearest. A field that shows everything gives 0 on the left and
        // 30 on the right; one too narrow for the text would have scrolled to its cursor and give
        // more than 0 on the left.
        firstShown = edit->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y()));
        lastShown = edit->cursorPositionAt(QPoint(inside.right() - 3, inside.center().y()));
        // Only the measurements matter, so the dialog is dismissed and the value returned by
        // InputBox is not looked at.
        dialog->reject();
    });
    platform::InputBox(nullptr, u"Изменить"_s, u"Введите новое значение"_s,
                       platform::ToCp1251(widest));
    QCOMPARE(firstShown, 0);
    QCOMPARE(lastShown, 30);
}

void PlatformTest::errorBoxIsTheRealModalBox()
{
    Program program;
    program.Answerers().errorBox = {}; // the real box
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    QStringList buttons;
    // The click below does not return until the box is closed, so the box is examined and
    // dismissed from here.
    const ModalAnswer answer = WhenModal<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
        buttons = ButtonTexts(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Save with no file name yet.
    Click(program.Form1(), "Button3");
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(caption, platform::ApplicationTitle());
    // The title comes from the name of the running program, which here is the test's own
    // executable. This pins the literal value, where the line above only compares it with the
    // function that supplies it.
    QCOMPARE(caption, u"ui_platform_test"_s);
    QCOMPARE(text, u"Invalid filename."_s);
    QCOMPARE(buttons, QStringList{u"OK"_s});
    // Once the box has gone, no modal widget may remain and the window must take input again.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(program.Form1().isEnabled());
}

// Each way out of the real box gives its answer: the buttons by name, Return the default
// "Да", Escape "Отмена"; the keyboard is back in the window after each.
void PlatformTest::questionBoxIsTheRealModalBox()
{
    Program program;
    program.Answerers().questionBox = {}; // the real box
    TForm1& form = program.Form1();
    form.show();
    form.activateWindow();
    // The window has to be active before the first question; otherwise the check at the end of
    // each round, that it is active again, would have no starting state to return to.
    QVERIFY(QTest::qWaitForWindowActive(&form, WindowDeadlineMs));
    // The buttons are found by their object names "Yes", "No" and "Cancel", which stay the same
    // while the texts on them are Russian. The first field only labels a failure.
    const struct
    {
        const char* name;
        std::function<void(QMessageBox*)> press;
        platform::Answer answer;
    } cases[] = {
        {"Да", [](QMessageBox* box) { Control<QPushButton>(*box, "Yes")->click(); },
         platform::Answer::Yes},
        {"Нет", [](QMessageBox* box) { Control<QPushButton>(*box, "No")->click(); },
         platform::Answer::No},
        {"Отмена", [](QMessageBox* box) { Control<QPushButton>(*box, "Cancel")->click(); },
         platform::Answer::Cancel},
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
         platform::Answer::Yes},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
         platform::Answer::Cancel},
    };
    for (const auto& c : cases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption, text;
        QStringList buttons;
        // Each round arms an answer of its own, since one ModalAnswer answers a single dialog. It
        // is destroyed at the end of the round and fails the test if the box did not come.
        const ModalAnswer press = WhenModal<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            caption = box->windowTitle();
            text = box->text();
            buttons = ButtonTexts(box);
            c.press(box);
        });
        const platform::Answer answer = platform::AskYesNoCancel(&form, u"Сохранить изменения?"_s);
        QVERIFY2(answer == c.answer, c.name);
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(caption, platform::ApplicationTitle());
        QCOMPARE(text, u"Сохранить изменения?"_s);
        // The expected texts are in sorted order, as ButtonTexts returns them, and not necessarily
        // in the order on screen.
        QCOMPARE(buttons, (QStringList{u"Да"_s, u"Нет"_s, u"Отмена"_s}));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY2(QTest::qWaitForWindowActive(&form, WindowDeadlineMs), c.name);
    }
}

void PlatformTest::inputBoxOrCancelTellsCancelApart()
{
    const std::string original = "\x98 old";
    {
        // The inner scopes end each answer before the next is armed, so a dialog that failed to
        // come is reported for its own case.
        const ModalAnswer escape = WhenModal<QInputDialog>([](QInputDialog* dialog) {
            QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Escape);
        });
        // Here a cancel gives no value at all, where InputBox would return the default. The caller
        // can thus tell a cancel from "OK" on unchanged text.
        QCOMPARE(platform::InputBoxOrCancel(nullptr, u"c"_s, u"p"_s, original), std::nullopt);
    }
    {
        const ModalAnswer close =
            WhenModal<QInputDialog>([](QInputDialog* dialog) { dialog->close(); });
        QCOMPARE(platform::InputBoxOrCancel(nullptr, u"c"_s, u"p"_s, original), std::nullopt);
    }
    // "OK" on the default as it stands is an answer, not a cancel.
    const ModalAnswer ok = WhenModal<QInputDialog>([](QInputDialog* dialog) {
        QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
    });
    QCOMPARE(platform::InputBoxOrCancel(nullptr, u"c"_s, u"p"_s, "same"),
             std::optional<std::string>("same"));
}

void PlatformTest::commandGuardShowsEachError()
{
    Program program;
    // One way for a command to fail, with the text the user must see. The texts are already in
    // their final form, after the full stop has been added and the Windows-1251 bytes turned into
    // Unicode.
    struct Case
    {
        const char* name;
        std::function<void()> command;
        QString shown;
    };
    const Case cases[] = {
        {"catalogue error", [] { throw catalogue::Error("File not found"); }, u"File not found."_s},
        {"memory ran out", [] { throw std::bad_alloc(); }, u"Out of memory."_s},
        {"array too long",
         [] {
             // volatile keeps the count out of the compiler's sight, so that the size is judged at
             // run time. About half of the size_t range, times 8 bytes an element, overflows, and
             // new[] throws std::bad_array_new_length, a kind of std::bad_alloc.
             volatile std::size_t count = std::numeric_limits<std::size_t>::max() / 2;
             std::unique_ptr<std::int64_t[]> array(new std::int64_t[count]);
         },
         u"Out of memory."_s},
        {"vector too long",
         [] {
             std::vector<std::int64_t> rows;
             // One more than max_size() makes reserve throw std::length_error. That is a
             // std::logic_error and not a std::bad_alloc, so a handler for bad_alloc alone would
             // miss it; the string case below throws the same type.
             rows.reserve(rows.max_size() + 1);
         },
         u"Out of memory."_s},
        {"string too long",
         [] {
             std::string text;
             text.resize(text.max_size() + 1);
         },
         u"Out of memory."_s},
        {"other standard error", [] { throw std::runtime_error("\xF1\xE1\xEE\xE9"); }, u"сбой."_s},
    };
    for (const Case& c : cases) {
        // Clears the boxes of the earlier rounds, so that the count of one below belongs to this
        // case alone.
        program.ForgetWhatWasShown();
        bool after = false;
        RunCommand(&program.Form1(), [&] {
            c.command();
            after = true;
        });
        // Shows that the command really was cut short by its exception, and did not merely finish
        // with a box on screen.
        QVERIFY2(!after, c.name);
        QVERIFY2(program.ErrorBoxes().size() == 1, c.name);
        QCOMPARE(program.ErrorBoxes()[0].text, c.shown);
        QCOMPARE(program.ErrorBoxes()[0].caption, platform::ApplicationTitle());
    }

    // A box that cannot be made either (no memory left for it) ends nothing but the command.
    program.Answerers().errorBox = [](const QString&, const QString&) { throw std::bad_alloc(); };
    // Two exceptions meet here: the command's own, and a second from the box that should report
    // it. If either left RunCommand, the test function would end at this line.
    RunCommand(&program.Form1(), [] { throw std::bad_alloc(); });
    bool ran = false;
    // An ordinary command must still run afterwards, so the failed report may not leave the guard
    // in a state that refuses further commands.
    RunCommand(&program.Form1(), [&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(program.Form1().isVisible());
}

void PlatformTest::openDialogAcceptsANewNameAndAddsTheSuffix()
{
    Program program;
    program.Answerers().fileDialog = {}; // the real dialog
    QString folder, filter, title, chosen;
    const ModalAnswer answer = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        folder = dialog->directory().absolutePath();
        filter = dialog->nameFilters().join(u';');
        title = dialog->windowTitle();
        // "fileNameEdit" is the object name of the name field inside Qt's own file dialog. A
        // native dialog has no such child widget, so the lookup depends on Qt's dialog being used.
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        name->setFocus();
        Type(name, u"новый склад"_s);
        // Connected before Return is pressed, because the signal is sent while the dialog accepts
        // the name, inside that key click.
        QObject::connect(dialog, &QFileDialog::fileSelected,
                         [&chosen](const QString& file) { chosen = file; });
        QTest::keyClick(name, Qt::Key_Return);
    });
    Click(program.Form1(), "Button4");
    QCOMPARE(folder, QDir(program.Folder()).absolutePath());
    QCOMPARE(filter, u"Файлы данных (*.dat)"_s);
    // Qt's own dialog, speaking Russian.
    QCOMPARE(title, u"Открыть"_s);
    // A name with no file behind it is taken, with the suffix; loading it then fails, and as
    // nothing was read the current file stays as it was.
    QCOMPARE(chosen, QDir(program.Folder()).absoluteFilePath(u"новый склад.dat"_s));
    QCOMPARE(program.Form1().DataFileName(), QString());
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"File not found."_s);

    // Cancel chooses nothing.
    const ModalAnswer cancelled =
        WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // The menu entry opens the same kind of dialog as the button. The count of error boxes stays
    // at one after it, so a cancel neither loads anything nor reports anything.
    Choose(program.Form1(), "N4");
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    // The title carries the current file name between the angle brackets. After the failed load
    // the name is still empty, so the title ends in "<>".
    QCOMPARE(program.Form1().windowTitle(),
             u"Кловерин <"_s + program.Form1().DataFileName() + u">"_s);
}

void PlatformTest::saveDialogAsksBeforeReplacingAFile_data()
{
    // How the question is answered: by "Да", by "Нет", or by Escape, which stands for "Нет".
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    // The answers are stored as int, a type the data table can hold without further registration,
    // and cast back to a button in the test.
    QTest::newRow("Да") << int(QMessageBox::Yes) << true;
    QTest::newRow("Нет") << int(QMessageBox::No) << false;
    // QMessageBox::Escape is a flag and not a button of the box. It serves as a marker here, and
    // the test presses the key when it meets it.
    QTest::newRow("Escape") << int(QMessageBox::Escape) << false;
}

// "Сохранить как..." onto a file that exists asks first, over the dialog: "Да" replaces the
// file; "Нет" returns to the dialog, and the file and the current name stay as they were.
void PlatformTest::saveDialogAsksBeforeReplacingAFile()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Program program;
    program.Answerers().fileDialog = {};
    const QString path = program.PathOf(u"old.dat"_s);
    WriteDataFile(path, {Row(u"a"_s, u"b"_s, u"c"_s, u"1"_s, u"2"_s),
                         Row(u"a"_s, u"b"_s, u"c"_s, u"1"_s, u"2"_s)});
    // The bytes are kept so that a refused replacement can be checked against the whole content,
    // not just the size.
    const QByteArray before = FileBytes(path);
    // Five empty answers, each standing for "Cancel", one for each prompt that adding a row may
    // bring up.
    program.Answer({{}, {}, {}, {}, {}});
    Click(program.Form1(), "Button1");
    // The start-up row, whose empty numbers no record can hold, goes.
    program.Form1().CatalogueTable().SetCurrent(0, 1);
    Choose(program.Form1(), "N12");

    QString question;
    QString yesButton;
    // Both answers are armed before the save begins, since the question comes up on top of the
    // file dialog while that dialog is still handling Return. Each one passes over a modal widget
    // of the other type, so they do not get in each other's way.
    const ModalAnswer answerQuestion = WhenModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        // The button text may hold an '&' that marks its shortcut letter; it is removed before the
        // text is compared.
        yesButton = box->button(QMessageBox::Yes)->text().remove(u'&');
        if (answer == QMessageBox::Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
        }
    });
    bool dialogStayed = false;
    const ModalAnswer answerDialog = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        name->setFocus();
        Type(name, u"old.dat"_s);
        QTest::keyClick(name, Qt::Key_Return);
        // The key click returns only after the question has been answered, so by now the dialog
        // has either accepted the name and hidden itself or is still on screen.
        dialogStayed = dialog->isVisible();
        if (dialogStayed) {
            // After a refusal the dialog waits for another name. Without this reject the call that
            // opened it would not return until some deadline closed it.
            dialog->reject();
        }
    });
    Choose(program.Form1(), "N13");
    // Checked before the texts: had the question not come up, they would be empty and the failure
    // would point to the wrong thing.
    QVERIFY(answerQuestion.Answered());
    QVERIFY2(question.contains(u"old.dat"_s) && question.contains(u"уже существует"_s),
             qPrintable(question));
    QCOMPARE(yesButton, u"Да"_s);
    QCOMPARE(dialogStayed, !replaced);
    QVERIFY(program.ErrorBoxes().empty());
    // After a refusal the name stays empty: the rows were never saved, and a name merely typed
    // into the dialog must not become the current one.
    QCOMPARE(program.Form1().DataFileName(), replaced ? path : QString());
    if (replaced) {
        QCOMPARE(QFileInfo(path).size(), 104);
    } else {
        QCOMPARE(FileBytes(path), before);
    }
}

// Supplies main() with a QApplication and runs the slots. The class is declared in a .cpp file, so
// the code moc makes for it has to be included here, after the class.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
