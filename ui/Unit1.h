#pragma once

// Unit1: the main window. It shows the document's table in the grid and the name of its data
// file in the title, and runs every command: it asks the user what the command needs and hands
// the work to the document (ui/CatalogueDocument.h).

#include "catalogue/catalogue.h"
#include "ui/CatalogueDocument.h"

#include <QMainWindow>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QFileDialog;
class QMenu;
class QModelIndex;
class QPushButton;
class QTableView;
class TCatalogueModel;
class TForm2;
class TStatusLine;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window as designed and runs FormCreate; nothing is shown yet.
    TForm1();

    // The current data file (the document's): empty at start-up; as the file dialogs return it
    // (a full path) or as typed into the Create prompt. Create, Open and Save as set it; Save
    // and the search window's search use it.
    const QString& DataFileName() const { return document_.FileName(); }

    // The search window, which start-up creates after this one and connects to
    // Form2SearchRequested and Form2Hidden.
    TForm2* Form2 = nullptr;

    // The document, its one catalogue table, which the grid shows, and the grid's view of it.
    TCatalogueDocument& Document() { return document_; }
    catalogue::Table& CatalogueTable() { return document_.Table(); }
    TCatalogueModel& CatalogueModel() { return document_.Model(); }

    // The window's events.
    void FormCreate();
    void FormShow();

    // The commands, by the controls that run them.
    void Button1Click();     // Add
    void Button2Click();     // Create
    void Button3Click();     // Save
    void Button4Click();     // Open
    void Button5Click();     // Search
    void StringGrid1Click(); // Change value
    void N3Click();          // Create
    void N4Click();          // Open
    void N5Click();          // Save
    void N6Click();          // Exit
    void N7Click();          // Search
    void N8Click();          // Sort by kind
    void N9Click();          // Sort by model
    void N12Click();         // Delete row
    void N13Click();         // Save as
    void N14Click();         // Sort by maker
    void N15Click();         // Sort by price
    void N16Click();         // Sort by quantity
    void N17Click();         // Export to CSV
    void N18Click();         // Print
    void N20Click();         // Undo
    void N21Click();         // Redo
    // The search window's requests: a search, which hides it when it ended normally and
    // leaves it open (this window still disabled) after an error, shown over it; and its
    // hiding, which enables this window and gives it the keyboard back.
    void Form2SearchRequested(const catalogue::Criteria& criteria);
    void Form2Hidden();

    // The work the commands share, each the document's once the user has answered; each
    // throws what the catalogue throws.
    // Open: asks for the name; a cancelled dialog changes nothing.
    void ReadFromFile();
    // Saves to DataFileName; the table then counts as unchanged. False, nothing written, when
    // the file was changed by another program and the user would not replace it.
    bool Save();
    // Save as: asks for the name; false when the dialog was cancelled or the user would not
    // replace the current file changed by another program, nothing then changed.
    bool SaveAs();
    void Sort(int column);
    // Shows in the table the records of the current data file that meet the criteria
    // (catalogue::Search); no match leaves the table as it was. The status line says what
    // it found.
    void Search(const catalogue::Criteria& criteria);
    void PrintHeader();
    // Before the table is replaced or the program ends: when the table has changes not
    // saved, asks whether to save them. True when the command may go on ("Да" and the save
    // done, "Нет", or nothing to ask); false for "Отмена" or a cancelled "Сохранить как...".
    // Throws what a save throws, and the command then does not go on either.
    bool SettleUnsavedChanges();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window as designed (Unit1Controls.cpp): the client area holds the grid and the
    // buttons; the status line is under it.
    void BuildControls();
    void BuildGrid(QWidget* client);
    // The title, the Edit menu and the grid's current cell follow the document.
    void WireDocument();
    void SizeGridCells();
    void ConnectGrid();
    void BuildButtons(QWidget* client);
    void BuildMenus();
    void SetTitle();
    // Saves to `name` by `save`, which gets the identity the file must still have under the
    // save's lock. When another program changed the current file since it was read or saved
    // here, asks first; when it changes again between the answer and the lock, asks again.
    // False when the user answers "Нет": nothing is written.
    bool SaveReplacing(
        const QString& name,
        const std::function<void(const std::optional<catalogue::recovery::Identity>&)>& save);
    // Add asks for the five texts of the new row.
    catalogue::RowTexts AskNewRow();
    // The grid's current cell follows the table's, and the other way round.
    void ShowCurrentCell();
    void TakeCurrentCell(const QModelIndex& current);
    void OpenPopupMenu(const QPoint& position);
    // The Edit menu's entries name the steps that Undo and Redo would take.
    void ShowHistory();

    // The document goes after the controls that show it: the client area, the grid within it,
    // is declared after the document and so destroyed before it.
    TCatalogueDocument document_;
    QWidget clientArea_;
    bool shown_ = false;

    QTableView* StringGrid1 = nullptr;
    TStatusLine* StatusBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N20 = nullptr;
    QAction* N21 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QFileDialog* ExportDialog1 = nullptr;
};
