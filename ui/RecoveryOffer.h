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

// Offers, over `window`, each copy in `folder` that no running program holds, the newest
// first: "Да" shows its work in `document` (into whose own copy it then goes) and ends the
// offer, the older copies staying for the next start; "Нет" deletes it; "Отмена" keeps it.
// A copy that gives nothing is deleted, the user told so.
void OfferRecoveries(QWidget* window, TCatalogueDocument& document,
                     const std::filesystem::path& folder);
