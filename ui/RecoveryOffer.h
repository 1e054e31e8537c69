#pragma once

// The start-up's offer of the work that a program ended without saving left in its recovery
// copy (document/RecoveryKeeper.h).

#include <QString>

#include <filesystem>

class QWidget;
class TCatalogueDocument;

// The question for a copy of `name`'s changes (empty for a list that had no file name) last
// changed at `when` ("24.12.2026 17:54"); `partial` for a copy whose latest changes are lost.
QString RecoveryQuestion(const QString& name, const QString& when, bool partial);

// The question for a copy too large for the memory there is ("Да" deletes it, "Нет" keeps it).
QString TooLargeQuestion(const QString& name, const QString& when);

// Offers, over `window`, each copy in `folder` that no running program holds, the newest
// first, after removing what killed programs left there (RemoveLeftovers). With two or more,
// the first question begins "Найдено копий несохранённых изменений: N.". "Да" shows its work in
// `document` (into whose own copy it then goes, the copy staying until then) and ends the
// offer, the older copies staying for the next start; "Нет" deletes it and asks about the next;
// "Отмена" (Escape) keeps them all and asks nothing more. A copy that gives nothing is deleted,
// the user told so; one too large for the memory there is (catalogue::recovery::CopyTooLarge,
// or memory running out while it is read) is deleted only when the user answers "Да" to
// TooLargeQuestion, and the next is offered.
void OfferRecoveries(QWidget* window, TCatalogueDocument& document,
                     const std::filesystem::path& folder);
