// The integer text rule against a reference parser written apart from it, and the decimal
// text of every accepted value parsed back to the same value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = fuzz::ReferenceStrToInt(text);

    std::int32_t value = 12345;
    const bool accepted = catalogue::TryStrToInt(text, value);
    FUZZ_CHECK(accepted == expected.has_value(), "TryStrToInt accepts differently from the rule");
    std::string error;
    std::int32_t thrown = 0;
    try {
        thrown = catalogue::StrToInt(text);
    } catch (const catalogue::Error& e) {
        error = e.what();
    }
    if (!expected) {
        FUZZ_CHECK(value == 12345, "a rejected text changed the value");
        // what() is a C string: a message holding a NUL byte ends there.
        FUZZ_CHECK_TEXT(error, fuzz::NotAnInteger(text).c_str(),
                        "wrong message for a rejected text");
        return 0;
    }
    FUZZ_CHECK(value == *expected && thrown == *expected && error.empty(),
               "accepted text gives another value than the rule");

    const std::string decimal = catalogue::IntToStr(value);
    FUZZ_CHECK(decimal == fuzz::ReferenceIntToStr(value), "IntToStr is not the decimal text");
    std::int32_t back = 0;
    FUZZ_CHECK(catalogue::TryStrToInt(decimal, back) && back == value,
               "the decimal text does not parse back to the value");
    return 0;
}
