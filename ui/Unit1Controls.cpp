#include "ui/Unit1.h"

// The main window as designed: its controls, menus and keys, its events, and how it follows
// the document (title, Edit menu, current cell). Its commands are in Unit1.cpp.

#include "ui/CatalogueModel.h"
#include "ui/CommandGuard.h"
#include "ui/LongOperation.h"
#include "ui/StatusLine.h"
#include "ui/Unit2.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/platform/ApplicationSetup.h"
#include "ui/platform/CutTextToolTips.h"
#include "ui/platform/DesignedControls.h"
#include "ui/platform/FileSystem.h"
#include "ui/platform/KeyboardFocus.h"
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

namespace {

using platform::MakeButton;
using platform::RunCommand;

constexpr int ClientWidth = 700;
constexpr int ClientHeight = 406;
constexpr int RowHeight = 24;
constexpr int ColumnWidths[catalogue::ColumnCount] = {141, 175, 188, 78, 84};

// Takes the right button's presses on the grid's viewport, where it is installed: a press over
// a data cell makes that cell current and nothing else (no selection dragged, no double-click),
// so that the popup menu which follows acts on the cell pointed at; over no cell the current
// cell stays. A child of the grid, it lives as long as the grid and needs nothing of the window.
class RightButtonFilter : public QObject
{
public:
    explicit RightButtonFilter(QTableView* grid) : QObject(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) {
                break;
            }
            const QModelIndex cell = grid_->indexAt(mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress && cell.isValid()) {
                grid_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
            }
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* grid_;
};

} // namespace

TForm1::TForm1() : clientArea_(this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(platform::ProgramName());
    setFont(platform::MainWindowFont());
    BuildControls();
    BuildMenus();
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
    BuildGrid(client);
    BuildButtons(client);
    // Below the client area, which stays as designed: the window grows by the line's height.
    StatusBar1 = new TStatusLine(document_, this);
    setStatusBar(StatusBar1);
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
    StringGrid1->setModel(&document_.Model());
    StringGrid1->setShowGrid(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    StringGrid1->setCornerButtonEnabled(false);
    StringGrid1->setItemDelegate(new platform::CutTextToolTips(StringGrid1));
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
    const TCatalogueModel* model = &document_.Model();
    connect(model, &QAbstractItemModel::modelReset, this, &TForm1::ShowCurrentCell);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TForm1::ShowCurrentCell);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TForm1::ShowCurrentCell);
    // The right button makes the cell under it current and opens the popup menu; the Menu
    // key opens it on the current cell.
    StringGrid1->viewport()->installEventFilter(new RightButtonFilter(StringGrid1));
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

namespace {

// A menu of the menu bar or a submenu (`Into` a QMenuBar or a QMenu).
template <class Into>
QMenu* AddMenu(QWidget* owner, Into* into, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, owner);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    into->addMenu(menu);
    return menu;
}

QAction* AddEntry(TForm1* form, QMenu* menu, const char* name, const QString& caption,
                  void (TForm1::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    QObject::connect(action, &QAction::triggered, form, handler);
    return action;
}

// The desktop's usual keys for the file commands, printing, undo and redo, search and exit.
// They belong to the main window (its menu bar), so they are dead while it is disabled behind
// the search window and while a prompt or a box is up.
QAction* WithKeys(QAction* action, QKeySequence::StandardKey keys)
{
    action->setShortcuts(platform::StandardKeys(keys));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

void TForm1::BuildMenus()
{
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Menus are drawn in the desktop's menu font, not the window's.
    MainMenu1->setFont(QApplication::font(MainMenu1));

    QMenu* N1 = AddMenu(this, MainMenu1, "N1", QStringLiteral("Главное"));
    WithKeys(AddEntry(this, N1, "N3", QStringLiteral("Создать"), &TForm1::N3Click),
             QKeySequence::New);
    WithKeys(AddEntry(this, N1, "N4", QStringLiteral("Открыть"), &TForm1::N4Click),
             QKeySequence::Open);
    WithKeys(AddEntry(this, N1, "N5", QStringLiteral("Сохранить"), &TForm1::N5Click),
             QKeySequence::Save);
    WithKeys(AddEntry(this, N1, "N13", QStringLiteral("Сохранить как..."), &TForm1::N13Click),
             QKeySequence::SaveAs);
    N1->addSeparator();
    AddEntry(this, N1, "N17", QStringLiteral("Экспорт в CSV..."), &TForm1::N17Click);
    WithKeys(AddEntry(this, N1, "N18", QStringLiteral("Печать..."), &TForm1::N18Click),
             QKeySequence::Print);
    N1->addSeparator();
    platform::LongOperation::SetExitCommand(
        this, WithKeys(AddEntry(this, N1, "N6", QStringLiteral("Выход"), &TForm1::N6Click),
                       QKeySequence::Quit));

    QMenu* N19 = AddMenu(this, MainMenu1, "N19", QStringLiteral("Правка"));
    N20 = WithKeys(AddEntry(this, N19, "N20", QStringLiteral("Отменить"), &TForm1::N20Click),
                   QKeySequence::Undo);
    N21 = WithKeys(AddEntry(this, N19, "N21", QStringLiteral("Повторить"), &TForm1::N21Click),
                   QKeySequence::Redo);

    QMenu* N2 = AddMenu(this, MainMenu1, "N2", QStringLiteral("Дополнительно"));
    WithKeys(AddEntry(this, N2, "N7", QStringLiteral("Поиск"), &TForm1::N7Click),
             QKeySequence::Find);
    QMenu* N10 = AddMenu(this, N2, "N10", QStringLiteral("Сортировать по ..."));
    AddEntry(this, N10, "N8", QStringLiteral("Типу"), &TForm1::N8Click);
    AddEntry(this, N10, "N9", QStringLiteral("Наименованию"), &TForm1::N9Click);
    AddEntry(this, N10, "N14", QStringLiteral("Фирме-изготовителю"), &TForm1::N14Click);
    AddEntry(this, N10, "N15", QStringLiteral("Цене"), &TForm1::N15Click);
    AddEntry(this, N10, "N16", QStringLiteral("Количеству"), &TForm1::N16Click);

    platform::EnterMenuBarByKeyboard(MainMenu1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    AddEntry(this, PopupMenu1, "N11", QStringLiteral("Изменить значение"),
             &TForm1::StringGrid1Click);
    AddEntry(this, PopupMenu1, "N12", QStringLiteral("Удалить строчку"), &TForm1::N12Click);
}

void TForm1::WireDocument()
{
    connect(&document_, &TCatalogueDocument::fileNameChanged, this, &TForm1::SetTitle);
    connect(&document_, &TCatalogueDocument::historyChanged, this, &TForm1::ShowHistory);
    connect(&document_, &TCatalogueDocument::stepped, this, &TForm1::ShowCurrentCell);
    ShowHistory();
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
    RunCommand(this, [this, &mayClose] {
        mayClose = SettleUnsavedChanges();
        // An exit asked during the question's save is this one.
        platform::LongOperation::TakeExitAsked();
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

void TForm1::OpenPopupMenu(const QPoint& position)
{
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(position));
}

void TForm1::SetTitle()
{
    setWindowTitle(platform::ProgramName() + QStringLiteral(" <") + DataFileName() +
                   QStringLiteral(">"));
}

void TForm1::ShowHistory()
{
    const auto named = [](const QString& command, const QString& step) {
        return step.isEmpty() ? command : command + u' ' + step;
    };
    const TTableHistory& history = document_.History();
    N20->setText(named(QStringLiteral("Отменить"), history.UndoText()));
    N20->setEnabled(history.CanUndo());
    N21->setText(named(QStringLiteral("Повторить"), history.RedoText()));
    N21->setEnabled(history.CanRedo());
}

void TForm1::ShowCurrentCell()
{
    const catalogue::Table& table = document_.Table();
    if (table.RowCount() < 2) {
        return;
    }
    const QModelIndex current = document_.Model().IndexOfCell(table.Col(), table.Row());
    StringGrid1->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
}

void TForm1::TakeCurrentCell(const QModelIndex& current)
{
    if (current.isValid() && !document_.Model().Changing()) {
        document_.Table().SetCurrent(current.column(), TCatalogueModel::TableRow(current));
    }
}
