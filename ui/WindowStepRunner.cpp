/*
 * Names a document step for the user and runs its work through LongOperation under a busy cursor,
 * over the window the runner was built with.
 */
#include "ui/WindowStepRunner.h"

#include "ui/BusyCursor.h"
#include "ui/LongOperation.h"

namespace {

using namespace Qt::StringLiterals;

} // namespace

QString TWindowStepRunner::Label(const TStepName& step)
{
    switch (step.kind) {
    case TStepName::Kind::Open:
        return StepOnFile(u"Открытие"_s, step.file);
    case TStepName::Kind::Save:
        return StepOnFile(u"Сохранение"_s, step.file);
    case TStepName::Kind::Sort:
        return u"Сортировка…"_s;
    case TStepName::Kind::Search:
        return StepOnFile(u"Поиск в"_s, step.file);
    case TStepName::Kind::Export:
        return StepOnFile(u"Экспорт в"_s, step.file);
    case TStepName::Kind::Import:
        return StepOnFile(u"Импорт из"_s, step.file);
    }
    // Only a kind outside the cases above gets here, and its label is empty.
    return {};
}

void TWindowStepRunner::Run(const TStepName& step, OnExit onExit,
                            const std::function<void(catalogue::Progress&)>& work)
{
    // Named, so it lives until Run returns or throws; an unnamed temporary would end before the
    // work starts.
    const platform::BusyCursor busy;
    LongOperation::Run(window_, Label(step), onExit, work);
}
