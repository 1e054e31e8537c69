#include "document/RecoveryKeeper.h"

#include <QtDebug>

#include <climits>
#include <exception>
#include <utility>

using catalogue::recovery::CopyOrigin;
using catalogue::recovery::JournalStep;

TRecoveryKeeper::TRecoveryKeeper(const catalogue::Table& table, const TCatalogueModel& model,
                                 const std::filesystem::path& folder,
                                 catalogue::ProgressObserver* baseObserver, QObject* parent)
    : QObject(parent), table_(table),
      copy_(std::make_unique<catalogue::recovery::RecoveryCopy>(folder)),
      baseObserver_(baseObserver), worker_([this](const std::stop_token& stop) { RunJobs(stop); })
{
    FollowChanges(model);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(FlushDelayMs);
    connect(&flushTimer_, &QTimer::timeout, this,
            [this] { Post([copy = copy_.get()] { copy->Flush(); }); });
}

TRecoveryKeeper::~TRecoveryKeeper()
{
    flushTimer_.stop();
    RemoveCopy();
    // The worker ends once its jobs are done, the removal last.
    worker_.request_stop();
    worker_.join();
}

void TRecoveryKeeper::MatchesFile(const std::filesystem::path& file, const CopyOrigin& origin)
{
    RemoveCopy();
    pending_ = PendingBase{file, origin};
}

void TRecoveryKeeper::MatchesNoFile(const CopyOrigin& origin)
{
    RemoveCopy();
    pending_ = PendingBase{std::nullopt, origin};
}

void TRecoveryKeeper::Replaced(const CopyOrigin& origin)
{
    pending_.reset();
    BaseFromTable(origin);
}

void TRecoveryKeeper::Record(JournalStep step)
{
    if (std::exchange(restartBase_, false)) {
        // The table as it is now holds the step.
        BaseFromTable(tableBaseOrigin_);
        return;
    }
    if (pending_) {
        const PendingBase base = *std::exchange(pending_, std::nullopt);
        if (!base.file) {
            // The change is in the table that becomes the base.
            BaseFromTable(base.origin);
            return;
        }
        StartBase(base);
    }
    copy_->Record(std::move(step));
    FlushSoon();
}

void TRecoveryKeeper::StartBase(const PendingBase& base)
{
    // The file holds the table as it was before this change; the change follows as a step.
    const std::uint64_t ticket = copy_->BeginBase();
    fileBase_ = ticket;
    const int col = table_.Col();
    const int row = table_.Row();
    Post([this, ticket, base, col, row] {
        if (!copy_->WriteBaseFromFile(ticket, *base.file, base.origin, col, row)) {
            // The file changed since it was read: the table as it is then is the base, unless
            // a newer base or the copy's removal came meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, ticket, origin = base.origin] {
                    if (fileBase_ == ticket) {
                        BaseFromTable(origin);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void TRecoveryKeeper::BaseFromTable(const CopyOrigin& origin)
{
    GiveUpTableBase();
    fileBase_ = 0;
    tableBase_ = std::make_shared<catalogue::recovery::BaseRows>(table_);
    tableBaseOrigin_ = origin;
    const std::uint64_t ticket = copy_->BeginBase();
    Post([copy = copy_.get(), ticket, rows = tableBase_, origin, observer = baseObserver_] {
        catalogue::Progress progress(observer);
        // Given up, it is followed by a new base or the copy's removal.
        copy->WriteBaseFromRows(ticket, *rows, origin, &progress);
    });
    FlushSoon();
}

void TRecoveryKeeper::FollowChanges(const TCatalogueModel& model)
{
    // Model row r is table row r + 1; a row inserted or removed moves every row after it.
    const auto rowsFrom = [this](const QModelIndex& /*parent*/, int first, int /*last*/) {
        TableAboutToChange(first + 1, INT_MAX);
    };
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, rowsFrom);
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsFrom);
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { TableAboutToChange(1, INT_MAX); });
    connect(&model, &TCatalogueModel::cellAboutToChange, this, [this](const QModelIndex& cell) {
        TableAboutToChange(TCatalogueModel::TableRow(cell), TCatalogueModel::TableRow(cell));
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, &TRecoveryKeeper::TableChanged);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &TRecoveryKeeper::TableChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &TRecoveryKeeper::TableChanged);
    connect(&model, &QAbstractItemModel::modelReset, this, &TRecoveryKeeper::TableChanged);
}

void TRecoveryKeeper::TableAboutToChange(int first, int last)
{
    if (tableBase_ && !tableBase_->AboutToChange(first, last)) {
        tableBase_.reset();
        restartBase_ = true;
    }
}

void TRecoveryKeeper::TableChanged()
{
    if (tableBase_) {
        tableBase_->Changed();
    }
}

void TRecoveryKeeper::GiveUpTableBase()
{
    if (tableBase_) {
        tableBase_->GiveUp();
        tableBase_.reset();
    }
    restartBase_ = false;
}

void TRecoveryKeeper::FlushSoon()
{
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void TRecoveryKeeper::RemoveCopy()
{
    GiveUpTableBase();
    fileBase_ = 0;
    flushTimer_.stop();
    // Steps queued for the copy going are dropped by the next base.
    Post([copy = copy_.get()] { copy->Remove(); });
}

void TRecoveryKeeper::BringUpToDate()
{
    flushTimer_.stop();
    Post([copy = copy_.get()] { copy->Flush(); });
    WaitIdle();
}

std::filesystem::path TRecoveryKeeper::CopyFile() const
{
    if (copy_->Header().baseGeneration == 0) {
        return {};
    }
    return copy_->File();
}

void TRecoveryKeeper::Post(std::function<void()> job)
{
    {
        const std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
    }
    jobsChanged_.notify_all();
}

void TRecoveryKeeper::WaitIdle()
{
    std::unique_lock lock(jobsMutex_);
    jobsChanged_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void TRecoveryKeeper::RunJobs(const std::stop_token& stop)
{
    std::unique_lock lock(jobsMutex_);
    for (;;) {
        jobsChanged_.wait(lock, stop, [this] { return !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            // The copy still claims exactly what it claimed before; the next batch tries again.
            qWarning("The recovery copy could not be written: %s", error.what());
        }
        lock.lock();
        busy_ = false;
        jobsChanged_.notify_all();
    }
}
