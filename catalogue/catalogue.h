#pragma once

// The catalogue core: the table, the phone record and its data file, the column sort and the
// search; texts are Windows-1251 bytes in std::string throughout. Standard C++ except the file
// layer in file/, which calls POSIX. Load, Sort and the clearing of new rows spread their work
// over the cores with std::jthread, each call returning when all is done.

#include "catalogue/data_file.h"
#include "catalogue/error.h"
#include "catalogue/file/safe_file_write.h"
#include "catalogue/integer_text.h"
#include "catalogue/progress.h"
#include "catalogue/record.h"
#include "catalogue/same_text.h"
#include "catalogue/search.h"
#include "catalogue/sort.h"
#include "catalogue/table.h"
