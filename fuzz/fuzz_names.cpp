// The names editor's text into 8-bit names: never a CR, code page text survives the
// trip through the editor's text unchanged, and any other character becomes one "?".
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "document/CodePage1252.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// Every character of the code page and its byte, as the reader decodes them.
const std::map<char32_t, char>& codePage() {
    static const std::map<char32_t, char> table = [] {
        std::string all;
        for (int b = 0; b < 256; ++b) all.push_back(char(b));
        const QString decoded = FromCodePage(all);
        std::map<char32_t, char> map;
        for (int b = 0; b < 256; ++b) map.emplace(decoded[b].unicode(), char(b));
        return map;
    }();
    return table;
}

// What one character of the editor becomes: its byte, or "?" when the code page
// lacks it.
std::string expectedBytes(QStringView text, bool dropCr) {
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (dropCr && ch == '\r') continue;
        const auto known = codePage().find(ch);
        const char byte = known == codePage().end() ? '?' : known->second;
        bytes.push_back(byte);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    // As 8-bit text: the bytes go to the editor and come back as they were.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString shown = FromCodePage(bytes);
    require(shown.size() == qsizetype(size), "one character per byte");
    require(ToCodePage(shown) == bytes, "code page text does not come back");
    const std::string name = NameFromEditor(shown);
    require(name.find('\r') == std::string::npos, "CR in a name");
    std::string withoutCr(bytes);
    std::erase(withoutCr, '\r');
    require(name == withoutCr, "a name differs from its text without CR");

    // As whatever the editor may hold, surrogates alone or in pairs included.
    QString typed(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(typed.data(), data, size / 2 * 2);
    const std::string typedName = NameFromEditor(typed);
    require(typedName.find('\r') == std::string::npos, "CR in a typed name");
    require(typedName == expectedBytes(typed, true), "typed name differs");
    require(ToCodePage(typed) == expectedBytes(typed, false), "typed text differs");
    require(FromCodePage(typedName).size() == qsizetype(typedName.size()),
            "one character per byte");
    return 0;
}
