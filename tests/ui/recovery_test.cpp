// The document's recovery copy as the windows keep it and the start-up offers it, and the
// question before a save replaces a file that another program changed.

#include "test_support.h"
#include "tests/document/inline_runner.h"

#include "catalogue/file/memory_room.h"
#include "catalogue/recovery/copy_folder.h"
#include "catalogue/recovery/recovered_copy.h"
#include "catalogue/recovery/recovery_copy.h"
#include "document/CodePage1251.h"
#include "document/RecoveryKeeper.h"
#include "tests/support/first_advance_hold.h"
#include "ui/RecoveryOffer.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using catalogue::RowTexts;
using catalogue::recovery::CopyOrigin;
using catalogue::recovery::JournalStep;
using catalogue::recovery::RecoveryCopy;
using namespace Qt::StringLiterals;
using platform::Answer;
using testing_ui::Program;

namespace {

// Table rows hold their texts as CP1251 bytes, so Cyrillic literals go through this conversion.
// ASCII has the same bytes in CP1251, which is why texts such as "Nokia" are written in these
// tests without it.
std::string W(const char16_t* text)
{
    return platform::ToCp1251(QStringView(text));
}

// The texts of a row run type, name, maker, price, quantity. The prices 1500, 350 and 700 are out
// of order, so a sort by price moves rows, and just one row has the maker "Nokia", which the
// search test counts on.
std::vector<RowTexts> Stock()
{
    return {{W(u"сотовый"), "Nokia 3310", "Nokia", "1500", "3"},
            {W(u"дисковый"), W(u"ТА-68"), W(u"Красная заря"), "350", "2"},
            {W(u"кнопочный"), W(u"Русь-2"), W(u"Телта"), "700", "12"}};
}

// Compares the data rows and the current cell. The row counts come first: a mismatch returns from
// here before the loop can ask `actual` for a row it does not have. Row 0 is the header and is
// skipped.
void ExpectSameTable(const catalogue::Table& expected, const catalogue::Table& actual)
{
    QCOMPARE(actual.RowCount(), expected.RowCount());
    for (int row = 1; row < expected.RowCount(); ++row) {
        QVERIFY2(actual.RowAt(row) == expected.RowAt(row), qPrintable(u"row %1"_s.arg(row)));
    }
    // The position counts too: a recovered table has to come back with the same current cell, not
    // just the same texts.
    QCOMPARE(actual.Col(), expected.Col());
    QCOMPARE(actual.Row(), expected.Row());
}

// A file that cannot be opened gives an empty array, the same as an empty file would.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a program that ended without saving leaves: a copy of `table` with `steps` after it,
// its lock free once the copy object goes.
std::filesystem::path LeaveCopy(const std::filesystem::path& folder, const CopyOrigin& origin,
                                const catalogue::Table& table, std::vector<JournalStep> steps)
{
    RecoveryCopy copy(folder);
    // The base goes in first, because the journal steps that follow are changes to be replayed on
    // top of it.
    copy.WriteBaseFromTable(copy.BeginBase(), table, origin);
    for (JournalStep& step : steps) {
        copy.Record(std::move(step));
        // A flush after each step puts the steps into the file one by one, in the order given,
        // before the copy object is destroyed.
        copy.Flush();
    }
    return copy.File();
}

// The origin of a list that has a file name. A default CopyOrigin stands for a list without one,
// which the offer words differently.
CopyOrigin Named(const std::string& name)
{
    CopyOrigin origin;
    origin.hasName = true;
    origin.name = name;
    return origin;
}

// One row is set aside for the header, so the stock lands in rows 1 to 3 and RowCount() is 4.
catalogue::Table StockTable()
{
    catalogue::Table table;
    table.SetRowCount(1);
    for (const RowTexts& row : Stock()) {
        table.Append(row);
    }
    table.PrintHeader();
    return table;
}

// More rows than the keeper's worker reads at once.
constexpr int ManyRows = 3 * catalogue::recovery::BaseRows::DefaultRowsPerPart;

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again for each data row, so no test sees
    // another's table, questions or copies.
    void init()
    {
        program_ = std::make_unique<Program>();
        // Only the path is set here. A test that puts its own file into the folder has to create
        // the folder first.
        folder_ = std::filesystem::path(program_->PathOf(u"data"_s).toStdString()) / "recovery";
    }
    // Destroys the program before the next init() builds another. Without this the assignment in
    // init() would construct the new Program while the old one was still alive.
    void cleanup() { program_.reset(); }

    void EveryStepReachesTheCopy()
    {
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        testing_ui::OpenStock(*program_, Stock());
        document.Add({"a", "b", "c", "1", "2"});
        document.Table().SetCurrent(1, 2);
        document.ChangeCurrentCell(W(u"Новое"));
        document.Sort(runner_, catalogue::PriceColumn);
        document.DeleteCurrentRow();
        document.Undo();
        document.Undo();
        document.Redo();
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        keeper.BringUpToDate();
        const std::filesystem::path copy = keeper.CopyFile();
        QVERIFY(!copy.empty());
        QCOMPARE(std::filesystem::status(folder_).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_all);
        QCOMPARE(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        ExpectSameTable(document.Table(), catalogue::recovery::ReadRecoveryCopy(copy).table);

        program_->Form1().Button3Click();
        keeper.BringUpToDate();
        QVERIFY(!std::filesystem::exists(copy));
    }

    // Several rows at once reach the copy each as one step: the copy gives the table, also
    // after the step is undone and redone.
    void SeveralRowsReachTheCopy_data()
    {
        QTest::addColumn<std::function<void(TCatalogueDocument&)>>("change");
        const auto import = [this](int rows) {
            return [this, rows](TCatalogueDocument& document) {
                std::string text;
                for (int row = 1; row <= rows; ++row) {
                    text +=
                        "k;" + std::to_string(row) + ";m;\"1 000\";" + std::to_string(row) + "\r\n";
                }
                const QString csv = program_->PathOf(u"поставка.csv"_s);
                QFile file(csv);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(text.data(), static_cast<qint64>(text.size()));
                file.close();
                QCOMPARE(document.Import(runner_, csv), rows);
            };
        };
        QTest::newRow("a paste") << std::function([](TCatalogueDocument& document) {
            QCOMPARE(document.Paste("a\tb\tc\t1\t2\n\"d\"\"x\"\te\tf\t3\t4\n"), 2);
        });
        QTest::newRow("an import") << std::function(import(3));
        QTest::newRow("an import of many rows") << std::function(import(ManyRows));
        QTest::newRow("a delete of a range") << std::function([](TCatalogueDocument& document) {
            document.Table().SetCurrent(2, 1);
            document.DeleteRows(1, 2);
        });
    }
    void SeveralRowsReachTheCopy()
    {
        QFETCH(std::function<void(TCatalogueDocument&)>, change);
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        testing_ui::OpenStock(*program_, Stock());
        document.Add({"a", "b", "c", "1", "2"});
        change(document);
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        const auto expectCopy = [&] {
            keeper.BringUpToDate();
            ExpectSameTable(document.Table(),
                            catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).table);
        };
        expectCopy();
        document.Undo();
        expectCopy();
        document.Redo();
        expectCopy();
    }

    // A search of every record: its rows become the copy's base, which the keeper's worker
    // reads from the table while the window goes on. A change made while it is held part-way,
    // wherever the change falls, reaches the copy.
    void ChangeWhileTheSearchsBaseIsReadReachesTheCopy_data()
    {
        QTest::addColumn<std::function<void(TForm1&)>>("change");
        const auto changeCell = [](int row) {
            return [row](TForm1& form) {
                form.Document().Table().SetCurrent(1, row);
                form.Document().ChangeCurrentCell("changed meanwhile");
            };
        };
        QTest::newRow("a cell read already") << std::function(changeCell(1));
        QTest::newRow("a cell not read yet") << std::function(changeCell(ManyRows));
        QTest::newRow("a row added") << std::function([](TForm1& form) {
            form.Document().Add({"a", "b", "c", "1", "2"});
        });
        QTest::newRow("a sort") << std::function([](TForm1& form) {
            testing_document::InlineRunner runner;
            form.Document().Sort(runner, catalogue::PriceColumn);
        });
        QTest::newRow("a row deleted") << std::function([](TForm1& form) {
            form.Document().Table().SetCurrent(0, 2);
            form.Document().DeleteCurrentRow();
        });
    }
    void ChangeWhileTheSearchsBaseIsReadReachesTheCopy()
    {
        QFETCH(std::function<void(TForm1&)>, change);
        TCatalogueDocument& document = program_->Form1().Document();
        testsupport::FirstAdvanceHold hold;
        document.KeepRecoveryCopy(folder_, &hold);
        std::vector<RowTexts> rows;
        for (int row = 1; row <= ManyRows; ++row) {
            // Prices that fall out of order, so that the sort moves rows.
            rows.push_back({"k", std::to_string(row), "m", std::to_string(row * 7919 % 1000), "1"});
        }
        testing_ui::OpenStock(*program_, rows);
        QCOMPARE(document.Search(runner_, catalogue::Criteria()), ManyRows);
        QVERIFY(hold.WaitUntilHeld());
        change(program_->Form1());
        hold.Release();

        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        keeper.BringUpToDate();
        ExpectSameTable(document.Table(),
                        catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).table);
    }

    // Undone back to what the file holds, the work has nothing to recover: the copy goes. A
    // redo after that starts a copy again.
    void StepsBackToTheFileRemoveTheCopy_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("a deletion") << false;
        QTest::newRow("a search") << true;
    }
    void StepsBackToTheFileRemoveTheCopy()
    {
        QFETCH(bool, search);
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        testing_ui::OpenStock(*program_, Stock());
        if (search) {
            catalogue::Criteria criteria;
            criteria[catalogue::MakerColumn] = {true, "Nokia"};
            QCOMPARE(document.Search(runner_, criteria), 1);
        } else {
            document.DeleteCurrentRow();
        }
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        keeper.BringUpToDate();
        const std::filesystem::path copy = keeper.CopyFile();
        QVERIFY(std::filesystem::exists(copy));

        document.Undo();
        keeper.BringUpToDate();
        QVERIFY(!document.Modified());
        QVERIFY(keeper.CopyFile().empty());
        QVERIFY(std::filesystem::is_empty(folder_));

        document.Redo();
        keeper.BringUpToDate();
        ExpectSameTable(document.Table(),
                        catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).table);
    }

    // The copy keeps the search whose rows the table holds just while a save of them over the
    // file searched would ask: after a change, not once the search is undone, again once it is
    // redone; and after a save as another file, the search of the first file.
    void CopyKeepsTheSearchWhileItsRowsWouldAsk()
    {
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        const QString path = testing_ui::OpenStock(*program_, Stock());
        // A change before the search: undone, the search leaves a list still to recover.
        document.DeleteCurrentRow();
        catalogue::Criteria criteria;
        criteria[catalogue::MakerColumn] = {true, "Nokia"};
        QCOMPARE(document.Search(runner_, criteria), 1);
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        const auto kept = [&keeper] {
            keeper.BringUpToDate();
            return catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).origin.search;
        };
        const catalogue::recovery::SearchedRows searched{QFile::encodeName(path).toStdString(), 1,
                                                         3};
        QCOMPARE(kept(), std::optional(searched));
        document.ChangeCurrentCell("Nokia 3310i");
        QCOMPARE(kept(), std::optional(searched));
        document.Undo();
        QCOMPARE(kept(), std::optional(searched));
        document.Undo();
        QVERIFY(document.Modified());
        QCOMPARE(kept(), std::nullopt);
        document.Redo();
        QCOMPARE(kept(), std::optional(searched));

        document.SaveAs(runner_, program_->PathOf(u"nokia.dat"_s));
        document.ChangeCurrentCell("Nokia 3310i");
        const catalogue::recovery::RecoveredWork work =
            catalogue::recovery::ReadRecoveryCopy((keeper.BringUpToDate(), keeper.CopyFile()));
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(work.origin.name)),
                 program_->PathOf(u"nokia.dat"_s));
        QCOMPARE(work.origin.search, std::optional(searched));
    }

    // The first change takes the file as the copy's base, unless the file changed since it was
    // read; the table is then the base. An undo back to the file before that fallback runs
    // leaves no copy.
    void FileChangedUnderTheFirstChangeThenUndoneLeavesNoCopy()
    {
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        const QString path = testing_ui::OpenStock(*program_, Stock());
        // Another program's save: a new file under the name.
        const QString other = program_->PathOf(u"other.dat"_s);
        testing_ui::WriteDataFile(other, {Stock()[0]});
        // The rename has to fall between opening the file and the first change: the document has
        // then read the old file while the name already leads to a new one.
        QVERIFY(std::rename(QFile::encodeName(other).constData(),
                            QFile::encodeName(path).constData()) == 0);
        document.DeleteCurrentRow();
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        // The worker finds the file changed and asks the window for the table as the base;
        // that request waits in the event queue.
        keeper.BringUpToDate();
        // The undo must come before processEvents(), so that the waiting request finds the
        // document already back at what it read from the file.
        document.Undo();
        QCoreApplication::processEvents();
        // Lets the worker finish whatever the delivered request gave it, so that the folder is
        // checked in its final state.
        keeper.BringUpToDate();
        QVERIFY(keeper.CopyFile().empty());
        QVERIFY(std::filesystem::is_empty(folder_));
    }

    // A recovery folder that others may write in keeps no copy; no box says so, only the
    // status line, and only while the table differs from its file.
    void SharedFolderShowsNoCopyWhileTheTableDiffers()
    {
        std::filesystem::create_directories(folder_);
        QVERIFY(::chown(folder_.c_str(), 65534, 65534) == 0 || ::geteuid() != 0);
        std::filesystem::permissions(folder_, std::filesystem::perms::all);
        TCatalogueDocument& document = program_->Form1().Document();
        bool refused = false;
        try {
            document.KeepRecoveryCopy(folder_);
        } catch (const catalogue::recovery::SharedCopyFolder&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(document.RecoveryKeeper() == nullptr);
        const auto* noCopy = program_->Form1().findChild<QLabel*>(u"StatusNoCopy"_s);
        QVERIFY(noCopy != nullptr);
        testing_ui::OpenStock(*program_, Stock());
        QVERIFY(noCopy->isHidden());
        document.DeleteCurrentRow();
        QVERIFY(!noCopy->isHidden());
        QCOMPARE(noCopy->text(), u"Копия не ведётся"_s);
        QCOMPARE(noCopy->toolTip(),
                 u"Папка %1 доступна другим пользователям"_s.arg(QString::fromStdString(folder_)));
        document.Undo();
        QVERIFY(noCopy->isHidden());
        QVERIFY(program_->QuestionsAsked().empty());
    }

    // A copy that cannot be written shows "Копия не ведётся" with the error as the error box
    // shows it; a change tries again once the retry's delay has passed (not before), and the
    // note goes once the copy is written.
    void FailedCopyIsShownAndTriedAgainAtALaterChange()
    {
        TCatalogueDocument& document = program_->Form1().Document();
        document.KeepRecoveryCopy(folder_);
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        const auto* noCopy = program_->Form1().findChild<QLabel*>(u"StatusNoCopy"_s);
        QVERIFY(noCopy != nullptr);
        testing_ui::OpenStock(*program_, Stock());
        // The folder is gone: no base can be made in it.
        std::filesystem::remove_all(folder_);
        document.DeleteCurrentRow();
        keeper.BringUpToDate();
        QTRY_VERIFY(!noCopy->isHidden());
        QCOMPARE(noCopy->toolTip(), u"File not found."_s);
        QVERIFY(keeper.CopyFile().empty());
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        // Within the delay a change is not a new try.
        document.DeleteCurrentRow();
        keeper.BringUpToDate();
        QCoreApplication::processEvents();
        QVERIFY(keeper.CopyFile().empty());
        QVERIFY(!noCopy->isHidden());
        keeper.SetRetryDelay(0);
        document.DeleteCurrentRow();
        keeper.BringUpToDate();
        QTRY_VERIFY(noCopy->isHidden());
        QVERIFY(!keeper.CopyFile().empty());
        ExpectSameTable(document.Table(),
                        catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).table);
    }

    void YesShowsTheTableNoDeletesCancelKeeps_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Да") << Answer::Yes;
        QTest::newRow("Нет") << Answer::No;
        QTest::newRow("Отмена") << Answer::Cancel;
    }
    void YesShowsTheTableNoDeletesCancelKeeps()
    {
        QFETCH(Answer, answer);
        const catalogue::Table base = StockTable();
        const std::filesystem::path copy =
            LeaveCopy(folder_, Named("/shop/stock.dat"), base,
                      {JournalStep{catalogue::AppendRows{{{"x", "y", "z", "5", "6"}}}}});
        catalogue::Table expected = base;
        expected.Append({"x", "y", "z", "5", "6"});
        program_->AnswerQuestions({answer});
        TCatalogueDocument& document = program_->Form1().Document();
        OfferRecoveries(&program_->Form1(), document, folder_);
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QVERIFY(program_->QuestionsAsked()[0].text.startsWith(
            u"Найдены несохранённые изменения файла /shop/stock.dat от "_s));
        // The last change's date and time, as "24.12.2026 17:54".
        QVERIFY(
            QRegularExpression(u" от \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\. Восстановить\\?$"_s)
                .match(program_->QuestionsAsked()[0].text)
                .hasMatch());
        QCOMPARE(std::filesystem::exists(copy), answer == Answer::Cancel);
        if (answer == Answer::Yes) {
            ExpectSameTable(expected, document.Table());
            QVERIFY(document.Modified());
            QCOMPARE(document.FileName(), u"/shop/stock.dat"_s);
        } else {
            QVERIFY(!document.Modified());
        }
    }

    // A copy too large for the memory there is is never read into it: the question offers to
    // delete it, "Нет" keeps it for a start with more room, and the next copy is asked about.
    void CopyTooLargeForTheMemoryIsOfferedForDeletion()
    {
        const std::filesystem::path older =
            LeaveCopy(folder_, Named("older.dat"), StockTable(), {});
        const std::filesystem::path newer =
            LeaveCopy(folder_, Named("/shop/stock.dat"), StockTable(),
                      {JournalStep{catalogue::DeleteRows{{1}}}});
        catalogue::MeasureMemoryRoomAsForTests(catalogue::MemoryHeadroom + 64);
        program_->AnswerQuestions({Answer::No, Answer::Yes});
        OfferRecoveries(&program_->Form1(), program_->Form1().Document(), folder_);
        catalogue::MeasureMemoryRoomAsForTests(UINT64_MAX);
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{2});
        QVERIFY(QRegularExpression(u"^Несохранённые изменения файла /shop/stock.dat от "
                                   u"\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d не помещаются в "
                                   u"память\\. Удалить их копию\\?$"_s)
                    .match(program_->QuestionsAsked()[0].text)
                    .hasMatch());
        QVERIFY(program_->QuestionsAsked()[1].text.startsWith(
            u"Несохранённые изменения файла older.dat от "_s));
        QVERIFY(std::filesystem::exists(newer));
        QVERIFY(!std::filesystem::exists(older));
        QVERIFY(!program_->Form1().Document().Modified());
    }

    // After "Да" the recovered copy stays, held, until this program's own copy holds its work:
    // a kill before that leaves it for the next start. Then it goes.
    void RecoveredCopyStaysUntilTheNewCopyHoldsItsWork()
    {
        catalogue::Table base;
        base.SetRowCount(1);
        for (int row = 1; row <= ManyRows; ++row) {
            base.Append({"k", std::to_string(row), "m", "1", "1"});
        }
        base.PrintHeader();
        const std::filesystem::path copy = LeaveCopy(folder_, Named("stock.dat"), base, {});
        TCatalogueDocument& document = program_->Form1().Document();
        testsupport::FirstAdvanceHold hold;
        document.KeepRecoveryCopy(folder_, &hold);
        program_->AnswerQuestions({Answer::Yes});
        OfferRecoveries(&program_->Form1(), document, folder_);
        QVERIFY(hold.WaitUntilHeld());
        QVERIFY(std::filesystem::exists(copy));
        // Still held by this program.
        QVERIFY(!catalogue::recovery::ClaimedCopy::Claim(copy));
        hold.Release();
        TRecoveryKeeper& keeper = *document.RecoveryKeeper();
        keeper.BringUpToDate();
        QVERIFY(!std::filesystem::exists(copy));
        ExpectSameTable(base, catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile()).table);
    }

    // What a killed program leaves that no copy names goes at the next start: a journal that
    // never held a header, a base its journal does not name; the copies themselves stay.
    void LeftoversGoAtTheNextStart()
    {
        const std::filesystem::path copy = LeaveCopy(folder_, Named("stock.dat"), StockTable(), {});
        const auto place = [](const std::filesystem::path& file) {
            std::FILE* made = std::fopen(file.c_str(), "w");
            QVERIFY(made != nullptr);
            std::fputs("left", made);
            std::fclose(made);
            std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
        };
        const std::filesystem::path orphanJournal = folder_ / "1-2-3-0.recovery.new";
        const std::filesystem::path orphanBase = folder_ / "1-2-3-0.recovery.1.base";
        const std::filesystem::path formerBase = catalogue::recovery::BaseFileOf(copy, 7);
        for (const auto& file : {orphanJournal, orphanBase, formerBase}) {
            place(file);
        }
        program_->AnswerQuestions({Answer::Cancel});
        OfferRecoveries(&program_->Form1(), program_->Form1().Document(), folder_);
        QVERIFY(!std::filesystem::exists(orphanJournal));
        QVERIFY(!std::filesystem::exists(orphanBase));
        QVERIFY(!std::filesystem::exists(formerBase));
        QVERIFY(std::filesystem::exists(copy));
        QVERIFY(std::filesystem::exists(catalogue::recovery::BaseFileOf(copy, 1)));
    }

    // With two or more copies the first question says how many; "Нет" deletes the newest and
    // asks about the next, newest first, which asks without the count.
    void TwoCopiesNewestFirst()
    {
        const std::filesystem::path older =
            LeaveCopy(folder_, Named("older.dat"), StockTable(), {});
        const std::filesystem::path newer = LeaveCopy(folder_, CopyOrigin(), StockTable(),
                                                      {JournalStep{catalogue::DeleteRows{{1}}}});
        program_->AnswerQuestions({Answer::No, Answer::Cancel});
        OfferRecoveries(&program_->Form1(), program_->Form1().Document(), folder_);
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{2});
        QVERIFY(program_->QuestionsAsked()[0].text.startsWith(
            u"Найдено копий несохранённых изменений: 2.\nНайден несохранённый список без имени от "_s));
        QVERIFY(program_->QuestionsAsked()[1].text.startsWith(
            u"Найдены несохранённые изменения файла older.dat от "_s));
        QVERIFY(!std::filesystem::exists(newer));
        QVERIFY(std::filesystem::exists(older));
    }

    // "Отмена" (Escape) keeps every copy and asks nothing more until the next start; "Да"
    // restores the newest and keeps the others.
    void CancelKeepsAllAndYesKeepsTheOthers_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Отмена") << Answer::Cancel;
        QTest::newRow("Да") << Answer::Yes;
    }
    void CancelKeepsAllAndYesKeepsTheOthers()
    {
        QFETCH(Answer, answer);
        const std::filesystem::path older =
            LeaveCopy(folder_, Named("older.dat"), StockTable(), {});
        const std::filesystem::path newer = LeaveCopy(folder_, Named("newer.dat"), StockTable(),
                                                      {JournalStep{catalogue::DeleteRows{{1}}}});
        program_->AnswerQuestions({answer, Answer::Yes});
        TCatalogueDocument& document = program_->Form1().Document();
        if (answer == Answer::Yes) {
            document.KeepRecoveryCopy(folder_);
        }
        OfferRecoveries(&program_->Form1(), document, folder_);
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QVERIFY(std::filesystem::exists(older));
        if (answer == Answer::Yes) {
            document.RecoveryKeeper()->BringUpToDate();
            QCOMPARE(document.FileName(), u"newer.dat"_s);
        }
        QCOMPARE(std::filesystem::exists(newer), answer == Answer::Cancel);
    }

    void DamagedJournalGivesWhatStandsBefore()
    {
        const catalogue::Table base = StockTable();
        const std::filesystem::path copy =
            LeaveCopy(folder_, Named("stock.dat"), base,
                      {JournalStep{catalogue::DeleteRows{{1}}},
                       JournalStep{catalogue::SetCellText{0, 1, "last"}}});
        // The last step's bytes torn.
        std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 2);
        catalogue::Table expected = base;
        expected.SetCurrent(0, 1);
        expected.DeleteRow();
        program_->AnswerQuestions({Answer::Yes});
        TCatalogueDocument& document = program_->Form1().Document();
        OfferRecoveries(&program_->Form1(), document, folder_);
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QVERIFY(program_->QuestionsAsked()[0].text.contains(u"повреждены"_s));
        QCOMPARE(document.Table().RowCount(), expected.RowCount());
        for (int row = 1; row < expected.RowCount(); ++row) {
            QVERIFY(document.Table().RowAt(row) == expected.RowAt(row));
        }
    }

    void UnusableCopyIsRemovedWithAMessage()
    {
        std::filesystem::create_directories(folder_);
        // The ".recovery" ending makes the offer pick the file up; its contents are no copy at
        // all.
        const std::filesystem::path junk = folder_ / "1-2-3-0.recovery";
        QFile file(QString::fromStdString(junk.string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, 'z'));
        // QFile buffers its writes, so the file is closed before the offer reads it.
        file.close();
        OfferRecoveries(&program_->Form1(), program_->Form1().Document(), folder_);
        QVERIFY(program_->QuestionsAsked().empty());
        QCOMPARE(program_->ErrorBoxes().size(), std::size_t{1});
        QVERIFY(program_->ErrorBoxes()[0].text.contains(u"не могут быть восстановлены"_s));
        QVERIFY(!std::filesystem::exists(junk));
    }

    void SecondWriterBringsTheQuestion()
    {
        const QString path = testing_ui::OpenStock(*program_, Stock());
        TCatalogueDocument& document = program_->Form1().Document();
        document.Add({"a", "b", "c", "1", "2"});
        // Another program saves its list under the name: a new file renamed over it.
        const QString other = program_->PathOf(u"other.dat"_s);
        testing_ui::WriteDataFile(other, {Stock()[0]});
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
        // Kept to show that "Нет" leaves the other program's file byte for byte as it was.
        const QByteArray theirs = Bytes(path);

        program_->AnswerQuestions({Answer::No});
        program_->Form1().Button3Click();
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QCOMPARE(program_->QuestionsAsked()[0].text,
                 u"Файл %1 был изменён другой программой. Заменить его вашим списком?"_s.arg(path));
        QCOMPARE(Bytes(path), theirs);
        QVERIFY(document.Modified());

        // Asked again until answered "Да".
        program_->AnswerQuestions({Answer::Yes});
        program_->Form1().Button3Click();
        // QuestionsAsked() keeps growing over the test: 2 means that this save asked once more,
        // and the same 2 after the next save means that it asked nothing.
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{2});
        QVERIFY(!document.Modified());
        QVERIFY(Bytes(path) != theirs);

        // Unchanged since our own save: no question.
        document.Add({"d", "e", "f", "3", "4"});
        program_->Form1().Button3Click();
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{2});
    }

    // A file that another program made after Create under the name Create was given brings the
    // changed-file question before it is replaced; "Нет" (or Escape) writes nothing. With no
    // file there again, the save asks nothing.
    void FileMadeAfterCreateBringsTheQuestion_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Нет") << Answer::No;
        QTest::newRow("Escape") << Answer::Cancel;
    }
    void FileMadeAfterCreateBringsTheQuestion()
    {
        QFETCH(Answer, answer);
        program_->Answer({u"новый.dat"_s});
        testing_ui::Click(program_->Form1(), "Button2");
        TCatalogueDocument& document = program_->Form1().Document();
        // The new list's empty row has no number to save.
        document.DeleteCurrentRow();
        document.Add({"a", "b", "c", "1", "2"});
        const QString path = program_->PathOf(u"новый.dat"_s);
        testing_ui::WriteDataFile(path, {Stock()[0]});
        const QByteArray theirs = Bytes(path);

        program_->AnswerQuestions({answer});
        program_->Form1().Button3Click();
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QCOMPARE(program_->QuestionsAsked()[0].text,
                 u"Файл новый.dat был изменён другой программой. Заменить его вашим списком?"_s);
        QCOMPARE(Bytes(path), theirs);
        QVERIFY(document.Modified());

        QVERIFY(QFile::remove(path));
        program_->Form1().Button3Click();
        QCOMPARE(program_->QuestionsAsked().size(), std::size_t{1});
        QVERIFY(!document.Modified());
        catalogue::Table ours;
        catalogue::Load(path.toStdString(), ours);
        QCOMPARE(ours.RowCount(), document.Table().RowCount());
    }

    void ChangeBetweenTheAnswerAndTheLockAsksAgain()
    {
        const QString path = testing_ui::OpenStock(*program_, Stock());
        TCatalogueDocument& document = program_->Form1().Document();
        document.Add({"a", "b", "c", "1", "2"});
        // Another program saves its list under the name: a new file renamed over it.
        const auto saveElsewhere = [this, &path](const RowTexts& row) {
            const QString other = program_->PathOf(u"other.dat"_s);
            testing_ui::WriteDataFile(other, {row});
            return ::rename(QFile::encodeName(other).constData(),
                            QFile::encodeName(path).constData()) == 0;
        };
        QVERIFY(saveElsewhere(Stock()[0]));
        // While the first question is up, it saves once more: the answer was given about a
        // file that is no longer there when the save takes its lock.
        QStringList asked;
        std::vector<Answer> answers = {Answer::Yes, Answer::No};
        bool savedMeanwhile = false;
        // Replaces the queued answers with a function, so that the test can act while the question
        // is open. It refers to `asked` and `answers` in this scope, and later changes to them
        // steer it.
        program_->Answerers().questionBox = [&](const QString&, const QString& text) -> Answer {
            asked.push_back(text);
            // The flag is needed besides the count: `asked` is cleared further down, so its size
            // is 1 again at the last save, which must not bring another foreign one.
            if (asked.size() == 1 && !savedMeanwhile) {
                savedMeanwhile = saveElsewhere(Stock()[1]);
            }
            // Answers go by the number of the question: with {Yes, No} the first gets index 0 and
            // the second index 1. With {Yes} alone the remainder is 0 for any question.
            return answers[static_cast<std::size_t>(asked.size() - 1) % answers.size()];
        };
        program_->Form1().Button3Click();
        QVERIFY(savedMeanwhile);
        const QString question =
            u"Файл %1 был изменён другой программой. Заменить его вашим списком?"_s.arg(path);
        QCOMPARE(asked, QStringList({question, question}));
        // "Нет" to the second: the second program's file stands.
        catalogue::Table theirs;
        catalogue::Load(path.toStdString(), theirs);
        // The header and the one row that was written while the first question was open.
        QCOMPARE(theirs.RowCount(), 2);
        QVERIFY(theirs.RowAt(1) == Stock()[1]);
        QVERIFY(document.Modified());

        answers = {Answer::Yes};
        asked.clear();
        program_->Form1().Button3Click();
        QCOMPARE(asked, QStringList({question}));
        QVERIFY(!document.Modified());
        catalogue::Table ours;
        catalogue::Load(path.toStdString(), ours);
        QCOMPARE(ours.RowCount(), document.Table().RowCount());
    }

private:
    std::unique_ptr<Program> program_;
    testing_document::InlineRunner runner_;
    std::filesystem::path folder_;
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
