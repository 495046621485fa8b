// Lists the words of an ICU break dictionary (brkitr/*.dict, a UCharsTrie with values), one
// "word<TAB>value" a line, as gendict reads them back: make-web-data keeps the words the app's
// texts hold and builds a dictionary of those alone.
//   dictionary-words DICT > WORDS
#include <unicode/ucharstrie.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The dictionary's own header after ICU's data header (dictionarydata.h).
constexpr int kTrieOffset = 0;
constexpr int kTrieType = 4;
constexpr int kTransform = 5;
constexpr int kIndexCount = 8;
constexpr int32_t kTrieTypeMask = 7;
constexpr int32_t kTrieTypeUChars = 1;
constexpr int32_t kTrieHasValues = 8;

int Fail(const std::string& why) {
    std::cerr << "dictionary-words: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: dictionary-words DICT");
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < 4) return Fail(std::string(argv[1]) + ": not an ICU data file");
    uint16_t headerSize = 0;
    std::memcpy(&headerSize, bytes.data(), sizeof headerSize);
    if (bytes.size() < headerSize + kIndexCount * sizeof(int32_t))
        return Fail(std::string(argv[1]) + ": too short for a dictionary");
    int32_t indexes[kIndexCount];
    std::memcpy(indexes, bytes.data() + headerSize, sizeof indexes);
    if ((indexes[kTrieType] & kTrieTypeMask) != kTrieTypeUChars || indexes[kTransform] != 0)
        return Fail(std::string(argv[1]) + ": not a dictionary of UTF-16 words");
    const bool values = (indexes[kTrieType] & kTrieHasValues) != 0;
    const size_t at = headerSize + static_cast<size_t>(indexes[kTrieOffset]);
    if (at % 2 != 0 || at >= bytes.size()) return Fail(std::string(argv[1]) + ": bad trie offset");
    // The trie's 16-bit units, aligned.
    std::vector<char16_t> units((bytes.size() - at) / 2);
    std::memcpy(units.data(), bytes.data() + at, units.size() * 2);

    UErrorCode status = U_ZERO_ERROR;
    icu::UCharsTrie::Iterator it(units.data(), 0, status);
    std::string word;
    while (U_SUCCESS(status) && it.next(status)) {
        word.clear();
        it.getString().toUTF8String(word);
        if (values)
            std::printf("%s\t%d\n", word.c_str(), static_cast<int>(it.getValue()));
        else
            std::printf("%s\n", word.c_str());
    }
    if (U_FAILURE(status)) return Fail(std::string(argv[1]) + ": " + u_errorName(status));
    return 0;
}
