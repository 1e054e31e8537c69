// How the file layer's failures read to the user once they leave it.

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "catalogue/error.h"
#include "catalogue/file/file_error.h"
#include "catalogue/progress.h"

namespace {

namespace fs = std::filesystem;

using catalogue::detail::FileFault;
using catalogue::detail::SystemError;

TEST(FileErrorMessage, MapsTheSystemErrors)
{
    // temp_directory_path returns a folder that exists, so for this path ENOENT can mean that the
    // file alone is missing.
    const fs::path here = fs::temp_directory_path() / "x";
    EXPECT_EQ(catalogue::FileErrorMessage(ENOENT, here), "File not found");
    // The same ENOENT for a path whose folder is missing too must blame the name; this counts on
    // no folder x/no standing in the temporary folder.
    EXPECT_EQ(catalogue::FileErrorMessage(ENOENT, here / "no" / "x"), "Invalid filename");
    EXPECT_EQ(catalogue::FileErrorMessage(EMFILE, here), "Too many open files");
    EXPECT_EQ(catalogue::FileErrorMessage(ENFILE, here), "Too many open files");
    EXPECT_EQ(catalogue::FileErrorMessage(EROFS, here), "File access denied");
    EXPECT_EQ(catalogue::FileErrorMessage(EPERM, here), "File access denied");
    EXPECT_EQ(catalogue::FileErrorMessage(ENOSPC, here), "Disk full");
    EXPECT_EQ(catalogue::FileErrorMessage(EDQUOT, here), "Disk full");
    EXPECT_EQ(catalogue::FileErrorMessage(ELOOP, here), "Invalid filename");
    // EIO has no wording of its own here, so its number, 5 on Linux, ends the text.
    EXPECT_EQ(catalogue::FileErrorMessage(EIO, here), "I/O error 5");
}

struct EdgeCase
{
    const char* name;
    // Takes an errno wrapped by SystemError or a FileFault as it stands, so both kinds run through
    // one test.
    std::error_code error;
    std::string message;
};

class AtTheEdge : public ::testing::TestWithParam<EdgeCase>
{};

// Every failure becomes an Error with its message at the edge, an OpenError where nothing was
// read or changed yet.
TEST_P(AtTheEdge, AFailureBecomesAnErrorWithItsMessage)
{
    const fs::path file = fs::temp_directory_path() / "x";
    try {
        catalogue::detail::ThrowFileError(GetParam().error, file);
        FAIL() << "nothing thrown";
    } catch (const catalogue::OpenError&) {
        // Handlers are tried in order, so this one must precede the one for Error: an OpenError is
        // an Error too and would otherwise pass as the right result.
        FAIL() << "an OpenError";
    } catch (const catalogue::Error& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
    try {
        catalogue::detail::ThrowOpenError(GetParam().error, file);
        FAIL() << "nothing thrown";
    } catch (const catalogue::OpenError& e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
}

// FileFault::Stopped has no case here: it must end in Cancelled, which has a test of its own
// below.
INSTANTIATE_TEST_SUITE_P(
    Failures, AtTheEdge,
    ::testing::Values(EdgeCase{"NoSpace", SystemError(ENOSPC), "Disk full"},
                      EdgeCase{"OtherErrno", SystemError(EIO), "I/O error 5"},
                      EdgeCase{"InUse", FileFault::InUse, "File is in use by another program"},
                      EdgeCase{"AccessDenied", FileFault::AccessDenied, "File access denied"},
                      EdgeCase{"InvalidName", FileFault::InvalidName, "Invalid filename"},
                      EdgeCase{"OutOfMemory", FileFault::OutOfMemory, "Out of memory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory running out is told apart by its type, an OpenError as well where nothing was read or
// changed yet.
TEST(AtTheEdge, MemoryRunningOutIsOutOfMemoryByType)
{
    // EXPECT_THROW accepts a derived type too, so this line tells nothing about OpenError; the
    // OutOfMemory case above rules that out for ThrowFileError.
    EXPECT_THROW(catalogue::detail::ThrowFileError(FileFault::OutOfMemory, "x"),
                 catalogue::OutOfMemory);
    EXPECT_THROW(catalogue::detail::ThrowOpenError(FileFault::OutOfMemory, "x"),
                 catalogue::OutOfMemoryBeforeChange);
    try {
        catalogue::detail::ThrowOpenError(FileFault::OutOfMemory, "x");
    } catch (const catalogue::OutOfMemory& e) {
        // The object caught as OutOfMemory must be an OpenError as well; on a pointer,
        // dynamic_cast answers null if it is not.
        EXPECT_NE(dynamic_cast<const catalogue::OpenError*>(&e), nullptr);
    }
    try {
        catalogue::detail::ThrowFileError(SystemError(ENOSPC), "x");
    } catch (const catalogue::Error& e) {
        EXPECT_EQ(dynamic_cast<const catalogue::OutOfMemory*>(&e), nullptr) << e.what();
    }
}

TEST(AtTheEdge, AStopIsCancelledNotAnError)
{
    // Unlike running out of memory, a stop has the same type from both functions.
    EXPECT_THROW(catalogue::detail::ThrowFileError(FileFault::Stopped, "x"), catalogue::Cancelled);
    EXPECT_THROW(catalogue::detail::ThrowOpenError(FileFault::Stopped, "x"), catalogue::Cancelled);
}

} // namespace
