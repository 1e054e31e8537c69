// The search window driven through its controls, with the main window it reports to.

#include "test_support.h"

#include "document/CodePage1251.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

const std::vector<catalogue::RowTexts> Stock = {
    Row(u"Сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
    Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
    Row(u"сотовый"_s, u"Nokia 6230"_s, u"NOKIA"_s, u"4000"_s, u"12"_s),
    Row(u"радиотелефон"_s, u"Panasonic KX"_s, u"Panasonic"_s, u"90"_s, u"1"_s),
};

// The program with the stock file open and the search window shown.
struct Searching
{
    Searching()
    {
        OpenStock(program, Stock);
        title = program.Form1().windowTitle();
        Click(program.Form1(), "Button5");
    }

    QCheckBox* Box(int k)
    {
        return Control<QCheckBox>(program.Form2(), "CheckBox" + std::to_string(k));
    }
    QLineEdit* Edit(int k)
    {
        return Control<QLineEdit>(program.Form2(), "Edit" + std::to_string(k));
    }
    // Clicks check box k on its box, as a user does.
    void Toggle(int k)
    {
        QTest::mouseClick(Box(k), Qt::LeftButton, {}, QPoint(6, Box(k)->height() / 2));
    }
    // Switches criterion k on with the mouse and types its text.
    void Criterion(int k, const QString& text)
    {
        Toggle(k);
        Edit(k)->setFocus();
        Type(Edit(k), text);
    }

    Program program;
    QString title;
};

} // namespace

class SearchWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void isLaidOutAsDesigned();
    void aloneItAsksBySignalsAndHidesOnlyWhenTold();
    void searchDisablesTheMainWindowUntilHidden();
    void checkBoxesEnableTheirFieldsWhichKeepTheirTexts();
    void searchWithNothingCheckedShowsTheWholeFile();
    void searchKeepsTheRecordsMeetingEveryCriterion_data();
    void searchKeepsTheRecordsMeetingEveryCriterion();
    void searchThatFailsLeavesTheWindowOpen();
    void searchOfAFileNotYetSavedChangesNothing();
    void settingsStayBetweenShowings();
    void keysOfTheWindow_data();
    void keysOfTheWindow();
    void staysInFrontOfTheMainWindow();
};

void SearchWindowTest::isLaidOutAsDesigned()
{
    Program program;
    TForm2& form = program.Form2();
    QCOMPARE(form.windowTitle(), u"Поиск"_s);
    // 441 x 221 outside with the usual frame and title bar.
    QCOMPARE(form.size(), QSize(433, 194));
    QCOMPARE(form.pos(), QPoint(299, 122));
    QCOMPARE(Control<QLabel>(form, "Label1")->text(), u"Выберите"_s);
    QCOMPARE(Control<QLabel>(form, "Label1")->pos(), QPoint(8, 8));
    struct Line
    {
        const char* box;
        const char* edit;
        QString caption;
        QRect boxGeometry;
        QRect editGeometry;
    };
    const Line lines[] = {
        {"CheckBox1", "Edit1", u"Тип"_s, {32, 32, 97, 17}, {168, 32, 257, 21}},
        {"CheckBox2", "Edit2", u"Наименование"_s, {32, 56, 129, 17}, {168, 56, 257, 21}},
        {"CheckBox3", "Edit3", u"Изготовитель"_s, {32, 80, 129, 17}, {168, 80, 257, 21}},
        {"CheckBox4", "Edit4", u"Цена"_s, {32, 104, 129, 17}, {168, 104, 257, 21}},
        {"CheckBox5", "Edit5", u"Количество"_s, {32, 128, 97, 17}, {168, 128, 257, 21}},
    };
    for (const Line& line : lines) {
        auto* box = Control<QCheckBox>(form, line.box);
        auto* edit = Control<QLineEdit>(form, line.edit);
        QCOMPARE(box->text(), line.caption);
        QCOMPARE(box->pos(), line.boxGeometry.topLeft());
        QCOMPARE(box->height(), line.boxGeometry.height());
        // At least as designed, wider where the main window's font needs room for the caption,
        // never into the edit field.
        QVERIFY(box->width() >= line.boxGeometry.width());
        QVERIFY(box->geometry().right() < edit->x());
        QVERIFY(!box->isChecked());
        QCOMPARE(edit->geometry(), line.editGeometry);
        QVERIFY(!edit->hasFrame());
        QVERIFY(!edit->isEnabled());
        QVERIFY(edit->text().isEmpty());
    }
    QCOMPARE(Control<QPushButton>(form, "Button1")->geometry(), QRect(104, 160, 97, 25));
    QCOMPARE(Control<QPushButton>(form, "Button1")->text(), u"Искать"_s);
    QCOMPARE(Control<QPushButton>(form, "Button2")->geometry(), QRect(256, 160, 97, 25));
    QCOMPARE(Control<QPushButton>(form, "Button2")->text(), u"Отмена"_s);

    // Tab order: the check boxes, the edit fields, the buttons (the disabled fields are
    // skipped by the keyboard but keep their place).
    const char* order[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                           "CheckBox5", "Edit1",     "Edit2",     "Edit3",
                           "Edit4",     "Edit5",     "Button1",   "Button2"};
    QWidget* previous = Control<QWidget>(form, order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget* next = previous->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next->objectName(), QString::fromLatin1(order[i]));
        previous = next;
    }
}

// Without a main window: "Искать" asks for a search with the criteria as the table holds texts
// (Windows-1251), switched-off ones included with their texts, and leaves the window shown;
// only a hiding by the program reports Hidden.
void SearchWindowTest::aloneItAsksBySignalsAndHidesOnlyWhenTold()
{
    TForm2 form;
    QSignalSpy searches(&form, &TForm2::SearchRequested);
    QSignalSpy hidings(&form, &TForm2::Hidden);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, WindowDeadlineMs));
    Control<QCheckBox>(form, "CheckBox2")->setChecked(true);
    Control<QLineEdit>(form, "Edit2")->setText(u"Русь-2"_s);
    Control<QLineEdit>(form, "Edit4")->setText(u"ц"_s);
    Click(form, "Button1");
    QCOMPARE(searches.size(), 1);
    const auto criteria = searches[0][0].value<catalogue::Criteria>();
    for (std::size_t k = 0; k < criteria.size(); ++k) {
        QCOMPARE(criteria[k].on, k == 1);
    }
    QCOMPARE(criteria[1].text, platform::ToCp1251(u"Русь-2"_s));
    QCOMPARE(criteria[3].text, platform::ToCp1251(u"ц"_s));
    QVERIFY(form.isVisible());
    QCOMPARE(hidings.size(), 0);
    Click(form, "Button2");
    QVERIFY(!form.isVisible());
    QCOMPARE(hidings.size(), 1);
    QCOMPARE(searches.size(), 1);
}

void SearchWindowTest::searchDisablesTheMainWindowUntilHidden()
{
    Program program;
    Choose(program.Form1(), "N7");
    QVERIFY(program.Form2().isVisible());
    QVERIFY(!program.Form1().isEnabled());
    Click(program.Form2(), "Button2");
    QVERIFY(!program.Form2().isVisible());
    QVERIFY(program.Form1().isEnabled());

    // The close button hides it the same way, and the program goes on.
    Click(program.Form1(), "Button5");
    QVERIFY(!program.Form1().isEnabled());
    program.Form2().close();
    QVERIFY(!program.Form2().isVisible());
    QVERIFY(program.Form1().isEnabled());
    QVERIFY(program.Form1().isVisible());
    QVERIFY(program.ErrorBoxes().empty());
}

void SearchWindowTest::checkBoxesEnableTheirFieldsWhichKeepTheirTexts()
{
    Searching s;
    s.Criterion(4, u"12"_s);
    QVERIFY(s.Edit(4)->isEnabled());
    QCOMPARE(s.Edit(4)->text(), u"12"_s);
    s.Toggle(4);
    QVERIFY(!s.Edit(4)->isEnabled());
    QCOMPARE(s.Edit(4)->text(), u"12"_s);
    // Unchecked, the price no longer counts: every record is found.
    Click(s.program.Form2(), "Button1");
    QCOMPARE(RowsShown(s.program.Form1()).size(), 4);
    QVERIFY(s.program.ErrorBoxes().empty());
}

void SearchWindowTest::searchWithNothingCheckedShowsTheWholeFile()
{
    Searching s;
    // Whatever the table held is replaced by the file's records.
    s.program.Form1().CatalogueTable().SetRowCount(1);
    Click(s.program.Form2(), "Button1");
    QVERIFY(s.program.ErrorBoxes().empty());
    QVERIFY(!s.program.Form2().isVisible());
    QVERIFY(s.program.Form1().isEnabled());
    QCOMPARE(RowsShown(s.program.Form1()).size(), 4);
    QCOMPARE(RowsShown(s.program.Form1())[1], u"кнопочный|Русь-2|Телта|700|12"_s);
    QCOMPARE(s.program.Form1().windowTitle(), s.title);
}

void SearchWindowTest::searchKeepsTheRecordsMeetingEveryCriterion_data()
{
    QTest::addColumn<QList<int>>("criteria");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("models");
    QTest::newRow("kind, Cyrillic case ignored") << QList<int>{1} << QStringList{u"СОТОВЫЙ"_s}
                                                 << QStringList{u"Nokia 3310"_s, u"Nokia 6230"_s};
    QTest::newRow("maker and quantity")
        << QList<int>{3, 5} << QStringList{u"nokia"_s, u"12"_s} << QStringList{u"Nokia 6230"_s};
    QTest::newRow("model, Cyrillic")
        << QList<int>{2} << QStringList{u"русь-2"_s} << QStringList{u"Русь-2"_s};
    QTest::newRow("price in hex") << QList<int>{4} << QStringList{u"$5A"_s}
                                  << QStringList{u"Panasonic KX"_s};
}

void SearchWindowTest::searchKeepsTheRecordsMeetingEveryCriterion()
{
    QFETCH(QList<int>, criteria);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, models);
    Searching s;
    for (int i = 0; i < criteria.size(); ++i) {
        s.Criterion(criteria[i], texts[i]);
    }
    Click(s.program.Form2(), "Button1");
    QVERIFY(s.program.ErrorBoxes().empty());
    QStringList found;
    for (const QString& row : RowsShown(s.program.Form1())) {
        found << row.split(u'|')[1];
    }
    QCOMPARE(found, models);
    QVERIFY(!s.program.Form2().isVisible());
}

void SearchWindowTest::searchThatFailsLeavesTheWindowOpen()
{
    Searching s;
    s.Criterion(4, u"ц"_s);
    Click(s.program.Form2(), "Button1");
    QCOMPARE(s.program.ErrorBoxes().size(), 1u);
    QCOMPARE(s.program.ErrorBoxes()[0].text, u"'ц' is not a valid integer value."_s);
    QVERIFY(s.program.Form2().isVisible());
    QVERIFY(!s.program.Form1().isEnabled());
    QCOMPARE(RowsShown(s.program.Form1()).size(), 4);
    Click(s.program.Form2(), "Button2");
    QVERIFY(s.program.Form1().isEnabled());
}

void SearchWindowTest::searchOfAFileNotYetSavedChangesNothing()
{
    Searching s;
    Click(s.program.Form2(), "Button2");
    s.program.Answer({u"newfile.dat"_s, {}, {}, {}, {}, {}});
    Click(s.program.Form1(), "Button2");
    Click(s.program.Form1(), "Button1");
    const QStringList before = RowsShown(s.program.Form1());
    Click(s.program.Form1(), "Button5");
    Click(s.program.Form2(), "Button1");
    QVERIFY(s.program.ErrorBoxes().empty());
    QCOMPARE(RowsShown(s.program.Form1()), before);
    QVERIFY(!s.program.Form2().isVisible());
    QVERIFY(s.program.Form1().isEnabled());
}

void SearchWindowTest::settingsStayBetweenShowings()
{
    Searching s;
    s.Criterion(2, u"Русь"_s);
    s.Criterion(5, u"3"_s);
    s.Toggle(5);
    Click(s.program.Form2(), "Button2");
    Click(s.program.Form1(), "Button5");
    QVERIFY(s.Box(2)->isChecked());
    QCOMPARE(s.Edit(2)->text(), u"Русь"_s);
    QVERIFY(s.Edit(2)->isEnabled());
    QVERIFY(!s.Box(5)->isChecked());
    QCOMPARE(s.Edit(5)->text(), u"3"_s);
    QVERIFY(!s.Edit(5)->isEnabled());
    QVERIFY(s.program.ErrorBoxes().empty());
}

void SearchWindowTest::keysOfTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QString>("error");
    const QStringList everything = {u"Nokia 3310"_s, u"Русь-2"_s, u"Nokia 6230"_s,
                                    u"Panasonic KX"_s};
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Escape leaves like "Отмена" wherever the focus is: nothing searched.
    QTest::newRow("Escape in a check box") << u"CheckBox2"_s << int(Qt::Key_Escape) << none << 2
                                           << u"Русь-2"_s << false << everything << QString();
    QTest::newRow("Escape in an edit field") << u"Edit2"_s << int(Qt::Key_Escape) << none << 2
                                             << u"Русь-2"_s << false << everything << QString();
    QTest::newRow("Escape on Искать") << u"Button1"_s << int(Qt::Key_Escape) << none << 2
                                      << u"Русь-2"_s << false << everything << QString();
    // Return (or the keypad's Enter) in an edit field presses "Искать".
    QTest::newRow("Return in an edit field")
        << u"Edit2"_s << int(Qt::Key_Return) << none << 2 << u"Русь-2"_s << true
        << QStringList{u"Русь-2"_s} << QString();
    QTest::newRow("Enter in an edit field")
        << u"Edit2"_s << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 2
        << u"Русь-2"_s << true << QStringList{u"Русь-2"_s} << QString();
    // A search that fails keeps the window open, as from the button.
    QTest::newRow("Return, search fails")
        << u"Edit4"_s << int(Qt::Key_Return) << none << 4 << u"ц"_s << false << everything
        << u"'ц' is not a valid integer value."_s;
}

void SearchWindowTest::keysOfTheWindow()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, criterion);
    QFETCH(QString, text);
    QFETCH(bool, replaced);
    QFETCH(QStringList, models);
    QFETCH(QString, error);
    Searching s;
    TForm2& form = s.program.Form2();
    QVERIFY(WaitForKeyboard(form));
    s.Criterion(criterion, text);
    // The table shows a mark that only a search that ends replaces.
    s.program.Form1().CatalogueTable().SetCells(1, 4, platform::ToCp1251(u"метка"_s));
    auto* target = Control<QWidget>(form, focus.toStdString());
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);

    QStringList found;
    for (const QString& row : RowsShown(s.program.Form1())) {
        found << row.split(u'|')[1];
    }
    if (!replaced) {
        models.last() = u"метка"_s;
    }
    QCOMPARE(found, models);
    const bool fails = !error.isEmpty();
    QCOMPARE(s.program.ErrorBoxes().size(), fails ? 1u : 0u);
    if (fails) {
        QCOMPARE(s.program.ErrorBoxes()[0].text, error);
    }
    QCOMPARE(form.isVisible(), fails);
    QCOMPARE(s.program.Form1().isEnabled(), !fails);
    // The keys leave the settings as they were.
    QVERIFY(s.Box(criterion)->isChecked());
    QCOMPARE(s.Edit(criterion)->text(), text);
}

// The search window is the main window's transient child, so that a window manager keeps it
// above; when the disabled main window gets the keyboard (a click on it), the search window
// takes it back.
void SearchWindowTest::staysInFrontOfTheMainWindow()
{
    Searching s;
    TForm1& main = s.program.Form1();
    TForm2& search = s.program.Form2();
    QVERIFY(WaitForKeyboard(search));
    QCOMPARE(search.windowHandle()->transientParent(), main.windowHandle());
    QVERIFY(!main.isEnabled());
    main.windowHandle()->requestActivate();
    QVERIFY(WaitForKeyboard(main));
    QVERIFY(WaitForKeyboard(search));
    QVERIFY(search.isVisible());
    // Once the window is hidden the main window keeps the keyboard it is given.
    Click(search, "Button2");
    QVERIFY(WaitForKeyboard(main));
    main.windowHandle()->requestActivate();
    QVERIFY(WaitForKeyboard(main));
    // What the activation set off is handled, and none of it takes the keyboard back.
    QCoreApplication::processEvents();
    QCOMPARE(QGuiApplication::focusWindow(), main.windowHandle());
}

QTEST_MAIN(SearchWindowTest)
#include "search_window_test.moc"
