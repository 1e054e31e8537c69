#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace catalogue {

// Every failure the user is told about. what() is the exact message the error box shows,
// without a closing full stop: the window adds it.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An Error thrown before an operation read or changed anything: the file could not be opened,
// is no data file, or is too large for the memory there is. Whoever asked for the file may go on
// as if it had never been named. Error is a virtual base so that OutOfMemoryBeforeChange is one
// Error that both OpenError and OutOfMemory catch.
class OpenError : public virtual Error
{
public:
    explicit OpenError(const std::string& message) : Error(message) {}
};

// "Out of memory": the memory the process may use ran out, or a step saw beforehand that it
// would. Caught by its type, so that the step may give memory back and try again.
class OutOfMemory : public virtual Error
{
public:
    OutOfMemory();
};

// Memory ran out, or would have, before the operation read or changed anything: an OpenError as
// much as an OutOfMemory.
class OutOfMemoryBeforeChange : public OpenError, public OutOfMemory
{
public:
    OutOfMemoryBeforeChange();
};

// A write that found, once it held the file's lock, that the file was no longer the one its
// caller expected (WriteOptions::stillExpected): nothing was written.
class FileChangedMeanwhile : public Error
{
public:
    using Error::Error;
};

// "'<text>' is not a valid integer value", the text quoted whole and unchanged.
std::string NotAnIntegerMessage(std::string_view text);

// A table cell whose text is not an integer where a number is needed (a save, a sort): what()
// is NotAnIntegerMessage of the text, and Column() and Row() say which cell it is, as Table
// counts them, so that the window can point at it.
class NotAnIntegerCell : public Error
{
public:
    NotAnIntegerCell(std::string_view text, int column, int row)
        : Error(NotAnIntegerMessage(text)), column_(column), row_(row)
    {}
    int Column() const { return column_; }
    int Row() const { return row_; }

private:
    int column_;
    int row_;
};

// Fixed messages; the file layer maps errno values to the others (FileErrorMessage).
inline constexpr std::string_view InvalidFilenameMessage = "Invalid filename";
inline constexpr std::string_view AccessDeniedMessage = "File access denied";
inline constexpr std::string_view ReadBeyondEndMessage = "Read beyond end of file";
inline constexpr std::string_view DiskFullMessage = "Disk full";
inline constexpr std::string_view OutOfMemoryMessage = "Out of memory";
// Another program holds a lock on the file for longer than a save waits.
inline constexpr std::string_view FileInUseMessage = "File is in use by another program";
// The message of FileChangedMeanwhile.
inline constexpr std::string_view FileChangedMessage = "File was changed by another program";

} // namespace catalogue
