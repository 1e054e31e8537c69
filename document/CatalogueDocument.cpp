#include "document/CatalogueDocument.h"

#include "catalogue/clipboard_text.h"
#include "catalogue/csv_import.h"
#include "catalogue/recovery/copy_folder.h"
#include "document/CodePage1251.h"
#include "document/FileSystem.h"
#include "document/MemoryReserve.h"
#include "document/RecoveryKeeper.h"
#include "document/TableCommands.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

using OnExit = TStepRunner::OnExit;

// Reads a file on a worker thread (Open, Search, Import): `read` returns what it found, which the
// caller then puts in place on this thread. The memory that the refresh and an error box need
// is set aside (platform::MemoryReserve) while the file is read and given back on return, just
// before the table is touched; while it is set aside the read's own check of the memory counts
// it (catalogue::MemorySetAside), so that the rows and the reserve must fit together. Throws
// what `read` throws, catalogue::OutOfMemoryBeforeChange when not even the reserve is there.
template <class Read>
auto ReadOnWorker(TStepRunner& runner, const TStepName& step, const std::filesystem::path& file,
                  Read&& read)
{
    std::optional<platform::MemoryReserve> room;
    try {
        room.emplace(file);
    } catch (const std::bad_alloc&) {
        // Nothing is read yet: the table and the current file stay as they were.
        throw catalogue::OutOfMemoryBeforeChange();
    }
    return runner.RunFor(step, OnExit::Stop, std::forward<Read>(read));
}

// Whether a save of the rows `search` found over the file searched would drop records of it.
bool DropsRecords(const TCatalogueDocument::SearchRows& search)
{
    return std::cmp_less(search.found, search.tested);
}

// The Add command keeps what a record can hold of each text.
std::string First30(std::string text)
{
    if (text.size() > catalogue::FieldTextCapacity) {
        text.resize(catalogue::FieldTextCapacity);
    }
    return text;
}

} // namespace

template <class Attempt>
auto TCatalogueDocument::GivingWayForMemory(std::size_t bytes, Attempt&& attempt)
{
    try {
        return attempt();
    } catch (const catalogue::OutOfMemoryBeforeChange&) {
        if (history_.FreeOldest(bytes) == 0) {
            throw;
        }
    }
    return attempt();
}

TCatalogueDocument::TCatalogueDocument(QObject* parent) : QObject(parent), model_(table_)
{
    connect(&history_, &TTableHistory::StateChanged, this, &TCatalogueDocument::historyChanged);
    connect(&history_, &TTableHistory::StateChanged, this, &TCatalogueDocument::ShowModification);
    connect(&history_, &TTableHistory::Stepped, this, &TCatalogueDocument::stepped);
    connect(&history_, &TTableHistory::Stepped, this, &TCatalogueDocument::ForgetCopyWhenClean);
}

TCatalogueDocument::~TCatalogueDocument() = default;

void TCatalogueDocument::Read(TStepRunner& runner, const QString& name)
{
    const QString formerName = std::exchange(fileName_, name);
    const std::filesystem::path file = platform::FilePath(name);
    const std::filesystem::path formerPath = std::exchange(filePath_, file);
    catalogue::TableRead read;
    try {
        // The history goes with the table it belongs to: all of it may give way.
        read = GivingWayForMemory(SIZE_MAX, [&] {
            return ReadOnWorker(runner, {TStepName::Kind::Open, name}, file,
                                [&file](catalogue::Progress& progress) {
                                    return catalogue::ReadDataFile(file, &progress);
                                });
        });
    } catch (const catalogue::OpenError&) {
        // Nothing was read: the table, the current file and the title stay, so that the next
        // save still goes where the title says.
        fileName_ = formerName;
        filePath_ = formerPath;
        throw;
    } catch (const catalogue::Cancelled&) {
        fileName_ = formerName;
        filePath_ = formerPath;
        throw;
    } catch (...) {
        // The file was opened but nothing came of it: the list is that file's now, one that no
        // save is checked against.
        identity_ = {};
        expectsNoFile_ = false;
        history_.Restart(false);
        search_.reset();
        if (keeper_) {
            keeper_->MatchesNoFile(Origin());
        }
        emit fileNameChanged(fileName_);
        throw;
    }
    PutReadInPlace(read);
    if (read.error) {
        std::rethrow_exception(read.error);
    }
}

void TCatalogueDocument::PutReadInPlace(catalogue::TableRead& read)
{
    const catalogue::recovery::Identity identity = read.identity;
    const bool touched = read.change != catalogue::TableRead::Change::None;
    // A file without a record is an empty list: the header row alone, not the rows of the file
    // before. A read that failed before its first record leaves the table as it was.
    if (touched || !read.error) {
        model_.Apply(catalogue::ReplaceRows{TableAfterRead(table_, read)}, std::nullopt,
                     TCatalogueModel::EditSource::NewList);
    }
    // What a load that failed part-way shows is not the file, and counts as a change.
    const bool partial = read.error != nullptr && touched;
    history_.Restart(partial);
    search_.reset();
    if (partial) {
        identity_ = identity;
        expectsNoFile_ = false;
        if (keeper_) {
            keeper_->Replaced(Origin());
        }
    } else {
        MatchesFile(identity);
    }
    emit fileNameChanged(fileName_);
    if (read.finishedInterruptedSave) {
        emit interruptedSaveFinished(fileName_);
    }
}

void TCatalogueDocument::Save(TStepRunner& runner,
                              const std::optional<catalogue::recovery::Identity>& expected)
{
    catalogue::recovery::Identity saved;
    {
        const std::filesystem::path file = filePath_;
        catalogue::WriteOptions options;
        if (expected) {
            options.stillExpected = [&expected](int fd) {
                // A file gone meanwhile is saved as new, as one gone before the save.
                return fd < 0 || catalogue::recovery::SameFile(
                                     *expected, catalogue::recovery::ReadIdentity(fd));
            };
        }
        runner.Run({TStepName::Kind::Save, fileName_}, OnExit::Finish,
                   [&file, &options, &saved,
                    &shown = std::as_const(table_)](catalogue::Progress& progress) {
                       options.progress = &progress;
                       saved = catalogue::Save(file, shown, options);
                   });
    }
    history_.MarkSaved();
    // The file searched holds the rows found now.
    if (search_ && search_->file == filePath_) {
        search_.reset();
    }
    MatchesFile(saved);
    emit fileNameChanged(fileName_);
}

void TCatalogueDocument::SaveAs(TStepRunner& runner, const QString& name,
                                const std::optional<catalogue::recovery::Identity>& expected)
{
    const QString formerName = std::exchange(fileName_, name);
    const std::filesystem::path formerPath = std::exchange(filePath_, platform::FilePath(name));
    try {
        Save(runner, expected);
    } catch (...) {
        // Only a save that succeeded makes the new name current: the title still names the
        // former file, and the next save goes there.
        fileName_ = formerName;
        filePath_ = formerPath;
        throw;
    }
}

void TCatalogueDocument::Create(const QString& name)
{
    fileName_ = name;
    // Taken now: the name the user typed means this folder, wherever the program runs later.
    filePath_ = platform::FullFilePath(name);
    emit fileNameChanged(fileName_);
    model_.Apply(catalogue::ReplaceRows{NewListLike(table_)}, std::nullopt,
                 TCatalogueModel::EditSource::NewList);
    history_.Restart(false);
    search_.reset();
    identity_ = {};
    expectsNoFile_ = true;
    if (keeper_) {
        keeper_->MatchesNoFile(Origin());
    }
}

void TCatalogueDocument::Sort(TStepRunner& runner, int column)
{
    // The grid reads the rows while the order is worked out; they move here, at once.
    catalogue::SortPlan plan =
        GivingWayForMemory(catalogue::SortMemoryShortfall(table_, column), [&] {
            return runner.RunFor(
                {TStepName::Kind::Sort, {}}, OnExit::Stop, [&](catalogue::Progress& progress) {
                    return catalogue::PlanSort(std::as_const(table_), column, &progress);
                });
        });
    // A bad number stops the sort after its first pass, which is a step like any other.
    if (MovesRows(plan.order)) {
        Record(SortStep(model_, table_, column, std::move(plan.order)));
    }
    if (plan.error) {
        std::rethrow_exception(plan.error);
    }
}

std::optional<int> TCatalogueDocument::Search(TStepRunner& runner,
                                              const catalogue::Criteria& criteria)
{
    const std::filesystem::path file = filePath_;
    // A name with no regular file behind it is not searched at all.
    std::error_code unknown;
    if (fileName_.isEmpty() || !std::filesystem::is_regular_file(file, unknown)) {
        return std::nullopt;
    }
    // What the search will find is not known beforehand: every step but the last may give way.
    catalogue::TableRead found = GivingWayForMemory(SIZE_MAX, [&] {
        return ReadOnWorker(runner, {TStepName::Kind::Search, fileName_}, file,
                            [&](catalogue::Progress& progress) {
                                return catalogue::ReadMatches(file, criteria, &progress);
                            });
    });
    // A search that failed part-way shows the rows it found until then.
    if (found.change != catalogue::TableRead::Change::None) {
        const std::exception_ptr error = std::move(found.error);
        const SearchRows searched{filePath_, found.recordsTested, found.rows.RowCount() - 1};
        // The copy's base that the search starts holds it.
        if (keeper_) {
            keeper_->NameOrigin(
                OriginWith(DropsRecords(searched) ? std::optional(searched) : std::nullopt));
        }
        try {
            Record(SearchStep(model_, table_, std::move(found)));
        } catch (...) {
            NameCopyOrigin();
            throw;
        }
        search_ = searched;
        stepsPastSearch_ = 0;
        if (error) {
            std::rethrow_exception(error);
        }
        return table_.RowCount() - 1;
    }
    if (found.error) {
        std::rethrow_exception(found.error);
    }
    return 0;
}

void TCatalogueDocument::Add(catalogue::RowTexts texts)
{
    for (std::string& text : texts) {
        text = First30(std::move(text));
    }
    Record(AddStep(model_, table_, std::move(texts)));
}

void TCatalogueDocument::ChangeCurrentCell(std::string text)
{
    text = First30(std::move(text));
    if (table_.RowCount() < 2 || text == table_.Cells(table_.Col(), table_.Row())) {
        return;
    }
    Record(ChangeStep(model_, table_, std::move(text)));
}

void TCatalogueDocument::DeleteCurrentRow()
{
    if (table_.RowCount() < 2) {
        return;
    }
    Record(DeleteStep(model_, table_));
}

void TCatalogueDocument::DeleteRows(int first, int last)
{
    if (first < 1 || last < first || last >= table_.RowCount()) {
        throw std::out_of_range("rows to delete outside the data rows");
    }
    Record(DeleteRowsStep(model_, table_, first, last));
}

int TCatalogueDocument::Paste(std::string_view utf8)
{
    // The rows are made before anything changes; room the history may give.
    catalogue::Table rows =
        GivingWayForMemory(utf8.size(), [&] { return catalogue::PastedRows(utf8); });
    return AppendRows(QStringLiteral("вставку строчек"), rows);
}

int TCatalogueDocument::Import(TStepRunner& runner, const QString& name)
{
    const std::filesystem::path file = platform::FilePath(name);
    // The UTF-16 refusal names the file as the progress window does, without its folder.
    const std::string shown = platform::ToCp1251(QFileInfo(name).fileName());
    catalogue::Table rows = GivingWayForMemory(SIZE_MAX, [&] {
        return ReadOnWorker(runner, {TStepName::Kind::Import, name}, file,
                            [&](catalogue::Progress& progress) {
                                return catalogue::ImportCsvFile(file, shown, &progress);
                            });
    });
    return AppendRows(QStringLiteral("импорт"), rows);
}

int TCatalogueDocument::AppendRows(const QString& step, const catalogue::Table& rows)
{
    const int added = rows.RowCount() - 1;
    if (added > 0) {
        Record(AppendRowsStep(model_, table_, rows, step));
    }
    return added;
}

void TCatalogueDocument::PrintHeader()
{
    table_.PrintHeader();
    model_.HeaderChanged();
}

void TCatalogueDocument::Export(TStepRunner& runner, const QString& name, ExportWriter write) const
{
    const std::filesystem::path file = platform::FilePath(name);
    runner.Run({TStepName::Kind::Export, name}, OnExit::Finish,
               [&file, &shown = table_, write](catalogue::Progress& progress) {
                   write(file, shown, &progress);
               });
}

void TCatalogueDocument::Undo()
{
    if (!history_.CanUndo()) {
        return;
    }
    // Counted first: the copy's base an undo of the search starts, and the copy's end when the
    // undo makes the table its file again, already see whether the search stands.
    --stepsPastSearch_;
    NameCopyOrigin();
    try {
        history_.Undo();
    } catch (...) {
        ++stepsPastSearch_;
        NameCopyOrigin();
        throw;
    }
}

void TCatalogueDocument::Redo()
{
    if (!history_.CanRedo()) {
        return;
    }
    ++stepsPastSearch_;
    NameCopyOrigin();
    try {
        history_.Redo();
    } catch (...) {
        --stepsPastSearch_;
        NameCopyOrigin();
        throw;
    }
}

void TCatalogueDocument::Record(std::unique_ptr<TTableStep> step)
{
    history_.Push(std::move(step));
    // A step done after an undo of the search takes the search out of reach.
    if (search_ && ++stepsPastSearch_ <= 0) {
        search_.reset();
    }
    history_.TrimToBudget(std::max(catalogue::TableBytes(table_), HistoryBudgetFloor));
}

void TCatalogueDocument::ShowModification()
{
    if (history_.Changed() != shownModified_) {
        shownModified_ = history_.Changed();
        emit modificationChanged(shownModified_);
    }
}

void TCatalogueDocument::KeepRecoveryCopy(const std::filesystem::path& folder,
                                          catalogue::ProgressObserver* baseObserver)
{
    try {
        keeper_ = std::make_unique<TRecoveryKeeper>(table_, model_, folder, baseObserver);
    } catch (const catalogue::recovery::SharedCopyFolder& error) {
        emit recoveryFolderShared(QFile::decodeName(QByteArray::fromStdString(error.Folder())));
        throw;
    }
    connect(keeper_.get(), &TRecoveryKeeper::copyFailed, this,
            &TCatalogueDocument::recoveryCopyFailed);
    connect(keeper_.get(), &TRecoveryKeeper::copyKept, this, &TCatalogueDocument::recoveryCopyKept);
    if (Modified()) {
        keeper_->Replaced(Origin());
    } else {
        keeper_->MatchesNoFile(Origin());
    }
}

void TCatalogueDocument::Recover(catalogue::recovery::RecoveredWork work)
{
    model_.Apply(catalogue::ReplaceRows{std::move(work.table)}, std::nullopt,
                 TCatalogueModel::EditSource::NewList);
    SetFileName(work.origin.hasName ? QFile::decodeName(QByteArray::fromStdString(work.origin.name))
                                    : QString());
    identity_ = work.origin.identity;
    expectsNoFile_ = false;
    history_.Restart(true);
    // The search's rows the copy held still ask before a save over the file searched: with the
    // history begun anew, no undo can go back before the search, so they ask until that save.
    search_.reset();
    if (work.origin.search) {
        const catalogue::recovery::SearchedRows& searched = *work.origin.search;
        search_ = SearchRows{std::filesystem::path(searched.file), searched.tested,
                             static_cast<int>(std::min<std::uint64_t>(searched.found, INT_MAX))};
    }
    stepsPastSearch_ = 0;
    if (keeper_) {
        keeper_->Replaced(Origin());
    }
    emit fileNameChanged(fileName_);
}

std::optional<TCatalogueDocument::SearchRows>
TCatalogueDocument::SearchRowsFor(const QString& name) const
{
    std::optional<SearchRows> search = AskingSearch();
    if (search && PathOf(name) != search->file) {
        search.reset();
    }
    return search;
}

TCatalogueDocument::SaveTarget TCatalogueDocument::CheckTarget(const QString& name) const
{
    if (!(identity_.exists || expectsNoFile_) || name.isEmpty() || PathOf(name) != filePath_) {
        return {};
    }
    const catalogue::recovery::Identity now = catalogue::recovery::ReadIdentity(filePath_);
    if (!now.exists) {
        // Create's list: a file made there before the save's lock is asked about then.
        return expectsNoFile_ ? SaveTarget{false, catalogue::recovery::Identity{}} : SaveTarget{};
    }
    if (catalogue::recovery::SameFile(identity_, now)) {
        return {false, identity_};
    }
    return {true, now};
}

void TCatalogueDocument::ForgetCopyWhenClean()
{
    if (!keeper_ || history_.Changed()) {
        return;
    }
    // A file changed by another program meanwhile is not taken as the next base: the keeper
    // checks its identity first.
    if (identity_.exists) {
        keeper_->MatchesFile(filePath_, Origin());
    } else {
        keeper_->MatchesNoFile(Origin());
    }
}

std::filesystem::path TCatalogueDocument::PathOf(const QString& name) const
{
    return name == fileName_ ? filePath_ : platform::FilePath(name);
}

void TCatalogueDocument::SetFileName(const QString& name)
{
    fileName_ = name;
    filePath_ = platform::FilePath(name);
}

std::optional<TCatalogueDocument::SearchRows> TCatalogueDocument::AskingSearch() const
{
    if (!search_ || stepsPastSearch_ < 0 || !DropsRecords(*search_)) {
        return std::nullopt;
    }
    return search_;
}

catalogue::recovery::CopyOrigin
TCatalogueDocument::OriginWith(const std::optional<SearchRows>& search) const
{
    catalogue::recovery::CopyOrigin origin;
    origin.hasName = !fileName_.isEmpty();
    // The full path, so that a copy recovered in another working directory still names it.
    origin.name = filePath_.native();
    origin.identity = identity_;
    if (search) {
        origin.search = catalogue::recovery::SearchedRows{
            search->file.string(), static_cast<std::uint64_t>(search->found), search->tested};
    }
    return origin;
}

void TCatalogueDocument::NameCopyOrigin()
{
    if (keeper_) {
        keeper_->NameOrigin(Origin());
    }
}

void TCatalogueDocument::MatchesFile(const catalogue::recovery::Identity& identity)
{
    identity_ = identity;
    expectsNoFile_ = false;
    if (keeper_) {
        keeper_->MatchesFile(filePath_, Origin());
    }
}
