#include "ExchangeHeader.h"

#include <string>

#include "IntegerText.h"
#include "LineReader.h"
#include "LineWriter.h"

void KopfSchreiben(LineWriter& file, BodyFormat format, int n) {
    file.writeLine(format == BodyFormat::Matrix ? "ID:MATX;" : "ID:LIST;");
    file.writeLine("LEN:" + IntToStr(n) + ";");
}

bool IstMatrixDatei(LineReader& file) {
    const std::string_view line = file.readLine();
    return line.size() >= 4 && line[3] == 'M';
}

int32_t LaengeLesen(LineReader& file) {
    const std::string_view line = file.readLine();
    std::string count;
    if (line.size() > 4)
        for (const char ch : line.substr(4))
            if (ch != ';') count.push_back(ch);
    return StrToInt(count);
}
