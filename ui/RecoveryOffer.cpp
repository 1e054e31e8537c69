#include "ui/RecoveryOffer.h"

#include "catalogue/recovery/recovered_copy.h"
#include "document/CatalogueDocument.h"
#include "document/CodePage1251.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/QuestionBox.h"

#include <QDateTime>
#include <QFile>

#include <optional>
#include <utility>

namespace {

using catalogue::recovery::ClaimedCopy;
using catalogue::recovery::FoundCopy;
using catalogue::recovery::RecoveredWork;

QString LocalTime(const catalogue::recovery::FileTime& time)
{
    return QDateTime::fromSecsSinceEpoch(time.seconds).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

void TellUnusable(QWidget* window, const FoundCopy& found)
{
    platform::ShowErrorBox(
        window, platform::ToCp1251(QStringLiteral("Несохранённые изменения от %1 повреждены и не "
                                                  "могут быть восстановлены; их копия удалена")
                                       .arg(LocalTime(found.lastChange))));
}

// Asks about one claimed copy; true when its work is now the document's.
bool Offer(QWidget* window, TCatalogueDocument& document, ClaimedCopy& claimed,
           const FoundCopy& found)
{
    std::optional<RecoveredWork> work;
    try {
        work = claimed.Read();
    } catch (const catalogue::recovery::UnusableCopy&) {
        claimed.Remove();
        TellUnusable(window, found);
        return false;
    } catch (const catalogue::Error&) {
        // A copy that cannot be read now (no permission, a disk error) may be read later.
        return false;
    }
    const QString name = work->origin.hasName
                             ? QFile::decodeName(QByteArray::fromStdString(work->origin.name))
                             : QString();
    switch (platform::AskYesNoCancel(
        window, RecoveryQuestion(name, LocalTime(work->lastChange), work->partial))) {
    case platform::Answer::Yes:
        document.Recover(std::move(*work));
        // The work is in this program's own copy now.
        claimed.Remove();
        return true;
    case platform::Answer::No:
        claimed.Remove();
        return false;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

} // namespace

QString RecoveryQuestion(const QString& name, const QString& when, bool partial)
{
    QString question =
        name.isEmpty()
            ? QStringLiteral("Найден несохранённый список без имени от %1. Восстановить?").arg(when)
            : QStringLiteral("Найдены несохранённые изменения файла %1 от %2. Восстановить?")
                  .arg(name, when);
    if (partial) {
        question += QStringLiteral("\nПоследние изменения в копии повреждены: восстановится "
                                   "список, каким он был до них.");
    }
    return question;
}

void OfferRecoveries(QWidget* window, TCatalogueDocument& document,
                     const std::filesystem::path& folder)
{
    for (const FoundCopy& found : catalogue::recovery::ListRecoveryCopies(folder)) {
        std::optional<ClaimedCopy> claimed = ClaimedCopy::Claim(found.file);
        if (!claimed) {
            continue;
        }
        if (!found.header) {
            claimed->Remove();
            TellUnusable(window, found);
            continue;
        }
        if (Offer(window, document, *claimed, found)) {
            return;
        }
    }
}
