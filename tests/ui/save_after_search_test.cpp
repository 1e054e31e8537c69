// A save while the table holds only the rows a search found: the question before it, its
// "Нет" (nothing written, nothing else done), its "Да", and when it is not asked.

#include "test_support.h"

#include "catalogue/recovery/copy_folder.h"
#include "document/CodePage1251.h"
#include "document/RecoveryKeeper.h"
#include "ui/RecoveryOffer.h"
#include "ui/dialogs/QuestionBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace testing_ui;
using namespace Qt::StringLiterals;
using platform::Answer;

namespace {

// 1,500 phones, 1,200 of them by Nokia: enough for the counts to be grouped.
std::vector<catalogue::RowTexts> Stock()
{
    std::vector<catalogue::RowTexts> rows;
    for (int i = 0; i < 1500; ++i) {
        const QString maker = i % 5 == 4 ? u"Siemens"_s : u"Nokia"_s;
        rows.push_back(Row(u"сотовый"_s, u"Модель %1"_s.arg(i), maker, QString::number(i), u"1"_s));
    }
    return rows;
}

std::vector<catalogue::RowTexts> Nokias()
{
    std::vector<catalogue::RowTexts> rows;
    for (const catalogue::RowTexts& row : Stock()) {
        if (row[2] == "Nokia") {
            rows.push_back(row);
        }
    }
    return rows;
}

// Searches with the one criterion given (none: every record), the others switched off.
void SearchFor(Program& program, int criterion, const QString& text)
{
    Click(program.Form1(), "Button5");
    for (int k = 1; k <= catalogue::ColumnCount; ++k) {
        const std::string name = std::to_string(k);
        Control<QCheckBox>(program.Form2(), "CheckBox" + name)->setChecked(k == criterion);
        Control<QLineEdit>(program.Form2(), "Edit" + name)->setText(k == criterion ? text : "");
    }
    Click(program.Form2(), "Button1");
}

// The bytes a save of these rows writes.
QByteArray SavedBytes(Program& program, const std::vector<catalogue::RowTexts>& rows)
{
    const QString path = program.PathOf(u"ожидаемый.dat"_s);
    WriteDataFile(path, rows);
    return FileBytes(path);
}

QString Question(const QString& path)
{
    // The counts grouped as the status line groups them.
    const QString space = QLocale(QLocale::Russian).groupSeparator();
    return u"В таблице только найденные записи (1"_s + space + u"200 из 1"_s + space +
           u"500). Записать их в файл "_s + path + u" вместо всех записей?"_s;
}

// The stock opened and searched for Nokia's phones: 1,200 rows of 1,500.
struct Searched
{
    Searched()
    {
        path = OpenStock(program, Stock());
        SearchFor(program, 3, u"Nokia"_s);
        rows = RowsShown(program.Form1());
        title = program.Form1().windowTitle();
        program.ForgetWhatWasShown();
    }

    Program program;
    QString path;
    QStringList rows;
    QString title;
};

using Command = std::function<void(Searched&)>;

void Save(Searched& s)
{
    Click(s.program.Form1(), "Button3");
}

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(std::vector<Answer>)

class SaveAfterSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void noWritesNothingAndGoesNoFurther_data();
    void noWritesNothingAndGoesNoFurther();
    void yesWritesTheRowsFoundOnce_data();
    void yesWritesTheRowsFoundOnce();
    void asksOnlyWhileTheTableHoldsTheRowsFound_data();
    void asksOnlyWhileTheTableHoldsTheRowsFound();
    void recoveredListAsksBeforeItsFirstSave();
};

// Each way to a save of the current file: the question comes first (after "Сохранить
// изменения" where the command asks that), and "Нет" leaves the file, the table and the title,
// and ends the command that asked for the save.
void SaveAfterSearchTest::noWritesNothingAndGoesNoFurther_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<std::vector<Answer>>("answers");
    QTest::addColumn<Command>("wentNoFurther");
    const Command nothingElse = [](Searched&) {};
    QTest::newRow("Сахранить") << Command(Save) << std::vector<Answer>{Answer::No} << nothingElse;
    QTest::newRow("Главное → Сохранить")
        << Command([](Searched& s) { Choose(s.program.Form1(), "N5"); })
        << std::vector<Answer>{Answer::No} << nothingElse;
    QTest::newRow("Сохранить как... to the same file") << Command([](Searched& s) {
        s.program.ChooseFiles({s.path});
        Choose(s.program.Form1(), "N13");
    }) << std::vector<Answer>{Answer::No} << nothingElse;
    QTest::newRow("Да before Открыть")
        << Command([](Searched& s) { Click(s.program.Form1(), "Button4"); })
        << std::vector<Answer>{Answer::Yes, Answer::No}
        << Command([](Searched& s) { QCOMPARE(s.program.FileDialogsShown(), 0); });
    QTest::newRow("Да before Создать")
        << Command([](Searched& s) { Click(s.program.Form1(), "Button2"); })
        << std::vector<Answer>{Answer::Yes, Answer::No}
        << Command([](Searched& s) { QVERIFY(s.program.AskedPrompts().empty()); });
    QTest::newRow("Да before Выход")
        << Command([](Searched& s) { Choose(s.program.Form1(), "N6"); })
        << std::vector<Answer>{Answer::Yes, Answer::No}
        << Command([](Searched& s) { QVERIFY(s.program.Form1().isVisible()); });
}

void SaveAfterSearchTest::noWritesNothingAndGoesNoFurther()
{
    QFETCH(Command, command);
    QFETCH(std::vector<Answer>, answers);
    QFETCH(Command, wentNoFurther);
    Searched s;
    const QByteArray before = FileBytes(s.path);
    s.program.AnswerQuestions(answers);
    command(s);
    QCOMPARE(s.program.QuestionsAsked().size(), answers.size());
    QCOMPARE(s.program.QuestionsAsked().back().text, Question(s.path));
    QVERIFY(s.program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(s.path), before);
    QCOMPARE(RowsShown(s.program.Form1()), s.rows);
    QCOMPARE(s.program.Form1().windowTitle(), s.title);
    wentNoFurther(s);
}

// "Да" writes the rows found over the file; the file then holds them, and the next save asks
// nothing.
void SaveAfterSearchTest::yesWritesTheRowsFoundOnce_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("Сахранить") << Command(Save);
    QTest::newRow("Сохранить как... to the same file") << Command([](Searched& s) {
        s.program.ChooseFiles({s.path});
        Choose(s.program.Form1(), "N13");
    });
}

void SaveAfterSearchTest::yesWritesTheRowsFoundOnce()
{
    QFETCH(Command, command);
    Searched s;
    s.program.AnswerQuestions({Answer::Yes});
    command(s);
    QCOMPARE(s.program.QuestionsAsked().size(), 1u);
    QVERIFY(s.program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(s.path), SavedBytes(s.program, Nokias()));
    QCOMPARE(s.program.Form1().windowTitle(), s.title);

    s.program.ForgetWhatWasShown();
    s.program.Answer({u"7"_s});
    Choose(s.program.Form1(), "N11");
    Save(s);
    QVERIFY(s.program.QuestionsAsked().empty());
    QVERIFY(s.program.ErrorBoxes().empty());
}

// The question comes while the table holds the rows of a search that found fewer records
// than the file searched holds, and a save would write them over that file.
void SaveAfterSearchTest::asksOnlyWhileTheTableHoldsTheRowsFound_data()
{
    QTest::addColumn<Command>("after");
    QTest::addColumn<bool>("asks");
    const auto change = [](Searched& s) {
        s.program.Answer({u"7"_s});
        Choose(s.program.Form1(), "N11");
    };
    QTest::newRow("rows changed since") << Command([change](Searched& s) {
        change(s);
        Choose(s.program.Form1(), "N12");
    }) << true;
    QTest::newRow("undone, then redone") << Command([](Searched& s) {
        Choose(s.program.Form1(), "N20");
        Choose(s.program.Form1(), "N21");
    }) << true;
    QTest::newRow("undone back before the search")
        << Command([](Searched& s) { Choose(s.program.Form1(), "N20"); }) << false;
    QTest::newRow("undone, then another step") << Command([change](Searched& s) {
        Choose(s.program.Form1(), "N20");
        change(s);
    }) << false;
    QTest::newRow("a search that found every record")
        << Command([](Searched& s) { SearchFor(s.program, 5, u"1"_s); }) << false;
    QTest::newRow("saved as another file first") << Command([](Searched& s) {
        s.program.ChooseFiles({s.program.PathOf(u"nokia.dat"_s)});
        Choose(s.program.Form1(), "N13");
        QCOMPARE(FileBytes(s.program.PathOf(u"nokia.dat"_s)), SavedBytes(s.program, Nokias()));
    }) << false;
    QTest::newRow("the file opened again, its changes let go") << Command([](Searched& s) {
        s.program.AnswerQuestions({Answer::No});
        OpenThroughButton(s.program, s.path);
        QCOMPARE(RowsShown(s.program.Form1()).size(), 1500);
    }) << false;
}

void SaveAfterSearchTest::asksOnlyWhileTheTableHoldsTheRowsFound()
{
    QFETCH(Command, after);
    QFETCH(bool, asks);
    Searched s;
    after(s);
    s.program.ForgetWhatWasShown();
    // Whatever comes of the question, the list is saved to the current file.
    s.program.AnswerQuestions({Answer::Yes});
    Save(s);
    QVERIFY(s.program.ErrorBoxes().empty());
    if (asks) {
        QCOMPARE(s.program.QuestionsAsked().size(), 1u);
        QCOMPARE(s.program.QuestionsAsked().front().text.left(35), Question(s.path).left(35));
    } else {
        QVERIFY(s.program.QuestionsAsked().empty());
    }
}

// A list recovered from the copy that a search's changed rows left (the program ended without a
// save: the copy's files as written, without its lock) asks the same question before its first
// save over the file searched, Ctrl+S among them; "Нет" writes nothing and the list stays.
void SaveAfterSearchTest::recoveredListAsksBeforeItsFirstSave()
{
    Program program;
    TForm1& form = program.Form1();
    TCatalogueDocument& document = form.Document();
    const std::filesystem::path kept(program.PathOf(u"kept"_s).toStdString());
    const std::filesystem::path left(program.PathOf(u"left"_s).toStdString());
    document.KeepRecoveryCopy(kept);
    const QString path = OpenStock(program, Stock());
    SearchFor(program, 3, u"Nokia"_s);
    program.Answer({u"7"_s});
    Choose(form, "N11");
    const QStringList rows = RowsShown(form);
    document.RecoveryKeeper()->BringUpToDate();
    catalogue::recovery::MakePrivateCopyFolder(left);
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(kept)) {
        std::filesystem::copy_file(file.path(), left / file.path().filename());
    }
    // The list let go: the file opened again, its changes not saved.
    program.AnswerQuestions({Answer::No});
    OpenThroughButton(program, path);
    QCOMPARE(RowsShown(form).size(), 1500);

    program.ForgetWhatWasShown();
    program.AnswerQuestions({Answer::Yes});
    OfferRecoveries(&form, document, left);
    QCOMPARE(program.QuestionsAsked().size(), 1u);
    QCOMPARE(RowsShown(form), rows);
    QCOMPARE(document.FileName(), path);

    program.ForgetWhatWasShown();
    const QByteArray before = FileBytes(path);
    program.AnswerQuestions({Answer::No});
    form.activateWindow();
    QVERIFY(WaitForKeyboard(form));
    Control<QTableView>(form, "StringGrid1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(program.QuestionsAsked().size(), 1u);
    QCOMPARE(program.QuestionsAsked().front().text, Question(path));
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(RowsShown(form), rows);
    QVERIFY(document.Modified());
}

QTEST_MAIN(SaveAfterSearchTest)
#include "save_after_search_test.moc"
