#pragma once

// The folder recovery copies are kept in, "<the program's data folder>/recovery": private to
// the user, since what it holds is read back as the user's own work.

#include <filesystem>

#include "catalogue/error.h"

namespace catalogue::recovery {

// The copy folder, or the program's folder above it, is another user's, or others may write
// in it, or it is a link: no copy is kept there and none found there is offered.
class SharedCopyFolder : public Error
{
public:
    explicit SharedCopyFolder(std::filesystem::path folder);
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Whether copies may be kept in and taken from `folder`: it and the folder above it are
// directories (neither a link; links above them are followed) of the effective user's that
// no one else may write in (catalogue/file/own_file.h, CheckOwnFolder: one of ours too wide is
// narrowed). A folder that does not exist holds none: false. Nothing is made. Never throws.
bool IsPrivateCopyFolder(const std::filesystem::path& folder);

// Makes `folder` and every missing folder above it (each 0700), then checks it as
// IsPrivateCopyFolder does. Throws SharedCopyFolder for a folder not private to the user, Error
// when one cannot be made.
void MakePrivateCopyFolder(const std::filesystem::path& folder);

} // namespace catalogue::recovery
