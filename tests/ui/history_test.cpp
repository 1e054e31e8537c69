// Undo and redo of every step through the Edit menu and its keys, the history's bounds, the
// question before unsaved changes go, and a Create that can be cancelled.

#include "catalogue/file/memory_room.h"
#include "test_support.h"
#include "tests/document/inline_runner.h"

#include "document/CatalogueDocument.h"
#include "document/CatalogueModel.h"
#include "document/CodePage1251.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/QuestionBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// Four phones that each sort puts in another order; one holds bytes that no letter shows (a
// zero, 0x98), so that every byte is seen to come back.
const std::vector<catalogue::RowTexts>& Shop()
{
    static const std::vector<catalogue::RowTexts> rows = {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
        {platform::ToCp1251(u"дисковый"_s) + std::string("\0\x98", 2),
         platform::ToCp1251(u"ТА-68"_s), platform::ToCp1251(u"Красная заря"_s), "350", "2"},
        Row(u"радиотелефон"_s, u"Panasonic KX"_s, u"Panasonic"_s, u"2490"_s, u"5"_s),
    };
    return rows;
}

// Makes table cell (col, row) the current one, as a click in the grid does.
void Select(TForm1& form, int col, int row)
{
    Grid(form)->setCurrentIndex(form.CatalogueModel().IndexOfCell(col, row));
}

// Selects the range of table cells (firstCol, firstRow)..(lastCol, lastRow) around the current
// cell, as Shift and the arrows do.
void SelectRange(TForm1& form, int firstCol, int firstRow, int lastCol, int lastRow)
{
    const TCatalogueModel& model = form.CatalogueModel();
    QItemSelectionModel* selection = Grid(form)->selectionModel();
    selection->select(
        QItemSelection(model.IndexOfCell(firstCol, firstRow), model.IndexOfCell(lastCol, lastRow)),
        QItemSelectionModel::ClearAndSelect);
}

QAction* Entry(TForm1& form, const char* name)
{
    return Control<QAction>(form, name);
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
QByteArray SavedBytes(const Program& program, const std::vector<catalogue::RowTexts>& rows)
{
    const QString path = program.PathOf(u"ожидаемый.dat"_s);
    WriteDataFile(path, rows);
    QByteArray bytes = FileBytes(path);
    QFile::remove(path);
    return bytes;
}

// Each undoable command as a user gives it, with the current cell at (2, 3) before it.
const std::map<QString, std::function<void(Program&)>>& Commands()
{
    static const std::map<QString, std::function<void(Program&)>> commands = {
        {u"Add"_s,
         [](Program& p) {
             p.Answer({u"сотовый"_s, u"S65"_s, u"Siemens"_s, u"990"_s, u"4"_s});
             Click(p.Form1(), "Button1");
         }},
        {u"Change value"_s,
         [](Program& p) {
             p.Answer({u"Красный октябрь"_s});
             Choose(p.Form1(), "N11");
         }},
        {u"Delete row"_s, [](Program& p) { Choose(p.Form1(), "N12"); }},
        {u"Sort by kind"_s, [](Program& p) { Choose(p.Form1(), "N8"); }},
        {u"Sort by model"_s, [](Program& p) { Choose(p.Form1(), "N9"); }},
        {u"Sort by maker"_s, [](Program& p) { Choose(p.Form1(), "N14"); }},
        {u"Sort by price"_s, [](Program& p) { Choose(p.Form1(), "N15"); }},
        {u"Sort by quantity"_s, [](Program& p) { Choose(p.Form1(), "N16"); }},
        {u"Search"_s, [](Program& p) { SearchFor(p, 3, u"nokia"_s); }},
        {u"Delete rows"_s,
         [](Program& p) {
             SelectRange(p.Form1(), 1, 2, 3, 3);
             Choose(p.Form1(), "N12");
         }},
        {u"Paste"_s,
         [](Program& p) {
             QGuiApplication::clipboard()->setText(u"сотовый\tS65\tSiemens\t12 990\t4\n"
                                                   u"\n"
                                                   u"кнопочный\t\"Р\"\"1\"\tТелта\t7\t0x10\n"_s);
             Choose(p.Form1(), "N23");
         }},
        {u"Import"_s,
         [](Program& p) {
             const QString csv = p.PathOf(u"поставка.csv"_s);
             QFile file(csv);
             if (file.open(QIODevice::WriteOnly)) {
                 file.write(u"Тип;Наименование;Фирма изготовитель;Цена, руб;Количество\r\n"
                            u"сотовый;\"A;1\";Siemens;\"1 000\";3\r\n"_s.toUtf8());
             }
             file.close();
             p.ChooseFiles({csv});
             Choose(p.Form1(), "N24");
         }},
    };
    return commands;
}

// How the question names the table's file.
QString QuestionFor(const QString& name)
{
    return u"Сохранить изменения в файле "_s + name + u"?"_s;
}

} // namespace

class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void editMenuLiesBetweenTheOthersAndStartsDisabled();
    void eachStepUndoesAndRedoesToTheSavedBytes_data();
    void eachStepUndoesAndRedoesToTheSavedBytes();
    void sortStoppedByABadNumberUndoesToTheOrderBefore();
    void commandsThatChangeNothingAreNoStep();
    void keysUndoAndRedo();
    void openAndCreateStartANewHistory();
    void historyHoldsOneFormerTable();
    void historyHoldsAHundredSteps();
    void historyGivesWayBeforeACommandIsRefused();

    void questionBeforeChangesGo_data();
    void questionBeforeChangesGo();
    void yesWithoutANameSavesThroughSaveAs();
    void yesWithAFailedSaveGoesNoFurther();
    void createCancelledChangesNothing();
    void cleanStateAfterEachPath_data();
    void cleanStateAfterEachPath();
};

void HistoryTest::editMenuLiesBetweenTheOthersAndStartsDisabled()
{
    Program program;
    TForm1& form = program.Form1();
    QStringList menus;
    for (QAction* menu : Control<QMenuBar>(form, "MainMenu1")->actions()) {
        menus << menu->objectName();
    }
    QCOMPARE(menus, (QStringList{u"N1"_s, u"N19"_s, u"N2"_s}));
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить"_s);
    QCOMPARE(Entry(form, "N21")->text(), u"Повторить"_s);
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QVERIFY(!Entry(form, "N21")->isEnabled());
}

void HistoryTest::eachStepUndoesAndRedoesToTheSavedBytes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("step");
    const char* rows[][2] = {
        {"Add", "добавление записи"},
        {"Change value", "изменение значения"},
        {"Delete row", "удаление строчки"},
        {"Sort by kind", "сортировку по типу"},
        {"Sort by model", "сортировку по наименованию"},
        {"Sort by maker", "сортировку по фирме-изготовителю"},
        {"Sort by price", "сортировку по цене"},
        {"Sort by quantity", "сортировку по количеству"},
        {"Search", "поиск"},
        {"Delete rows", "удаление строчек"},
        {"Paste", "вставку строчек"},
        {"Import", "импорт"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
    }
}

// Each step, undone and then redone, gives back the table exactly: a save writes the bytes it
// wrote before the step, then those after it, and the current cell is where it was. The file
// name and the title never change.
void HistoryTest::eachStepUndoesAndRedoesToTheSavedBytes()
{
    QFETCH(QString, command);
    QFETCH(QString, step);
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, Shop());
    const QByteArray bytesBefore = FileBytes(path);
    const QString title = form.windowTitle();
    Select(form, 2, 3);
    const QStringList rowsBefore = RowsShown(form);
    const Cell cellBefore = Current(form);

    Commands().at(command)(program);
    QVERIFY(program.ErrorBoxes().empty());
    const QStringList rowsAfter = RowsShown(form);
    const Cell cellAfter = Current(form);
    QVERIFY(rowsAfter != rowsBefore);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить "_s + step);
    QVERIFY(Entry(form, "N20")->isEnabled());
    QVERIFY(!Entry(form, "N21")->isEnabled());
    // A save of a search's rows over the file searched asks first; once they are saved, the
    // file holds them and nothing more is asked.
    if (command == u"Search"_s) {
        program.AnswerQuestions({platform::Answer::Yes});
    }
    Choose(form, "N5");
    const QByteArray bytesAfter = FileBytes(path);
    QVERIFY(bytesAfter != bytesBefore);

    Choose(form, "N20");
    QCOMPARE(RowsShown(form), rowsBefore);
    QCOMPARE(Current(form), cellBefore);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить"_s);
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QCOMPARE(Entry(form, "N21")->text(), u"Повторить "_s + step);
    QVERIFY(Entry(form, "N21")->isEnabled());
    Choose(form, "N5");
    QCOMPARE(FileBytes(path), bytesBefore);
    QCOMPARE(form.DataFileName(), path);
    QCOMPARE(form.windowTitle(), title);

    Choose(form, "N21");
    QCOMPARE(RowsShown(form), rowsAfter);
    QCOMPARE(Current(form), cellAfter);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить "_s + step);
    QVERIFY(!Entry(form, "N21")->isEnabled());
    Choose(form, "N5");
    QCOMPARE(FileBytes(path), bytesAfter);
    QCOMPARE(form.windowTitle(), title);
    QVERIFY(program.ErrorBoxes().empty());
}

// The first pass of a sort that a bad number stopped has moved rows: one step, whose undo
// gives the order from before it, with the error box shown all the same.
void HistoryTest::sortStoppedByABadNumberUndoesToTheOrderBefore()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, Shop());
    Select(form, 3, 3);
    program.Answer({u"пять"_s});
    Choose(form, "N11");
    const QStringList rowsBefore = RowsShown(form);
    Choose(form, "N15");
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"'пять' is not a valid integer value."_s);
    QVERIFY(RowsShown(form) != rowsBefore);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить сортировку по цене"_s);
    Choose(form, "N20");
    QCOMPARE(RowsShown(form), rowsBefore);
    QCOMPARE(Current(form), (Cell{3, 3}));
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить изменение значения"_s);
    Choose(form, "N20");
    Choose(form, "N5");
    QCOMPARE(FileBytes(path), SavedBytes(program, Shop()));
}

// What leaves the table as it was is no step: a change cancelled, a sort of rows already in
// order, a search that found nothing, an Add with a bad price, a search that failed.
void HistoryTest::commandsThatChangeNothingAreNoStep()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Choose(form, "N15"); // by price, one step
    const QStringList rows = RowsShown(form);
    program.Answer({{}});
    Choose(form, "N11");
    Choose(form, "N15");
    SearchFor(program, 1, u"нет такого"_s);
    program.Answer({{}, {}, {}, u"дорого"_s});
    Click(form, "Button1");
    SearchFor(program, 4, u"x"_s);
    Click(program.Form2(), "Button2");
    QCOMPARE(program.ErrorBoxes().size(), 2u);
    QCOMPARE(RowsShown(form), rows);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить сортировку по цене"_s);
    Choose(form, "N20");
    QVERIFY(!Entry(form, "N20")->isEnabled());
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo, in the main window with the grid focused.
void HistoryTest::keysUndoAndRedo()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    form.activateWindow();
    QVERIFY(WaitForKeyboard(form));
    Grid(form)->setFocus();
    const QStringList before = RowsShown(form);
    Choose(form, "N12");
    const QStringList after = RowsShown(form);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return RowsShown(form);
    };
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier), before);
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), after);
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier), before);
    QCOMPARE(press(Qt::Key_Y, Qt::ControlModifier), after);
    // Nothing left to redo: the keys do nothing.
    QCOMPARE(press(Qt::Key_Y, Qt::ControlModifier), after);
    QVERIFY(program.ErrorBoxes().empty());
}

// The list of another file has no history of this one; a save leaves the history as it was.
void HistoryTest::openAndCreateStartANewHistory()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, Shop());
    Choose(form, "N12");
    Choose(form, "N5");
    QVERIFY(Entry(form, "N20")->isEnabled());
    Choose(form, "N9");
    Choose(form, "N20");
    QVERIFY(Entry(form, "N21")->isEnabled());

    OpenThroughButton(program, path);
    QVERIFY(program.QuestionsAsked().empty());
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QVERIFY(!Entry(form, "N21")->isEnabled());
    Choose(form, "N12");
    program.AnswerQuestions({platform::Answer::No});
    program.Answer({u"новый.dat"_s});
    Click(form, "Button2");
    QVERIFY(!Entry(form, "N20")->isEnabled());
    QVERIFY(!Entry(form, "N21")->isEnabled());
}

// A second search's step holds the table before it; the older search's table is freed then,
// and that search and everything before it are out of reach. What came between stays.
void HistoryTest::historyHoldsOneFormerTable()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Choose(form, "N8");
    SearchFor(program, 0, {});
    Select(form, 0, 2);
    Choose(form, "N12");
    const QStringList afterDelete = RowsShown(form);
    SearchFor(program, 5, u"3"_s);
    const QStringList found = RowsShown(form);
    QCOMPARE(found, QStringList{u"сотовый|Nokia 3310|Nokia|1500|3"_s});

    Choose(form, "N20");
    QCOMPARE(RowsShown(form), afterDelete);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить удаление строчки"_s);
    Choose(form, "N20");
    QCOMPARE(RowsShown(form).size(), 4);
    QCOMPARE(Entry(form, "N20")->text(), u"Отменить"_s);
    QVERIFY(!Entry(form, "N20")->isEnabled());
    Choose(form, "N20"); // out of reach: nothing happens
    QCOMPARE(RowsShown(form).size(), 4);
    Choose(form, "N21");
    Choose(form, "N21");
    QCOMPARE(RowsShown(form), found);
    QVERIFY(program.ErrorBoxes().empty());
}

// A hundred steps are kept, the oldest dropped first.
void HistoryTest::historyHoldsAHundredSteps()
{
    Program program;
    TForm1& form = program.Form1();
    OpenStock(program, Shop());
    Select(form, 1, 1);
    for (int n = 1; n <= 101; ++n) {
        program.Answer({QString::number(n)});
        Choose(form, "N11");
    }
    int undone = 0;
    while (Entry(form, "N20")->isEnabled() && undone < 200) {
        Choose(form, "N20");
        ++undone;
    }
    QCOMPARE(undone, 100);
    // The first change is the one dropped: it stays.
    QCOMPARE(RowsShown(form)[0].split(u'|')[1], u"1"_s);
}

// A sort that has no room until the history gives way: the oldest step goes (the memory it held
// given back, as the test's measure of the room says), the sort is done, and the steps after
// the oldest are still undoable.
void HistoryTest::historyGivesWayBeforeACommandIsRefused()
{
    const ScriptedDialogs dialogs;
    const QString path = dialogs.PathOf(u"склад.dat"_s);
    WriteDataFile(path, Shop());
    testing_document::InlineRunner runner;
    TCatalogueDocument document;
    document.Read(runner, path);
    for (const int column : {3, 1, 3}) {
        document.Sort(runner, column);
    }
    const std::string firstByPrice = document.Table().Cells(1, 1);
    const std::uint64_t need =
        catalogue::SortMemoryNeed(document.Table(), 1) + catalogue::MemoryHeadroom;
    catalogue::MeasureMemoryRoomAsForTests(need - 1);
    const QMetaObject::Connection givenBack =
        connect(&document, &TCatalogueDocument::historyChanged, this,
                [need] { catalogue::MeasureMemoryRoomAsForTests(need); });
    document.Sort(runner, 1);
    disconnect(givenBack);
    catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
    QCOMPARE(document.Table().Cells(1, 1), platform::ToCp1251(u"Nokia 3310"_s));

    // The first sort went out of reach, done; the sort just done and the two before it stay.
    document.Undo();
    QCOMPARE(document.Table().Cells(1, 1), firstByPrice);
    int undone = 1;
    while (document.History().CanUndo()) {
        document.Undo();
        ++undone;
    }
    QCOMPARE(undone, 3);
    QCOMPARE(document.Table().Cells(1, 1), firstByPrice);
}

void HistoryTest::questionBeforeChangesGo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("table"); // "changed", "unchanged", "undone", "saved"
    QTest::addColumn<int>("answer");    // platform::Answer; -1 where nothing is asked
    const int none = -1;
    for (const char* command : {"Exit", "close button", "Create", "Open"}) {
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", command, what) << QString::fromUtf8(command);
        };
        row("Да") << u"changed"_s << int(platform::Answer::Yes);
        row("Нет") << u"changed"_s << int(platform::Answer::No);
        row("Отмена") << u"changed"_s << int(platform::Answer::Cancel);
        row("no change") << u"unchanged"_s << none;
        row("change undone") << u"undone"_s << none;
        row("change saved") << u"saved"_s << none;
    }
}

// With changes not saved, Exit, Create and Open ask first: "Да" saves and goes on, "Нет" goes
// on, "Отмена" ends the command with nothing changed. Without changes (none made, undone back
// to the file, or saved) nothing asks.
void HistoryTest::questionBeforeChangesGo()
{
    QFETCH(QString, command);
    QFETCH(QString, table);
    QFETCH(int, answer);
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, Shop());
    const QByteArray original = FileBytes(path);
    const QString other = program.PathOf(u"другой.dat"_s);
    WriteDataFile(other, ThreePhones());
    std::vector<catalogue::RowTexts> changed(Shop().begin() + 1, Shop().end());
    if (table != u"unchanged"_s) {
        Choose(form, "N12");
    }
    if (table == u"undone"_s) {
        Choose(form, "N20");
    }
    if (table == u"saved"_s) {
        Choose(form, "N5");
    }
    const QByteArray beforeCommand = FileBytes(path);
    const QStringList rows = RowsShown(form);
    const QString title = form.windowTitle();
    if (answer >= 0) {
        program.AnswerQuestions({static_cast<platform::Answer>(answer)});
    }
    program.Answer({u"новый.dat"_s});
    program.ChooseFiles({other});

    bool closed = false;
    if (command == u"Exit"_s) {
        Choose(form, "N6");
        closed = !form.isVisible();
    } else if (command == u"close button"_s) {
        closed = form.close();
    } else if (command == u"Create"_s) {
        Click(form, "Button2");
    } else {
        Click(form, "Button4");
    }

    QVERIFY(program.ErrorBoxes().empty());
    if (answer < 0) {
        QVERIFY(program.QuestionsAsked().empty());
    } else {
        QCOMPARE(program.QuestionsAsked().size(), 1u);
        QCOMPARE(program.QuestionsAsked()[0].caption, platform::ApplicationTitle());
        QCOMPARE(program.QuestionsAsked()[0].text, QuestionFor(path));
    }
    const bool goesOn = answer != int(platform::Answer::Cancel);
    const bool saved = answer == int(platform::Answer::Yes);
    QCOMPARE(FileBytes(path), saved ? SavedBytes(program, changed) : beforeCommand);
    if (table == u"changed"_s && !saved) {
        QCOMPARE(FileBytes(path), original);
    }
    if (!goesOn) {
        QVERIFY(form.isVisible());
        QCOMPARE(RowsShown(form), rows);
        QCOMPARE(form.DataFileName(), path);
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(Entry(form, "N20")->text(), u"Отменить удаление строчки"_s);
        QCOMPARE(program.AskedPrompts().size(), 0u);
        QCOMPARE(program.FileDialogsShown(), 1); // the Open that read the stock
        return;
    }
    if (command == u"Exit"_s || command == u"close button"_s) {
        QVERIFY(closed);
        QVERIFY(!form.isVisible());
    } else if (command == u"Create"_s) {
        QCOMPARE(form.DataFileName(), u"новый.dat"_s);
        QCOMPARE(RowsShown(form), QStringList{u"||||"_s});
    } else {
        QCOMPARE(form.DataFileName(), other);
        QCOMPARE(RowsShown(form), ThreePhonesShown());
    }
}

// "Да" with no file name yet goes through "Сохранить как...": its Cancel ends Exit, a name
// saves and Exit goes on.
void HistoryTest::yesWithoutANameSavesThroughSaveAs()
{
    Program program;
    TForm1& form = program.Form1();
    program.Answer({{}, {}, {}, {}, {}});
    Click(form, "Button1");
    // The start's empty row has no price to save.
    Select(form, 0, 1);
    Choose(form, "N12");
    const QString path = program.PathOf(u"мой.dat"_s);
    program.AnswerQuestions({platform::Answer::Yes, platform::Answer::Yes});
    program.ChooseFiles({{}, path});
    QVERIFY(!form.close());
    QCOMPARE(program.QuestionsAsked().size(), 1u);
    QCOMPARE(program.QuestionsAsked()[0].text, u"Сохранить изменения?"_s);
    QCOMPARE(program.FileDialogsShown(), 1);
    QVERIFY(!QFile::exists(path));
    QVERIFY(form.isVisible());

    QVERIFY(form.close());
    QCOMPARE(program.FileDialogsShown(), 2);
    QCOMPARE(FileBytes(path).size(), 104);
    QCOMPARE(form.DataFileName(), path);
    QVERIFY(program.ErrorBoxes().empty());
}

// A save that fails shows its error, and the command does not go on.
void HistoryTest::yesWithAFailedSaveGoesNoFurther()
{
    Program program;
    TForm1& form = program.Form1();
    program.Answer({u"новый.dat"_s, {}, {}, {}, {}, {}});
    Click(form, "Button2");
    Click(form, "Button1");
    program.AnswerQuestions({platform::Answer::Yes, platform::Answer::Yes});
    program.Answer({u"другой.dat"_s});
    // The new list's empty first row has no price to save.
    QVERIFY(!form.close());
    QCOMPARE(program.ErrorBoxes().size(), 1u);
    QCOMPARE(program.ErrorBoxes()[0].text, u"'' is not a valid integer value."_s);
    QVERIFY(form.isVisible());
    Click(form, "Button2");
    QCOMPARE(program.ErrorBoxes().size(), 2u);
    QCOMPARE(form.DataFileName(), u"новый.dat"_s);
    QCOMPARE(RowsShown(form).size(), 2);
    QCOMPARE(program.QuestionsAsked().size(), 2u);
    QCOMPARE(program.QuestionsAsked()[1].text, QuestionFor(u"новый.dat"_s));
}

// Create's "Cancel" ends it with nothing changed: not the table, the name, the title or the
// history; also when it comes after a name that exists.
void HistoryTest::createCancelledChangesNothing()
{
    Program program;
    TForm1& form = program.Form1();
    const QString path = OpenStock(program, Shop());
    WriteDataFile(program.PathOf(u"newfile.dat"_s), ThreePhones());
    Choose(form, "N12");
    const QStringList rows = RowsShown(form);
    const QString title = form.windowTitle();
    for (const std::vector<std::optional<QString>>& answers :
         {std::vector<std::optional<QString>>{{}},
          std::vector<std::optional<QString>>{u"newfile.dat"_s, {}}}) {
        program.ForgetWhatWasShown();
        program.AnswerQuestions({platform::Answer::No});
        program.Answer(answers);
        Choose(form, "N3");
        QCOMPARE(program.AskedPrompts().size(), answers.size());
        QVERIFY(program.ErrorBoxes().empty());
        QCOMPARE(RowsShown(form), rows);
        QCOMPARE(form.DataFileName(), path);
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(Entry(form, "N20")->text(), u"Отменить удаление строчки"_s);
    }
    // Still changed: Exit asks.
    program.AnswerQuestions({platform::Answer::Cancel});
    QVERIFY(!form.close());
    QCOMPARE(program.QuestionsAsked().size(), 2u);
}

void HistoryTest::cleanStateAfterEachPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("modified");
    for (const char* path : {"open", "open a damaged file", "damaged file, Ctrl+O, Нет, good file",
                             "create", "save", "save as", "failed save as", "failed save"}) {
        const QString name = QString::fromUtf8(path);
        const bool modified = name == u"open a damaged file"_s || name.startsWith(u"failed"_s);
        QTest::newRow(path) << name << modified;
    }
}

// Whether the table counts as changed after each way of loading, making and saving a list,
// and after their failures: the question before Exit comes exactly then.
void HistoryTest::cleanStateAfterEachPath()
{
    QFETCH(QString, path);
    QFETCH(bool, modified);
    Program program;
    TForm1& form = program.Form1();
    const QString good = program.PathOf(u"хороший.dat"_s);
    WriteDataFile(good, ThreePhones());
    const QString damaged = program.PathOf(u"битый.dat"_s);
    WriteDataFile(damaged, ThreePhones());
    QFile(damaged).resize(104 + 50);
    const QString folder = program.PathOf(u"папка"_s);
    QDir().mkdir(folder);

    if (path == u"open"_s) {
        OpenThroughButton(program, good);
    } else if (path.startsWith(u"open a damaged"_s) || path.startsWith(u"damaged"_s)) {
        OpenThroughButton(program, damaged);
        QCOMPARE(program.ErrorBoxes().size(), 1u);
        if (path.startsWith(u"damaged"_s)) {
            program.AnswerQuestions({platform::Answer::No});
            OpenThroughButton(program, good);
            QCOMPARE(program.QuestionsAsked().size(), 1u);
        }
    } else if (path == u"create"_s) {
        program.Answer({u"новый.dat"_s});
        Click(form, "Button2");
    } else if (path == u"save"_s || path == u"failed save"_s) {
        OpenThroughButton(program, good);
        Choose(form, "N12");
        if (path == u"failed save"_s) {
            QFile(good).remove();
            QDir().mkdir(good);
        }
        Choose(form, "N5");
    } else {
        OpenThroughButton(program, good);
        Choose(form, "N12");
        program.ChooseFiles({path == u"save as"_s ? program.PathOf(u"копия.dat"_s) : folder});
        Choose(form, "N13");
        QCOMPARE(form.DataFileName(), path == u"save as"_s ? program.PathOf(u"копия.dat"_s) : good);
    }
    QCOMPARE(form.Document().Modified(), modified);
    program.ForgetWhatWasShown();
    program.AnswerQuestions({platform::Answer::Cancel});
    form.close();
    QCOMPARE(program.QuestionsAsked().size(), modified ? 1u : 0u);
}

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
