#pragma once

// The message of the catalogue::Error a GoogleTest case expects.

#include <string>

#include <gtest/gtest.h>

#include "catalogue/error.h"

namespace testsupport {

// Runs `f` and returns the Error's message; fails the test when no Error comes.
template <typename F>
std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (const catalogue::Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no catalogue::Error thrown";
    return {};
}

} // namespace testsupport
