#pragma once

// Texts for the benches' generated stock lists.

#include <random>
#include <string>

namespace bench {

// A word of `minLength` to `maxLength` Windows-1251 letters and digits, Latin and Cyrillic, so
// that the texts look like the shop's own and their UTF-8 holds two-byte characters.
inline std::string RandomWord(std::mt19937& rng, int minLength, int maxLength)
{
    static const std::string letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-"
        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
        "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string word(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : word) {
        c = letters[pick(rng)];
    }
    return word;
}

} // namespace bench
