/*
 * Loads the source into one buffer, then walks it once with a single pointer and passes start
 * tags, end tags and text to the handler as they are met. Each Scanner method starts with that
 * pointer at its own construct and leaves it just behind. Whatever the scanner does not accept
 * throws GiveUp, which ReadSimpleXml turns into false, so the handler may already have received
 * part of the document by then. Names and values are views into the buffer or into strings the
 * scanner reuses, so a handler must copy what it wants to keep beyond the call.
 */
#include "exchange/SimpleXml.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "exchange/ByteSource.h"

namespace {

// A type of its own, so that the catch in ReadSimpleXml takes only the scanner's own giving up and
// lets exceptions from the handler pass.
struct GiveUp {};

[[noreturn]] void giveUp() {
    throw GiveUp{};
}

bool isSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}
bool isNameStart(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == ':';
}
bool isNameChar(char ch) {
    return isNameStart(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
}

// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC. The caller has tested cp
// with isXmlChar, so no surrogate and nothing above 0x10FFFF arrives here.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Leaves out the control characters other than tab, LF and CR, the surrogates D800 to DFFF, and
// FFFE and FFFF.
bool isXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

class Scanner {
public:
    Scanner(std::string_view data, XmlHandler& handler)
        : p_(data.data()), end_(data.data() + data.size()), handler_(handler) {}

    void run();

private:
    bool startsWith(std::string_view text) const {
        return std::size_t(end_ - p_) >= text.size() &&
               std::memcmp(p_, text.data(), text.size()) == 0;
    }
    // Checks [from, to) for characters XML allows, counting lines; true when it holds
    // something beyond ASCII.
    void check(const char* from, const char* to);
    std::string_view name();
    std::string_view localName(std::string_view qualified);
    // Line feeds are counted here and in check() only. Code that moves p_ over bytes that may hold
    // a line feed must use one of the two, and just once, or the line given to the handler is
    // wrong.
    void skipSpace() {
        while (p_ != end_ && isSpace(*p_)) line_ += *p_++ == '\n';
    }
    // Text or an attribute value with its references resolved into out, or the
    // bytes themselves when there is nothing to resolve.
    std::string_view resolve(const char* from, const char* to, bool attribute, std::string& out);
    void misc();
    void comment();
    void instruction(bool atStart);
    void startTag();
    void endTag();
    void text();

    const char* p_;
    const char* const end_;
    XmlHandler& handler_;
    int line_ = 1;
    // Kept with their prefixes, because an end tag must repeat the start tag's name in full; the
    // views point into the file's buffer.
    std::vector<std::string_view> open_;  // qualified names
    // These two may be used without a declaration; startTag adds the others as it meets their
    // xmlns attributes.
    std::vector<std::string_view> prefixes_{"xml", "xmlns"};
    std::vector<XmlAttribute> attributes_;
    // Attribute values of the current tag are views into these strings. In a vector, growth would
    // move the strings, and a short one stored inside its string object would leave its view
    // dangling.
    std::deque<std::string> values_;  // stays in place as it grows
    std::string text_;
};

void Scanner::check(const char* from, const char* to) {
    for (const char* q = from; q != to;) {
        const auto b = static_cast<unsigned char>(*q);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') giveUp();
            line_ += b == '\n';
            ++q;
            continue;
        }
        // Continuation bytes (80 to BF) cannot lead a character, and C0 and C1 could only begin an
        // overlong form, so they get length 0.
        int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        // The length is compared with what is left before the following bytes are read, so a
        // character cut off at the end of the range is never read past it.
        if (length == 0 || b > 0xF4 || to - q < length) giveUp();
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t cp = b & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(q[i]);
            if ((c & 0xC0) != 0x80) giveUp();
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms, such as E0 80 80 for 0. Two-byte forms need no such test, since
        // a lead byte from C2 on already gives at least 0x80.
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || !isXmlChar(cp))
            giveUp();
        q += length;
    }
}

std::string_view Scanner::name() {
    const char* start = p_;
    if (p_ == end_ || !isNameStart(*p_)) giveUp();
    while (p_ != end_ && isNameChar(*p_)) ++p_;
    // A name beyond ASCII is the general reader's.
    if (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x80) giveUp();
    return std::string_view(start, std::size_t(p_ - start));
}

// "a:b" gives "b" if "a" is a known prefix; ":b", "a:" and "a:b:c" give up. The tag's own xmlns
// attributes must have been read before this is called.
std::string_view Scanner::localName(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return qualified;
    const std::string_view prefix = qualified.substr(0, colon);
    bool declared = false;
    for (const std::string_view known : prefixes_) declared = declared || known == prefix;
    if (!declared || colon == 0 || colon + 1 == qualified.size() ||
        qualified.find(':', colon + 1) != std::string_view::npos)
        giveUp();
    return qualified.substr(colon + 1);
}

std::string_view Scanner::resolve(const char* from, const char* to, bool attribute,
                                  std::string& out) {
    check(from, to);
    const std::string_view raw(from, std::size_t(to - from));
    // The usual case costs no copy. The result then points into the file's buffer and out is left
    // untouched, which startTag relies on to see whether the slot was used.
    const bool plain =
        raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos &&
        (!attribute ||
         (raw.find('\n') == std::string_view::npos && raw.find('\t') == std::string_view::npos));
    if (plain) return raw;
    out.clear();
    for (const char* q = from; q != to;) {
        const char ch = *q;
        // CR LF and a lone CR both count as one line end, so CR LF gives one character, not two.
        if (ch == '\r') {
            // A line end is LF in XML, whatever the file holds.
            ++q;
            if (q != to && *q == '\n') ++q;
            out.push_back(attribute ? ' ' : '\n');
            continue;
        }
        // Only literal tabs and line feeds turn into blanks. One written as a reference, such as
        // "&#10;", goes through appendUtf8 below and stays a line feed.
        if (attribute && (ch == '\n' || ch == '\t')) {
            out.push_back(' ');
            ++q;
            continue;
        }
        if (ch != '&') {
            out.push_back(ch);
            ++q;
            continue;
        }
        const char* semicolon = static_cast<const char*>(std::memchr(q, ';', std::size_t(to - q)));
        if (!semicolon) giveUp();
        const std::string_view entity(q + 1, std::size_t(semicolon - q - 1));
        if (entity == "lt")
            out.push_back('<');
        else if (entity == "gt")
            out.push_back('>');
        else if (entity == "amp")
            out.push_back('&');
        else if (entity == "quot")
            out.push_back('"');
        else if (entity == "apos")
            out.push_back('\'');
        else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            // Eight digits at most keep cp within 32 bits: FFFFFFFF just fits, and isXmlChar then
            // rejects it. "&#x41;" leaves the digits "41", so 4 * 16 + 1 = 65, an "A".
            if (digits.empty() || digits.size() > 8) giveUp();
            char32_t cp = 0;
            for (const char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else
                    giveUp();
                cp = cp * (hex ? 16 : 10) + char32_t(v);
            }
            if (!isXmlChar(cp)) giveUp();
            appendUtf8(out, cp);
        } else {
            giveUp();
        }
        q = semicolon + 1;
    }
    return out;
}

// The first "--" after the opening must be the one that ends the comment, so "<!--a--->" gives up:
// its first "--" is followed by another "-".
void Scanner::comment() {
    const char* start = p_ + 4;
    const void* dashes = memmem(start, std::size_t(end_ - start), "--", 2);
    if (!dashes) giveUp();
    const char* d = static_cast<const char*>(dashes);
    if (d + 2 == end_ || d[2] != '>') giveUp();  // "--" only ends a comment
    check(start, d);
    p_ = d + 3;
}

// version="1.0", then encoding="UTF-8" and standalone="yes" or "no", each only
// once and in that order, the latter two optional.
bool plainDeclaration(std::string_view content) {
    static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    std::size_t i = 0;
    const auto blank = [&] {
        const std::size_t from = i;
        while (i < content.size() && isSpace(content[i])) ++i;
        return i > from;
    };
    for (;;) {
        const bool spaced = blank();
        if (i == content.size()) return next > 0;
        if (!spaced) return false;
        // The search starts at next, so a name already passed is not found again: after encoding,
        // next is 2, and a second "version" runs on to 3 and fails.
        std::size_t which = next;
        while (which < 3 && content.substr(i, kNames[which].size()) != kNames[which]) ++which;
        if (which == 3 || (next == 0 && which != 0)) return false;
        i += kNames[which].size();
        blank();
        if (i == content.size() || content[i] != '=') return false;
        ++i;
        blank();
        if (i == content.size() || (content[i] != '"' && content[i] != '\'')) return false;
        const char quote = content[i++];
        const std::size_t close = content.find(quote, i);
        if (close == std::string_view::npos) return false;
        std::string value(content.substr(i, close - i));
        // Lower case makes "UTF-8" and "utf-8" compare equal.
        for (char& ch : value) ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        if (which == 0 && value != "1.0") return false;
        if (which == 1 && value != "utf-8") return false;
        if (which == 2 && value != "yes" && value != "no") return false;
        i = close + 1;
        next = which + 1;
    }
}

void Scanner::instruction(bool atStart) {
    p_ += 2;
    const std::string_view target = name();
    const void* close = memmem(p_, std::size_t(end_ - p_), "?>", 2);
    if (!close) giveUp();
    const char* c = static_cast<const char*>(close);
    const std::string_view content(p_, std::size_t(c - p_));
    check(p_, c);
    // Setting bit 0x20 lowers the letters, so "XML" or "Xml" is caught as well and then gives up,
    // as does an "xml" instruction anywhere but at the start.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
        // The declaration, first thing in the file, in UTF-8 only.
        if (!atStart || target != "xml" || !plainDeclaration(content)) giveUp();
    }
    p_ = c + 2;
}

// Comments, instructions and blanks outside the root element.
void Scanner::misc() {
    for (;;) {
        skipSpace();
        if (startsWith("<!--"))
            comment();
        else if (startsWith("<?"))
            instruction(false);
        else
            return;
    }
}

void Scanner::startTag() {
    ++p_;
    const std::string_view qualified = name();
    attributes_.clear();
    // Counts the strings of values_ in use for this tag. They are taken again from the first at
    // the next tag, which overwrites the values handed out before.
    std::size_t resolved = 0;
    for (;;) {
        // Must be noted before the blanks are skipped: attributes need a blank between them, so
        // a="1"b="2" gives up.
        const bool spaced = p_ != end_ && isSpace(*p_);
        skipSpace();
        if (p_ == end_) giveUp();
        if (*p_ == '>' || startsWith("/>")) break;
        if (!spaced) giveUp();
        const std::string_view attribute = name();
        skipSpace();
        if (p_ == end_ || *p_ != '=') giveUp();
        ++p_;
        skipSpace();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) giveUp();
        const char quote = *p_++;
        const char* close =
            static_cast<const char*>(std::memchr(p_, quote, std::size_t(end_ - p_)));
        if (!close || std::memchr(p_, '<', std::size_t(close - p_))) giveUp();
        if (resolved == values_.size()) values_.emplace_back();
        const std::string_view value = resolve(p_, close, true, values_[resolved]);
        // The slot is used up only if the value was built in it; a value that points into the
        // file's buffer leaves it free for the next attribute.
        if (value.data() == values_[resolved].data()) ++resolved;
        p_ = close + 1;
        for (const XmlAttribute& a : attributes_)
            if (a.name == attribute) giveUp();  // the same attribute twice
        // Namespace declarations are not passed to the handler; "xmlns:a" only makes the prefix
        // "a" known.
        if (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:") {
            if (attribute.size() > 6) prefixes_.push_back(attribute.substr(6));
            continue;
        }
        attributes_.push_back({attribute, value});
    }
    // A second pass, since a prefix may be declared by a later attribute of the same tag. Names
    // are shortened in place, so of a:id and b:id the second finds the first already called "id"
    // and gives up.
    for (XmlAttribute& a : attributes_) {
        const std::string_view local = localName(a.name);
        // A prefixed attribute that clashes with a plain one is left to the general reader.
        if (local.size() != a.name.size())
            for (const XmlAttribute& other : attributes_)
                if (&other != &a && other.name == local) giveUp();
        a.name = local;
    }
    const bool empty = *p_ == '/';
    p_ += empty ? 2 : 1;
    const std::string_view local = localName(qualified);
    handler_.startElement(local, attributes_, line_);
    // An empty element gets both calls at once and is never pushed; with a root such as "<a/>" the
    // loop in run() is therefore not entered.
    if (empty)
        handler_.endElement(local);
    else
        open_.push_back(qualified);
}

void Scanner::endTag() {
    p_ += 2;
    const std::string_view qualified = name();
    skipSpace();
    if (p_ == end_ || *p_ != '>' || open_.empty() || open_.back() != qualified) giveUp();
    ++p_;
    open_.pop_back();
    handler_.endElement(localName(qualified));
}

// Runs up to the next "<", so text broken by a comment reaches the handler in several calls:
// "a<!--x-->b" gives "a", then "b".
void Scanner::text() {
    const char* lt = static_cast<const char*>(std::memchr(p_, '<', std::size_t(end_ - p_)));
    if (!lt) giveUp();
    const std::string_view raw(p_, std::size_t(lt - p_));
    if (raw.find("]]>") != std::string_view::npos) giveUp();
    handler_.characters(resolve(p_, lt, false, text_));
    p_ = lt;
}

void Scanner::run() {
    if (startsWith("\xEF\xBB\xBF")) p_ += 3;
    // The blank after "<?xml" tells the declaration from instructions whose names merely begin
    // that way, such as "<?xml-stylesheet"; those are left to misc().
    if (startsWith("<?xml") && p_ + 5 != end_ && isSpace(p_[5])) instruction(true);
    misc();
    if (p_ == end_ || *p_ != '<' || startsWith("<!")) giveUp();
    startTag();
    // Ends when the root's end tag empties open_; after that only comments, instructions and
    // blanks may follow.
    while (!open_.empty()) {
        if (p_ == end_) giveUp();
        if (*p_ != '<')
            text();
        else if (startsWith("</"))
            endTag();
        else if (startsWith("<!--"))
            comment();
        else if (startsWith("<?"))
            instruction(false);
        else if (startsWith("<!"))
            giveUp();  // CDATA
        else
            startTag();
    }
    misc();
    if (p_ != end_) giveUp();
}

}  // namespace

bool ReadSimpleXml(ByteSource& source, XmlHandler& handler, std::size_t limit) {
    std::string data;
    std::size_t got = 0;
    do {
        if (data.size() >= limit) return false;
        const std::size_t at = data.size();
        // Room starts at 1 MiB and doubles, capped at limit. As the size is below limit here, at
        // least one byte is asked for, and a read of 0 means the end.
        data.resize(std::min(limit, std::max<std::size_t>(at * 2, std::size_t(1) << 20)));
        got = source.read(data.data() + at, data.size() - at);
        // A read may fill only part of the room, so the size is cut back to the bytes received
        // before the next round.
        data.resize(at + got);
    } while (got != 0);
    try {
        Scanner(data, handler).run();
        return true;
    } catch (const GiveUp&) {
        return false;
    }
}
