#include "exchange/GraphMl.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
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
#include "textfiles/LineWriter.h"

namespace {

constexpr char16_t kControlPictures = 0x2400;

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

QString inElement(const QXmlStreamReader& xml) {
    return InLine(int(xml.lineNumber()));
}

struct Key {
    QString domain;  // "node", "edge", "all", ...
    QString name;
    QString type;
    std::optional<QString> byDefault;
};

bool isNumericType(const QString& type) {
    return type == u"int" || type == u"long" || type == u"float" || type == u"double";
}

// Integer text, or for a floating type a number without fraction in the 32-bit range.
int32_t weightOf(const QString& text, const Key& key, const QString& where) {
    const QString trimmed = text.trimmed();
    if (const std::optional<int32_t> value = TryStrToInt(QStringView(trimmed))) return *value;
    if (key.type == u"float" || key.type == u"double") {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (ok && value == double(int64_t(value)) && value >= double(INT32_MIN) &&
            value <= double(INT32_MAX))
            return int32_t(value);
    }
    const std::string bytes = trimmed.toUtf8().toStdString();
    return WeightFromText(bytes, where);
}

class GraphMlReader {
public:
    explicit GraphMlReader(ByteSource& source) : source_(source), block_(1 << 20, '\0') {}

    ForeignGraph read();

private:
    QXmlStreamReader::TokenType next();
    void startElement();
    void endElement();
    void finishEdge();
    const Key* keyFor(const QString& domain, const QString& id) const;
    void chooseEdgeKeys();

    ByteSource& source_;
    QByteArray block_;
    QXmlStreamReader xml_;
    int depth_ = 0;
    bool rootSeen_ = false;
    std::map<QString, Key> keys_;
    std::vector<QString> keyOrder_;
    QString labelKey_;
    bool edgeKeysChosen_ = false;
    QString weightKey_;
    std::vector<bool> directedGraphs_;  // per open graph element, by depth order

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
    std::map<QString, QString> edgeData_;
    // The data element whose text is gathered.
    int dataDepth_ = -1;
    QString dataKey_;
    QString text_;
};

QXmlStreamReader::TokenType GraphMlReader::next() {
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token != QXmlStreamReader::Invalid ||
            xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        const std::size_t got = source_.read(block_.data(), std::size_t(block_.size()));
        if (got == 0) return token;
        xml_.addData(QByteArray(block_.constData(), qsizetype(got)));
    }
}

const Key* GraphMlReader::keyFor(const QString& domain, const QString& id) const {
    const auto it = keys_.find(id);
    if (it == keys_.end()) return nullptr;
    if (it->second.domain != domain && it->second.domain != u"all") return nullptr;
    return &it->second;
}

void GraphMlReader::chooseEdgeKeys() {
    edgeKeysChosen_ = true;
    for (const QString& id : keyOrder_)
        if (const Key* key = keyFor(QStringLiteral("edge"), id); key && key->name == u"weight") {
            weightKey_ = id;
            return;
        }
    for (const QString& id : keyOrder_)
        if (const Key* key = keyFor(QStringLiteral("edge"), id); key && isNumericType(key->type)) {
            weightKey_ = id;
            return;
        }
}

void GraphMlReader::startElement() {
    ++depth_;
    const QStringView name = xml_.name();
    const QXmlStreamAttributes attributes = xml_.attributes();
    if (!rootSeen_) {
        rootSeen_ = true;
        if (name != u"graphml")
            throwFormat(QStringLiteral("Keine GraphML-Datei: das Wurzelelement ist „%1“")
                            .arg(name.left(64)));
        return;
    }
    if (name == u"key") {
        const QString id = attributes.value(QLatin1String("id")).toString();
        Key key{attributes.value(QLatin1String("for")).toString(),
                attributes.value(QLatin1String("attr.name")).toString(),
                attributes.value(QLatin1String("attr.type")).toString(), std::nullopt};
        if (key.domain.isEmpty()) key.domain = QStringLiteral("all");
        if (keys_.emplace(id, key).second) keyOrder_.push_back(id);
        if (key.name == u"label" && (key.domain == u"node" || key.domain == u"all") &&
            labelKey_.isNull())
            labelKey_ = id;
        dataDepth_ = depth_;  // the key's text is nothing, but its default is
        dataKey_ = id;
        text_.clear();
        return;
    }
    if (name == u"default" && dataDepth_ == depth_ - 1) {
        text_.clear();
        dataDepth_ = depth_;
        return;
    }
    if (name == u"graph") {
        const QStringView edgeDefault = attributes.value(QLatin1String("edgedefault"));
        directedGraphs_.push_back(edgeDefault != u"undirected");
        return;
    }
    if (name == u"node") {
        // The nodes of a graph nested in a node are not read: that node stands for them.
        if (nodeDepth_ >= 0) return;
        const QString id = attributes.value(QLatin1String("id")).toString();
        const std::string key = id.toUtf8().toStdString();
        const int line = int(xml_.lineNumber());
        const int index = ids_.intern(key, line);
        if (std::size_t(index) >= declaredAt_.size())
            declaredAt_.resize(std::size_t(index) + 1, -1);
        if (declaredAt_[std::size_t(index)] >= 0)
            throwFormat(QStringLiteral("Der Knoten „%1“ %2 ist schon vorher definiert")
                            .arg(id.left(64), InLine(line)));
        declaredAt_[std::size_t(index)] = nodeCount_++;
        names_.push_back(NameFromXmlText(id));
        nodeDepth_ = depth_;
        nodeNamed_ = false;
        return;
    }
    if (name == u"edge") {
        if (!edgeKeysChosen_) chooseEdgeKeys();
        const int line = int(xml_.lineNumber());
        const QStringView source = attributes.value(QLatin1String("source"));
        const QStringView target = attributes.value(QLatin1String("target"));
        if (source.isEmpty() || target.isEmpty())
            throwFormat(
                QStringLiteral("Der Kante %1 fehlt „source“ oder „target“").arg(InLine(line)));
        edgeSource_ = ids_.intern(source.toUtf8().toStdString(), line);
        edgeTarget_ = ids_.intern(target.toUtf8().toStdString(), line);
        const QStringView directed = attributes.value(QLatin1String("directed"));
        edgeDirected_ = directed.isEmpty() ? (directedGraphs_.empty() || directedGraphs_.back())
                                           : directed == u"true";
        edgeLine_ = line;
        edgeDepth_ = depth_;
        edgeData_.clear();
        return;
    }
    if (name == u"data") {
        const QString key = attributes.value(QLatin1String("key")).toString();
        const bool ofNode = nodeDepth_ == depth_ - 1 && key == labelKey_ && !labelKey_.isNull();
        const bool ofEdge = edgeDepth_ == depth_ - 1 && key == weightKey_ && !weightKey_.isNull();
        if (ofNode || ofEdge) {
            dataDepth_ = depth_;
            dataKey_ = key;
            text_.clear();
        }
        return;
    }
    if (name == u"NodeLabel" && nodeDepth_ >= 0 && !nodeNamed_ && nodeLabelDepth_ < 0) {
        nodeLabelDepth_ = depth_;
        text_.clear();
    }
}

void GraphMlReader::endElement() {
    const QStringView name = xml_.name();
    if (depth_ == dataDepth_) {
        dataDepth_ = -1;
        if (name == u"default") {
            keys_[dataKey_].byDefault = text_;
            dataDepth_ = depth_ - 1;  // back in the key
        } else if (name == u"data") {
            if (edgeDepth_ == depth_ - 1) {
                edgeData_[dataKey_] = text_;
            } else if (nodeDepth_ == depth_ - 1) {
                names_.back() = NameFromXmlText(text_);
                nodeNamed_ = true;
            }
        }
    } else if (depth_ == nodeLabelDepth_) {
        nodeLabelDepth_ = -1;
        if (!nodeNamed_) {
            names_.back() = NameFromXmlText(text_);
            nodeNamed_ = true;
        }
    } else if (depth_ == nodeDepth_) {
        nodeDepth_ = -1;
    } else if (depth_ == edgeDepth_) {
        finishEdge();
        edgeDepth_ = -1;
    } else if (name == u"graph" && !directedGraphs_.empty()) {
        directedGraphs_.pop_back();
    }
    --depth_;
}

void GraphMlReader::finishEdge() {
    int32_t weight = 1;
    if (!weightKey_.isNull()) {
        const Key& key = keys_[weightKey_];
        const auto data = edgeData_.find(weightKey_);
        const QString where = QStringLiteral("in der Kante %1").arg(InLine(edgeLine_));
        if (data != edgeData_.end())
            weight = weightOf(data->second, key, where);
        else if (key.byDefault)
            weight = weightOf(*key.byDefault, key, where);
    }
    ids_.add(edgeSource_, edgeTarget_, weight);
    if (!edgeDirected_ && edgeSource_ != edgeTarget_) ids_.add(edgeTarget_, edgeSource_, weight);
}

ForeignGraph GraphMlReader::read() {
    try {
        for (;;) {
            const QXmlStreamReader::TokenType token = next();
            switch (token) {
                case QXmlStreamReader::Invalid:
                    throwFormat(QStringLiteral("Die GraphML-Datei ist %1, Spalte %2 kein gültiges "
                                               "XML: %3")
                                    .arg(inElement(xml_))
                                    .arg(xml_.columnNumber())
                                    .arg(xml_.errorString()));
                case QXmlStreamReader::DTD:
                case QXmlStreamReader::EntityReference:
                    throwFormat(QStringLiteral("Die GraphML-Datei enthält %1 eine DTD oder "
                                               "Entität; beides wird nicht gelesen")
                                    .arg(inElement(xml_)));
                case QXmlStreamReader::StartElement:
                    startElement();
                    break;
                case QXmlStreamReader::EndElement:
                    endElement();
                    break;
                case QXmlStreamReader::Characters:
                    if (depth_ == dataDepth_ || depth_ == nodeLabelDepth_) text_ += xml_.text();
                    break;
                case QXmlStreamReader::EndDocument: {
                    ForeignGraph graph;
                    if (nodeCount_ == 0) {
                        graph.lengthCompatible = false;
                        return graph;
                    }
                    declaredAt_.resize(std::size_t(ids_.idCount()), -1);
                    for (int i = 0; i < ids_.idCount(); ++i)
                        if (declaredAt_[std::size_t(i)] < 0)
                            throwFormat(QStringLiteral("Eine Kante %1 nennt den unbekannten "
                                                       "Knoten „%2“")
                                            .arg(InLine(ids_.firstLine(i)),
                                                 QString::fromUtf8(ids_.id(i)).left(64)));
                    graph.weights = ids_.build(nodeCount_, declaredAt_);
                    graph.names = std::move(names_);
                    return graph;
                }
                default:
                    break;
            }
        }
    } catch (const EdgeCollector::TooManyNodes&) {
        ForeignGraph graph;
        graph.lengthCompatible = false;
        return graph;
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
    const QString node = QStringLiteral("node"), edge = QStringLiteral("edge");
    const QString id = QStringLiteral("id"), source = QStringLiteral("source"),
                  target = QStringLiteral("target"), data = QStringLiteral("data"),
                  keyName = QStringLiteral("key"), label = QStringLiteral("label"),
                  weight = QStringLiteral("weight");
    for (int k = 0; k < n; ++k) {
        xml.writeStartElement(node);
        xml.writeAttribute(id, ids[std::size_t(k)]);
        xml.writeStartElement(data);
        xml.writeAttribute(keyName, label);
        xml.writeCharacters(NameToXmlText(names[std::size_t(k)]));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    char digits[12];
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0) continue;
            xml.writeStartElement(edge);
            xml.writeAttribute(source, ids[std::size_t(r)]);
            xml.writeAttribute(target, ids[std::size_t(c)]);
            xml.writeStartElement(data);
            xml.writeAttribute(keyName, weight);
            char* end = IntToChars(row[c], digits);
            xml.writeCharacters(QLatin1String(digits, end - digits));
            xml.writeEndElement();
            xml.writeEndElement();
        }
    }
    xml.writeEndDocument();
    file.write("\n");
}

ForeignGraph ReadGraphMl(ByteSource& file) {
    return GraphMlReader(file).read();
}

namespace {

// A DOT string: quotes and backslashes escaped, a line end as Graphviz's "\n".
std::string dotString(const QString& text) {
    std::string out = "\"";
    for (const char ch : text.toUtf8()) {
        if (ch == '"' || ch == '\\') out.push_back('\\');
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(ch);
    }
    out.push_back('"');
    return out;
}

}  // namespace

void WriteDot(LineWriter& file, const WeightMatrix& weights,
              const std::vector<std::string>& names) {
    const int n = weights.size();
    file.write("digraph G {\n");
    for (int k = 0; k < n; ++k) {
        file.write("  n" + IntToStr(k) +
                   " [label=" + dotString(NameToXmlText(names[std::size_t(k)])) + "];\n");
    }
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0) continue;
            file.write("  n" + IntToStr(r) + " -> n" + IntToStr(c) + " [label=\"" +
                       IntToStr(row[c]) + "\"];\n");
        }
    }
    file.write("}\n");
}
