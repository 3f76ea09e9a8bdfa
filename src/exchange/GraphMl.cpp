#include "exchange/GraphMl.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>
#include <optional>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/ByteSource.h"
#include "exchange/EdgeCollector.h"
#include "exchange/ForeignText.h"
#include "exchange/FormatError.h"
#include "exchange/SimpleXml.h"
#include "textfiles/LineWriter.h"

namespace {

constexpr char16_t kControlPictures = 0x2400;

// The quick reader holds the whole file (78 MB for 10^6 edges); a larger one is
// read in blocks, so that a file never costs more memory than that.
constexpr std::size_t kQuickReadLimit = std::size_t(128) << 20;

bool lostInXml(char16_t ch) {
    return ch < 0x20 && ch != '\t' && ch != '\n';
}

// QXmlStreamWriter writes to a device; this one hands the bytes on to the file.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(LineWriter& file) : file_(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        file_.write(std::string_view(data, std::size_t(size)));
        return size;
    }

private:
    LineWriter& file_;
};

[[noreturn]] void throwFormat(const QString& text) {
    throw EFormatError(text.toStdString());
}

struct Key {
    std::string domain;  // "node", "edge", "all", ...
    std::string name;
    std::string type;
    std::optional<std::string> byDefault;
};

bool isNumericType(std::string_view type) {
    return type == "int" || type == "long" || type == "float" || type == "double";
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Integer text, or for a floating type a number without fraction in the 32-bit range.
int32_t weightOf(std::string_view text, const Key& key, int line) {
    text = trimmed(text);
    if (const std::optional<int32_t> value = TryStrToInt(text)) return *value;
    if (key.type == "float" || key.type == "double") {
        bool ok = false;
        const double value = QString::fromUtf8(text.data(), qsizetype(text.size())).toDouble(&ok);
        if (ok && value >= double(INT32_MIN) && value <= double(INT32_MAX) &&
            value == double(int64_t(value)))
            return int32_t(value);
    }
    return WeightFromText(text, QStringLiteral("in der Kante %1").arg(InLine(line)));
}

QString shown(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 64)));
}

using Attributes = std::vector<XmlAttribute>;

std::string_view valueOf(const Attributes& attributes, std::string_view name) {
    for (const XmlAttribute& a : attributes)
        if (a.name == name) return a.value;
    return {};
}

bool has(const Attributes& attributes, std::string_view name) {
    for (const XmlAttribute& a : attributes)
        if (a.name == name) return true;
    return false;
}

// What GraphML means, from the elements as either XML reader hands them over:
// local names, attributes and text as UTF-8, and the line of each element.
class GraphMlHandler : public XmlHandler {
public:
    void startElement(std::string_view name, const Attributes& attributes, int line) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override {
        if (depth_ == dataDepth_ || depth_ == nodeLabelDepth_) text_ += text;
    }
    ForeignGraph finish();

private:
    void finishEdge();
    const Key* keyFor(std::string_view domain, const std::string& id) const;
    void chooseEdgeKeys();

    int depth_ = 0;
    bool rootSeen_ = false;
    std::map<std::string, Key> keys_;
    std::vector<std::string> keyOrder_;
    std::optional<std::string> labelKey_;
    bool edgeKeysChosen_ = false;
    std::optional<std::string> weightKey_;
    const Key* weightKeyInfo_ = nullptr;  // keys_ only grows, so it stays valid
    std::vector<bool> directedGraphs_;    // per open graph element

    EdgeCollector ids_;
    std::vector<int> declaredAt_;  // per id: its node's position, or -1
    std::vector<std::string> names_;
    int nodeCount_ = 0;

    // The node or edge being read.
    int nodeDepth_ = -1;
    bool nodeNamed_ = false;
    int nodeLabelDepth_ = -1;  // a yEd NodeLabel
    int edgeDepth_ = -1;
    int edgeSource_ = 0, edgeTarget_ = 0;
    bool edgeDirected_ = true;
    int edgeLine_ = 0;
    std::optional<std::string> edgeWeight_;
    // The data element whose text is gathered.
    int dataDepth_ = -1;
    std::string dataKey_;
    std::string text_;
};

const Key* GraphMlHandler::keyFor(std::string_view domain, const std::string& id) const {
    const auto it = keys_.find(id);
    if (it == keys_.end()) return nullptr;
    if (it->second.domain != domain && it->second.domain != "all") return nullptr;
    return &it->second;
}

void GraphMlHandler::chooseEdgeKeys() {
    edgeKeysChosen_ = true;
    for (const std::string& id : keyOrder_)
        if (const Key* key = keyFor("edge", id); key && key->name == "weight") {
            weightKey_ = id;
            return;
        }
    for (const std::string& id : keyOrder_)
        if (const Key* key = keyFor("edge", id); key && isNumericType(key->type)) {
            weightKey_ = id;
            return;
        }
}

void GraphMlHandler::startElement(std::string_view name, const Attributes& attributes, int line) {
    ++depth_;
    if (!rootSeen_) {
        rootSeen_ = true;
        if (name != "graphml")
            throwFormat(
                QStringLiteral("Keine GraphML-Datei: das Wurzelelement ist „%1“").arg(shown(name)));
        return;
    }
    if (name == "key") {
        const std::string id(valueOf(attributes, "id"));
        Key key{std::string(valueOf(attributes, "for")),
                std::string(valueOf(attributes, "attr.name")),
                std::string(valueOf(attributes, "attr.type")), std::nullopt};
        if (key.domain.empty()) key.domain = "all";
        if (key.name == "label" && (key.domain == "node" || key.domain == "all") && !labelKey_)
            labelKey_ = id;
        if (keys_.emplace(id, std::move(key)).second) keyOrder_.push_back(id);
        // The key's own text is nothing, but that of its default is.
        dataDepth_ = depth_;
        dataKey_ = id;
        text_.clear();
        return;
    }
    if (name == "default" && dataDepth_ == depth_ - 1) {
        text_.clear();
        dataDepth_ = depth_;
        return;
    }
    if (name == "graph") {
        directedGraphs_.push_back(valueOf(attributes, "edgedefault") != "undirected");
        return;
    }
    if (name == "node") {
        // The nodes of a graph nested in a node are not read: that node stands for them.
        if (nodeDepth_ >= 0) return;
        const std::string_view id = valueOf(attributes, "id");
        const int index = ids_.intern(id, line);
        if (std::size_t(index) >= declaredAt_.size())
            declaredAt_.resize(std::size_t(index) + 1, -1);
        if (declaredAt_[std::size_t(index)] >= 0)
            throwFormat(QStringLiteral("Der Knoten „%1“ %2 ist schon vorher definiert")
                            .arg(shown(id), InLine(line)));
        declaredAt_[std::size_t(index)] = nodeCount_++;
        names_.push_back(NameFromXmlText(QString::fromUtf8(id.data(), qsizetype(id.size()))));
        nodeDepth_ = depth_;
        nodeNamed_ = false;
        return;
    }
    if (name == "edge") {
        if (!edgeKeysChosen_) chooseEdgeKeys();
        const std::string_view source = valueOf(attributes, "source");
        const std::string_view target = valueOf(attributes, "target");
        if (source.empty() || target.empty())
            throwFormat(
                QStringLiteral("Der Kante %1 fehlt „source“ oder „target“").arg(InLine(line)));
        edgeSource_ = ids_.intern(source, line);
        edgeTarget_ = ids_.intern(target, line);
        edgeDirected_ = has(attributes, "directed")
                            ? valueOf(attributes, "directed") == "true"
                            : directedGraphs_.empty() || directedGraphs_.back();
        edgeLine_ = line;
        edgeDepth_ = depth_;
        edgeWeight_.reset();
        return;
    }
    if (name == "data") {
        const std::string_view key = valueOf(attributes, "key");
        const bool ofNode = nodeDepth_ == depth_ - 1 && labelKey_ && key == *labelKey_;
        const bool ofEdge = edgeDepth_ == depth_ - 1 && weightKey_ && key == *weightKey_;
        if (ofNode || ofEdge) {
            dataDepth_ = depth_;
            dataKey_ = key;
            text_.clear();
        }
        return;
    }
    if (name == "NodeLabel" && nodeDepth_ >= 0 && !nodeNamed_ && nodeLabelDepth_ < 0) {
        nodeLabelDepth_ = depth_;
        text_.clear();
    }
}

void GraphMlHandler::endElement(std::string_view name) {
    if (depth_ == dataDepth_) {
        dataDepth_ = -1;
        if (name == "default") {
            keys_[dataKey_].byDefault = text_;
            dataDepth_ = depth_ - 1;  // back in the key
        } else if (name == "data") {
            if (edgeDepth_ == depth_ - 1) {
                edgeWeight_ = text_;
            } else if (nodeDepth_ == depth_ - 1) {
                names_.back() =
                    NameFromXmlText(QString::fromUtf8(text_.data(), qsizetype(text_.size())));
                nodeNamed_ = true;
            }
        }
    } else if (depth_ == nodeLabelDepth_) {
        nodeLabelDepth_ = -1;
        if (!nodeNamed_) {
            names_.back() =
                NameFromXmlText(QString::fromUtf8(text_.data(), qsizetype(text_.size())));
            nodeNamed_ = true;
        }
    } else if (depth_ == nodeDepth_) {
        nodeDepth_ = -1;
    } else if (depth_ == edgeDepth_) {
        finishEdge();
        edgeDepth_ = -1;
    } else if (name == "graph" && !directedGraphs_.empty()) {
        directedGraphs_.pop_back();
    }
    --depth_;
}

void GraphMlHandler::finishEdge() {
    int32_t weight = 1;
    if (weightKey_) {
        if (!weightKeyInfo_) weightKeyInfo_ = &keys_[*weightKey_];
        const Key& key = *weightKeyInfo_;
        if (edgeWeight_)
            weight = weightOf(*edgeWeight_, key, edgeLine_);
        else if (key.byDefault)
            weight = weightOf(*key.byDefault, key, edgeLine_);
    }
    ids_.add(edgeSource_, edgeTarget_, weight);
    if (!edgeDirected_ && edgeSource_ != edgeTarget_) ids_.add(edgeTarget_, edgeSource_, weight);
}

ForeignGraph GraphMlHandler::finish() {
    ForeignGraph graph;
    if (nodeCount_ == 0) {
        graph.lengthCompatible = false;
        return graph;
    }
    declaredAt_.resize(std::size_t(ids_.idCount()), -1);
    for (int i = 0; i < ids_.idCount(); ++i)
        if (declaredAt_[std::size_t(i)] < 0)
            throwFormat(QStringLiteral("Eine Kante %1 nennt den unbekannten Knoten „%2“")
                            .arg(InLine(ids_.firstLine(i)), shown(ids_.id(i))));
    graph.weights = ids_.build(nodeCount_, declaredAt_);
    graph.names = std::move(names_);
    return graph;
}

// The general reader: Qt's XML stream reader over the file in blocks.
ForeignGraph readWithStreamReader(ByteSource& source, GraphMlHandler& handler) {
    QXmlStreamReader xml;
    QByteArray block(1 << 20, '\0');
    std::string name;
    std::vector<std::string> texts;
    Attributes attributes;
    for (;;) {
        QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid &&
            xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            const std::size_t got = source.read(block.data(), std::size_t(block.size()));
            if (got != 0) {
                xml.addData(QByteArray(block.constData(), qsizetype(got)));
                continue;
            }
        }
        const int line = int(xml.lineNumber());
        switch (token) {
            case QXmlStreamReader::Invalid:
                throwFormat(QStringLiteral("Die GraphML-Datei ist %1, Spalte %2 kein gültiges "
                                           "XML: %3")
                                .arg(InLine(line))
                                .arg(xml.columnNumber())
                                .arg(xml.errorString()));
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throwFormat(QStringLiteral("Die GraphML-Datei enthält %1 eine DTD oder "
                                           "Entität; beides wird nicht gelesen")
                                .arg(InLine(line)));
            case QXmlStreamReader::StartElement: {
                name = xml.name().toUtf8().toStdString();
                const QXmlStreamAttributes all = xml.attributes();
                texts.clear();
                for (const QXmlStreamAttribute& a : all) {
                    texts.push_back(a.name().toUtf8().toStdString());
                    texts.push_back(a.value().toUtf8().toStdString());
                }
                attributes.clear();
                for (std::size_t i = 0; i < texts.size(); i += 2)
                    attributes.push_back({texts[i], texts[i + 1]});
                handler.startElement(name, attributes, line);
                break;
            }
            case QXmlStreamReader::EndElement:
                name = xml.name().toUtf8().toStdString();
                handler.endElement(name);
                break;
            case QXmlStreamReader::Characters:
                handler.characters(xml.text().toUtf8().toStdString());
                break;
            case QXmlStreamReader::EndDocument:
                return handler.finish();
            default:
                break;
        }
    }
}

QString nodeId(int k) {
    return QStringLiteral("n%1").arg(k);
}

}  // namespace

QString NameToXmlText(const std::string& name) {
    QString text = FromCodePage(name);
    for (QChar& ch : text)
        if (lostInXml(ch.unicode())) ch = QChar(char16_t(kControlPictures + ch.unicode()));
    return text;
}

std::string NameFromXmlText(QStringView text) {
    QString restored = text.toString();
    for (QChar& ch : restored)
        if (ch.unicode() >= kControlPictures && ch.unicode() < kControlPictures + 0x20 &&
            lostInXml(char16_t(ch.unicode() - kControlPictures)))
            ch = QChar(char16_t(ch.unicode() - kControlPictures));
    return ToCodePage(restored);
}

void WriteGraphMl(LineWriter& file, const WeightMatrix& weights,
                  const std::vector<std::string>& names) {
    WriterDevice device(file);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("graphml"));
    xml.writeDefaultNamespace(QStringLiteral("http://graphml.graphdrawing.org/xmlns"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("xsi"));
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("schemaLocation"),
                       QStringLiteral("http://graphml.graphdrawing.org/xmlns "
                                      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd"));
    const auto key = [&xml](const QString& id, const QString& domain, const QString& type) {
        xml.writeEmptyElement(QStringLiteral("key"));
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeAttribute(QStringLiteral("for"), domain);
        xml.writeAttribute(QStringLiteral("attr.name"), id);
        xml.writeAttribute(QStringLiteral("attr.type"), type);
    };
    key(QStringLiteral("label"), QStringLiteral("node"), QStringLiteral("string"));
    key(QStringLiteral("weight"), QStringLiteral("edge"), QStringLiteral("int"));
    xml.writeStartElement(QStringLiteral("graph"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("G"));
    xml.writeAttribute(QStringLiteral("edgedefault"), QStringLiteral("directed"));
    const int n = weights.size();
    std::vector<QString> ids;
    ids.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) ids.push_back(nodeId(k));
    const QString node = QStringLiteral("node"), id = QStringLiteral("id"),
                  data = QStringLiteral("data"), keyName = QStringLiteral("key"),
                  label = QStringLiteral("label");
    for (int k = 0; k < n; ++k) {
        xml.writeStartElement(node);
        xml.writeAttribute(id, ids[std::size_t(k)]);
        xml.writeStartElement(data);
        xml.writeAttribute(keyName, label);
        xml.writeCharacters(NameToXmlText(names[std::size_t(k)]));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // The edges are nearly all of the file and plain ASCII of one shape: they go to
    // the file directly, laid out as the writer lays out the rest.
    std::vector<std::string> sources, targets;
    for (int k = 0; k < n; ++k) {
        sources.push_back("\n  <edge source=\"n" + IntToStr(k) + "\" target=\"n");
        targets.push_back(IntToStr(k) + "\">\n   <data key=\"weight\">");
    }
    constexpr std::string_view kEnd = "</data>\n  </edge>";
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        const std::string& from = sources[std::size_t(r)];
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0) continue;
            const std::string& to = targets[std::size_t(c)];
            char* out = file.reserve(from.size() + to.size() + 11 + kEnd.size());
            out = std::copy(from.begin(), from.end(), out);
            out = std::copy(to.begin(), to.end(), out);
            out = IntToChars(row[c], out);
            out = std::copy(kEnd.begin(), kEnd.end(), out);
            file.advance(out);
        }
    }
    xml.writeEndDocument();
    file.write("\n");
}

namespace {

ForeignGraph tooManyNodes() {
    ForeignGraph graph;
    graph.lengthCompatible = false;
    return graph;
}

}  // namespace

ForeignGraph ReadGraphMlWithStreamReader(ByteSource& file) {
    try {
        GraphMlHandler handler;
        return readWithStreamReader(file, handler);
    } catch (const EdgeCollector::TooManyNodes&) {
        return tooManyNodes();
    }
}

ForeignGraph ReadGraphMl(ByteSource& file) {
    // Most files take the quick reader; one it does not take, for whatever reason,
    // is read again from its start by the general one.
    try {
        GraphMlHandler handler;
        if (ReadSimpleXml(file, handler, kQuickReadLimit)) return handler.finish();
    } catch (const EdgeCollector::TooManyNodes&) {
        return tooManyNodes();
    }
    file.rewind();
    return ReadGraphMlWithStreamReader(file);
}
