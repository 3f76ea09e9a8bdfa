#include "exchange/ExchangeHeader.h"

#include <string>

#include "document/IntegerText.h"
#include "textfiles/LineReader.h"
#include "textfiles/SafeFileWriter.h"

void WriteHeader(SafeFileWriter& file, BodyFormat format, int n) {
    file.writeLine(FormatInfo(format).tag);
    file.writeLine("LEN:" + IntToStr(n) + ";");
}

bool IstMatrixDatei(LineReader& file) {
    const std::string_view line = file.readLine();
    return line.size() >= 4 && line[3] == 'M';
}

int32_t LaengeLesen(LineReader& file) {
    const std::string_view line = file.readLine();
    // Leading blanks matter only to the message, which shows few characters; a
    // line of megabytes of them is not copied.
    std::string count;
    bool leading = true;
    if (line.size() > 4)
        for (const char ch : line.substr(4)) {
            if (ch == ';') continue;
            leading = leading && ch == ' ';
            if (leading && count.size() > kShownTextLength) continue;
            count.push_back(ch);
        }
    return StrToInt(count);
}
