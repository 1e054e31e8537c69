// The document alone, with no window: each command's long step goes through the runner it is
// given, named for the user, and the file it reads or saves is known by what the core held.

#include "catalogue/catalogue.h"
#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/recovered_copy.h"
#include "document/CatalogueDocument.h"
#include "document/FileSystem.h"
#include "document/RecoveryKeeper.h"
#include "tests/document/inline_runner.h"
#include "tests/support/files.h"
#include "tests/support/first_advance_hold.h"
#include "tests/support/table_builder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;

const std::vector<catalogue::RowTexts> Shop{
    {"phone", "B-2", "Maker", "300", "1"},
    {"phone", "A-1", "Maker", "100", "2"},
    {"phone", "C-3", "Other", "200", "3"},
};

// Runs each step inline and keeps what it was told of it.
class RecordingRunner final : public TStepRunner
{
public:
    struct Told
    {
        TStepName::Kind kind;
        QString file;
        OnExit onExit;
    };
    std::vector<Told> told;
    // Asks each step to stop before its work begins.
    bool stop = false;

    void Run(const TStepName& step, OnExit onExit,
             const std::function<void(catalogue::Progress&)>& work) override
    {
        told.push_back({step.kind, step.file, onExit});
        catalogue::Progress progress;
        if (stop) {
            progress.RequestStop();
        }
        work(progress);
    }
};

// Calls `act` once, at the last advance of a step's progress: its work is then done, but the
// step has not returned.
class AtLastAdvance final : public catalogue::ProgressObserver
{
public:
    explicit AtLastAdvance(std::function<void()> act) : act_(std::move(act)) {}
    void Advanced(catalogue::Progress& progress) noexcept override
    {
        if (!done_ && progress.Total() > 0 && progress.Done() == progress.Total()) {
            done_ = true;
            act_();
        }
    }

private:
    std::function<void()> act_;
    bool done_ = false;
};

// The working directory is `folder` (made when missing) while this lives, as in a program that
// moved it; then it is the former one again.
class WorkingIn
{
public:
    explicit WorkingIn(const QString& folder)
        : former_(QDir::currentPath()), moved_(QDir().mkpath(folder) && QDir::setCurrent(folder))
    {}
    ~WorkingIn() { QDir::setCurrent(former_); }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;

    bool Moved() const { return moved_; }

private:
    QString former_;
    bool moved_;
};

} // namespace

class DocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void eachLongStepRunsThroughTheRunnerNamedForTheUser();
    void aStopTheRunnerAsksForLeavesTheDocumentAsItWas();
    void theFileReadIsTheOneASaveIsCheckedAgainst();
    void theRecoveryCopyFollowsEveryStepUntilTheSave();
    void aCreatedListIsSavedInTheFolderItWasCreatedIn();
    void aRecoveredCreatedListNamesTheFolderItWasCreatedIn();

private:
    QString PathOf(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QString WriteShop(const QString& name)
    {
        QString path = PathOf(name);
        catalogue::Save(platform::FilePath(path), testsupport::MakeTable(Shop));
        return path;
    }

    QTemporaryDir folder_;
};

void DocumentTest::init()
{
    QVERIFY(folder_.isValid());
}

void DocumentTest::eachLongStepRunsThroughTheRunnerNamedForTheUser()
{
    using Kind = TStepName::Kind;
    using OnExit = TStepRunner::OnExit;
    const QString path = WriteShop(u"склад.dat"_s);
    const QString copy = PathOf(u"копия.dat"_s);
    TCatalogueDocument document;
    RecordingRunner runner;
    document.Read(runner, path);
    document.Sort(runner, catalogue::ModelColumn);
    document.SaveAs(runner, copy);
    QCOMPARE(document.Search(runner, catalogue::Criteria()), 3);
    document.Export(
        runner, PathOf(u"склад.csv"_s),
        [](const std::filesystem::path&, const catalogue::Table&, catalogue::Progress*) {});
    const std::vector<RecordingRunner::Told> expected{
        {Kind::Open, path, OnExit::Stop},
        {Kind::Sort, {}, OnExit::Stop},
        {Kind::Save, copy, OnExit::Finish},
        {Kind::Search, copy, OnExit::Stop},
        {Kind::Export, PathOf(u"склад.csv"_s), OnExit::Finish},
    };
    QCOMPARE(runner.told.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(runner.told[i].kind, expected[i].kind);
        QCOMPARE(runner.told[i].file, expected[i].file);
        QCOMPARE(runner.told[i].onExit, expected[i].onExit);
    }
    QCOMPARE(document.Table().Cells(catalogue::ModelColumn, 1), "A-1");
    QCOMPARE(document.FileName(), copy);
}

// A stop throws catalogue::Cancelled from the command, and nothing of the document changes: not
// the table, not the current file, not the history.
void DocumentTest::aStopTheRunnerAsksForLeavesTheDocumentAsItWas()
{
    const QString path = WriteShop(u"склад.dat"_s);
    TCatalogueDocument document;
    testing_document::InlineRunner inline_;
    document.Read(inline_, path);
    RecordingRunner stopping;
    stopping.stop = true;
    QSignalSpy history(&document, &TCatalogueDocument::historyChanged);
    QVERIFY_THROWS_EXCEPTION(catalogue::Cancelled,
                             document.Read(stopping, WriteShop(u"другой.dat"_s)));
    QVERIFY_THROWS_EXCEPTION(catalogue::Cancelled, document.Sort(stopping, catalogue::ModelColumn));
    QVERIFY_THROWS_EXCEPTION(catalogue::Cancelled,
                             document.Search(stopping, catalogue::Criteria()));
    QCOMPARE(document.FileName(), path);
    QCOMPARE(testsupport::DataRows(document.Table()), Shop);
    QVERIFY(!document.Modified());
    QCOMPARE(history.count(), 0);
}

// Another program renames its own file over the name right after the read has read the last
// record: the document knows the file it read, so the next save asks about the other one.
// After a save, the file saved is the one it knows.
void DocumentTest::theFileReadIsTheOneASaveIsCheckedAgainst()
{
    const QString path = WriteShop(u"склад.dat"_s);
    const QString other = WriteShop(u"чужой.dat"_s);
    TCatalogueDocument document;
    AtLastAdvance replace([&] {
        QVERIFY(std::filesystem::exists(platform::FilePath(other)));
        std::filesystem::rename(platform::FilePath(other), platform::FilePath(path));
    });
    testing_document::InlineRunner reading(&replace);
    document.Read(reading, path);
    QVERIFY(!std::filesystem::exists(platform::FilePath(other)));
    QVERIFY(document.CheckTarget(path).changedElsewhere);

    testing_document::InlineRunner inline_;
    document.Save(inline_);
    QVERIFY(!document.CheckTarget(path).changedElsewhere);
    QVERIFY(document.CheckTarget(path).expected.has_value());
}

// The keeper's worker reads the base from the table a part at a time while the steps go on; the
// copy it brings up to date holds the table as it is, and a save removes it.
void DocumentTest::theRecoveryCopyFollowsEveryStepUntilTheSave()
{
    std::vector<catalogue::RowTexts> rows;
    for (int row = 1; row <= 3 * catalogue::recovery::BaseRows::DefaultRowsPerPart; ++row) {
        // Prices that fall out of order, so that the sort moves rows.
        rows.push_back({"k", std::to_string(row), "m", std::to_string(row * 7919 % 1000), "1"});
    }
    const QString path = PathOf(u"склад.dat"_s);
    catalogue::Save(platform::FilePath(path), testsupport::MakeTable(rows));
    TCatalogueDocument document;
    testsupport::FirstAdvanceHold hold;
    const std::filesystem::path folder = platform::FilePath(PathOf(u"recovery"_s));
    document.KeepRecoveryCopy(folder, &hold);
    testing_document::InlineRunner runner;
    document.Read(runner, path);
    QCOMPARE(document.Search(runner, catalogue::Criteria()), static_cast<int>(rows.size()));
    QVERIFY(hold.WaitUntilHeld());
    document.Add({"a", "b", "c", "1", "2"});
    document.Sort(runner, catalogue::PriceColumn);
    document.DeleteCurrentRow();
    document.Undo();
    hold.Release();
    document.Redo();

    TRecoveryKeeper& keeper = *document.RecoveryKeeper();
    keeper.BringUpToDate();
    const std::filesystem::path copy = keeper.CopyFile();
    const catalogue::Table kept = catalogue::recovery::ReadRecoveryCopy(copy).table;
    QCOMPARE(testsupport::DataRows(kept), testsupport::DataRows(document.Table()));

    document.Save(runner);
    keeper.BringUpToDate();
    QVERIFY(!std::filesystem::exists(copy));
}

// A name typed at Create is taken in the working directory of that moment: the save goes there
// after the working directory moved, while the name shown stays as typed.
void DocumentTest::aCreatedListIsSavedInTheFolderItWasCreatedIn()
{
    const WorkingIn first(PathOf(u"первая"_s));
    QVERIFY(first.Moved());
    const QString where = QDir::current().filePath(u"новый.dat"_s);
    TCatalogueDocument document;
    document.Create(u"новый.dat"_s);
    // The new list's empty row has no number to save.
    document.DeleteCurrentRow();
    document.Add({"a", "b", "c", "1", "2"});

    const WorkingIn second(PathOf(u"вторая"_s));
    QVERIFY(second.Moved());
    testing_document::InlineRunner runner;
    document.Save(runner);
    QVERIFY(!QFile::exists(PathOf(u"вторая/новый.dat"_s)));
    catalogue::Table saved;
    catalogue::Load(platform::FilePath(where), saved);
    QCOMPARE(testsupport::DataRows(saved), testsupport::DataRows(document.Table()));
    QCOMPARE(document.FileName(), u"новый.dat"_s);
}

// The recovery copy of a created list names the file by its full path: recovered by a program
// that runs in another folder, the list is saved where it was created, not over a file of that
// name in the other folder.
void DocumentTest::aRecoveredCreatedListNamesTheFolderItWasCreatedIn()
{
    const std::filesystem::path recovery = platform::FilePath(PathOf(u"recovery"_s));
    catalogue::recovery::RecoveredWork work;
    QString where;
    {
        const WorkingIn first(PathOf(u"первая"_s));
        QVERIFY(first.Moved());
        where = QDir::current().filePath(u"новый.dat"_s);
        TCatalogueDocument created;
        created.KeepRecoveryCopy(recovery);
        created.Create(u"новый.dat"_s);
        created.DeleteCurrentRow();
        created.Add({"a", "b", "c", "1", "2"});
        TRecoveryKeeper& keeper = *created.RecoveryKeeper();
        keeper.BringUpToDate();
        work = catalogue::recovery::ReadRecoveryCopy(keeper.CopyFile());
    }
    QVERIFY(work.origin.hasName);
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(work.origin.name)), where);

    const WorkingIn other(PathOf(u"другая"_s));
    QVERIFY(other.Moved());
    const QString unrelated = WriteShop(u"другая/новый.dat"_s);
    const std::string theirs = testsupport::ReadBytes(platform::FilePath(unrelated));
    TCatalogueDocument recovered;
    recovered.Recover(std::move(work));
    QCOMPARE(recovered.FileName(), where);
    testing_document::InlineRunner runner;
    recovered.Save(runner);
    QCOMPARE(testsupport::ReadBytes(platform::FilePath(unrelated)), theirs);
    QVERIFY(QFile::exists(where));
}

QTEST_MAIN(DocumentTest)
#include "document_test.moc"
