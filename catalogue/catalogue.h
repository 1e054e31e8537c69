#pragma once

// The catalogue core: the table, the phone record and its data file, the column sort and the
// search. Standard C++ only; texts are Windows-1251 bytes in std::string throughout.

#include "catalogue/data_file.h"
#include "catalogue/error.h"
#include "catalogue/integer_text.h"
#include "catalogue/record.h"
#include "catalogue/safe_file_write.h"
#include "catalogue/same_text.h"
#include "catalogue/search.h"
#include "catalogue/sort.h"
#include "catalogue/table.h"
