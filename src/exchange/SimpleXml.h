#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class ByteSource;

// A quick reader for XML of the plain kind most tools write: UTF-8, elements,
// attributes, text, comments, processing instructions, the five predefined
// entities and character references. Anything else (a DTD, CDATA, another
// encoding, a name outside ASCII) or anything not well-formed makes it give up,
// so that the general reader reads the file instead, and reports what is wrong.
struct XmlAttribute {
    std::string_view name;  // without its namespace prefix
    std::string_view value;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // name without its namespace prefix; line is where the tag ends.
    virtual void startElement(std::string_view name, const std::vector<XmlAttribute>& attributes,
                              int line) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;
};

// Reads the whole file, of at most limit bytes, into handler; false when it gives
// up, with the handler in no defined state. Errors of the file throw EInOutError,
// those of the handler go through.
bool ReadSimpleXml(ByteSource& source, XmlHandler& handler, std::size_t limit);
