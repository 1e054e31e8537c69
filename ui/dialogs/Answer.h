#pragma once

// The answer to the question a command asks before it goes on (QuestionBox.h), which a test
// gives through DialogSeam.h in place of the user.

namespace platform {

// The button that answered the question.
enum class Answer
{
    Yes,
    No,
    Cancel,
};

} // namespace platform
