#include "ui/Unit2.h"

#include "document/CodePage1251.h"
#include "ui/platform/DesignedControls.h"
#include "ui/platform/WindowFonts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <array>

namespace {

// The client area the window was laid out in; with the usual frame and title bar the window
// measures 441 x 221 outside.
constexpr int ClientWidth = 433;
constexpr int ClientHeight = 194;

// A check box is designed with room for its caption in the designed font; where the font
// that replaces it is wider the box grows to its caption, up to the edit field beside it.
constexpr int EditLeft = 168;
constexpr int CheckBoxGap = 4;
constexpr int CheckBoxTop = 32;
constexpr int CheckBoxLeft = 32;
constexpr int LineStep = 24;
constexpr int CheckBoxHeight = 17;
constexpr std::array<int, catalogue::ColumnCount> DesignedBoxWidths = {97, 129, 129, 129, 97};

using platform::MakeButton;

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setFrame(false);
    // A switched-off field stays a white field with grey text, so the user sees where the
    // criterion goes.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     palette.color(QPalette::Active, QPalette::Base));
    edit->setPalette(palette);
    edit->setEnabled(false);
    return edit;
}

} // namespace

TForm2::TForm2()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Поиск"));
    setFont(platform::SearchWindowFont());
    // Closing this window only hides it; the program ends with the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A dialog of the main window's (WM_TRANSIENT_FOR on X11, which Qt sets for dialogs
    // only), so that a window manager keeps it above the main window; the main window makes
    // itself its transient parent when it shows it.
    setWindowFlags(Qt::Dialog);
    move(299, 122);
    resize(ClientWidth, ClientHeight);

    Label1 = new QLabel(QStringLiteral("Выберите"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 50, 13);

    const auto boxAt = [](int line) {
        return QRect(CheckBoxLeft, CheckBoxTop + LineStep * line,
                     DesignedBoxWidths[static_cast<std::size_t>(line)], CheckBoxHeight);
    };
    CheckBox1 = MakeCheckBox(this, "CheckBox1", QStringLiteral("Тип"), boxAt(0));
    CheckBox2 = MakeCheckBox(this, "CheckBox2", QStringLiteral("Наименование"), boxAt(1));
    CheckBox3 = MakeCheckBox(this, "CheckBox3", QStringLiteral("Изготовитель"), boxAt(2));
    CheckBox4 = MakeCheckBox(this, "CheckBox4", QStringLiteral("Цена"), boxAt(3));
    CheckBox5 = MakeCheckBox(this, "CheckBox5", QStringLiteral("Количество"), boxAt(4));
    Edit1 = MakeEdit(this, "Edit1", {168, 32, 257, 21});
    Edit2 = MakeEdit(this, "Edit2", {168, 56, 257, 21});
    Edit3 = MakeEdit(this, "Edit3", {168, 80, 257, 21});
    Edit4 = MakeEdit(this, "Edit4", {168, 104, 257, 21});
    Edit5 = MakeEdit(this, "Edit5", {168, 128, 257, 21});
    Button1 = MakeButton(this, "Button1", QStringLiteral("Искать"), {104, 160, 97, 25});
    Button2 = MakeButton(this, "Button2", QStringLiteral("Отмена"), {256, 160, 97, 25});

    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm2::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm2::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TForm2::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::toggled, this, &TForm2::CheckBox5Click);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    // The keys a user expects of such a window: Return in an edit field presses "Искать",
    // Escape leaves like "Отмена".
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5}) {
        connect(edit, &QLineEdit::returnPressed, Button1, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("EscapeKey"));
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, Button2, &QPushButton::click);

    platform::SetTabOrder({CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, Edit1, Edit2,
                           Edit3, Edit4, Edit5, Button1, Button2});
    CheckBox1->setFocus();
    FitTextsToFont();
}

TForm2::~TForm2() = default;

void TForm2::CheckBox1Click()
{
    Edit1->setEnabled(CheckBox1->isChecked());
}

void TForm2::CheckBox2Click()
{
    Edit2->setEnabled(CheckBox2->isChecked());
}

void TForm2::CheckBox3Click()
{
    Edit3->setEnabled(CheckBox3->isChecked());
}

void TForm2::CheckBox4Click()
{
    Edit4->setEnabled(CheckBox4->isChecked());
}

void TForm2::CheckBox5Click()
{
    Edit5->setEnabled(CheckBox5->isChecked());
}

void TForm2::Button1Click()
{
    const std::array<const QCheckBox*, catalogue::ColumnCount> boxes = {
        CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    const std::array<const QLineEdit*, catalogue::ColumnCount> edits = {Edit1, Edit2, Edit3, Edit4,
                                                                        Edit5};
    catalogue::Criteria criteria;
    for (std::size_t k = 0; k < criteria.size(); ++k) {
        criteria[k].on = boxes[k]->isChecked();
        criteria[k].text = platform::ToCp1251(edits[k]->text());
    }
    emit SearchRequested(criteria);
}

void TForm2::Button2Click()
{
    hide();
}

void TForm2::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by the program ("Искать", "Отмена", the close button), not minimised.
    if (!event->spontaneous()) {
        emit Hidden();
    }
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The font is set before the controls exist, at the start of the constructor.
    if (event->type() == QEvent::FontChange && Label1 != nullptr) {
        FitTextsToFont();
    }
}

void TForm2::FitTextsToFont()
{
    // The label sizes itself to its caption.
    Label1->adjustSize();
    const std::array<QCheckBox*, catalogue::ColumnCount> boxes = {CheckBox1, CheckBox2, CheckBox3,
                                                                  CheckBox4, CheckBox5};
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        QCheckBox* box = boxes[k];
        const int room = EditLeft - CheckBoxGap - box->x();
        const int wanted = std::max(DesignedBoxWidths[k], std::min(room, box->sizeHint().width()));
        box->resize(wanted, box->height());
    }
}
