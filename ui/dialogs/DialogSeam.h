#pragma once

// The one seam through which tests answer the program's dialogs in place of a user: the
// prompt, the file dialogs, the print dialogs and previews, the error box, the information box
// and the question box. For tests only; the program itself never installs it, and then every dialog
// is the real one.

#include "ui/dialogs/Answer.h"
#include "ui/platform/KeyboardFocus.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QFileDialog;
class QWidget;

namespace platform {

// One answerer for each kind of dialog. An empty member means the real dialog of that kind.
struct DialogAnswerers
{
    // Answers every InputBox and InputBoxOrCancel: receives the caption, the prompt and the
    // default as shown (Unicode) and returns the text as typed and confirmed by "OK", nothing
    // for "Cancel".
    std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                         const QString& defaultText)>
        inputBox;
    // Answers every Execute of a file dialog: handed the configured dialog, not shown; returns
    // the chosen name as a full path, nothing for "Cancel".
    std::function<std::optional<QString>(QFileDialog& dialog)> fileDialog;
    // Answers every print dialog and preview: handed the configured dialog, not shown; returns
    // what Execute returns. To print from a preview it prints through the preview's printer
    // itself.
    std::function<bool(QDialog& dialog)> printDialog;
    // Receives, in place of the error box, the caption and the text it would show.
    std::function<void(const QString& caption, const QString& text)> errorBox;
    // Receives, in place of the information box, the caption and the text it would show.
    std::function<void(const QString& caption, const QString& text)> informationBox;
    // Answers every AskYesNoCancel: receives the caption and the question as the box would
    // show them and returns the button pressed.
    std::function<Answer(const QString& caption, const QString& text)> questionBox;
};

// What the dialogs consult: the answerers installed, all empty while no seam is.
const DialogAnswerers& InstalledDialogAnswerers();

// Installs answerers for its lifetime; on destruction brings back what was installed before
// (when it is the only one: none, so the real dialogs).
class DialogSeam
{
public:
    explicit DialogSeam(DialogAnswerers answerers);
    ~DialogSeam();
    DialogSeam(const DialogSeam&) = delete;
    DialogSeam& operator=(const DialogSeam&) = delete;
    DialogSeam(DialogSeam&&) = delete;
    DialogSeam& operator=(DialogSeam&&) = delete;

    // The installed answerers, to change while installed: a member cleared brings back the
    // real dialog of that kind.
    DialogAnswerers& Answerers();

private:
    DialogAnswerers previous_;
};

// How every dialog of the program is shown: `answerer`, the installed answerer of its kind,
// answers in place of the user when there is one (handed `asked`); else `show` runs the real
// dialog modally and, once it is closed, the keyboard goes back to the window of `owner`
// (with no window manager nobody else would give it back). Returns what the answerer or
// `show` returns; what either throws goes on to the caller.
template <class Answerer, class Show, class... Asked>
auto AnswerOrShow(const Answerer& answerer, QWidget* owner, Show&& show, Asked&&... asked)
{
    if (answerer) {
        return answerer(std::forward<Asked>(asked)...);
    }
    const KeyboardReturn keyboardBack(owner);
    return std::forward<Show>(show)();
}

} // namespace platform
