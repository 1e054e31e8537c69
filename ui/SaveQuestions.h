#pragma once

// The questions a save asks before the document writes: whether to write only the rows a
// search found over the file searched, whether to replace a data file that another program
// changed, and whether to save the changes a command would otherwise lose.

class QFileDialog;
class QWidget;
class TCatalogueDocument;

// Saves `document` to its current file; the table then counts as unchanged. When the table
// holds only the rows a search found in that file, fewer than it held, asks over `window`
// first whether to write them instead of all its records ("Да"/"Нет"). When another
// program changed that file since it was read or saved here, asks over `window` first
// ("Да"/"Нет"), and asks again should it change once more between the answer and the save's
// lock. False when the user answers "Нет" to either: nothing is written. Throws what a save
// throws.
bool SaveDocument(QWidget* window, TCatalogueDocument& document);

// Save as: asks for the name in `dialog`, then saves as SaveDocument does (with its questions
// for that name), the name becoming the current file. False when the dialog was cancelled or
// the user answered "Нет", nothing then changed.
bool SaveDocumentAs(QWidget* window, TCatalogueDocument& document, QFileDialog& dialog);

// Before the table is replaced or the program ends: when the table has changes not saved,
// asks over `window` whether to save them, with Save as (in `saveDialog`) for a list with no
// file name. True when the command may go on ("Да" and the save done, "Нет", or nothing to
// ask); false for "Отмена" or a save not done. Throws what a save throws, and the command then
// does not go on either.
bool SettleUnsavedChanges(QWidget* window, TCatalogueDocument& document, QFileDialog& saveDialog);

// From now on, when a read of `document` finishes a save that a kill cut short, tells the user
// in an information box over `window`.
void TellFinishedSaves(QWidget* window, TCatalogueDocument& document);
