#include "ui/Unit1.h"

// The main window's commands: what each asks the user, and the document's work it hands on.

#include "ui/BusyCursor.h"
#include "ui/CommandGuard.h"
#include "ui/LongOperation.h"
#include "ui/StatusLine.h"
#include "ui/Unit2.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/InputBox.h"
#include "ui/dialogs/QuestionBox.h"
#include "ui/output/CsvExport.h"
#include "ui/output/PrintDialogs.h"
#include "ui/platform/CodePage1251.h"
#include "ui/platform/FileSystem.h"
#include "ui/platform/KeyboardFocus.h"

#include <QWindow>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace {

using platform::InputBox;
using platform::RunCommand;
using platform::StepOnFile;
using namespace Qt::StringLiterals;

} // namespace

void TForm1::PrintHeader()
{
    document_.PrintHeader();
}

void TForm1::ReadFromFile()
{
    if (const std::optional<QString> name = platform::Execute(*OpenDialog1)) {
        document_.Read(this, *name);
    }
}

bool TForm1::SaveReplacing(
    const QString& name,
    const std::function<void(const std::optional<catalogue::recovery::Identity>&)>& save)
{
    for (;;) {
        // Asked outside the save's lock: the user may take a while.
        const TCatalogueDocument::SaveTarget target = document_.CheckTarget(name);
        if (target.changedElsewhere &&
            platform::AskYesNo(this,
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

bool TForm1::Save()
{
    return SaveReplacing(DataFileName(),
                         [this](const auto& expected) { document_.Save(this, expected); });
}

bool TForm1::SaveAs()
{
    const std::optional<QString> name = platform::Execute(*SaveDialog1);
    return name && SaveReplacing(*name, [this, &name](const auto& expected) {
               document_.SaveAs(this, *name, expected);
           });
}

bool TForm1::SettleUnsavedChanges()
{
    if (!document_.Modified()) {
        return true;
    }
    const QString question =
        DataFileName().isEmpty()
            ? QStringLiteral("Сохранить изменения?")
            : QStringLiteral("Сохранить изменения в файле %1?").arg(DataFileName());
    switch (platform::AskYesNoCancel(this, question)) {
    case platform::Answer::Yes:
        if (DataFileName().isEmpty()) {
            return SaveAs();
        }
        return Save();
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

void TForm1::Sort(int column)
{
    document_.Sort(this, column);
}

void TForm1::Search(const catalogue::Criteria& criteria)
{
    const std::optional<int> found = document_.Search(
        Form2 != nullptr && Form2->isVisible() ? static_cast<QWidget*>(Form2) : this, criteria);
    StatusBar1->ShowSearch(found, DataFileName());
}

catalogue::RowTexts TForm1::AskNewRow()
{
    const QString caption = QStringLiteral("Добавление записи");
    std::string kind = InputBox(
        this, caption,
        QStringLiteral(
            "Введите тип телефона: (кнопочный, дисковый, системный, радиотелефон, сотовый"),
        platform::ToCp1251(u"кнопочный"));
    std::string model =
        InputBox(this, caption, QStringLiteral("Введите наименование телефона"), "Samsung N456");
    std::string maker = InputBox(
        this, caption, QStringLiteral("Введите наименование фирмы-изготовителя"), "Samsung");
    // The price is converted as soon as it is given: a bad one ends the command before the
    // quantity is asked.
    const std::int32_t price =
        catalogue::StrToInt(InputBox(this, caption, QStringLiteral("Цену телефона"), "1"));
    const std::int32_t quantity = catalogue::StrToInt(
        InputBox(this, caption, QStringLiteral("Введите количество телефонов на складе"), "1"));
    return {std::move(kind), std::move(model), std::move(maker), catalogue::IntToStr(price),
            catalogue::IntToStr(quantity)};
}

void TForm1::Button1Click()
{
    RunCommand(this, [this] { document_.Add(AskNewRow()); });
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
        document_.Create(name);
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
        const catalogue::Table& table = document_.Table();
        if (table.RowCount() < 2) {
            return;
        }
        // "Cancel", or the same text given again, changes nothing and is no step.
        document_.ChangeCurrentCell(InputBox(this, QStringLiteral("Изменить"),
                                             QStringLiteral("Введите новое значение"),
                                             table.Cells(table.Col(), table.Row())));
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
        document_.DeleteCurrentRow();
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
            platform::LongOperation::Run(
                this, StepOnFile(u"Экспорт в"_s, *name), platform::LongOperation::OnExit::Finish,
                [&file, &shown = std::as_const(document_.Table())](catalogue::Progress& progress) {
                    platform::ExportCsv(file, shown, &progress);
                });
        }
    });
}

void TForm1::N18Click()
{
    RunCommand(this, [this] { platform::PrintTable(this, document_.Table(), DataFileName()); });
}

void TForm1::N20Click()
{
    RunCommand(this, [this] { document_.Undo(); });
}

void TForm1::N21Click()
{
    RunCommand(this, [this] { document_.Redo(); });
}
