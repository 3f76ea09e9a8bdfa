#include "NodeNames.h"

#include "LineReader.h"
#include "LineWriter.h"

void NamenSchreiben(LineWriter& file, const std::vector<std::string>& names) {
    for (const std::string& name : names) file.writeLine(name);
}

void NamenLesen(LineReader& file, std::vector<std::string>& names) {
    for (std::string& name : names) {
        if (file.atEnd()) return;
        name = file.readLine();
    }
}
