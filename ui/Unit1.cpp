#include "ui/Unit1.h"

#include "ui/BusyCursor.h"
#include "ui/CatalogueModel.h"
#include "ui/CommandGuard.h"
#include "ui/LongOperation.h"
#include "ui/TableApart.h"
#include "ui/TableCommands.h"
#include "ui/TableHistory.h"
#include "ui/Unit2.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InputBox.h"
#include "ui/dialogs/QuestionBox.h"
#include "ui/output/CsvExport.h"
#include "ui/output/PrintDialogs.h"
#include "ui/platform/ApplicationSetup.h"
#include "ui/platform/CodePage1251.h"
#include "ui/platform/DesignedControls.h"
#include "ui/platform/FileSystem.h"
#include "ui/platform/KeyboardFocus.h"
#include "ui/platform/MemoryReserve.h"
#include "ui/platform/MenuKeys.h"
#include "ui/platform/StandardKeys.h"
#include "ui/platform/WindowFonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using platform::InputBox;
using platform::MakeButton;
using platform::RunCommand;
using platform::StepOnFile;
using namespace Qt::StringLiterals;

constexpr int ClientWidth = 700;
constexpr int ClientHeight = 406;
constexpr int RowHeight = 24;
constexpr int ColumnWidths[catalogue::ColumnCount] = {141, 175, 188, 78, 84};

// A command that fills the table from a data file (Open, Search): `read` runs on a worker
// thread into a table apart (platform::TableApart), since the grid goes on showing this one,
// and `putInPlace` then gets that table here, on the window's thread, also when the step
// failed. The memory that the refresh and an error box need is set aside
// (platform::MemoryReserve) before the step and given back just before `putInPlace`. Throws
// what the step throws, "Out of memory" (catalogue::OpenError) when not even the reserve is
// there; a stopped step (catalogue::Cancelled) reaches no `putInPlace`.
template <class Step, class Put>
void ReadApart(QWidget* window, const QString& step, const std::filesystem::path& file, Step&& read,
               Put&& putInPlace)
{
    std::optional<platform::MemoryReserve> room;
    try {
        room.emplace(file);
    } catch (const std::bad_alloc&) {
        // Nothing is read yet: the table and the current file stay as they were.
        throw catalogue::OpenError(std::string(catalogue::OutOfMemoryMessage));
    }
    platform::TableApart apart;
    const auto finish = [&] {
        room.reset();
        putInPlace(apart);
    };
    try {
        platform::LongOperation::Run(
            window, step, [&](catalogue::Progress& progress) { read(apart.Stand(), progress); });
    } catch (const catalogue::Cancelled&) {
        throw;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// How the Edit menu names a sort's step: "Отменить сортировку по цене".
QString SortStepText(int column)
{
    switch (column) {
    case catalogue::KindColumn:
        return QStringLiteral("сортировку по типу");
    case catalogue::ModelColumn:
        return QStringLiteral("сортировку по наименованию");
    case catalogue::MakerColumn:
        return QStringLiteral("сортировку по фирме-изготовителю");
    case catalogue::PriceColumn:
        return QStringLiteral("сортировку по цене");
    default:
        return QStringLiteral("сортировку по количеству");
    }
}

// A table with the header row of `table` alone and its current column, for a search to put
// the rows it finds in.
catalogue::Table HeaderOnlyLike(const catalogue::Table& table)
{
    catalogue::Table empty;
    empty.SetRowCount(1);
    empty.SetRow(0, table.RowAt(0));
    empty.SetCurrent(table.Col(), 0);
    return empty;
}

// The Add command keeps what a record can hold of each text.
std::string First30(std::string text)
{
    if (text.size() > catalogue::FieldTextCapacity) {
        text.resize(catalogue::FieldTextCapacity);
    }
    return text;
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(platform::ProgramName());
    setFont(platform::MainWindowFont());
    model_ = new TCatalogueModel(table_, this);
    history_ = new TTableHistory(this);
    BuildControls();
    BuildMenus();
    move(204, 107);
    // The client area below the menu bar is fixed; the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
}

TForm1::~TForm1()
{
    // The table goes before the controls that show it; let the grid forget it first.
    StringGrid1->viewport()->removeEventFilter(this);
    StringGrid1->setModel(nullptr);
}

void TForm1::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    BuildGrid(client);
    BuildButtons(client);
    OpenDialog1 = platform::CreateOpenDialog(this, QStringLiteral("OpenDialog1"));
    SaveDialog1 = platform::CreateSaveDialog(this, QStringLiteral("SaveDialog1"));
    ExportDialog1 = platform::CreateCsvSaveDialog(this, QStringLiteral("ExportDialog1"));
    ShowCurrentCell();
}

void TForm1::BuildGrid(QWidget* client)
{
    StringGrid1 = new QTableView(client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(8, 8, 684, 364);
    StringGrid1->setFrameShape(QFrame::NoFrame);
    StringGrid1->setModel(model_);
    StringGrid1->setShowGrid(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    StringGrid1->setCornerButtonEnabled(false);
    SizeGridCells();
    ConnectGrid();
}

void TForm1::SizeGridCells()
{
    // Every row is 24 pixels and none can be resized, so the view never measures a row:
    // a million rows scroll as fast as ten.
    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // Row 0 of the table, the fixed header row.
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setFixedHeight(RowHeight);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    for (int column = 0; column < catalogue::ColumnCount; ++column) {
        header->resizeSection(column, ColumnWidths[column]);
    }
    header->setSectionResizeMode(QHeaderView::Fixed);
}

void TForm1::ConnectGrid()
{
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this, &TForm1::StringGrid1Click);
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TForm1::TakeCurrentCell);
    // After a change the grid's current cell is the table's again: the views move it with the
    // rows, the table by its own rules.
    connect(model_, &QAbstractItemModel::modelReset, this, &TForm1::ShowCurrentCell);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TForm1::ShowCurrentCell);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TForm1::ShowCurrentCell);
    connect(history_, &TTableHistory::Stepped, this, &TForm1::ShowCurrentCell);
    // The right button opens the popup menu and nothing else: the presses never reach the
    // view, so the current cell stays where it was.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, &TForm1::OpenPopupMenu);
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

    setTabOrder(StringGrid1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button5);
    setTabOrder(Button5, Button4);
    setTabOrder(Button4, Button1);
    StringGrid1->setFocus();
}

void TForm1::BuildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Menus are drawn in the desktop's menu font, not the window's.
    MainMenu1->setFont(QApplication::font(MainMenu1));

    const auto addMenu = [](QWidget* owner, auto* into, const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, owner);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        into->addMenu(menu);
        return menu;
    };
    const auto addEntry = [this](QMenu* menu, const char* name, const QString& caption,
                                 void (TForm1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The desktop's usual keys for the file commands, printing, undo and redo, search and
    // exit. They belong to this window (its menu bar), so they are dead while it is disabled
    // behind the search window and while a prompt or a box is up.
    const auto withKeys = [](QAction* action, QKeySequence::StandardKey keys) {
        action->setShortcuts(platform::StandardKeys(keys));
        action->setShortcutContext(Qt::WindowShortcut);
    };

    QMenu* N1 = addMenu(this, MainMenu1, "N1", QStringLiteral("Главное"));
    withKeys(addEntry(N1, "N3", QStringLiteral("Создать"), &TForm1::N3Click), QKeySequence::New);
    withKeys(addEntry(N1, "N4", QStringLiteral("Открыть"), &TForm1::N4Click), QKeySequence::Open);
    withKeys(addEntry(N1, "N5", QStringLiteral("Сохранить"), &TForm1::N5Click), QKeySequence::Save);
    withKeys(addEntry(N1, "N13", QStringLiteral("Сохранить как..."), &TForm1::N13Click),
             QKeySequence::SaveAs);
    N1->addSeparator();
    addEntry(N1, "N17", QStringLiteral("Экспорт в CSV..."), &TForm1::N17Click);
    withKeys(addEntry(N1, "N18", QStringLiteral("Печать..."), &TForm1::N18Click),
             QKeySequence::Print);
    N1->addSeparator();
    withKeys(addEntry(N1, "N6", QStringLiteral("Выход"), &TForm1::N6Click), QKeySequence::Quit);

    QMenu* N19 = addMenu(this, MainMenu1, "N19", QStringLiteral("Правка"));
    N20 = addEntry(N19, "N20", QStringLiteral("Отменить"), &TForm1::N20Click);
    withKeys(N20, QKeySequence::Undo);
    N21 = addEntry(N19, "N21", QStringLiteral("Повторить"), &TForm1::N21Click);
    withKeys(N21, QKeySequence::Redo);
    connect(history_, &TTableHistory::StateChanged, this, &TForm1::ShowHistory);
    ShowHistory();

    QMenu* N2 = addMenu(this, MainMenu1, "N2", QStringLiteral("Дополнительно"));
    withKeys(addEntry(N2, "N7", QStringLiteral("Поиск"), &TForm1::N7Click), QKeySequence::Find);
    QMenu* N10 = addMenu(this, N2, "N10", QStringLiteral("Сортировать по ..."));
    addEntry(N10, "N8", QStringLiteral("Типу"), &TForm1::N8Click);
    addEntry(N10, "N9", QStringLiteral("Наименованию"), &TForm1::N9Click);
    addEntry(N10, "N14", QStringLiteral("Фирме-изготовителю"), &TForm1::N14Click);
    addEntry(N10, "N15", QStringLiteral("Цене"), &TForm1::N15Click);
    addEntry(N10, "N16", QStringLiteral("Количеству"), &TForm1::N16Click);

    platform::EnterMenuBarByKeyboard(MainMenu1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addEntry(PopupMenu1, "N11", QStringLiteral("Изменить значение"), &TForm1::StringGrid1Click);
    addEntry(PopupMenu1, "N12", QStringLiteral("Удалить строчку"), &TForm1::N12Click);
}

void TForm1::FormCreate()
{
    // The dialogs start in the folder the program was started in.
    const QString folder = platform::GetCurrentDir();
    OpenDialog1->setDirectory(folder);
    SaveDialog1->setDirectory(folder);
    ExportDialog1->setDirectory(folder);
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
    RunCommand(this, [this, &mayClose] { mayClose = SettleUnsavedChanges(); });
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
    // Behind the open search window this window is disabled. Should it get the keyboard all
    // the same (a window manager that gives it to the window clicked whatever its dialogs, or
    // a program that activates it), the search window comes back in front with the keyboard,
    // once this activation is over. (isActiveWindow() would be true also while the search
    // window, its transient child, has the keyboard.)
    if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() == this &&
        Form2 != nullptr && Form2->isVisible()) {
        QTimer::singleShot(0, Form2, [search = Form2] { platform::ReturnKeyboardTo(search); });
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::OpenPopupMenu(const QPoint& position)
{
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(position));
}

void TForm1::SetTitle()
{
    setWindowTitle(platform::ProgramName() + QStringLiteral(" <") + DataFileName +
                   QStringLiteral(">"));
}

void TForm1::ShowHistory()
{
    const auto named = [](const QString& command, const QString& step) {
        return step.isEmpty() ? command : command + u' ' + step;
    };
    N20->setText(named(QStringLiteral("Отменить"), history_->UndoText()));
    N20->setEnabled(history_->CanUndo());
    N21->setText(named(QStringLiteral("Повторить"), history_->RedoText()));
    N21->setEnabled(history_->CanRedo());
}

void TForm1::ShowCurrentCell()
{
    if (table_.RowCount() < 2) {
        return;
    }
    const QModelIndex current = model_->IndexOfCell(table_.Col(), table_.Row());
    StringGrid1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
}

void TForm1::TakeCurrentCell(const QModelIndex& current)
{
    if (current.isValid() && !model_->Changing()) {
        table_.SetCurrent(current.column(), TCatalogueModel::TableRow(current));
    }
}

void TForm1::PrintHeader()
{
    table_.PrintHeader();
    model_->HeaderChanged();
}

void TForm1::ReadFromFile()
{
    const std::optional<QString> name = platform::Execute(*OpenDialog1);
    if (!name) {
        return;
    }
    const QString formerName = std::exchange(DataFileName, *name);
    bool touched = false;
    try {
        const std::filesystem::path file = platform::FilePath(DataFileName);
        platform::BusyCursor busy;
        ReadApart(
            this, StepOnFile(u"Открытие"_s, DataFileName), file,
            [&file](catalogue::Table& into, catalogue::Progress& progress) {
                catalogue::Load(file, into, &progress);
            },
            [this, &touched](platform::TableApart& apart) {
                TCatalogueModel::Reset change(*model_);
                touched = apart.PutInPlace(table_);
            });
    } catch (const catalogue::Cancelled&) {
        DataFileName = formerName;
        throw;
    } catch (const catalogue::OpenError&) {
        // Nothing was read: the table, the current file and the title stay, so that the next
        // save still goes where the title says.
        DataFileName = formerName;
        throw;
    } catch (...) {
        // Part of the file was read: the table now holds it, and a save goes back to it. The
        // list is that file's now; what a load that failed part-way shows is not the file, and
        // counts as a change.
        history_->Restart(touched);
        SetTitle();
        throw;
    }
    history_->Restart(false);
    SetTitle();
}

void TForm1::Save()
{
    {
        const std::filesystem::path file = platform::FilePath(DataFileName);
        platform::BusyCursor busy;
        platform::LongOperation::Run(
            this, StepOnFile(u"Сохранение"_s, DataFileName),
            [&](catalogue::Progress& progress) { catalogue::Save(file, table_, &progress); });
    }
    history_->MarkSaved();
    SetTitle();
}

bool TForm1::SaveAs()
{
    const std::optional<QString> name = platform::Execute(*SaveDialog1);
    if (!name) {
        return false;
    }
    const QString formerName = std::exchange(DataFileName, *name);
    try {
        Save();
    } catch (const catalogue::Cancelled&) {
        DataFileName = formerName;
        throw;
    }
    return true;
}

bool TForm1::SettleUnsavedChanges()
{
    if (!history_->Changed()) {
        return true;
    }
    const QString question =
        DataFileName.isEmpty()
            ? QStringLiteral("Сохранить изменения?")
            : QStringLiteral("Сохранить изменения в файле %1?").arg(DataFileName);
    switch (platform::AskYesNoCancel(this, question)) {
    case platform::Answer::Yes:
        if (DataFileName.isEmpty()) {
            return SaveAs();
        }
        Save();
        return true;
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

void TForm1::Sort(int column)
{
    std::vector<int> order;
    try {
        platform::BusyCursor busy;
        // The grid reads the rows while the order is worked out; they move here, at once.
        const catalogue::SortPlan plan = platform::LongOperation::Run(
            this, u"Сортировка…"_s, [&](catalogue::Progress& progress) {
                return catalogue::PlanSort(table_, column, &progress);
            });
        order = plan.order;
        TCatalogueModel::Reset change(*model_);
        catalogue::ApplySort(table_, plan);
    } catch (const catalogue::Cancelled&) {
        throw;
    } catch (...) {
        // A bad number stops the sort after its first pass, which is a step like any other.
        RememberSort(column, std::move(order));
        throw;
    }
    RememberSort(column, std::move(order));
}

void TForm1::RememberSort(int column, std::vector<int>&& order)
{
    if (MovesRows(order)) {
        history_->Push(
            std::make_unique<TSortStep>(*model_, table_, SortStepText(column), std::move(order)));
    }
}

void TForm1::Search(const catalogue::Criteria& criteria)
{
    const std::filesystem::path file = platform::FilePath(DataFileName);
    platform::BusyCursor busy;
    // The rows found go to a table of their own, so that the rows they replace can be kept
    // by moving them, never copied. A search that failed part-way shows the rows it found
    // until then.
    ReadApart(
        Form2 != nullptr && Form2->isVisible() ? static_cast<QWidget*>(Form2) : this,
        StepOnFile(u"Поиск в"_s, DataFileName), file,
        [&](catalogue::Table& into, catalogue::Progress& progress) {
            catalogue::Search(file, criteria, into, &progress);
        },
        [this](platform::TableApart& apart) {
            catalogue::Table found = HeaderOnlyLike(table_);
            apart.PutInPlace(found);
            ShowFound(std::move(found));
        });
}

void TForm1::ShowFound(catalogue::Table&& found)
{
    if (found.RowCount() < 2) {
        return;
    }
    {
        TCatalogueModel::Reset change(*model_);
        std::swap(table_, found);
    }
    history_->Push(std::make_unique<TSearchStep>(*model_, table_, std::move(found)));
}

void TForm1::Button1Click()
{
    RunCommand(this, [this] {
        const QString caption = QStringLiteral("Добавление записи");
        std::string kind = First30(InputBox(
            this, caption,
            QStringLiteral(
                "Введите тип телефона: (кнопочный, дисковый, системный, радиотелефон, сотовый"),
            platform::ToCp1251(u"кнопочный")));
        std::string model = First30(InputBox(
            this, caption, QStringLiteral("Введите наименование телефона"), "Samsung N456"));
        std::string maker = First30(InputBox(
            this, caption, QStringLiteral("Введите наименование фирмы-изготовителя"), "Samsung"));
        // The price is converted as soon as it is given: a bad one ends the command before
        // the quantity is asked.
        const std::int32_t price =
            catalogue::StrToInt(InputBox(this, caption, QStringLiteral("Цену телефона"), "1"));
        const std::int32_t quantity = catalogue::StrToInt(
            InputBox(this, caption, QStringLiteral("Введите количество телефонов на складе"), "1"));
        const TTableCell before = CurrentCell(table_);
        {
            const auto insertion =
                TCatalogueModel::RowChange::Insertion(*model_, table_.RowCount());
            table_.Append({std::move(kind), std::move(model), std::move(maker),
                           catalogue::IntToStr(price), catalogue::IntToStr(quantity)});
        }
        history_->Push(std::make_unique<TAddStep>(*model_, table_, before));
    });
}

void TForm1::Button2Click()
{
    RunCommand(this, [this] {
        if (!SettleUnsavedChanges()) {
            return;
        }
        // The question returns until a name is given that no file has; the empty name is
        // accepted, no file has it. "Cancel" ends the command with nothing changed.
        QString name;
        do {
            const std::optional<std::string> typed = platform::InputBoxOrCancel(
                this, QStringLiteral("Создание файла"), QStringLiteral("Введите имя нового файла"),
                "newfile.dat");
            if (!typed) {
                return;
            }
            name = platform::FromCp1251(*typed);
        } while (platform::FileExists(name));
        DataFileName = name;
        SetTitle();
        {
            TCatalogueModel::Reset change(*model_);
            table_.StartNewList();
        }
        history_->Restart(false);
    });
}

void TForm1::Button3Click()
{
    RunCommand(this, [this] { Save(); });
}

void TForm1::Button4Click()
{
    RunCommand(this, [this] {
        if (!SettleUnsavedChanges()) {
            return;
        }
        ReadFromFile();
        // Also after a cancelled dialog: the title then shows the current name.
        SetTitle();
    });
}

void TForm1::Button5Click()
{
    RunCommand(this, [this] {
        // The search window belongs to this one (WM_TRANSIENT_FOR on X11), so a window
        // manager keeps it above; a parent widget would be disabled with this window.
        Form2->winId();
        Form2->windowHandle()->setTransientParent(windowHandle());
        // Not modal: the search window enables this window again when it is hidden.
        setEnabled(false);
        Form2->show();
        platform::ReturnKeyboardTo(Form2);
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

void TForm1::Form2Hidden()
{
    setEnabled(true);
    platform::ReturnKeyboardTo(this);
}

void TForm1::StringGrid1Click()
{
    RunCommand(this, [this] {
        // With the header row alone there is no cell to change, and no question.
        if (table_.RowCount() < 2) {
            return;
        }
        std::string former = table_.Cells(table_.Col(), table_.Row());
        std::string text = InputBox(this, QStringLiteral("Изменить"),
                                    QStringLiteral("Введите новое значение"), former);
        // "Cancel", or the same text given again, changes nothing and is no step.
        if (text == former) {
            return;
        }
        table_.ChangeCell(std::move(text));
        model_->CellChanged(table_.Col(), table_.Row());
        history_->Push(std::make_unique<TChangeStep>(*model_, table_, std::move(former)));
    });
}

void TForm1::N3Click()
{
    Button2Click();
}

void TForm1::N4Click()
{
    Button4Click();
}

void TForm1::N5Click()
{
    Button3Click();
}

void TForm1::N6Click()
{
    close();
}

void TForm1::N7Click()
{
    Button5Click();
}

void TForm1::N8Click()
{
    RunCommand(this, [this] { Sort(catalogue::KindColumn); });
}

void TForm1::N9Click()
{
    RunCommand(this, [this] { Sort(catalogue::ModelColumn); });
}

void TForm1::N12Click()
{
    RunCommand(this, [this] {
        // With the header row alone there is no row to delete.
        if (table_.RowCount() < 2) {
            return;
        }
        const TTableCell before = CurrentCell(table_);
        catalogue::RowTexts removed = table_.RowAt(before.row);
        {
            const auto removal = TCatalogueModel::RowChange::Removal(*model_, before.row);
            table_.DeleteRow();
        }
        history_->Push(std::make_unique<TDeleteStep>(*model_, table_, before, std::move(removed)));
    });
}

void TForm1::N13Click()
{
    RunCommand(this, [this] { SaveAs(); });
}

void TForm1::N14Click()
{
    RunCommand(this, [this] { Sort(catalogue::MakerColumn); });
}

void TForm1::N15Click()
{
    RunCommand(this, [this] { Sort(catalogue::PriceColumn); });
}

void TForm1::N16Click()
{
    RunCommand(this, [this] { Sort(catalogue::QuantityColumn); });
}

void TForm1::N17Click()
{
    RunCommand(this, [this] {
        if (const std::optional<QString> name = platform::Execute(*ExportDialog1)) {
            const std::filesystem::path file = platform::FilePath(*name);
            platform::BusyCursor busy;
            platform::LongOperation::Run(this, StepOnFile(u"Экспорт в"_s, *name),
                                         [&](catalogue::Progress& progress) {
                                             platform::ExportCsv(file, table_, &progress);
                                         });
        }
    });
}

void TForm1::N18Click()
{
    RunCommand(this, [this] { platform::PrintTable(this, table_, DataFileName); });
}

void TForm1::N20Click()
{
    RunCommand(this, [this] { history_->Undo(); });
}

void TForm1::N21Click()
{
    RunCommand(this, [this] { history_->Redo(); });
}
