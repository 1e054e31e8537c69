#include "ui/RecoveryOffer.h"

#include "catalogue/recovery/recovered_copy.h"
#include "document/CatalogueDocument.h"
#include "document/CodePage1251.h"
#include "document/RecoveryKeeper.h"
#include "ui/dialogs/ErrorBox.h"
#include "ui/dialogs/QuestionBox.h"

#include <QDateTime>
#include <QFile>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The name of the file a copy's work belongs to, empty for a list that had none.
QString OriginName(const catalogue::recovery::CopyOrigin& origin)
{
    return origin.hasName ? QFile::decodeName(QByteArray::fromStdString(origin.name)) : QString();
}

// A copy too large for the memory there is: deleted only when the user says so.
void OfferToDelete(QWidget* window, ClaimedCopy& claimed, const FoundCopy& found)
{
    const QString name = found.header ? OriginName(found.header->origin) : QString();
    if (platform::AskYesNo(window, TooLargeQuestion(name, LocalTime(found.lastChange))) ==
        platform::Answer::Yes) {
        claimed.Remove();
    }
}

// What the offer does after a copy.
enum class Then
{
    Done,     // its work is the document's now
    NextCopy, // the next copy is offered
    Stop,     // "Отмена": the others stay for the next start
};

// Asks about one claimed copy, its question after `preface`.
Then Offer(QWidget* window, TCatalogueDocument& document, ClaimedCopy& claimed,
           const FoundCopy& found, const QString& preface)
{
    std::optional<RecoveredWork> work;
    try {
        work = claimed.Read();
    } catch (const catalogue::recovery::UnusableCopy&) {
        claimed.Remove();
        TellUnusable(window, found);
        return Then::NextCopy;
    } catch (const catalogue::recovery::CopyTooLarge&) {
        OfferToDelete(window, claimed, found);
        return Then::NextCopy;
    } catch (const catalogue::Error&) {
        // A copy that cannot be read now (no permission, a disk error) may be read later.
        return Then::NextCopy;
    } catch (const std::bad_alloc&) {
        // Memory ran out beyond what the budget foresaw: as too large, and the next is offered.
        OfferToDelete(window, claimed, found);
        return Then::NextCopy;
    } catch (const std::length_error&) {
        OfferToDelete(window, claimed, found);
        return Then::NextCopy;
    }
    const QString name = OriginName(work->origin);
    switch (platform::AskYesNoCancel(
        window, preface + RecoveryQuestion(name, LocalTime(work->lastChange), work->partial))) {
    case platform::Answer::Yes:
        document.Recover(std::move(*work));
        if (TRecoveryKeeper* keeper = document.RecoveryKeeper()) {
            // It goes once this program's own copy holds its work, and stays (held) until then:
            // a kill meanwhile leaves it for the next start.
            keeper->AfterLatestBase(
                [held = std::make_shared<ClaimedCopy>(std::move(claimed))] { held->Remove(); });
        } else {
            claimed.Remove();
        }
        return Then::Done;
    case platform::Answer::No:
        claimed.Remove();
        return Then::NextCopy;
    case platform::Answer::Cancel:
        break;
    }
    return Then::Stop;
}

} // namespace

QString RecoveryQuestion(const QString& name, const QString& when, bool partial)
{
    // The two-argument arg fills both places in one pass, so a file named "a%2.dat" keeps its
    // "%2"; chained calls would put the date there.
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

QString TooLargeQuestion(const QString& name, const QString& when)
{
    return name.isEmpty()
               ? QStringLiteral("Несохранённый список без имени от %1 не помещается в память. "
                                "Удалить его копию?")
                     .arg(when)
               : QStringLiteral("Несохранённые изменения файла %1 от %2 не помещаются в память. "
                                "Удалить их копию?")
                     .arg(name, when);
}

void OfferRecoveries(QWidget* window, TCatalogueDocument& document,
                     const std::filesystem::path& folder)
{
    catalogue::recovery::RemoveLeftovers(folder);
    const std::vector<FoundCopy> copies = catalogue::recovery::ListRecoveryCopies(folder);
    // The first question says how many there are, when there are more than one.
    QString preface =
        copies.size() > 1
            ? QStringLiteral("Найдено копий несохранённых изменений: %1.\n").arg(copies.size())
            : QString();
    for (const FoundCopy& found : copies) {
        std::optional<ClaimedCopy> claimed = ClaimedCopy::Claim(found.file);
        if (!claimed) {
            continue;
        }
        if (!found.header) {
            claimed->Remove();
            TellUnusable(window, found);
            continue;
        }
        if (Offer(window, document, *claimed, found, std::exchange(preface, QString())) !=
            Then::NextCopy) {
            return;
        }
    }
}
