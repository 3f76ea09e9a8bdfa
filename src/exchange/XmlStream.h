#pragma once

#include <QString>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ByteSource;
struct XML_ParserStruct;

// The attributes of an element as the XML reader hands them over: name and value
// pairs in UTF-8, a name in a namespace as "<namespace>\1<local name>".
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    // The value of the attribute of that local name, whatever its namespace.
    std::string_view value(std::string_view localName) const;
    bool has(std::string_view localName) const;

private:
    const char* find(std::string_view localName) const;
    const char** pairs_;
};

// What a document holds, in document order. Its exceptions end the reading and
// leave XmlStream::read.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // name is the element's local name, whatever its namespace.
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement() = 0;
    // Text within elements, in pieces; only while XmlStream::wantText is on.
    virtual void characters(std::string_view text) = 0;
};

// A conforming XML 1.0 reader with namespaces (expat) over a file, streamed in
// blocks: UTF-8, UTF-16, ISO-8859-1 and Windows-1252 as the document declares
// them. A document type declaration is refused, so that no entity is ever
// expanded. Faults are reported in German with their line and column.
class XmlStream {
public:
    // kind names the file in messages, e.g. "GraphML". encoding, when given,
    // overrides what the document declares.
    explicit XmlStream(QString kind, const char* encoding = nullptr);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Reads the whole file into the handler. Throws EFormatError for XML that is
    // not well-formed, EInOutError for the file; the handler's errors pass.
    void read(ByteSource& file, XmlHandler& handler);
    // Feeds bytes of a document into the handler, final with its last ones; the
    // same errors.
    void feed(const char* data, std::size_t size, bool final, XmlHandler& handler);

    // Whether characters() is called; off at the start.
    void wantText(bool want);
    // The line of the element being handed over (from 1).
    int line() const;
    // The byte just after the tag being handed over, counted from the first byte fed.
    long long eventEnd() const;
    // Whether the document declares an encoding other than UTF-8.
    bool declaresOtherEncoding() const { return otherEncoding_; }
    // The namespace declarations in force, as attributes (" xmlns:p='...'").
    std::string declarationsInForce() const;

private:
    static void onStart(void* self, const char* name, const char** attributes);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* text, int length);
    static void onDoctype(void* self, const char*, const char*, const char*, int);
    static void onXmlDeclaration(void* self, const char*, const char* encoding, int);
    static void onNamespaceStart(void* self, const char* prefix, const char* uri);
    static void onNamespaceEnd(void* self, const char* prefix);
    void fail(std::exception_ptr error);
    void parsed(int status);
    [[noreturn]] void throwXmlError() const;

    XmlHandler* handler_ = nullptr;
    QString kind_;
    XML_ParserStruct* parser_;
    std::exception_ptr error_;
    bool otherEncoding_ = false;
    std::vector<std::pair<std::string, std::string>> namespaces_;  // prefix ("" default), URI
};
