#pragma once

// What every window test shares, the window-free ones too (they link kloverin_platform only):
// scripted answers to the prompts, file dialogs and print dialogs, the error boxes that came
// up, the controls found by name, typing as a user types, and the rows and files of a stock.

#include "catalogue/catalogue.h"
#include "ui/dialogs/DialogSeam.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_ui {

// One question the program asked through the prompt.
struct Asked
{
    QString caption;
    QString prompt;
    QString defaultText;
};

// One error box, information box or question box the program showed.
struct Shown
{
    QString caption;
    QString text;
};

// A fresh empty working directory, with every prompt, file dialog, print dialog, question box,
// information box and error box answered or watched by the test through the dialog seam. Everything
// is undone on destruction.
class ScriptedDialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    QString Folder() const { return folder_.path(); }
    QString PathOf(const QString& name) const { return folder_.filePath(name); }
    // The answerers installed: a test clears a member for the real dialog of that kind, or
    // replaces it to answer otherwise.
    platform::DialogAnswerers& Answerers() { return dialogs_.Answerers(); }

    // Answers to the coming prompts, in order: a text is typed over the default and "OK"
    // pressed; nothing stands for "Cancel". A prompt with no answer left fails the command.
    void Answer(std::vector<std::optional<QString>> answers);
    // Answers to the coming file dialogs: a name chosen, nothing for "Cancel".
    void ChooseFiles(std::vector<std::optional<QString>> names);
    // Answers to the coming question boxes, in order. A question with no answer left fails
    // the command.
    void AnswerQuestions(std::vector<platform::Answer> answers);
    // Answers to the coming print dialogs and previews: printing to the PDF file named, or
    // nothing for "Cancel". From a preview, its "Print" and then the print dialog.
    void PrintTo(std::vector<std::optional<QString>> pdfFiles);

    const std::vector<Asked>& AskedPrompts() const { return asked_; }
    const std::vector<Shown>& ErrorBoxes() const { return errors_; }
    const std::vector<Shown>& InformationBoxes() const { return informations_; }
    const std::vector<Shown>& QuestionsAsked() const { return questions_; }
    int FileDialogsShown() const { return fileDialogs_; }
    // The object names of the print dialogs and previews shown, in order.
    const QStringList& PrintDialogsShown() const { return printDialogs_; }
    // Whether the busy cursor was up when an error box came.
    bool BusyCursorUnderErrorBox() const { return busyUnderError_; }
    void ForgetWhatWasShown();

private:
    // Answerers that give the scripted answers below and record what was shown.
    platform::DialogAnswerers ScriptedAnswerers();

    QString startFolder_;
    QTemporaryDir folder_;
    platform::DialogSeam dialogs_;
    std::deque<std::optional<QString>> answers_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> pdfFiles_;
    std::deque<platform::Answer> questionAnswers_;
    QStringList printDialogs_;
    std::vector<Asked> asked_;
    std::vector<Shown> errors_;
    std::vector<Shown> informations_;
    std::vector<Shown> questions_;
    int fileDialogs_ = 0;
    bool busyUnderError_ = false;
};

// A control of a window, found by its name; fails the test when missing.
template <class T>
T* Control(QWidget& window, const std::string& name)
{
    T* control = window.findChild<T*>(QString::fromStdString(name));
    if (control == nullptr) {
        qFatal("no control %s", name.c_str());
    }
    return control;
}

// Waits until `window` holds the keyboard: it is the focus window itself. (Qt counts a window
// active, QTest::qWaitForWindowActive, already while its transient parent has the keyboard.)
bool WaitForKeyboard(QWidget& window);

// Clicks a button with the mouse, as a user does.
void Click(QWidget& window, const char* button);
// Chooses a menu entry.
void Choose(QWidget& window, const char* entry);

// Types text into the focused control of `widget` character by character, as key events
// carrying their text (Cyrillic included).
void Type(QWidget* widget, const QString& text);

// A catalogue row of Unicode texts, as the table holds them (Windows-1251).
catalogue::RowTexts Row(const QString& kind, const QString& model, const QString& maker,
                        const QString& price, const QString& quantity);
// The bytes of a file (testsupport::ReadBytes); empty when it cannot be read.
QByteArray FileBytes(const QString& path);
// Writes a data file holding the rows (testsupport::MakeTable of them, saved).
void WriteDataFile(const QString& path, const std::vector<catalogue::RowTexts>& rows);

// A small stock of three phones, and how the grid shows it.
const std::vector<catalogue::RowTexts>& ThreePhones();
const QStringList& ThreePhonesShown();

// An answer waiting for a modal dialog, polling the event loop: what WhenModal returns. Once
// the dialog is up it is answered, once. The answer is given up at the deadline (a modal
// dialog of another kind that is up then is rejected, so that the test goes on rather than
// wait for ever) and when this goes, at the latest at the end of the test; the test fails
// when its dialog never came.
class [[nodiscard]] ModalAnswer
{
public:
    // `answer` is handed every modal widget that is up and says whether it answered it.
    ModalAnswer(std::function<bool(QWidget*)> answer, std::chrono::milliseconds deadline);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool Answered() const { return answered_; }

private:
    void Poll();

    std::function<bool(QWidget*)> answer_;
    std::chrono::milliseconds deadline_;
    QElapsedTimer waited_;
    QTimer timer_;
    bool answered_ = false;
};

// Long enough for any dialog the program shows, under the sanitizers too, and for any window to
// be shown or given the keyboard however busy the machine: the waits below end at the event,
// so the deadline only bounds a failing test.
inline constexpr std::chrono::milliseconds ModalDeadline{30000};
inline constexpr int WindowDeadlineMs = static_cast<int>(ModalDeadline.count());

// Runs `answer` on the next modal dialog of type T once it is up, for the tests that answer
// the real dialogs; keep what it returns for as long as the dialog may come.
template <class T>
ModalAnswer WhenModal(std::function<void(T*)> answer,
                      std::chrono::milliseconds deadline = ModalDeadline)
{
    return ModalAnswer(
        [answer](QWidget* modal) {
            if (T* dialog = qobject_cast<T*>(modal)) {
                answer(dialog);
                return true;
            }
            return false;
        },
        deadline);
}

} // namespace testing_ui
