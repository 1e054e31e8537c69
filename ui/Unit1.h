#pragma once

// Unit1: the main window. It shows the document's table in the grid and the name of its data
// file in the title, and runs every command: it asks the user what the command needs and hands
// the work to the document (document/CatalogueDocument.h). The questions of a save are
// ui/SaveQuestions.h's.

#include "catalogue/catalogue.h"
#include "document/CatalogueDocument.h"
#include "ui/ClipboardCommands.h"
#include "ui/CommandGuard.h"
#include "ui/SaveQuestions.h"
#include "ui/WindowStepRunner.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/output/CsvImport.h"

#include <QMainWindow>
#include <QString>
#include <QWidget>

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
    // Builds the window as designed over `document`, which start-up owns and which outlives
    // it, and runs FormCreate; nothing is shown yet.
    explicit TForm1(TCatalogueDocument& document);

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

    // The steps the commands are made of. PrintHeader writes the captions into the table's
    // header row; ReadFromFile shows OpenDialog1 and loads the file chosen; Save writes the
    // table to DataFileName (false when the user would not replace a file another program
    // changed); Search shows the records of DataFileName that meet `criteria`, over the
    // search window while it is open, and says in the status line what it found. Each throws
    // what its document work throws. Sort is the command that orders the rows by `column`
    // (catalogue::Column), the sort menu's entries.
    void PrintHeader() { document_.PrintHeader(); }
    void ReadFromFile()
    {
        if (const std::optional<QString> name = platform::Execute(*OpenDialog1)) {
            document_.Read(runner_, *name);
        }
    }
    bool Save() { return SaveDocument(this, document_); }
    void Search(const catalogue::Criteria& criteria);
    void Sort(int column);

    // The commands, by the controls that run them. The menu entries that do what a button does
    // are that button's command.
    void Button1Click();                                 // Add
    void Button2Click();                                 // Create
    void Button3Click();                                 // Save
    void Button4Click();                                 // Open
    void Button5Click();                                 // Search
    void StringGrid1Click();                             // Change value
    void N3Click() { Button2Click(); }                   // Create
    void N4Click() { Button4Click(); }                   // Open
    void N5Click() { Button3Click(); }                   // Save
    void N6Click() { close(); }                          // Exit
    void N7Click() { Button5Click(); }                   // Search
    void N8Click() { Sort(catalogue::KindColumn); }      // Sort by kind
    void N9Click() { Sort(catalogue::ModelColumn); }     // Sort by model
    void N12Click();                                     // Delete row
    void N13Click();                                     // Save as
    void N14Click() { Sort(catalogue::MakerColumn); }    // Sort by maker
    void N15Click() { Sort(catalogue::PriceColumn); }    // Sort by price
    void N16Click() { Sort(catalogue::QuantityColumn); } // Sort by quantity
    void N17Click();                                     // Export to CSV
    void N18Click();                                     // Print
    void N20Click()                                      // Undo
    {
        Run([this] { document_.Undo(); });
    }
    void N21Click() // Redo
    {
        Run([this] { document_.Redo(); });
    }
    // Copy, Paste and Import from CSV (ui/ClipboardCommands.h, ui/output/CsvImport.h).
    void N22Click()
    {
        Run([this] { CopySelectedCells(document_, *StringGrid1); });
    }
    void N23Click()
    {
        Run([this] { PasteFromClipboard(document_, *StringGrid1); });
    }
    void N24Click()
    {
        Run([this] {
            if (const std::optional<QString> name = platform::Execute(*ImportDialog1)) {
                platform::ImportCsv(document_, runner_, *StringGrid1, *name);
            }
        });
    }
    // The search window's requests: a search, which hides it when it ended normally and
    // leaves it open (this window still disabled) after an error, shown over it; and its
    // hiding, which enables this window and gives it the keyboard back.
    void Form2SearchRequested(const catalogue::Criteria& criteria);
    void Form2Hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Runs a command of this window (RunCommand, ui/CommandGuard.h). A save or a sort stopped
    // by a cell that is not a number makes that cell current and scrolls to it before the error
    // box tells of it. While a command runs, no file dropped is taken.
    template <class Command>
    void Run(Command&& command)
    {
        ++commandsRunning_;
        RunCommand(this, [this, &command] {
            try {
                command();
            } catch (const catalogue::NotAnIntegerCell& bad) {
                PointAtCell(bad.Column(), bad.Row());
                throw;
            }
        });
        --commandsRunning_;
    }
    // Table cell (col, row) becomes current, the grid scrolled to it.
    void PointAtCell(int col, int row);
    // What the user does to the grid beyond the designed commands (ui/GridGestures.h): the
    // header's borders and captions, the popup with its entries greyed where they have no cell,
    // F2 and Return for "Изменить", Ctrl+A; and the files dropped on the window
    // (ui/DroppedFiles.h), taken while no command runs.
    void WireGestures();

    // The window as designed: the client area holds the grid (ui/platform/DesignedGrid.h) and
    // the buttons; the status line is under it.
    void BuildControls();
    // The title, the Edit menu and the grid's current cell follow the document.
    void WireDocument();
    void ConnectGrid();
    void BuildButtons(QWidget* client);
    void BuildMenus();
    void SetTitle();
    // The grid's current cell follows the table's (the table follows the grid's through the
    // model, TCatalogueModel::TakeCurrent).
    void ShowCurrentCell();
    // The Edit menu's entries name the steps that Undo and Redo would take.
    void ShowHistory();

    TCatalogueDocument& document_;
    // The document's long steps show their progress window over this window.
    TWindowStepRunner runner_{this};
    QWidget clientArea_;
    bool shown_ = false;
    int commandsRunning_ = 0;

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
    QFileDialog* ImportDialog1 = nullptr;
};
