/*
 * Drives the program's dialogs and windows for the tests in two ways. ScriptedDialogs installs
 * callbacks in the dialog seam that take the next answer from a queue and note what was asked or
 * shown, so no real dialog opens. ModalAnswer serves tests that want the real dialog: a timer,
 * running in the dialog's own event loop, finds it and hands it to a callback. In both cases the
 * answer must be set up before the action that opens the dialog, because that action blocks. The
 * remaining helpers send input to named controls and build rows and files in Windows-1251.
 */
#include "platform_support.h"

#include "document/CodePage1251.h"
#include "document/FileSystem.h"
#include "tests/support/files.h"
#include "tests/support/table_builder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QWindow>

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace testing_ui {

// The callbacks capture this while the queues and records, declared after dialogs_, are not yet
// constructed. That works because they are only stored here and run later; it also ties them to
// this object's address.
ScriptedDialogs::ScriptedDialogs()
    : startFolder_(QDir::currentPath()), dialogs_(ScriptedAnswerers())
{
    // The dialogs start, and relative names count, from the working directory at start-up.
    QDir::setCurrent(folder_.path());
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The members are destroyed after this body, so the process has left the temporary folder by
    // the time QTemporaryDir removes it.
    QDir::setCurrent(startFolder_);
}

platform::DialogAnswerers ScriptedDialogs::ScriptedAnswerers()
{
    platform::DialogAnswerers answerers;
    answerers.inputBox = [this](const QString& caption, const QString& prompt,
                                const QString& defaultText) {
        // Noted before the queue is checked, so a prompt that finds no answer still appears in the
        // record.
        asked_.push_back({caption, prompt, defaultText});
        if (answers_.empty()) {
            throw std::runtime_error("the test has no answer left for this prompt");
        }
        std::optional<QString> answer = answers_.front();
        answers_.pop_front();
        return answer;
    };
    answerers.fileDialog = [this](QFileDialog&) -> std::optional<QString> {
        ++fileDialogs_;
        if (files_.empty()) {
            throw std::runtime_error("the test has no answer left for this file dialog");
        }
        std::optional<QString> name = files_.front();
        files_.pop_front();
        return name;
    };
    answerers.printDialog = [this](QDialog& dialog) {
        printDialogs_ << dialog.objectName();
        if (pdfFiles_.empty()) {
            throw std::runtime_error("the test has no answer left for this print dialog");
        }
        const std::optional<QString> pdf = pdfFiles_.front();
        pdfFiles_.pop_front();
        if (!pdf) {
            return false;
        }
        // A preview is tried first; any other dialog must be a QPrintDialog, as the result of that
        // cast is used unchecked.
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        QPrinter* printer = preview != nullptr ? preview->printer()
                                               : qobject_cast<QPrintDialog*>(&dialog)->printer();
        // The format is set explicitly, so the output is PDF even when the file name does not end
        // in ".pdf". Both settings must come before print() below, which prints at once.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*pdf);
        if (preview != nullptr) {
            preview->findChild<QPrintPreviewWidget*>()->print();
        }
        return true;
    };
    answerers.errorBox = [this](const QString& caption, const QString& text) {
        errors_.push_back({caption, text});
        // Once set, the flag stays set through later boxes until ForgetWhatWasShown clears it.
        busyUnderError_ = busyUnderError_ || QGuiApplication::overrideCursor() != nullptr;
    };
    answerers.informationBox = [this](const QString& caption, const QString& text) {
        informations_.push_back({caption, text});
    };
    answerers.questionBox = [this](const QString& caption, const QString& text) {
        questions_.push_back({caption, text});
        if (questionAnswers_.empty()) {
            throw std::runtime_error("the test has no answer left for this question");
        }
        const platform::Answer answer = questionAnswers_.front();
        questionAnswers_.pop_front();
        return answer;
    };
    return answerers;
}

void ScriptedDialogs::Answer(std::vector<std::optional<QString>> answers)
{
    // Replaces whatever was left of an earlier script rather than adding to it, as the three
    // setters below do too.
    answers_.assign(answers.begin(), answers.end());
}

void ScriptedDialogs::ChooseFiles(std::vector<std::optional<QString>> names)
{
    files_.assign(names.begin(), names.end());
}

void ScriptedDialogs::AnswerQuestions(std::vector<platform::Answer> answers)
{
    questionAnswers_.assign(answers.begin(), answers.end());
}

void ScriptedDialogs::PrintTo(std::vector<std::optional<QString>> pdfFiles)
{
    pdfFiles_.assign(pdfFiles.begin(), pdfFiles.end());
}

// Clears only the records; answers still queued stay and go to the next dialogs.
void ScriptedDialogs::ForgetWhatWasShown()
{
    printDialogs_.clear();
    asked_.clear();
    errors_.clear();
    informations_.clear();
    questions_.clear();
    fileDialogs_ = 0;
    busyUnderError_ = false;
}

bool WaitForKeyboard(QWidget& window)
{
    return QTest::qWaitFor(
        [&window] { return QGuiApplication::focusWindow() == window.windowHandle(); },
        WindowDeadlineMs);
}

void Click(QWidget& window, const char* button)
{
    auto* control = Control<QAbstractButton>(window, button);
    QTest::mouseClick(control, Qt::LeftButton);
}

void Choose(QWidget& window, const char* entry)
{
    // Fires the action directly, without opening its menu; a disabled action does nothing.
    Control<QAction>(window, entry)->trigger();
}

void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels as the event's text, so letters without a Qt
        // key of their own work too. One event carries one QChar: a character outside the basic
        // plane would arrive in two halves.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

catalogue::RowTexts Row(const QString& kind, const QString& model, const QString& maker,
                        const QString& price, const QString& quantity)
{
    return {platform::ToCp1251(kind), platform::ToCp1251(model), platform::ToCp1251(maker),
            platform::ToCp1251(price), platform::ToCp1251(quantity)};
}

QByteArray FileBytes(const QString& path)
{
    return QByteArray::fromStdString(testsupport::ReadBytes(platform::FilePath(path)));
}

void WriteDataFile(const QString& path, const std::vector<catalogue::RowTexts>& rows)
{
    catalogue::Save(platform::FilePath(path), testsupport::MakeTable(rows));
}

const std::vector<catalogue::RowTexts>& ThreePhones()
{
    static const std::vector<catalogue::RowTexts> rows = {
        Row(u"сотовый"_s, u"Nokia 3310"_s, u"Nokia"_s, u"1500"_s, u"3"_s),
        Row(u"кнопочный"_s, u"Русь-2"_s, u"Телта"_s, u"700"_s, u"12"_s),
        Row(u"радиотелефон"_s, u"Panasonic KX"_s, u"Panasonic"_s, u"90"_s, u"1"_s),
    };
    return rows;
}

const QStringList& ThreePhonesShown()
{
    // These are the rows of ThreePhones with their fields joined by '|'; the two lists must be
    // changed together.
    static const QStringList shown = {u"сотовый|Nokia 3310|Nokia|1500|3"_s,
                                      u"кнопочный|Русь-2|Телта|700|12"_s,
                                      u"радиотелефон|Panasonic KX|Panasonic|90|1"_s};
    return shown;
}

ModalAnswer::ModalAnswer(std::function<bool(QWidget*)> answer, std::chrono::milliseconds deadline)
    : answer_(std::move(answer)), deadline_(deadline)
{
    waited_.start();
    timer_.setInterval(10);
    // The callback holds this, so the object must not move; WhenModal returns it as a temporary
    // built directly in the caller's variable.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
    timer_.start();
}

ModalAnswer::~ModalAnswer()
{
    timer_.stop();
    // A child process of a test runs no test function; its parent reads what it reports.
    if (!answered_ && QTest::currentTestFunction() != nullptr && !QTest::currentTestFailed()) {
        QTest::qFail("the modal dialog waited for never came", __FILE__, __LINE__);
    }
}

void ModalAnswer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A callback that returns false, as for a dialog of another type, leaves the timer running for
    // the next poll.
    if (modal != nullptr && modal->isVisible() && answer_(modal)) {
        answered_ = true;
        timer_.stop();
        return;
    }
    if (waited_.hasExpired(deadline_.count())) {
        timer_.stop();
        // With no modal widget up, the cast gives null and the wait simply ends; the destructor
        // reports it.
        if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
    }
}

} // namespace testing_ui
