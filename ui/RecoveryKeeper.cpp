#include "ui/RecoveryKeeper.h"

#include <QtDebug>

#include <exception>
#include <utility>

using catalogue::recovery::CopyOrigin;
using catalogue::recovery::JournalStep;

TRecoveryKeeper::TRecoveryKeeper(const catalogue::Table& table, const std::filesystem::path& folder,
                                 QObject* parent)
    : QObject(parent), table_(table),
      copy_(std::make_unique<catalogue::recovery::RecoveryCopy>(folder)),
      worker_([this](const std::stop_token& stop) { RunJobs(stop); })
{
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
    const int col = table_.Col();
    const int row = table_.Row();
    Post([this, ticket, base, col, row] {
        if (!copy_->WriteBaseFromFile(ticket, *base.file, base.origin, col, row)) {
            // The file changed since it was read: the table as it is then is the base.
            QMetaObject::invokeMethod(
                this, [this, origin = base.origin] { BaseFromTable(origin); },
                Qt::QueuedConnection);
        }
    });
}

void TRecoveryKeeper::BaseFromTable(const CopyOrigin& origin)
{
    // The worker writes from a copy of the table as it is now, which the window may go on
    // changing meanwhile; the copy is made here, at the cost of one pass over the rows.
    auto snapshot = std::make_shared<const catalogue::Table>(table_);
    const std::uint64_t ticket = copy_->BeginBase();
    Post([copy = copy_.get(), ticket, snapshot = std::move(snapshot), origin] {
        copy->WriteBaseFromTable(ticket, *snapshot, origin);
    });
    FlushSoon();
}

void TRecoveryKeeper::FlushSoon()
{
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

void TRecoveryKeeper::RemoveCopy()
{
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
