#include "exchange/NodeNames.h"

#include <algorithm>

#include "textfiles/LineReader.h"
#include "textfiles/SafeFileWriter.h"

namespace {

// A CR would end the name's line early and a Ctrl-Z the whole file on reading.
bool breaksTheFile(char byte) {
    return byte == '\r' || byte == 26;
}

}  // namespace

void WriteNames(SafeFileWriter& file, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (std::none_of(name.begin(), name.end(), breaksTheFile)) {
            file.writeLine(name);
            continue;
        }
        // "?", as for any character the code page cannot hold.
        std::string line = name;
        std::replace_if(line.begin(), line.end(), breaksTheFile, '?');
        file.writeLine(line);
    }
}

void ReadNames(LineReader& file, std::vector<std::string>& names) {
    for (std::string& name : names) {
        if (file.atEnd()) return;
        name = file.readLine();
    }
}
