#include "ui/CatalogueDocument.h"

#include "ui/BusyCursor.h"
#include "ui/LongOperation.h"
#include "ui/TableCommands.h"
#include "ui/platform/FileSystem.h"
#include "ui/platform/MemoryReserve.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace {

using namespace Qt::StringLiterals;
using platform::LongOperation;
using platform::StepOnFile;

// Reads a data file on a worker thread (Open, Search): `read` returns what it found, which the
// caller then puts in place on this thread. The memory that the refresh and an error box need
// is set aside (platform::MemoryReserve) while the file is read and given back on return, just
// before the table is touched. Throws what `read` throws, "Out of memory"
// (catalogue::OpenError) when not even the reserve is there.
template <class Read>
catalogue::TableRead ReadOnWorker(QWidget* window, const QString& step,
                                  const std::filesystem::path& file, Read&& read)
{
    std::optional<platform::MemoryReserve> room;
    try {
        room.emplace(file);
    } catch (const std::bad_alloc&) {
        // Nothing is read yet: the table and the current file stay as they were.
        throw catalogue::OpenError(std::string(catalogue::OutOfMemoryMessage));
    }
    return LongOperation::Run(window, step, LongOperation::OnExit::Stop, std::forward<Read>(read));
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

TCatalogueDocument::TCatalogueDocument(QObject* parent) : QObject(parent), model_(table_)
{
    connect(&history_, &TTableHistory::StateChanged, this, &TCatalogueDocument::historyChanged);
    connect(&history_, &TTableHistory::StateChanged, this, &TCatalogueDocument::ShowModification);
    connect(&history_, &TTableHistory::Stepped, this, &TCatalogueDocument::stepped);
}

TCatalogueDocument::~TCatalogueDocument() = default;

void TCatalogueDocument::Read(QWidget* window, const QString& name)
{
    const QString formerName = std::exchange(fileName_, name);
    catalogue::TableRead read;
    try {
        const std::filesystem::path file = platform::FilePath(name);
        const platform::BusyCursor busy;
        read = ReadOnWorker(window, StepOnFile(u"Открытие"_s, name), file,
                            [&file](catalogue::Progress& progress) {
                                return catalogue::ReadDataFile(file, &progress);
                            });
    } catch (const catalogue::OpenError&) {
        // Nothing was read: the table, the current file and the title stay, so that the next
        // save still goes where the title says.
        fileName_ = formerName;
        throw;
    } catch (const catalogue::Cancelled&) {
        fileName_ = formerName;
        throw;
    } catch (...) {
        // The file was opened but nothing came of it: the list is that file's now.
        history_.Restart(false);
        emit fileNameChanged(fileName_);
        throw;
    }
    const bool touched = read.change != catalogue::TableRead::Change::None;
    {
        TCatalogueModel::Reset change(model_);
        catalogue::ApplyRead(read, table_);
        // A file without a record is an empty list: the header row alone, not the rows of
        // the file before.
        if (!touched && !read.error) {
            table_.SetRowCount(1);
        }
    }
    // What a load that failed part-way shows is not the file, and counts as a change.
    history_.Restart(read.error.has_value() && touched);
    emit fileNameChanged(fileName_);
    if (read.error) {
        throw *read.error;
    }
}

void TCatalogueDocument::Save(QWidget* window)
{
    {
        const std::filesystem::path file = platform::FilePath(fileName_);
        const platform::BusyCursor busy;
        LongOperation::Run(
            window, StepOnFile(u"Сохранение"_s, fileName_), LongOperation::OnExit::Finish,
            [&](catalogue::Progress& progress) { catalogue::Save(file, table_, &progress); });
    }
    history_.MarkSaved();
    emit fileNameChanged(fileName_);
}

void TCatalogueDocument::SaveAs(QWidget* window, const QString& name)
{
    const QString formerName = std::exchange(fileName_, name);
    try {
        Save(window);
    } catch (...) {
        // Only a save that succeeded makes the new name current: the title still names the
        // former file, and the next save goes there.
        fileName_ = formerName;
        throw;
    }
}

void TCatalogueDocument::Create(const QString& name)
{
    fileName_ = name;
    emit fileNameChanged(fileName_);
    {
        TCatalogueModel::Reset change(model_);
        table_.StartNewList();
    }
    history_.Restart(false);
}

void TCatalogueDocument::Sort(QWidget* window, int column)
{
    const platform::BusyCursor busy;
    // The grid reads the rows while the order is worked out; they move here, at once.
    catalogue::SortPlan plan = LongOperation::Run(
        window, u"Сортировка…"_s, LongOperation::OnExit::Stop, [&](catalogue::Progress& progress) {
            return catalogue::PlanSort(std::as_const(table_), column, &progress);
        });
    // A bad number stops the sort after its first pass, which is a step like any other.
    if (MovesRows(plan.order)) {
        Record(std::make_unique<TSortStep>(model_, table_, column, std::move(plan.order)));
    }
    if (plan.error) {
        throw catalogue::Error(*plan.error);
    }
}

std::optional<int> TCatalogueDocument::Search(QWidget* window, const catalogue::Criteria& criteria)
{
    const std::filesystem::path file = platform::FilePath(fileName_);
    // A name with no regular file behind it is not searched at all.
    std::error_code unknown;
    if (fileName_.isEmpty() || !std::filesystem::is_regular_file(file, unknown)) {
        return std::nullopt;
    }
    const platform::BusyCursor busy;
    catalogue::TableRead found = ReadOnWorker(
        window, StepOnFile(u"Поиск в"_s, fileName_), file, [&](catalogue::Progress& progress) {
            return catalogue::ReadMatches(file, criteria, &progress);
        });
    // A search that failed part-way shows the rows it found until then.
    if (found.change != catalogue::TableRead::Change::None) {
        const std::optional<catalogue::Error> error = std::move(found.error);
        Record(std::make_unique<TSearchStep>(model_, table_, std::move(found)));
        if (error) {
            throw *error;
        }
        return table_.RowCount() - 1;
    }
    if (found.error) {
        throw *found.error;
    }
    return 0;
}

void TCatalogueDocument::Add(catalogue::RowTexts texts)
{
    for (std::string& text : texts) {
        text = First30(std::move(text));
    }
    Record(std::make_unique<TAddStep>(model_, table_, std::move(texts)));
}

void TCatalogueDocument::ChangeCurrentCell(std::string text)
{
    if (table_.RowCount() < 2 || text == table_.Cells(table_.Col(), table_.Row())) {
        return;
    }
    Record(std::make_unique<TChangeStep>(model_, table_, std::move(text)));
}

void TCatalogueDocument::DeleteCurrentRow()
{
    if (table_.RowCount() < 2) {
        return;
    }
    Record(std::make_unique<TDeleteStep>(model_, table_));
}

void TCatalogueDocument::PrintHeader()
{
    table_.PrintHeader();
    model_.HeaderChanged();
}

void TCatalogueDocument::Undo()
{
    history_.Undo();
}

void TCatalogueDocument::Redo()
{
    history_.Redo();
}

void TCatalogueDocument::Record(std::unique_ptr<TTableStep> step)
{
    history_.Push(std::move(step));
    history_.TrimToBudget(std::max(TableBytes(table_), HistoryBudgetFloor));
}

void TCatalogueDocument::ShowModification()
{
    if (history_.Changed() != shownModified_) {
        shownModified_ = history_.Changed();
        emit modificationChanged(shownModified_);
    }
}
