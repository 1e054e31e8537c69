#pragma once

// The document's recovery copy kept up to date: every change of the table journalled as it is
// done, on the window's thread at the cost of queuing it, and written on a worker of the
// keeper's own, a second after the change that started the batch. A new base is read from the
// table by that worker too (catalogue/recovery/base_rows.h), the keeper following the model's
// brackets of every change. The window never waits for the disk, except at the ends where it
// must: a shutdown signal, the loss of the display and the keeper going away.

#include "catalogue/progress.h"
#include "catalogue/recovery/base_rows.h"
#include "catalogue/recovery/copy_format.h"
#include "catalogue/recovery/journal_step.h"
#include "catalogue/recovery/recovery_copy.h"
#include "catalogue/table.h"
#include "document/CatalogueModel.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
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

    // A keeper of a copy in `folder` (made 0700 when missing) of `table`, which `model` shows
    // and brackets every change of. Each part of a base read from the table is told to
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
    void MatchesFile(const std::filesystem::path& file,
                     const catalogue::recovery::CopyOrigin& origin);
    // The table is now a list no file holds as it is (Create, a load that failed part-way):
    // no copy is needed until it changes; `origin` names the file it belongs to.
    void MatchesNoFile(const catalogue::recovery::CopyOrigin& origin);
    // The table was replaced by rows of no file (a search, its undo or redo, a recovered
    // list): they are the copy's new base, at once.
    void Replaced(const catalogue::recovery::CopyOrigin& origin);
    // `step` was just done to the table.
    void Record(catalogue::recovery::JournalStep step);

    // Blocks until the copy holds every change recorded so far (a shutdown, the display lost).
    // Gives up on a failure, which it reports on standard error.
    void BringUpToDate();
    // The copy's journal file once it has a base, else empty; for tests and start-up.
    std::filesystem::path CopyFile() const;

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
    void FollowChanges(const TCatalogueModel& model);
    // The model's brackets: table rows first..last are about to change, and have.
    void TableAboutToChange(int first, int last);
    void TableChanged();
    void GiveUpTableBase();
    void FlushSoon();
    void RemoveCopy();

    const catalogue::Table& table_;
    std::unique_ptr<catalogue::recovery::RecoveryCopy> copy_;
    // The base the next change starts from, while the copy has none in force.
    std::optional<PendingBase> pending_;
    // The base the worker reads from the table, while it may still need the table as it was.
    std::shared_ptr<catalogue::recovery::BaseRows> tableBase_;
    catalogue::recovery::CopyOrigin tableBaseOrigin_;
    // A change gave the base up: the next step recorded starts a new one, which holds it.
    bool restartBase_ = false;
    catalogue::ProgressObserver* const baseObserver_;
    // The ticket of the base taken from the data file while that one is the latest; 0 else.
    std::uint64_t fileBase_ = 0;
    QTimer flushTimer_;

    std::mutex jobsMutex_;
    std::condition_variable_any jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    // Last: it stops, and is joined, before what its jobs use goes.
    std::jthread worker_;
};
