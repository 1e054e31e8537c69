#pragma once

// The document's recovery copy kept up to date: the keeper follows every edit of the table as
// the model applies it (TCatalogueModel::editAboutToBeApplied, editApplied), journals each
// step's edit as it is done, on the window's thread at the cost of queuing it, and writes it on
// a worker of the keeper's own, a second after the change that started the batch. A step that
// replaces the table (a search, its undo or redo) starts a new base, which that worker reads
// from the table too (catalogue/recovery/base_rows.h) while the keeper holds each edit that
// reaches the table meanwhile. The window never waits for the disk, except at the ends where it
// must: a shutdown signal, the loss of the display and the keeper going away.

#include "catalogue/progress.h"
#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/copy_format.h"
#include "catalogue/recovery/journal_step.h"
#include "catalogue/recovery/recovery_copy.h"
#include "catalogue/table.h"
#include "document/CatalogueModel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TRecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    // How long after a change the batch it starts is written.
    static constexpr int FlushDelayMs = 1000;
    // How long after a base that could not be written (a full disk) a change tries again.
    static constexpr int RetryDelayMs = 30000;

    // A keeper of a copy in `folder` (made 0700 when missing) of `table`, which `model` shows
    // and applies every edit of. Each part of a base read from the table is told to
    // `baseObserver` when set (tests hold the worker there). Throws catalogue::Error when the
    // folder cannot be made.
    TRecoveryKeeper(const catalogue::Table& table, const TCatalogueModel& model,
                    const std::filesystem::path& folder,
                    catalogue::ProgressObserver* baseObserver = nullptr, QObject* parent = nullptr);
    // A clean end: the copy goes (what the user did not save, the user gave up).
    ~TRecoveryKeeper() override;
    TRecoveryKeeper(const TRecoveryKeeper&) = delete;
    TRecoveryKeeper& operator=(const TRecoveryKeeper&) = delete;

    // The table is now the data file `file` as `origin` names it and read its identity: no
    // copy is needed; the first change will take the file as its base (cloned where it can).
    // Each of these three also names the origin that a step replacing the table later keeps.
    void MatchesFile(const std::filesystem::path& file,
                     const catalogue::recovery::CopyOrigin& origin);
    // The table is now a list no file holds as it is (Create, a load that failed part-way):
    // no copy is needed until it changes; `origin` names the file it belongs to.
    void MatchesNoFile(const catalogue::recovery::CopyOrigin& origin);
    // The table was replaced by rows of no file (a recovered list, a read that failed
    // part-way): they are the copy's new base, at once.
    void Replaced(const catalogue::recovery::CopyOrigin& origin);
    // The origin that a step replacing the table keeps from now on, told before such a step
    // (which search's rows the table holds changes with one); nothing else changes.
    void NameOrigin(const catalogue::recovery::CopyOrigin& origin) { origin_ = origin; }

    // Blocks until the copy holds every change recorded so far (a shutdown, the display lost).
    // Gives up on a failure, which it reports on standard error.
    void BringUpToDate();
    // Runs `then` on the keeper's worker once the jobs asked for so far are done, if the copy
    // then holds the latest base (its header written and flushed); never if it does not. A
    // recovered copy goes so only once its work is in this one.
    void AfterLatestBase(std::function<void()> then);
    // The copy's journal file once it has a base, else empty; for tests and start-up.
    std::filesystem::path CopyFile() const;
    // Tests: the retry's delay instead of RetryDelayMs.
    void SetRetryDelay(int ms) { retryDelayMs_ = ms; }

signals:
    // A write of the copy failed with the error `message` (Windows-1251 bytes, as the
    // catalogue's errors carry them): the changes since are not kept until copyKept.
    void copyFailed(const QByteArray& message);
    // After copyFailed, the copy holds every change again.
    void copyKept();

private:
    // Where the first change takes its base from.
    struct PendingBase
    {
        std::optional<std::filesystem::path> file;
        catalogue::recovery::CopyOrigin origin;
    };

    void Post(std::function<void()> job);
    void RunJobs(const std::stop_token& stop);
    void WaitIdle();
    void StartBase(const PendingBase& base);
    void BaseFromTable(const catalogue::recovery::CopyOrigin& origin);
    // The model's edits: `edit` is about to be done, and has been (`done`) or was refused.
    void EditAboutToBeApplied(const catalogue::TableEdit& edit);
    void EditApplied(TCatalogueModel::EditSource source, bool done);
    // `step` was just done to the table.
    void Record(catalogue::recovery::JournalStep step);
    void GiveUpTableBase();
    void FlushSoon();
    void RemoveCopy();
    // Worker: tells the window of a failed job, and of the first job after that leaves the
    // copy up to date.
    void TellFailure(const std::exception& error);
    void TellWhenKept();

    const catalogue::Table& table_;
    std::unique_ptr<catalogue::recovery::RecoveryCopy> copy_;
    // The base the next change starts from, while the copy has none in force.
    std::optional<PendingBase> pending_;
    // The base the worker reads from the table, while it may still need the table as it was.
    std::shared_ptr<catalogue::recovery::BaseRows> tableBase_;
    catalogue::recovery::CopyOrigin tableBaseOrigin_;
    // A change gave the base up: the next step recorded starts a new one, which holds it.
    bool restartBase_ = false;
    // The edit being applied holds the table base: it is told when the edit is done.
    bool holdsTableBase_ = false;
    // What the journal keeps of the edit being applied; none for a replace.
    std::optional<catalogue::recovery::JournalStep> applying_;
    // The origin the document named last, which a step replacing the table keeps.
    catalogue::recovery::CopyOrigin origin_;
    catalogue::ProgressObserver* const baseObserver_;
    // The ticket of the base taken from the data file while that one is the latest; 0 else.
    std::uint64_t fileBase_ = 0;
    // The latest base could not be written: a change after retryDelayMs_ writes a new one, of
    // `lastOrigin_`, from the table.
    bool baseLost_ = false;
    QElapsedTimer sinceBaseLost_;
    int retryDelayMs_ = RetryDelayMs;
    catalogue::recovery::CopyOrigin lastOrigin_;
    // Worker: a failure was told and no copyKept since.
    bool failureTold_ = false;
    QTimer flushTimer_;

    std::mutex jobsMutex_;
    std::condition_variable_any jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    // Last: it stops, and is joined, before what its jobs use goes.
    std::jthread worker_;
};
