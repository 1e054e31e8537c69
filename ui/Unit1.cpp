#include "ui/Unit1.h"

// The main window's wiring: its controls, menus and keys, its events, how it follows the
// document (title, Edit menu, current cell), and its commands, each the document's work once
// the user has answered.

#include "document/CatalogueModel.h"
#include "document/FileSystem.h"
#include "ui/CommandGuard.h"
#include "ui/DroppedFiles.h"
#include "ui/GridGestures.h"
#include "ui/LongOperation.h"
#include "ui/StatusLine.h"
#include "ui/Unit2.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InputBox.h"
#include "ui/dialogs/NewFilePrompt.h"
#include "ui/dialogs/NewRowPrompts.h"
#include "ui/output/CsvExport.h"
#include "ui/output/PrintDialogs.h"
#include "ui/platform/ApplicationSetup.h"
#include "ui/platform/DesignedControls.h"
#include "ui/platform/DesignedGrid.h"
#include "ui/platform/DesignedMenus.h"
#include "ui/platform/KeyboardFocus.h"
#include "ui/platform/MenuKeys.h"
#include "ui/platform/WindowAbove.h"
#include "ui/platform/WindowFonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

#include <optional>

namespace {

using platform::AddEntry;
using platform::AddMenu;
using platform::MakeButton;
using platform::WithKeys;

constexpr int ClientWidth = 700;
constexpr int ClientHeight = 406;
constexpr int RowHeight = 24;
constexpr int ColumnWidths[catalogue::ColumnCount] = {141, 175, 188, 78, 84};

} // namespace

TForm1::TForm1(TCatalogueDocument& document) : document_(document), clientArea_(this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(platform::ProgramName());
    setFont(platform::MainWindowFont());
    BuildControls();
    BuildMenus();
    WireGestures();
    WireDocument();
    move(204, 107);
    // The client area below the menu bar is fixed; the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
}

void TForm1::BuildControls()
{
    QWidget* client = &clientArea_;
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    StringGrid1 = platform::MakeDesignedGrid(client, "StringGrid1", &document_.Model(),
                                             {8, 8, 684, 364}, RowHeight, ColumnWidths);
    ConnectGrid();
    BuildButtons(client);
    // Below the client area, which stays as designed: the window grows by the line's height.
    StatusBar1 = new TStatusLine(document_, this);
    StatusBar1->setMaximumWidth(ClientWidth);
    setStatusBar(StatusBar1);
    OpenDialog1 = platform::CreateOpenDialog(this, QStringLiteral("OpenDialog1"));
    SaveDialog1 = platform::CreateSaveDialog(this, QStringLiteral("SaveDialog1"));
    ExportDialog1 = platform::CreateCsvSaveDialog(this, QStringLiteral("ExportDialog1"));
    ImportDialog1 = platform::CreateCsvOpenDialog(this, QStringLiteral("ImportDialog1"));
    ShowCurrentCell();
}

void TForm1::ConnectGrid()
{
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this, &TForm1::StringGrid1Click);
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, &document_.Model(),
            &TCatalogueModel::TakeCurrent);
    // After a change the grid's current cell is the table's again: the views move it with the
    // rows, the table by its own rules.
    const TCatalogueModel* model = &document_.Model();
    connect(model, &QAbstractItemModel::modelReset, this, &TForm1::ShowCurrentCell);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TForm1::ShowCurrentCell);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TForm1::ShowCurrentCell);
}

void TForm1::BuildButtons(QWidget* client)
{
    Button2 = MakeButton(client, "Button2", QStringLiteral("Создать"), {8, 376, 105, 25});
    Button3 = MakeButton(client, "Button3", QStringLiteral("Сахранить"), {120, 376, 105, 25});
    Button5 = MakeButton(client, "Button5", QStringLiteral("Поиск"), {592, 376, 97, 25});
    Button4 = MakeButton(client, "Button4", QStringLiteral("Открыть"), {232, 376, 99, 25});
    Button1 = MakeButton(client, "Button1", QStringLiteral("Добавить"), {336, 376, 97, 25});
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);

    platform::SetTabOrder({StringGrid1, Button2, Button3, Button5, Button4, Button1});
    StringGrid1->setFocus();
}

void TForm1::BuildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Menus are drawn in the desktop's menu font, not the window's.
    MainMenu1->setFont(QApplication::font(MainMenu1));
    // The desktop's usual keys for the file commands, printing, undo and redo, search and exit.
    QMenu* N1 = AddMenu(this, MainMenu1, "N1", QStringLiteral("Главное"));
    WithKeys(AddEntry(N1, "N3", QStringLiteral("Создать"), this, &TForm1::N3Click),
             QKeySequence::New);
    WithKeys(AddEntry(N1, "N4", QStringLiteral("Открыть"), this, &TForm1::N4Click),
             QKeySequence::Open);
    WithKeys(AddEntry(N1, "N5", QStringLiteral("Сохранить"), this, &TForm1::N5Click),
             QKeySequence::Save);
    WithKeys(AddEntry(N1, "N13", QStringLiteral("Сохранить как..."), this, &TForm1::N13Click),
             QKeySequence::SaveAs);
    N1->addSeparator();
    AddEntry(N1, "N17", QStringLiteral("Экспорт в CSV..."), this, &TForm1::N17Click);
    AddEntry(N1, "N24", QStringLiteral("Импорт из CSV..."), this, &TForm1::N24Click);
    WithKeys(AddEntry(N1, "N18", QStringLiteral("Печать..."), this, &TForm1::N18Click),
             QKeySequence::Print);
    N1->addSeparator();
    LongOperation::SetExitCommand(
        this, WithKeys(AddEntry(N1, "N6", QStringLiteral("Выход"), this, &TForm1::N6Click),
                       QKeySequence::Quit));

    QMenu* N19 = AddMenu(this, MainMenu1, "N19", QStringLiteral("Правка"));
    N20 = WithKeys(AddEntry(N19, "N20", QStringLiteral("Отменить"), this, &TForm1::N20Click),
                   QKeySequence::Undo);
    N21 = WithKeys(AddEntry(N19, "N21", QStringLiteral("Повторить"), this, &TForm1::N21Click),
                   QKeySequence::Redo);

    QMenu* N2 = AddMenu(this, MainMenu1, "N2", QStringLiteral("Дополнительно"));
    WithKeys(AddEntry(N2, "N7", QStringLiteral("Поиск"), this, &TForm1::N7Click),
             QKeySequence::Find);
    QMenu* N10 = AddMenu(this, N2, "N10", QStringLiteral("Сортировать по ..."));
    AddEntry(N10, "N8", QStringLiteral("Типу"), this, &TForm1::N8Click);
    AddEntry(N10, "N9", QStringLiteral("Наименованию"), this, &TForm1::N9Click);
    AddEntry(N10, "N14", QStringLiteral("Фирме-изготовителю"), this, &TForm1::N14Click);
    AddEntry(N10, "N15", QStringLiteral("Цене"), this, &TForm1::N15Click);
    AddEntry(N10, "N16", QStringLiteral("Количеству"), this, &TForm1::N16Click);

    platform::EnterMenuBarByKeyboard(MainMenu1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    AddEntry(PopupMenu1, "N11", QStringLiteral("Изменить значение"), this,
             &TForm1::StringGrid1Click);
    // Delete belongs to the window, as the menu bar's keys do: the popup is no part of it.
    addAction(WithKeys(
        AddEntry(PopupMenu1, "N12", QStringLiteral("Удалить строчку"), this, &TForm1::N12Click),
        QKeySequence::Delete));
    AddClipboardEntries(N19, PopupMenu1, document_, this, &TForm1::N22Click, &TForm1::N23Click);
}

void TForm1::WireDocument()
{
    connect(&document_, &TCatalogueDocument::fileNameChanged, this, &TForm1::SetTitle);
    connect(&document_, &TCatalogueDocument::historyChanged, this, &TForm1::ShowHistory);
    connect(&document_, &TCatalogueDocument::stepped, this, &TForm1::ShowCurrentCell);
    TellFinishedSaves(this, document_);
    ShowHistory();
}

void TForm1::FormCreate()
{
    // The dialogs start in the folder the program was started in.
    for (QFileDialog* dialog : {OpenDialog1, SaveDialog1, ExportDialog1, ImportDialog1}) {
        dialog->setDirectory(platform::GetCurrentDir());
    }
}

void TForm1::FormShow()
{
    PrintHeader();
    if (Form2 != nullptr) {
        Form2->setFont(font());
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing; the window manager's own show events (after a minimise) are
    // not a showing of the window.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closed behind the search window (by the window manager's button): the search window
    // goes as its "Отмена" would, so that the question and the dialogs after it, which
    // belong to this window, are not disabled with it.
    if (Form2 != nullptr && Form2->isVisible()) {
        Form2->hide();
    }
    // Closing the main window ends the program, once the changes not saved are settled.
    bool mayClose = false;
    Run([this, &mayClose] {
        mayClose = SettleUnsavedChanges(this, document_, *SaveDialog1);
        // An exit asked during the question's save is this one.
        LongOperation::TakeExitAsked();
    });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Behind the open search window this window is disabled, and the search window stays in
    // front with the keyboard.
    platform::KeepInFront(Form2, this, event);
}

void TForm1::SetTitle()
{
    setWindowTitle(platform::ProgramName() + QStringLiteral(" <") + DataFileName() +
                   QStringLiteral(">"));
}

void TForm1::ShowHistory()
{
    const TTableHistory& history = document_.History();
    platform::NameStep(N20, QStringLiteral("Отменить"), history.UndoText(), history.CanUndo());
    platform::NameStep(N21, QStringLiteral("Повторить"), history.RedoText(), history.CanRedo());
}

void TForm1::ShowCurrentCell()
{
    MakeCellCurrent(*StringGrid1, document_.Model().CurrentIndex(), false);
}

void TForm1::PointAtCell(int col, int row)
{
    TCatalogueModel& model = document_.Model();
    model.TakeCurrent(model.IndexOfCell(col, row));
    MakeCellCurrent(*StringGrid1, model.CurrentIndex(), true);
}

void TForm1::WireGestures()
{
    WireGridGestures(
        *this, *StringGrid1, *PopupMenu1,
        {[this](int column) { Sort(column); }, [this] { StringGrid1Click(); },
         [this](const QString& path) { return commandsRunning_ == 0 && IsDroppableFile(path); },
         [this](const QString& path) {
             Run([&] {
                 TakeDroppedFile(this, document_, runner_, *StringGrid1, *SaveDialog1, path);
             });
         }});
}

void TForm1::Button1Click()
{
    Run([this] { document_.Add(platform::AskNewRow(this)); });
}

void TForm1::Button2Click()
{
    Run([this] {
        if (!SettleUnsavedChanges(this, document_, *SaveDialog1)) {
            return;
        }
        if (const std::optional<QString> name = platform::AskNewFileName(this)) {
            document_.Create(*name);
        }
    });
}

void TForm1::Button3Click()
{
    Run([this] { Save(); });
}

void TForm1::Button4Click()
{
    Run([this] {
        if (!SettleUnsavedChanges(this, document_, *SaveDialog1)) {
            return;
        }
        ReadFromFile();
        // Also after a cancelled dialog: the title then shows the current name.
        SetTitle();
    });
}

void TForm1::Button5Click()
{
    Run([this] {
        // Not modal: the search window enables this window again when it is hidden.
        setEnabled(false);
        platform::ShowAbove(Form2, this);
    });
}

void TForm1::Form2SearchRequested(const catalogue::Criteria& criteria)
{
    RunCommand(Form2, [this, &criteria] {
        Search(criteria);
        // Only a search that ended normally closes the window; after an error it stays open
        // for the criterion to be corrected.
        Form2->hide();
    });
}

void TForm1::Search(const catalogue::Criteria& criteria)
{
    TWindowStepRunner over(Form2->isVisible() ? static_cast<QWidget*>(Form2) : this);
    const std::optional<int> found = document_.Search(over, criteria);
    StatusBar1->ShowSearch(found, DataFileName());
}

void TForm1::Form2Hidden()
{
    setEnabled(true);
    platform::ReturnKeyboardTo(this);
}

void TForm1::StringGrid1Click()
{
    Run([this] {
        // With the header row alone there is no cell to change, and no question.
        const catalogue::Table& table = document_.Table();
        if (table.RowCount() < 2) {
            return;
        }
        // "Cancel", or the same text given again, changes nothing and is no step.
        document_.ChangeCurrentCell(platform::InputBox(this, QStringLiteral("Изменить"),
                                                       QStringLiteral("Введите новое значение"),
                                                       table.Cells(table.Col(), table.Row())));
    });
}

void TForm1::Sort(int column)
{
    Run([this, column] { document_.Sort(runner_, column); });
}

void TForm1::N12Click()
{
    Run([this] { DeleteSelectedRows(document_, *StringGrid1); });
}

void TForm1::N13Click()
{
    Run([this] { SaveDocumentAs(this, document_, *SaveDialog1); });
}

void TForm1::N17Click()
{
    Run([this] {
        if (const std::optional<QString> name = platform::Execute(*ExportDialog1)) {
            document_.Export(runner_, *name, &platform::ExportCsv);
        }
    });
}

void TForm1::N18Click()
{
    Run([this] { platform::PrintTable(this, document_.Table(), DataFileName()); });
}
