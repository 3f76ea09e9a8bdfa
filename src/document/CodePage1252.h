#pragma once

#include <QString>
#include <string>
#include <string_view>

// Node names and file contents are 8-bit text in the Windows-1252 code page. The
// five bytes that code page leaves undefined map to the C1 controls of the same
// value, so every byte string survives a trip to QString and back unchanged.

QString FromCodePage(std::string_view bytes);

// One character each way: the code point of a byte, and the byte of a code point
// ('?' for one the code page cannot hold).
char32_t CodePageChar(unsigned char byte);
char CodePageByte(char32_t ch);

// Characters the code page cannot hold become "?" (one per character, also for
// characters outside the basic plane).
std::string ToCodePage(QStringView text);

// A name as the names editor hands it over: code page text without CR, which
// would end the name's line in a file.
std::string NameFromEditor(QStringView text);
