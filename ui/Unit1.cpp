#include "ui/Unit1.h"

#include "ui/BusyCursor.h"
#include "ui/CatalogueModel.h"
#include "ui/CommandGuard.h"
#include "ui/LongOperation.h"
#include "ui/TableApart.h"
#include "ui/Unit2.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InputBox.h"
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

#include <cstdint>
#include <filesystem>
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

// A command that fills the table from a data file (Open, Search): the step runs on a worker
// thread into a table apart (platform::TableApart), since the grid goes on showing this one,
// and what it did is put in place here, the whole table changing once. The memory that the
// refresh and an error box need is set aside (platform::MemoryReserve) before the step and
// given back just before the refresh, also when the step fails. Throws what the step throws,
// std::bad_alloc when not even the reserve is there; a stopped step (catalogue::Cancelled)
// leaves the table and the views untouched.
template <class Step>
void ReadIntoTable(QWidget* window, const QString& step, TCatalogueModel& model,
                   catalogue::Table& table, const std::filesystem::path& file, Step&& read)
{
    std::optional<platform::MemoryReserve> room;
    try {
        room.emplace(file);
    } catch (const std::bad_alloc&) {
        // Nothing is read yet: the table and the current file stay as they were.
        throw catalogue::OpenError(std::string(catalogue::OutOfMemoryMessage));
    }
    platform::TableApart apart;
    const auto putInPlace = [&] {
        room.reset();
        TCatalogueModel::Reset change(model);
        apart.PutInPlace(table);
    };
    try {
        platform::LongOperation::Run(
            window, step, [&](catalogue::Progress& progress) { read(apart.Stand(), progress); });
    } catch (const catalogue::Cancelled&) {
        throw;
    } catch (...) {
        putInPlace();
        throw;
    }
    putInPlace();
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
    // The desktop's usual keys for the file commands, search and exit. They belong to this
    // window (its menu bar), so they are dead while it is disabled behind the search window
    // and while a prompt or a box is up.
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
    // Closing the main window ends the program, with no question about unsaved changes.
    event->accept();
    QCoreApplication::quit();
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
    try {
        const std::filesystem::path file = platform::FilePath(DataFileName);
        platform::BusyCursor busy;
        ReadIntoTable(this, StepOnFile(u"Открытие"_s, DataFileName), *model_, table_, file,
                      [&file](catalogue::Table& into, catalogue::Progress& progress) {
                          catalogue::Load(file, into, &progress);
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
        // Part of the file was read: the table now holds it, and a save goes back to it.
        SetTitle();
        throw;
    }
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
    SetTitle();
}

void TForm1::Sort(int column)
{
    platform::BusyCursor busy;
    // The grid reads the rows while the order is worked out; they move here, at once.
    const catalogue::SortPlan plan =
        platform::LongOperation::Run(this, u"Сортировка…"_s, [&](catalogue::Progress& progress) {
            return catalogue::PlanSort(table_, column, &progress);
        });
    TCatalogueModel::Reset change(*model_);
    catalogue::ApplySort(table_, plan);
}

void TForm1::Search(const catalogue::Criteria& criteria)
{
    const std::filesystem::path file = platform::FilePath(DataFileName);
    platform::BusyCursor busy;
    ReadIntoTable(Form2 != nullptr && Form2->isVisible() ? static_cast<QWidget*>(Form2) : this,
                  StepOnFile(u"Поиск в"_s, DataFileName), *model_, table_, file,
                  [&](catalogue::Table& into, catalogue::Progress& progress) {
                      catalogue::Search(file, criteria, into, &progress);
                  });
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
        const auto insertion = TCatalogueModel::RowChange::Insertion(*model_, table_.RowCount());
        table_.Append({std::move(kind), std::move(model), std::move(maker),
                       catalogue::IntToStr(price), catalogue::IntToStr(quantity)});
    });
}

void TForm1::Button2Click()
{
    RunCommand(this, [this] {
        // "Cancel" gives the default back, so the question returns until a name is given
        // that no file has. The empty name is accepted: no file has it.
        do {
            DataFileName = platform::FromCp1251(InputBox(this, QStringLiteral("Создание файла"),
                                                         QStringLiteral("Введите имя нового файла"),
                                                         "newfile.dat"));
        } while (platform::FileExists(DataFileName));
        SetTitle();
        TCatalogueModel::Reset change(*model_);
        table_.StartNewList();
    });
}

void TForm1::Button3Click()
{
    RunCommand(this, [this] { Save(); });
}

void TForm1::Button4Click()
{
    RunCommand(this, [this] {
        ReadFromFile();
        // Also after a cancelled dialog: the title then shows the current name.
        SetTitle();
    });
}

void TForm1::Button5Click()
{
    RunCommand(this, [this] {
        // Not modal: the search window enables this window again when it is hidden.
        setEnabled(false);
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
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
        std::string text =
            InputBox(this, QStringLiteral("Изменить"), QStringLiteral("Введите новое значение"),
                     table_.Cells(table_.Col(), table_.Row()));
        table_.ChangeCell(std::move(text));
        model_->CellChanged(table_.Col(), table_.Row());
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
        const auto removal = TCatalogueModel::RowChange::Removal(*model_, table_.Row());
        table_.DeleteRow();
    });
}

void TForm1::N13Click()
{
    RunCommand(this, [this] {
        if (const std::optional<QString> name = platform::Execute(*SaveDialog1)) {
            const QString formerName = std::exchange(DataFileName, *name);
            try {
                Save();
            } catch (const catalogue::Cancelled&) {
                DataFileName = formerName;
                throw;
            }
        }
    });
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
