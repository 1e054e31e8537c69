#include "document/RecoveryKeeper.h"

#include <QtDebug>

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
    connect(&model, &TCatalogueModel::editAboutToBeApplied, this,
            &TRecoveryKeeper::EditAboutToBeApplied);
    connect(&model, &TCatalogueModel::editApplied, this, &TRecoveryKeeper::EditApplied);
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
    origin_ = origin;
    RemoveCopy();
    pending_ = PendingBase{file, origin};
}

void TRecoveryKeeper::MatchesNoFile(const CopyOrigin& origin)
{
    origin_ = origin;
    RemoveCopy();
    pending_ = PendingBase{std::nullopt, origin};
}

void TRecoveryKeeper::Replaced(const CopyOrigin& origin)
{
    origin_ = origin;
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

void TRecoveryKeeper::EditAboutToBeApplied(const catalogue::TableEdit& edit)
{
    // Taken now: doing the edit moves what it holds. First, so that a copy refused for memory
    // holds nothing.
    applying_ = catalogue::recovery::JournalStepOf(edit);
    holdsTableBase_ = false;
    if (tableBase_) {
        if (tableBase_->AboutToApply(edit)) {
            holdsTableBase_ = true;
        } else {
            tableBase_.reset();
            restartBase_ = true;
        }
    }
}

void TRecoveryKeeper::EditApplied(TCatalogueModel::EditSource source, bool done)
{
    if (std::exchange(holdsTableBase_, false) && tableBase_) {
        tableBase_->Changed();
    }
    std::optional<JournalStep> step = std::exchange(applying_, std::nullopt);
    // A new list is the document's to describe (MatchesFile, MatchesNoFile, Replaced).
    if (!done || source != TCatalogueModel::EditSource::Step) {
        return;
    }
    if (!step) {
        // The rows of no file: the copy's new base, at once.
        Replaced(origin_);
        return;
    }
    step->currentCol = table_.Col();
    step->currentRow = table_.Row();
    Record(std::move(*step));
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
