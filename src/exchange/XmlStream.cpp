/*
 * Drives expat over an XML document and passes its elements and, on request, its text to an
 * XmlHandler. The bytes come either from read, which pulls blocks out of a ByteSource until it is
 * empty, or from feed, which takes them from the caller; both set the handler first and check
 * expat's status in parsed. The static callbacks run inside expat's C code, so an exception is
 * stored by fail and thrown again by parsed once expat has returned. The namespace callbacks keep
 * a stack of declarations, from which declarationsInForce writes those that apply at the current
 * element.
 */
#include "exchange/XmlStream.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "document/CodePage1252.h"
#include "exchange/ByteSource.h"
#include "exchange/ForeignText.h"
#include "exchange/FormatError.h"

namespace {

// Between a name's namespace and its local name.
constexpr char kNamespaceEnd = '\1';

// A block of the file; a token longer than that (a huge attribute) is given at
// least its own length more with each block, so that it is scanned a bounded
// number of times.
constexpr std::size_t kBlock = std::size_t(1) << 20;

// The last separator counts: "uri\1node" gives "node", and a name in no namespace comes back
// whole. The view points into the given string and must not outlive it.
std::string_view localName(const char* name) {
    const char* end = std::strrchr(name, kNamespaceEnd);
    return end ? std::string_view(end + 1) : std::string_view(name);
}

// What is wrong, as the sentence's end after "kein gültiges XML: ".
QString faultText(XML_Error code) {
    switch (code) {
        case XML_ERROR_NO_MEMORY:
            return QStringLiteral("nicht genügend Arbeitsspeicher");
        case XML_ERROR_SYNTAX:
            return QStringLiteral("Syntaxfehler");
        case XML_ERROR_NO_ELEMENTS:
            return QStringLiteral("die Datei endet, bevor alle Elemente geschlossen sind");
        case XML_ERROR_INVALID_TOKEN:
            return QStringLiteral("ungültiges Zeichen oder ungültige Markierung");
        case XML_ERROR_UNCLOSED_TOKEN:
            return QStringLiteral("die Datei endet mitten in einer Markierung");
        case XML_ERROR_PARTIAL_CHAR:
            return QStringLiteral("die Datei endet mitten in einem Zeichen");
        case XML_ERROR_TAG_MISMATCH:
            return QStringLiteral("das schließende Tag passt nicht zum offenen Element");
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            return QStringLiteral("ein Attribut steht doppelt");
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            return QStringLiteral("nach dem Wurzelelement folgt noch etwas");
        case XML_ERROR_UNDEFINED_ENTITY:
            return QStringLiteral("unbekannte Entität");
        case XML_ERROR_RECURSIVE_ENTITY_REF:
        case XML_ERROR_ASYNC_ENTITY:
        case XML_ERROR_PARAM_ENTITY_REF:
        case XML_ERROR_BINARY_ENTITY_REF:
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
        case XML_ERROR_ENTITY_DECLARED_IN_PE:
        case XML_ERROR_INCOMPLETE_PE:
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            return QStringLiteral("unzulässige Entität");
        case XML_ERROR_BAD_CHAR_REF:
            return QStringLiteral("die Zeichenreferenz nennt kein zulässiges Zeichen");
        case XML_ERROR_MISPLACED_XML_PI:
            return QStringLiteral("die XML-Deklaration steht nicht am Anfang");
        case XML_ERROR_UNKNOWN_ENCODING:
            return QStringLiteral("unbekannte Zeichenkodierung");
        case XML_ERROR_INCORRECT_ENCODING:
            return QStringLiteral("die Zeichenkodierung passt nicht zur Deklaration");
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            return QStringLiteral("ein CDATA-Abschnitt wird nicht geschlossen");
        case XML_ERROR_UNBOUND_PREFIX:
            return QStringLiteral("das Namensraum-Präfix ist nicht deklariert");
        case XML_ERROR_UNDECLARING_PREFIX:
            return QStringLiteral("ein Namensraum-Präfix wird auf nichts gesetzt");
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI:
            return QStringLiteral("ein reservierter Namensraum wird falsch verwendet");
        case XML_ERROR_XML_DECL:
        case XML_ERROR_TEXT_DECL:
            return QStringLiteral("fehlerhafte XML-Deklaration");
        case XML_ERROR_PUBLICID:
            return QStringLiteral("fehlerhafter öffentlicher Bezeichner");
        // Codes without a text of their own still show their number, so that a message stays
        // traceable.
        default:
            return QStringLiteral("Fehler %1 des XML-Lesers").arg(int(code));
    }
}

bool namesWindows1252(const char* name) {
    const QString text = QString::fromLatin1(name).toLower();
    return text == u"windows-1252" || text == u"cp1252";
}

// A Windows-1252 file, byte by byte as the program's own code page reads it.
int XMLCALL onUnknownEncoding(void*, const char* name, XML_Encoding* info) {
    // expat asks here only for encodings it does not know itself. The error status makes it report
    // XML_ERROR_UNKNOWN_ENCODING, which faultText puts into words.
    if (!namesWindows1252(name)) return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        // expat reads map[b] as the code point of the single byte b, so byte 65 gives 65, the
        // letter A.
        info->map[b] = FromCodePage(std::string_view(&byte, 1)).at(0).unicode();
    }
    // No byte begins a longer sequence, so expat needs no convert function, and with no data there
    // is nothing to release.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

const char* XmlAttributes::find(std::string_view localName) const {
    // Names and values alternate and a null pointer ends the array, hence the step of two. If two
    // namespaces use the same local name, the first attribute wins.
    for (const char** a = pairs_; *a; a += 2)
        if (::localName(a[0]) == localName) return a[1];
    return nullptr;
}

// A missing attribute and an empty one both give an empty view; has tells them apart.
std::string_view XmlAttributes::value(std::string_view localName) const {
    const char* found = find(localName);
    return found ? std::string_view(found) : std::string_view();
}

bool XmlAttributes::has(std::string_view localName) const {
    return find(localName) != nullptr;
}

// A null encoding leaves the choice to the document. No text handler is set here, so expat drops
// text until wantText(true).
XmlStream::XmlStream(QString kind, const char* encoding)
    : kind_(std::move(kind)), parser_(XML_ParserCreateNS(encoding, kNamespaceEnd)) {
    if (!parser_) throw EOutOfMemory("Nicht genügend Arbeitsspeicher für den XML-Leser");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser_, onDoctype);
    XML_SetUnknownEncodingHandler(parser_, onUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetXmlDeclHandler(parser_, onXmlDeclaration);
    XML_SetNamespaceDeclHandler(parser_, onNamespaceStart, onNamespaceEnd);
}

XmlStream::~XmlStream() {
    XML_ParserFree(parser_);
}

void XmlStream::wantText(bool want) {
    XML_SetCharacterDataHandler(parser_, want ? onText : nullptr);
}

int XmlStream::line() const {
    return int(XML_GetCurrentLineNumber(parser_));
}

// The index is where the current event begins: a tag of 5 bytes that starts at byte 10 ends at 15.
long long XmlStream::eventEnd() const {
    return XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_);
}

// encoding is null when the declaration names none, and the flag then stays false. "UTF-8" in any
// letter case leaves it false too.
void XmlStream::onXmlDeclaration(void* self, const char*, const char* encoding, int) {
    if (encoding && QString::fromLatin1(encoding).toLower() != u"utf-8")
        static_cast<XmlStream*>(self)->otherEncoding_ = true;
}

// expat reports a declaration before the start of the element that carries it, so startElement
// already sees it in the list. A null prefix is the default namespace and a null URI its removal;
// both are kept as empty strings.
void XmlStream::onNamespaceStart(void* self, const char* prefix, const char* uri) {
    static_cast<XmlStream*>(self)->namespaces_.emplace_back(prefix ? prefix : "", uri ? uri : "");
}

// Declarations nest, so each end takes off the last entry and the prefix need not be looked up.
void XmlStream::onNamespaceEnd(void* self, const char*) {
    auto& namespaces = static_cast<XmlStream*>(self)->namespaces_;
    if (!namespaces.empty()) namespaces.pop_back();
}

std::string XmlStream::declarationsInForce() const {
    std::string text;
    for (std::size_t i = 0; i < namespaces_.size(); ++i) {
        const auto& [prefix, uri] = namespaces_[i];
        // The innermost declaration of a prefix is the one in force.
        bool hidden = false;
        // With p bound to "a" outside and to "b" inside, the later entry hides the earlier one and
        // only p="b" is written; the same prefix twice in one tag would not be well-formed.
        for (std::size_t j = i + 1; j < namespaces_.size(); ++j)
            hidden |= namespaces_[j].first == prefix;
        if (hidden) continue;
        text += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
        for (const char ch : uri) {
            // An ampersand becomes &#38;. A raw quote would end the value, and raw tabs or line
            // breaks would turn into spaces when the text is parsed again.
            if (ch == '&' || ch == '<' || ch == '"' || ch == '\t' || ch == '\n' || ch == '\r')
                text += "&#" + std::to_string(int(uint8_t(ch))) + ";";
            else
                text.push_back(ch);
        }
        text += "\"";
    }
    return text;
}

// The first error is the one kept. XML_FALSE stops the parser for good, so the running parse call
// returns an error status.
void XmlStream::fail(std::exception_ptr error) {
    if (!error_) error_ = std::move(error);
    XML_StopParser(parser_, XML_FALSE);
}

// The handlers are called from C: an exception stops the parser and waits until
// it has returned.
void XmlStream::onStart(void* self, const char* name, const char** attributes) {
    auto* stream = static_cast<XmlStream*>(self);
    // expat may still deliver a callback after it was stopped, such as the end of an empty
    // element; the handler must not be called again once it has thrown.
    if (stream->error_) return;
    try {
        stream->handler_->startElement(localName(name), XmlAttributes(attributes));
    } catch (...) {
        stream->fail(std::current_exception());
    }
}

void XmlStream::onEnd(void* self, const char*) {
    auto* stream = static_cast<XmlStream*>(self);
    if (stream->error_) return;
    try {
        stream->handler_->endElement();
    } catch (...) {
        stream->fail(std::current_exception());
    }
}

void XmlStream::onText(void* self, const char* text, int length) {
    auto* stream = static_cast<XmlStream*>(self);
    if (stream->error_) return;
    try {
        stream->handler_->characters(std::string_view(text, std::size_t(length)));
    } catch (...) {
        stream->fail(std::current_exception());
    }
}

// expat calls this before it reads the declarations inside the DTD, so stopping here keeps any
// entity from being defined.
void XmlStream::onDoctype(void* self, const char*, const char*, const char*, int) {
    auto* stream = static_cast<XmlStream*>(self);
    if (stream->error_) return;
    stream->fail(std::make_exception_ptr(EFormatError(
        QStringLiteral("Die %1-Datei enthält %2 eine DTD oder Entität; beides wird nicht gelesen")
            .arg(stream->kind_, InLine(stream->line()))
            .toStdString())));
}

// expat counts columns from 0, the message from 1.
void XmlStream::throwXmlError() const {
    ThrowFormatError(QStringLiteral("Die %1-Datei ist %2, Spalte %3 kein gültiges XML: %4")
                         .arg(kind_, InLine(line()))
                         .arg(XML_GetCurrentColumnNumber(parser_) + 1)
                         .arg(faultText(XML_GetErrorCode(parser_))));
}

// The stored error goes first: after fail expat itself reports only an aborted parse, which would
// hide the real cause. error_ is not reset, so a stream that has failed once keeps throwing the
// same error.
void XmlStream::parsed(int status) {
    if (error_) std::rethrow_exception(error_);
    if (status != XML_STATUS_OK) throwXmlError();
}

// size must fit into an int, which is what expat takes. Elements left open are reported only with
// the final call.
void XmlStream::feed(const char* data, std::size_t size, bool final, XmlHandler& handler) {
    handler_ = &handler;
    parsed(XML_Parse(parser_, data, int(size), final));
}

void XmlStream::read(ByteSource& file, XmlHandler& handler) {
    handler_ = &handler;
    std::size_t fed = 0;
    std::size_t block = kBlock;
    for (;;) {
        // expat lends its own buffer, so the file is read straight into it without another copy.
        void* buffer = XML_GetBuffer(parser_, int(block));
        if (!buffer) {
            if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY)
                throw EOutOfMemory("Nicht genügend Arbeitsspeicher für den XML-Leser");
            throwXmlError();
        }
        const std::size_t got = file.read(static_cast<char*>(buffer), block);
        // A read of 0 bytes is the end of the file. It is still passed on as the final block,
        // since only then does expat check that the document is complete.
        parsed(XML_ParseBuffer(parser_, int(got), got == 0));
        if (got == 0) return;
        fed += got;
        // What the parser still holds is the start of a token not yet complete.
        const XML_Index at = XML_GetCurrentByteIndex(parser_);
        // With 3 MiB fed and the parser still at byte 1 MiB, 2 MiB are waiting and the next block
        // is 2 MiB instead of 1. The cap of 1 GiB keeps the size within an int.
        const std::size_t waiting = at < 0 ? 0 : fed - std::size_t(at);
        block = std::min(std::max(kBlock, waiting), std::size_t(1) << 30);
    }
}
