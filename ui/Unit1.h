#pragma once

// Unit1: the main window. It shows the catalogue table in the grid, carries every command
// and keeps the name of the current data file, which it shows in its title.

#include "catalogue/catalogue.h"

#include <QMainWindow>
#include <QString>

#include <vector>

class QAction;
class QFileDialog;
class QMenu;
class QModelIndex;
class QPushButton;
class QTableView;
class TCatalogueModel;
class TForm2;
class TTableHistory;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window as designed and runs FormCreate; nothing is shown yet.
    TForm1();
    ~TForm1() override;

    // The current data file: empty at start-up; as the file dialogs return it (a full path)
    // or as typed into the Create prompt. Create, Open and Save as set it; Save and the
    // search window's search use it.
    QString DataFileName;

    // The search window, which start-up creates after this one and connects to
    // Form2SearchRequested and Form2Hidden.
    TForm2* Form2 = nullptr;

    // The one catalogue table, which the grid shows, and the grid's view of it.
    catalogue::Table& CatalogueTable() { return table_; }
    TCatalogueModel& CatalogueModel() { return *model_; }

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

    // The work the commands share; each throws what the catalogue throws. What changes the
    // table is one step of the history (Edit, Undo and Redo), also a sort that a bad number
    // stopped part-way; what replaces the list (Open, Create) starts a new history.
    void ReadFromFile();
    // Saves to DataFileName; the table then counts as unchanged.
    void Save();
    // Save as: asks for the name; false when the dialog was cancelled, nothing then changed.
    bool SaveAs();
    void Sort(int column);
    // Shows in the table the records of the current data file that meet the criteria
    // (catalogue::Search); no match leaves the table as it was.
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window as designed: the client area holds the grid and the buttons.
    void BuildControls();
    void BuildGrid(QWidget* client);
    void SizeGridCells();
    void ConnectGrid();
    void BuildButtons(QWidget* client);
    void BuildMenus();
    void SetTitle();
    // The grid's current cell follows the table's, and the other way round.
    void ShowCurrentCell();
    void TakeCurrentCell(const QModelIndex& current);
    void OpenPopupMenu(const QPoint& position);
    // The Edit menu's entries name the steps that Undo and Redo would take.
    void ShowHistory();
    // Records the sort's step when it moved any row.
    void RememberSort(int column, std::vector<int>&& order);
    // Puts the rows a search found in place of the table's and records the step; nothing
    // when it found none.
    void ShowFound(catalogue::Table&& found);

    catalogue::Table table_;
    TCatalogueModel* model_ = nullptr;
    TTableHistory* history_ = nullptr;
    bool shown_ = false;

    QTableView* StringGrid1 = nullptr;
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
