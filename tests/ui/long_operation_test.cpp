// The long commands (Open, Save, Save as, Search, the sorts, the CSV export) on a large file:
// the progress window, its "Отмена" leaving everything as it was, the windows taking no input
// meanwhile, and short commands showing no progress window at all.

#include "test_support.h"

#include "catalogue/record.h"
#include "document/CatalogueModel.h"
#include "ui/LongOperation.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>

using namespace testing_ui;
using namespace Qt::StringLiterals;

namespace {

// Enough records that every long step reports progress (a few times 16384 units at most between
// two reports) and looks at a stop after its first report.
constexpr int LargeRecords = 500000;

// The records of a large stock in no order of any column, made once.
const QByteArray& LargeFileBytes()
{
    static const QByteArray bytes = [] {
        QByteArray out(qsizetype{LargeRecords} * qsizetype{catalogue::RecordSize}, '\0');
        std::uint32_t x = 2463534242U;
        for (int i = 0; i < LargeRecords; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const catalogue::RowTexts row{"Kind" + std::to_string(x % 5),
                                          "Model-" + std::to_string(x),
                                          "Maker" + std::to_string(x % 40),
                                          std::to_string(x % 100000), std::to_string(i % 500)};
            catalogue::EncodeRow(
                row, std::span<char, catalogue::RecordSize>(out.data() + i * catalogue::RecordSize,
                                                            catalogue::RecordSize));
        }
        return out;
    }();
    return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// Everything a cancelled command must leave in the table: every cell and the current cell.
std::size_t Digest(const catalogue::Table& table)
{
    std::size_t digest =
        std::hash<int>{}(table.RowCount() * 31 + table.Col()) ^ std::hash<int>{}(table.Row());
    for (int r = 0; r < table.RowCount(); ++r) {
        for (const std::string& cell : table.RowAt(r)) {
            digest = digest * 1000003U ^ std::hash<std::string>{}(cell);
        }
    }
    return digest;
}

// Holds the next long step at its first progress, on its worker, until the test lets it go:
// what the test does while the step runs then certainly happens while it runs, however busy
// the machine is and however fast the step. `whileHeld`, when set, runs on the window's thread
// meanwhile, and the step goes on after it; otherwise Release() lets it go, also when given
// from `whileHeldLetsGo`, which runs on the window's thread as `whileHeld` does.
class StepHold : public catalogue::ProgressObserver
{
public:
    explicit StepHold(std::function<void()> whileHeld = {}) : whileHeld_(std::move(whileHeld))
    {
        LongOperation::StepObserver = this;
    }
    explicit StepHold(const std::function<void(StepHold&)>& whileHeldLetsGo)
        : whileHeld_([this, whileHeldLetsGo] { whileHeldLetsGo(*this); }), letsGoAfter_(false)
    {
        LongOperation::StepObserver = this;
    }
    ~StepHold()
    {
        Release();
        LongOperation::StepObserver = nullptr;
    }
    StepHold(const StepHold&) = delete;
    StepHold& operator=(const StepHold&) = delete;

    void Advanced(catalogue::Progress&) noexcept override
    {
        if (held_.exchange(true)) {
            return;
        }
        if (whileHeld_) {
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    whileHeld_();
                    if (letsGoAfter_) {
                        Release();
                    }
                },
                Qt::QueuedConnection);
        }
        // A deadline only so that a test that never lets go fails instead of hanging.
        if (!go_.try_acquire_for(std::chrono::minutes(2))) {
            timedOut_ = true;
        }
    }
    void Release()
    {
        if (!released_.exchange(true)) {
            go_.release();
        }
    }
    bool Held() const { return held_.load(); }
    bool TimedOut() const { return timedOut_.load(); }

private:
    std::function<void()> whileHeld_;
    bool letsGoAfter_ = true;
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> timedOut_{false};
    std::binary_semaphore go_{0};
};

// The user's asking for the exit as the platform hands it to the program: queued in the window
// system's queue, delivered when the program's event loop takes the user's input.
enum class ExitBy
{
    Keys,  // Ctrl+Q
    Close, // the window manager's close button
};

void GiveToWindowSystem(QWindow* window, ExitBy exit)
{
    if (exit == ExitBy::Keys) {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, u"\x11"_s);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier, u"\x11"_s);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    } else {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window);
    }
}

// Lets `hold` go once the window system's queue is empty, the program having taken what was in
// it; a program that leaves the input queued is let go after as many rounds of its event loop
// as `rounds`, with the input still there.
void LetGoOnceInputTaken(StepHold& hold, int rounds = 1000)
{
    if (QWindowSystemInterface::windowSystemEventsQueued() == 0 || rounds == 0) {
        hold.Release();
        return;
    }
    QMetaObject::invokeMethod(
        qApp, [&hold, rounds] { LetGoOnceInputTaken(hold, rounds - 1); }, Qt::QueuedConnection);
}

// Watches the progress window: how often it came up and what it said, and, when told, presses
// its "Отмена" as soon as its bar shows the step's first progress (the bar follows the step
// without pause in these tests) and then calls `afterCancel`: with a StepHold that holds the
// step at that progress and is let go there, the step is certainly stopped part-way.
class ProgressWindowWatch : public QObject
{
public:
    enum class Cancel
    {
        No,
        ByButton,
        ByEscape,
    };
    explicit ProgressWindowWatch(Cancel cancel) : cancel_(cancel)
    {
        qApp->installEventFilter(this);
    }
    ~ProgressWindowWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    QString cancelText;
    std::function<void()> afterCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr &&
            dialog->objectName() == QLatin1String(LongOperation::WindowName)) {
            ++shown;
            label = dialog->findChild<QLabel*>()->text();
            modality = dialog->windowModality();
            cancelText = dialog->findChild<QPushButton*>()->text();
            if (cancel_ != Cancel::No) {
                auto* bar = dialog->findChild<QProgressBar*>();
                connect(bar, &QProgressBar::valueChanged, this, [this, bar](int value) {
                    if (value > 0 && !cancelled_) {
                        cancelled_ = true;
                        if (cancel_ == Cancel::ByEscape) {
                            QTest::keyClick(bar->window(), Qt::Key_Escape);
                        } else {
                            QTest::mouseClick(bar->window()->findChild<QPushButton*>(),
                                              Qt::LeftButton);
                        }
                        if (afterCancel) {
                            afterCancel();
                        }
                    }
                });
            }
        }
        return false;
    }

private:
    Cancel cancel_;
    bool cancelled_ = false;
};

bool ProgressWindowLeft()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(LongOperation::WindowName)) {
            return true;
        }
    }
    return false;
}

// The program with the large stock open ("склад.dat").
struct LargeStockOpen
{
    LargeStockOpen() : path(program.PathOf(u"склад.dat"_s))
    {
        WriteBytes(path, LargeFileBytes());
        OpenThroughButton(program, path);
        if (program.Form1().CatalogueTable().RowCount() != LargeRecords + 1) {
            qFatal("the large stock did not open");
        }
    }

    Program program;
    QString path;
};

} // namespace

class LongOperationTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void progressWindowNamesTheStepWhileTheWindowPaints();
    void windowsTakeNoInputBeforeTheProgressWindowShows();
    void exitAskedBeforeTheProgressWindowShowsIsKept_data();
    void exitAskedBeforeTheProgressWindowShowsIsKept();
    void errorOfALongStepComesInItsBoxAfterTheProgressWindow();
    void shortCommandsShowNoProgressWindow();
    void exitDuringAStepNeitherSpinsNorEndsTheWait();
};

void LongOperationTest::init()
{
    // The window comes up at once and its bar follows the step without pause, so that
    // "Отмена" lands early in the step.
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(0);
    LongOperation::ProgressBarInterval = std::chrono::milliseconds(0);
}

void LongOperationTest::cleanup()
{
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(500);
    LongOperation::ProgressBarInterval = std::chrono::milliseconds(100);
}

// Each command runs over the large stock and is cancelled part-way.
// What it would have changed stays: the table (its cells, order and current cell), the current
// file, the title, the file written to and the folder's entries. No box comes, and the window
// takes commands again.
void LongOperationTest::cancelLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Open") << u"Open"_s << u"Открытие другой.dat…"_s << false;
    QTest::newRow("Open, Escape") << u"Open"_s << u"Открытие другой.dat…"_s << true;
    QTest::newRow("Export, Escape") << u"Export"_s << u"Экспорт в прежний.csv…"_s << true;
    QTest::newRow("Save") << u"Save"_s << u"Сохранение склад.dat…"_s << false;
    QTest::newRow("Save as") << u"Save as"_s << u"Сохранение прежний.dat…"_s << false;
    QTest::newRow("Search") << u"Search"_s << u"Поиск в склад.dat…"_s << false;
    QTest::newRow("Export") << u"Export"_s << u"Экспорт в прежний.csv…"_s << false;
    for (const char* sort : {"N8", "N9", "N14", "N15", "N16"}) {
        QTest::newRow(sort) << QString::fromLatin1(sort) << u"Сортировка…"_s << false;
    }
}

void LongOperationTest::cancelLeavesEverythingAsItWas()
{
    QFETCH(QString, command);
    QFETCH(QString, step);
    QFETCH(bool, byEscape);
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    LargeStockOpen o;
    TForm1& form = o.program.Form1();
    // The table no longer as the file holds it, so that a save or a search that went through
    // would show; the current cell away from the first.
    Choose(form, "N12");
    form.CatalogueTable().SetCurrent(3, 7);
    const QString other = o.program.PathOf(u"другой.dat"_s);
    // Four times the stock: the load reads over all cores, and must last long enough to be
    // stopped part-way.
    WriteBytes(other, LargeFileBytes().repeated(4));
    const QString formerData = o.program.PathOf(u"прежний.dat"_s);
    WriteBytes(formerData, LargeFileBytes().left(qsizetype{3} * 104));
    const QString formerCsv = o.program.PathOf(u"прежний.csv"_s);
    WriteBytes(formerCsv, "former");
    const std::size_t table = Digest(form.CatalogueTable());
    const QString title = form.windowTitle();
    const QByteArray stock = FileBytes(o.path);
    const QStringList entries = QDir(o.program.Folder()).entryList(QDir::Files | QDir::Hidden);
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(0);

    // The step is held at its first progress until "Отмена" has been pressed, and looks at
    // the stop right after.
    StepHold hold;
    ProgressWindowWatch watch(byEscape ? ProgressWindowWatch::Cancel::ByEscape
                                       : ProgressWindowWatch::Cancel::ByButton);
    watch.afterCancel = [&hold] { hold.Release(); };
    if (command == u"Open"_s) {
        // The deletion is not saved: the question before it goes is answered "Нет".
        o.program.AnswerQuestions({platform::Answer::No});
        OpenThroughButton(o.program, other);
    } else if (command == u"Save"_s) {
        Click(form, "Button3");
    } else if (command == u"Save as"_s) {
        o.program.ChooseFiles({formerData});
        Choose(form, "N13");
    } else if (command == u"Search"_s) {
        Click(form, "Button5");
        Click(o.program.Form2(), "Button1");
        // A stopped search did not end normally: the search window stays for another try.
        QVERIFY(o.program.Form2().isVisible());
    } else if (command == u"Export"_s) {
        o.program.ChooseFiles({formerCsv});
        Choose(form, "N17");
    } else {
        Choose(form, qPrintable(command));
    }

    QVERIFY(hold.Held());
    QVERIFY(!hold.TimedOut());
    QCOMPARE(watch.shown, 1);
    QCOMPARE(watch.label, step);
    QVERIFY(o.program.ErrorBoxes().empty());
    QVERIFY(!ProgressWindowLeft());
    QCOMPARE(Digest(form.CatalogueTable()), table);
    QCOMPARE(form.DataFileName(), o.path);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(FileBytes(o.path), stock);
    QCOMPARE(FileBytes(formerData).size(), 3 * 104);
    QCOMPARE(FileBytes(formerCsv), QByteArray("former"));
    QCOMPARE(QDir(o.program.Folder()).entryList(QDir::Files | QDir::Hidden), entries);

    // The window takes commands again: "Открыть" brings up its file dialog.
    o.program.Form2().hide();
    const int dialogs = o.program.FileDialogsShown();
    o.program.AnswerQuestions({platform::Answer::No});
    o.program.ChooseFiles({std::nullopt});
    Click(form, "Button4");
    QCOMPARE(o.program.FileDialogsShown(), dialogs + 1);
}

// While the progress window is up the main window still paints the table, and the window says
// what happens: the step, a bar that moves on, "Отмена"; it is application-modal.
void LongOperationTest::progressWindowNamesTheStepWhileTheWindowPaints()
{
    Program program;
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteBytes(path, LargeFileBytes());
    ProgressWindowWatch watch(ProgressWindowWatch::Cancel::No);
    bool painted = false;
    bool windowUp = false;
    // The load is held at its first progress while the main window is grabbed.
    const StepHold hold([&] {
        windowUp = ProgressWindowLeft();
        const QImage shot = program.Form1().grab().toImage();
        painted = !shot.isNull() && shot.pixel(2, 2) != shot.pixel(shot.width() / 2, 60);
    });
    OpenThroughButton(program, path);
    QVERIFY(hold.Held());
    QVERIFY(windowUp);
    QCOMPARE(watch.shown, 1);
    QCOMPARE(watch.label, u"Открытие склад.dat…"_s);
    QCOMPARE(watch.modality, Qt::ApplicationModal);
    QCOMPARE(watch.cancelText, u"Отмена"_s);
    QVERIFY(painted);
    QCOMPARE(program.Form1().CatalogueTable().RowCount(), LargeRecords + 1);
    QVERIFY(!ProgressWindowLeft());
}

// Before the progress window shows, the windows are held off too: a click on a button and a
// menu key go nowhere. A close asks for the exit: the Open stops, as by "Отмена", leaving the
// list as it was, and the program then ends (no changes, no question).
void LongOperationTest::windowsTakeNoInputBeforeTheProgressWindowShows()
{
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    Program program;
    const QString path = program.PathOf(u"склад.dat"_s);
    WriteBytes(path, LargeFileBytes());
    TForm1& form = program.Form1();
    bool closed = true;
    // The input comes while the load is held at its first progress.
    const StepHold hold([&] {
        Click(form, "Button2");                                 // Create: would ask for a name
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier); // Open: would show its dialog
        closed = form.close();
    });
    OpenThroughButton(program, path);
    QVERIFY(hold.Held());
    QVERIFY(!closed);
    QVERIFY(program.AskedPrompts().empty());
    QCOMPARE(program.FileDialogsShown(), 1);
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(form.CatalogueTable().RowCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), WindowDeadlineMs);
    QVERIFY(program.QuestionsAsked().empty());
}

// An exit asked while a step runs, before its progress window shows, is kept as one asked over
// the progress window: a sort or a search stops, leaving the list as it was, and a save
// finishes; then the program ends, with no question (nothing is left unsaved). The input
// comes through the window system's queue, as the user's does, while the step is held.
void LongOperationTest::exitAskedBeforeTheProgressWindowShowsIsKept_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("Sort, Ctrl+Q") << u"N15"_s << true;
    QTest::newRow("Sort, close") << u"N15"_s << false;
    QTest::newRow("Search, Ctrl+Q") << u"Search"_s << true;
    QTest::newRow("Search, close") << u"Search"_s << false;
    QTest::newRow("Save, Ctrl+Q") << u"Save"_s << true;
    QTest::newRow("Save, close") << u"Save"_s << false;
}

void LongOperationTest::exitAskedBeforeTheProgressWindowShowsIsKept()
{
    QFETCH(QString, command);
    QFETCH(bool, byKeys);
    const ExitBy exit = byKeys ? ExitBy::Keys : ExitBy::Close;
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    LargeStockOpen o;
    TForm1& form = o.program.Form1();
    ProgressWindowWatch watch(ProgressWindowWatch::Cancel::No);
    if (command == u"Save"_s) {
        // A change for the save to write, which the exit then finds written.
        Choose(form, "N12");
    }
    const std::size_t table = Digest(form.CatalogueTable());
    StepHold hold([&form, exit](StepHold& held) {
        GiveToWindowSystem(form.windowHandle(), exit);
        LetGoOnceInputTaken(held);
    });
    if (command == u"Search"_s) {
        Click(form, "Button5");
        Click(o.program.Form2(), "Button1");
    } else if (command == u"Save"_s) {
        Click(form, "Button3");
    } else {
        Choose(form, qPrintable(command));
    }
    QVERIFY(hold.Held());
    QVERIFY(!hold.TimedOut());
    QCOMPARE(watch.shown, 0);
    QVERIFY(o.program.ErrorBoxes().empty());
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), WindowDeadlineMs);
    QVERIFY(o.program.QuestionsAsked().empty());
    QCOMPARE(Digest(form.CatalogueTable()), table);
    if (command == u"Save"_s) {
        QCOMPARE(FileBytes(o.path).size(), qsizetype{LargeRecords - 1} * 104);
    }
}

// An error ends the step as it ends a short one: the progress window gone, then the box with
// its message, without the busy cursor; the table as the failed sort leaves it.
void LongOperationTest::errorOfALongStepComesInItsBoxAfterTheProgressWindow()
{
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    LargeStockOpen o;
    TForm1& form = o.program.Form1();
    const int bad = LargeRecords - 10;
    form.CatalogueTable().SetCells(catalogue::PriceColumn, bad, "12x");
    std::int32_t largest = 0;
    for (int r = 1; r < bad; ++r) {
        largest = std::max(
            largest, catalogue::StrToInt(form.CatalogueTable().Cells(catalogue::PriceColumn, r)));
    }
    LongOperation::ProgressWindowDelay = std::chrono::milliseconds(0);
    ProgressWindowWatch watch(ProgressWindowWatch::Cancel::No);
    bool windowUnderBox = true;
    const auto recordBox = o.program.Answerers().errorBox;
    o.program.Answerers().errorBox = [&](const QString& caption, const QString& text) {
        windowUnderBox = ProgressWindowLeft();
        recordBox(caption, text);
    };
    Choose(form, "N15");
    QCOMPARE(watch.shown, 1);
    QCOMPARE(o.program.ErrorBoxes().size(), 1u);
    QCOMPARE(o.program.ErrorBoxes()[0].text, u"'12x' is not a valid integer value."_s);
    QVERIFY(!windowUnderBox);
    QVERIFY(!o.program.BusyCursorUnderErrorBox());
    // The exchange sort's first pass moved the largest price before the bad one down to it.
    QCOMPARE(form.CatalogueTable().Cells(catalogue::PriceColumn, bad), "12x");
    QCOMPARE(form.CatalogueTable().Cells(catalogue::PriceColumn, bad - 1), std::to_string(largest));
}

// Commands on a small stock end before the delay: no progress window, not even briefly. The
// delay is an hour here, so that a slow machine cannot make one of them last as long; a
// window shown at a step's start would still show.
void LongOperationTest::shortCommandsShowNoProgressWindow()
{
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    Program program;
    ProgressWindowWatch watch(ProgressWindowWatch::Cancel::No);
    const QString path = OpenStock(program, ThreePhones());
    TForm1& form = program.Form1();
    for (const char* sort : {"N8", "N9", "N14", "N15", "N16"}) {
        Choose(form, sort);
    }
    Click(form, "Button3");
    program.ChooseFiles({program.PathOf(u"копия.dat"_s), program.PathOf(u"склад.csv"_s)});
    Choose(form, "N13");
    Choose(form, "N17");
    Click(form, "Button5");
    Click(program.Form2(), "Button1");
    QVERIFY(program.ErrorBoxes().empty());
    QCOMPARE(FileBytes(program.PathOf(u"копия.dat"_s)).size(), 3 * 104);
    QVERIFY(!FileBytes(program.PathOf(u"склад.csv"_s)).isEmpty());
    QCOMPARE(watch.shown, 0);
}

// The program told to quit while a step runs (QCoreApplication::exit(), after which every
// nested exec() returns at once): the wait still sleeps between the events that come, takes
// them, and ends when the step ends, not before. The step is held until the test's own
// `release` is given, which an event queued after the exit does; the wait's rounds
// are the event loop's sleeps, a handful here, where a wait that spun would count none or
// thousands.
void LongOperationTest::exitDuringAStepNeitherSpinsNorEndsTheWait()
{
    LongOperation::ProgressWindowDelay = std::chrono::hours(1);
    QWidget window;
    std::binary_semaphore release{0};
    int rounds = 0;
    const QMetaObject::Connection counting =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                &window, [&rounds] { ++rounds; });
    bool released = false;
    QTimer::singleShot(0, &window, [&] {
        QCoreApplication::exit(0);
        QMetaObject::invokeMethod(
            &window,
            [&] {
                released = true;
                release.release();
            },
            Qt::QueuedConnection);
    });
    bool stepEnded = false;
    LongOperation::Run(&window, u"Шаг…"_s, LongOperation::OnExit::Stop, [&](catalogue::Progress&) {
        release.acquire();
        stepEnded = true;
    });
    disconnect(counting);
    QVERIFY(released);
    QVERIFY(stepEnded);
    QVERIFY2(rounds > 0 && rounds < 20, qPrintable(QString::number(rounds)));
    // An exit holds every later exec() off until an outermost one has run and returned.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

QTEST_MAIN(LongOperationTest)
#include "long_operation_test.moc"
