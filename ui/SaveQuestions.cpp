/*
 * Puts the user's answers between a command and the writing of the data file. Both saves run
 * through SaveReplacing, which settles the question about found rows first, then checks the file
 * on disk, asks if needed and calls the given save with the identity that check returned.
 * SettleUnsavedChanges picks one of the two saves, and its result tells the calling command
 * whether to go on. Errors of a save, other than the file having changed meanwhile, pass through
 * to the caller.
 */
#include "ui/SaveQuestions.h"

#include "document/CatalogueDocument.h"
#include "ui/StatusLine.h"
#include "ui/WindowStepRunner.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InformationBox.h"
#include "ui/dialogs/QuestionBox.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

using Identity = catalogue::recovery::Identity;

// Whether a save to `name` may write the table when it holds only the rows a search found in
// that file: asked over `window` ("Да"/"Нет"); true without a question otherwise.
bool MayReplaceAllRecords(QWidget* window, TCatalogueDocument& document, const QString& name)
{
    const std::optional<TCatalogueDocument::SearchRows> search = document.SearchRowsFor(name);
    if (!search) {
        return true;
    }
    const auto grouped = [](auto count) { return TStatusLine::Grouped(QString::number(count)); };
    // The table's row 0 is its heading, so a table of 13 rows shows 12 records.
    const int shown = document.Table().RowCount() - 1;
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside the
    // file name is left as it is. Any answer but Yes refuses the save.
    return platform::AskYesNo(window, QStringLiteral("В таблице только найденные записи (%1 из "
                                                     "%2). Записать их в файл %3 вместо всех "
                                                     "записей?")
                                          .arg(grouped(shown), grouped(search->tested), name)) ==
           platform::Answer::Yes;
}

// Saves to `name` by `save`, which gets the identity the file must still have under the save's
// lock. The question is asked outside that lock: the user may take a while.
bool SaveReplacing(QWidget* window, TCatalogueDocument& document, const QString& name,
                   const std::function<void(const std::optional<Identity>&)>& save)
{
    // Asked before the loop, so a repeated check of the file does not bring this question up
    // again.
    if (!MayReplaceAllRecords(window, document, name)) {
        return false;
    }
    // Each pass checks the file afresh, because the identity from the previous pass no longer
    // fits. If the user agrees to replace version A and version B appears before the lock, the
    // save throws, and the next pass asks about B. The loop ends by a save done, a refusal or
    // another exception.
    for (;;) {
        const TCatalogueDocument::SaveTarget target = document.CheckTarget(name);
        if (target.changedElsewhere &&
            platform::AskYesNo(window,
                               QStringLiteral("Файл %1 был изменён другой программой. Заменить "
                                              "его вашим списком?")
                                   .arg(name)) != platform::Answer::Yes) {
            return false;
        }
        try {
            save(target.expected);
            return true;
        } catch (const catalogue::FileChangedMeanwhile&) {
            // Another program saved the file after the check: what it wrote is asked about.
        }
    }
}

} // namespace

bool SaveDocument(QWidget* window, TCatalogueDocument& document)
{
    return SaveReplacing(window, document, document.FileName(),
                         [window, &document](const auto& expected) {
                             // Made inside the callable, so each attempt of the loop gets a runner
                             // of its own.
                             TWindowStepRunner runner(window);
                             document.Save(runner, expected);
                         });
}

bool SaveDocumentAs(QWidget* window, TCatalogueDocument& document, QFileDialog& dialog)
{
    const std::optional<QString> name = platform::Execute(dialog);
    // A cancelled dialog gives no name, and && then stops before any question. Capturing `name` by
    // reference works because SaveReplacing calls the callable only before it returns.
    return name &&
           SaveReplacing(window, document, *name, [window, &document, &name](const auto& expected) {
               TWindowStepRunner runner(window);
               document.SaveAs(runner, *name, expected);
           });
}

bool SettleUnsavedChanges(QWidget* window, TCatalogueDocument& document, QFileDialog& saveDialog)
{
    if (!document.Modified()) {
        return true;
    }
    const QString& name = document.FileName();
    const QString question = name.isEmpty()
                                 ? QStringLiteral("Сохранить изменения?")
                                 : QStringLiteral("Сохранить изменения в файле %1?").arg(name);
    switch (platform::AskYesNoCancel(window, question)) {
    case platform::Answer::Yes:
        if (name.isEmpty()) {
            return SaveDocumentAs(window, document, saveDialog);
        }
        return SaveDocument(window, document);
    case platform::Answer::No:
        // The changes are not discarded here: the document still counts as modified until the
        // command itself replaces the table or ends the program.
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

void TellFinishedSaves(QWidget* window, TCatalogueDocument& document)
{
    // With `window` as the context object, the connection ends when the window is destroyed, so
    // the lambda cannot use a dead pointer. Each call adds a connection, so a second call would
    // show the box twice.
    QObject::connect(
        &document, &TCatalogueDocument::interruptedSaveFinished, window,
        [window](const QString& name) {
            platform::ShowInformationBox(
                window, QStringLiteral("Сохранение файла %1 было прервано и завершено.").arg(name));
        });
}
