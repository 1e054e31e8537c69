#pragma once

// The document: the one catalogue table, the grid's model of it, the history of its changes,
// the name of the current data file and whether the table differs from that file. Each
// command's work is one method here; the windows ask the user what the command needs (names,
// texts, the question) and hand it over. The document knows no window of the program: a
// command's long step runs through the runner it is given (document/StepRunner.h), and what the
// user must be told leaves it as a signal or an exception.

#include "catalogue/catalogue.h"
#include "catalogue/recovery/file_identity.h"
#include "catalogue/recovery/recovered_copy.h"
#include "document/CatalogueModel.h"
#include "document/StepRunner.h"
#include "document/TableHistory.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRecoveryKeeper;
class TTableStep;

class TCatalogueDocument : public QObject
{
    Q_OBJECT

public:
    // Steps may hold this many bytes at the least, or as much as the table itself.
    static constexpr std::size_t HistoryBudgetFloor = std::size_t{64} << 20U;

    explicit TCatalogueDocument(QObject* parent = nullptr);
    ~TCatalogueDocument() override;
    TCatalogueDocument(const TCatalogueDocument&) = delete;
    TCatalogueDocument& operator=(const TCatalogueDocument&) = delete;

    catalogue::Table& Table() { return table_; }
    TCatalogueModel& Model() { return model_; }
    const TTableHistory& History() const { return history_; }

    // The current data file: empty at start-up; as the file dialogs return it (a full path)
    // or as typed into the Create prompt (Create then fixes where it is: see there).
    const QString& FileName() const { return fileName_; }
    // Names the current file without any command's work; nothing is told.
    void SetFileName(const QString& name);
    // Whether the table differs from what was last loaded or saved.
    bool Modified() const { return history_.Changed(); }

    // From now on, keeps a recovery copy of the table in `folder` while it differs from its
    // file (document/RecoveryKeeper.h; `baseObserver` is for tests). Throws catalogue::Error when
    // the folder cannot be made; for a folder not private to the user (SharedCopyFolder) it
    // first tells recoveryFolderShared.
    void KeepRecoveryCopy(const std::filesystem::path& folder,
                          catalogue::ProgressObserver* baseObserver = nullptr);
    // The keeper of the recovery copy, nullptr before KeepRecoveryCopy.
    TRecoveryKeeper* RecoveryKeeper() { return keeper_.get(); }
    // Shows the work a recovery copy gave back: its table, counted as changed against the
    // file it came from, which becomes the current file (with the identity it had then), and
    // the search whose rows it holds, if any (SearchRowsFor).
    void Recover(catalogue::recovery::RecoveredWork work);

    // What a save to `name` would replace, as it stands now.
    struct SaveTarget
    {
        // Whether another program changed the file since this one read or last saved it, or
        // made one under the name Create gave: false for another file than the current one, a
        // file gone, or one unchanged.
        bool changedElsewhere = false;
        // What the file must still be under the save's lock (as this program knows it, or as
        // found now when it changed elsewhere; no file, exists false, for Create's list while
        // none stands there); none when there is nothing to check.
        std::optional<catalogue::recovery::Identity> expected;
    };
    SaveTarget CheckTarget(const QString& name) const;

    // The rows a search showed, while the table still holds them: no undo has gone back before
    // the search, no read or Create has replaced the list, and no save has written them to the
    // file searched. A recovery copy keeps them, and the list recovered from it holds them until
    // such a save, a read or Create (its history begins after the search).
    struct SearchRows
    {
        // Where the file searched is, and how many of its records the search tested and found.
        std::filesystem::path file;
        std::uint64_t tested = 0;
        int found = 0;
    };
    // What a save to `name` would drop: the search's rows when the table holds them, `name` is
    // the file searched and the search found fewer records than it tested; nothing otherwise.
    std::optional<SearchRows> SearchRowsFor(const QString& name) const;

    // The commands' work. Each throws what the catalogue throws; `runner` runs the long step. What
    // changes the table is one step of the history, also a sort that a bad number stopped part-way
    // and a search that failed part-way with rows found; what replaces the list (a read, Create)
    // starts a new history.

    // Open: reads `name` into the table; a file without a record shows the header row alone. A
    // failure before anything was read (OpenError) or a stop leaves the table and the current file
    // as they were; after a failure part-way the table holds what was read, belongs to `name`, and
    // counts as changed.
    void Read(TStepRunner& runner, const QString& name);
    // Saves to the current file; the table then counts as unchanged. With `expected`, a file
    // under the name that is no longer that one once the save holds its lock ends the save
    // with catalogue::FileChangedMeanwhile, nothing written (a file gone is saved as new).
    void Save(TStepRunner& runner,
              const std::optional<catalogue::recovery::Identity>& expected = std::nullopt);
    // Saves to `name`, which becomes the current file once saved; a failure or a stop leaves
    // the former name.
    void SaveAs(TStepRunner& runner, const QString& name,
                const std::optional<catalogue::recovery::Identity>& expected = std::nullopt);
    // Create: a new list under `name`, which no file has. A relative name is taken in the
    // working directory of this moment (platform::FullFilePath): the saves, the search and the
    // recovery copy go there, also after the working directory moves, while FileName stays as
    // typed. A file that stands there at a save was made by another program (CheckTarget).
    void Create(const QString& name);
    void Sort(TStepRunner& runner, int column);
    // Shows in the table the records of the current file that meet the criteria
    // (catalogue::Search); no match leaves the table as it was. Returns how many rows were
    // found, nothing when there was no file to search.
    std::optional<int> Search(TStepRunner& runner, const catalogue::Criteria& criteria);
    // Add: `texts` as the last row, each cut to what a record holds.
    void Add(catalogue::RowTexts texts);
    // Change value: the current cell's text, cut to what a record holds as Add cuts it; the
    // same text again is no step.
    void ChangeCurrentCell(std::string text);
    // Delete row: the current one; with the header row alone nothing.
    void DeleteCurrentRow();
    // Delete row of a range: data rows first..last as one step; afterwards the current cell is
    // the row after them (or the new last row), in its column. Throws std::out_of_range for
    // rows that are no data rows (the caller's fault), std::bad_alloc; the table then as it was.
    void DeleteRows(int first, int last);
    // Paste: the rows of `utf8`, the clipboard's text (catalogue::PastedRows), after the last
    // row as one step, the first of them current. Throws what PastedRows throws ("Строка N:
    // ...", "Out of memory"), nothing then added. Returns how many rows were added; none is no
    // step.
    int Paste(std::string_view utf8);
    // CSV import: the rows of the CSV file `name` (catalogue::ImportCsvFile) after the last row
    // as one step, the first of them current, read as the runner's long step; asked to end the
    // program meanwhile, it stops. Throws what the import throws (the UTF-16 refusal, "Строка
    // N: ...", "Out of memory", the file's errors) and catalogue::Cancelled after a stop: the
    // table is then as it was. Returns how many rows were added; none is no step.
    int Import(TStepRunner& runner, const QString& name);
    void PrintHeader();
    // An export (to CSV: ui/output/CsvExport.h): `write` writes the table as shown to `name`,
    // as the runner's long step; asked to end the program meanwhile, the export finishes first. The
    // table is not changed. Throws what `write` throws.
    using ExportWriter = void (*)(const std::filesystem::path& file, const catalogue::Table& table,
                                  catalogue::Progress* progress);
    void Export(TStepRunner& runner, const QString& name, ExportWriter write) const;
    // Takes back the last step done, or does again the last one undone.
    void Undo();
    void Redo();

signals:
    // A command has settled the current file (a read, Create, a save done): the title shows it.
    void fileNameChanged(const QString& name);
    // Whether the table differs from its file has changed.
    void modificationChanged(bool modified);
    // The steps that Undo and Redo would take have changed.
    void historyChanged();
    // A step was undone or redone: the table's current cell is where the step left it.
    void stepped();
    // No recovery copy is kept in `folder`: others may write in it (KeepRecoveryCopy).
    void recoveryFolderShared(const QString& folder);
    // The recovery copy could not be written (TRecoveryKeeper::copyFailed), and holds every
    // change again (copyKept).
    void recoveryCopyFailed(const QByteArray& message);
    void recoveryCopyKept();
    // A read found an in-place save of `name` that a kill cut short, and finished it before it
    // read the file (catalogue::TableRead::finishedInterruptedSave): the user is told once.
    void interruptedSaveFinished(const QString& name);

private:
    // Open's second half, on the window's thread: what the read found goes into the table,
    // which then belongs to the file read (a new history; changed when the read failed
    // part-way), and an interrupted save that the read finished is told of.
    void PutReadInPlace(catalogue::TableRead& read);
    // Runs `attempt`, a command's step that makes room; when it is refused for memory ("Out of
    // memory" before anything changed) and the history can give way (its oldest steps freed,
    // `bytes` of them at least), runs it once more. Returns what `attempt` returns.
    template <class Attempt>
    auto GivingWayForMemory(std::size_t bytes, Attempt&& attempt);
    // Paste's and Import's second half: the data rows of `rows` after the last row, as the
    // step named `step`; none is no step. Returns how many.
    int AppendRows(const QString& step, const catalogue::Table& rows);
    // Keeps the step once its work is done, within the history's budget.
    void Record(std::unique_ptr<TTableStep> step);
    void ShowModification();
    // An undo or redo that brings the table back to what its file holds (or to the list Create
    // began) leaves nothing to recover: the copy goes, as after a save.
    void ForgetCopyWhenClean();
    // Where a save to `name` writes: the current file's place for its name, else the name in
    // the working directory of this moment.
    std::filesystem::path PathOf(const QString& name) const;
    // The current file and its identity, and the search whose rows the table holds while a save
    // of them would ask (`search`, as SearchRowsFor has it but for any file), as a recovery copy
    // names them.
    catalogue::recovery::CopyOrigin Origin() const { return OriginWith(AskingSearch()); }
    catalogue::recovery::CopyOrigin OriginWith(const std::optional<SearchRows>& search) const;
    std::optional<SearchRows> AskingSearch() const;
    // Tells the recovery keeper the origin as it stands now, before a step that replaces the
    // table (a search, an undo or redo) starts the copy's new base.
    void NameCopyOrigin();
    // The table is the current file as `identity` found it; the copy is no longer needed.
    void MatchesFile(const catalogue::recovery::Identity& identity);

    // Declared in the order they depend on each other: the history's steps change the table
    // through the model, and the model reads the table; the recovery keeper follows the
    // model's edits.
    catalogue::Table table_;
    TCatalogueModel model_;
    TTableHistory history_;
    QString fileName_;
    // Where the current file is: FilePath of fileName_, or the full path Create made of it.
    std::filesystem::path filePath_;
    // The current file as it was read or last saved; exists false for none.
    catalogue::recovery::Identity identity_;
    // Create's list, which no file held: a file found under its name since was made by
    // another program. False once a file was read or saved there.
    bool expectsNoFile_ = false;
    bool shownModified_ = false;
    // The last search that showed rows, and how many steps the table is past it: -1 once undone
    // (a redo brings it back). Gone once those rows are no longer what the table holds.
    std::optional<SearchRows> search_;
    int stepsPastSearch_ = 0;
    // Last: it goes first, reading the table to the end.
    std::unique_ptr<TRecoveryKeeper> keeper_;
};
