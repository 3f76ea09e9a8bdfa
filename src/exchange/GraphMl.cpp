#include "exchange/GraphMl.h"

#include <QIODevice>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "document/WorkerPool.h"
#include "exchange/ByteSource.h"
#include "exchange/EdgeCollector.h"
#include "exchange/ForeignText.h"
#include "exchange/ForeignWeight.h"
#include "exchange/FormatError.h"
#include "exchange/XmlStream.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

constexpr char16_t kControlPictures = 0x2400;

bool lostInXml(char16_t ch) {
    return ch < 0x20 && ch != '\t' && ch != '\n';
}

// QXmlStreamWriter writes to a device; this one hands the bytes on to the file.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(SafeFileWriter& file) : file_(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        file_.write(std::string_view(data, std::size_t(size)));
        return size;
    }

private:
    SafeFileWriter& file_;
};

struct Key {
    std::string id;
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

// Integer text, or a decimal whose fraction is 0, as tools write any float.
int32_t edgeWeight(std::string_view text, int line) {
    text = trimmed(text);
    const ForeignWeightValue weight = ReadForeignWeight(text);
    if (weight.reading == WeightReading::Integer) return weight.value;
    return ForeignWeight(text, QStringLiteral("in der Kante %1").arg(InLine(line)));
}

QString shown(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), 64)));
}

// UTF-8 text gathered into a name of the code page, converted a block at a time
// so that a huge name is never held twice over.
class NameText {
public:
    void append(std::string_view utf8) {
        while (!utf8.empty()) {
            const std::size_t piece = std::min(utf8.size(), kBlock);
            pending_ += utf8.substr(0, piece);
            utf8.remove_prefix(piece);
            if (pending_.size() >= kBlock) convertComplete();
        }
    }
    // The name; note tells whether the code page changed it.
    std::string take(ImportNotes& note) {
        name_ +=
            NameFromXmlText(QString::fromUtf8(pending_.data(), qsizetype(pending_.size())), note_);
        pending_.clear();
        note = std::exchange(note_, {});
        return std::exchange(name_, {});
    }
    void clear() {
        note_ = {};
        pending_.clear();
        name_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;

    // Converts the pending bytes up to the last character that is complete.
    void convertComplete() {
        std::size_t end = pending_.size();
        std::size_t lead = end;
        while (lead > 0 && end - lead < 4 && (uint8_t(pending_[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto first = uint8_t(pending_[lead - 1]);
            const std::size_t length = first >= 0xF0   ? 4
                                       : first >= 0xE0 ? 3
                                       : first >= 0xC0 ? 2
                                                       : 1;
            if (end - (lead - 1) < length) end = lead - 1;
        }
        name_ += NameFromXmlText(QString::fromUtf8(pending_.data(), qsizetype(end)), note_);
        pending_.erase(0, end);
    }

    std::string name_;
    std::string pending_;
    ImportNotes note_;  // of the blocks converted
};

// The index of each id the collector has interned, in a flat table: an edge's two
// ends cost a probe each instead of a lookup in the collector's map.
class IdIndex {
public:
    // -1 when the id has not been interned.
    int find(std::string_view id, const EdgeCollector& ids) const {
        if (slots_.empty()) return -1;
        const uint32_t hash = hashOf(id);
        for (std::size_t slot = hash & kMask;; slot = (slot + 1) & kMask) {
            const Slot& s = slots_[slot];
            if (s.index < 0) return -1;
            if (s.hash == hash && ids.id(s.index) == id) return s.index;
        }
    }
    void insert(std::string_view id, int index) {
        if (slots_.empty()) slots_.resize(kMask + 1);
        const uint32_t hash = hashOf(id);
        std::size_t slot = hash & kMask;
        while (slots_[slot].index >= 0) slot = (slot + 1) & kMask;
        slots_[slot] = {hash, index};
    }

private:
    struct Slot {
        uint32_t hash = 0;
        int index = -1;
    };
    // More than three times the most ids there can be.
    static constexpr std::size_t kMask = (std::size_t(1) << 15) - 1;

    static uint32_t hashOf(std::string_view id) {
        uint64_t hash = 14695981039346656037u;
        for (const char ch : id) hash = (hash ^ uint8_t(ch)) * 1099511628211u;
        return uint32_t(hash ^ (hash >> 32));
    }

    std::vector<Slot> slots_;  // none until the first id
};

// What GraphML means, from the elements as the XML reader hands them over: one
// method for the start and one for the end of each kind of element.
class GraphMlReader : public XmlHandler {
public:
    // Thrown when a part of the edges holds more than edges: it is read in order.
    struct NotOnlyEdges {};

    GraphMlReader(XmlStream& xml, GraphStorage storage) : xml_(xml), ids_(storage) {}
    // A reader of a part of the edges that follow what head has read, each a child
    // of the same graph element; its ids are its own, in their order of first use.
    GraphMlReader(XmlStream& xml, const GraphMlReader& head);
    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void endElement() override;
    void characters(std::string_view text) override;
    ForeignGraph finish();

    // Whether the last tag read ended an edge of a graph, and where it ended (the
    // byte after it); -1 otherwise.
    long long edgeEndedAt() const { return edgeEndedAt_; }
    // Takes over the edges of a part read after what this one has read. The lines
    // of the part's ids are its own: they are never shown, as a file with any fault
    // is read again in order.
    void takeOver(const GraphMlReader& part);

private:
    struct PartEdge {
        uint16_t source;
        uint16_t target;
        int32_t weight;
        bool directed;
    };

    enum class Element : uint8_t { Other, Key, Default, Graph, Node, Edge, Data, NodeLabel };
    // Where a node's name comes from, the later ones winning over the earlier.
    enum class NameSource : uint8_t { Id, NodeLabel, NameAttribute, LabelAttribute };
    // What the gathered text is for.
    enum class Text : uint8_t { None, KeyDefault, NodeName, EdgeWeight };

    Element startRoot(std::string_view name);
    Element startKey(const XmlAttributes& attributes);
    Element startDefault();
    Element startGraph(const XmlAttributes& attributes);
    Element startNode(const XmlAttributes& attributes);
    Element startEdge(const XmlAttributes& attributes);
    Element startData(const XmlAttributes& attributes);
    Element startNodeLabel();
    void endDefault();
    void endGraph();
    void endNode();
    void endEdge();
    void endData();
    void endNodeLabel();

    Element parent() const { return open_.empty() ? Element::Other : open_.back(); }
    void gather(Text what);
    void chooseEdgeKeys();
    int idOf(std::string_view id, int line);
    const Key* weightKey(std::string_view id) const;
    const Key* keyFor(std::string_view domain, const std::string& id) const;
    std::optional<std::string> nodeKeyNamed(std::string_view name) const;

    XmlStream& xml_;
    const GraphMlReader* head_ = nullptr;  // of a part: what was read before it
    std::vector<Element> open_;            // the open elements below the root
    bool rootSeen_ = false;
    long long edgeEndedAt_ = -1;
    std::vector<PartEdge> partEdges_;

    std::map<std::string, Key> keys_;
    std::vector<std::string> keyOrder_;
    std::string currentKey_;               // the key element being read
    std::optional<std::string> labelKey_;  // of the node attribute "label"
    std::optional<std::string> nameKey_;   // of the node attribute "name"
    bool edgeKeysChosen_ = false;
    std::vector<const Key*> weightKeys_;  // keys_ only grows, so they stay valid
    std::vector<bool> directedGraphs_;    // per open graph element

    EdgeCollector ids_;
    IdIndex index_;                // of ids_, but in a part
    std::vector<int> declaredAt_;  // per id: its node's position, or -1
    std::vector<std::string> names_;
    ImportNotes nameNote_;  // of the name of the node being read
    ImportNotes notes_;     // of all names
    int nodeCount_ = 0;

    // The node being read; its nested graphs' nodes are not read, it stands for them.
    bool inNode_ = false;
    NameSource nameSource_ = NameSource::Id;
    NameSource dataSource_ = NameSource::Id;  // of the data element being gathered
    // The edge being read.
    bool inEdge_ = false;
    int edgeSource_ = 0, edgeTarget_ = 0;
    bool edgeDirected_ = true;
    int edgeLine_ = 0;
    std::optional<std::string> edgeWeight_;

    // The text gathered: only that of the element itself, not of its children.
    Text gathering_ = Text::None;
    std::size_t gatherDepth_ = 0;
    std::string text_;
    NameText name_;
};

GraphMlReader::GraphMlReader(XmlStream& xml, const GraphMlReader& head)
    : xml_(xml),
      head_(&head),
      edgeKeysChosen_(true),
      weightKeys_(head.weightKeys_),
      directedGraphs_{head.directedGraphs_.back()} {}

int GraphMlReader::idOf(std::string_view id, int line) {
    if (!head_) {
        int known = index_.find(id, ids_);
        if (known < 0) {
            known = ids_.intern(id, line);
            index_.insert(id, known);
        }
        return known;
    }
    // The ids the head knows keep their index; the others are the part's own, after them.
    const int known = head_->index_.find(id, head_->ids_);
    return known >= 0 ? known : kMaxNodes + ids_.intern(id, line);
}

void GraphMlReader::takeOver(const GraphMlReader& part) {
    // The part's own ids in the order of their first use, as the reading in order
    // would have met them.
    std::vector<int> index(std::size_t(part.ids_.idCount()));
    for (int i = 0; i < part.ids_.idCount(); ++i)
        index[std::size_t(i)] = idOf(part.ids_.id(i), part.ids_.firstLine(i));
    const auto global = [&index](int id) {
        return id < kMaxNodes ? id : index[std::size_t(id - kMaxNodes)];
    };
    for (const PartEdge& e : part.partEdges_) {
        const int source = global(e.source), target = global(e.target);
        ids_.add(source, target, e.weight);
        if (!e.directed && source != target) ids_.add(target, source, e.weight);
    }
}

const Key* GraphMlReader::keyFor(std::string_view domain, const std::string& id) const {
    const auto it = keys_.find(id);
    if (it == keys_.end()) return nullptr;
    if (it->second.domain != domain && it->second.domain != "all") return nullptr;
    return &it->second;
}

// The weight is the edge attribute "weight" (networkx declares a key of that name
// for each type it writes), else the first numeric one.
void GraphMlReader::chooseEdgeKeys() {
    edgeKeysChosen_ = true;
    for (const std::string& id : keyOrder_)
        if (const Key* key = keyFor("edge", id); key && key->name == "weight")
            weightKeys_.push_back(key);
    if (!weightKeys_.empty()) return;
    for (const std::string& id : keyOrder_)
        if (const Key* key = keyFor("edge", id); key && isNumericType(key->type)) {
            weightKeys_.push_back(key);
            return;
        }
}

const Key* GraphMlReader::weightKey(std::string_view id) const {
    for (const Key* key : weightKeys_)
        if (key->id == id) return key;
    return nullptr;
}

void GraphMlReader::gather(Text what) {
    gathering_ = what;
    gatherDepth_ = open_.size() + 1;
    text_.clear();
    name_.clear();
    xml_.wantText(what != Text::None);
}

void GraphMlReader::characters(std::string_view text) {
    if (gathering_ == Text::NodeName)
        name_.append(text);
    else
        text_ += text;
}

void GraphMlReader::startElement(std::string_view name, const XmlAttributes& attributes) {
    edgeEndedAt_ = -1;
    if (!rootSeen_) {
        startRoot(name);
        return;
    }
    // A part holds edges and what they hold, and nothing that changes what follows.
    if (head_ && ((open_.empty() && name != "edge") || name == "node" || name == "key" ||
                  name == "graph" || name == "default"))
        throw NotOnlyEdges{};
    // A child's text is not its parent's.
    if (gathering_ != Text::None && open_.size() == gatherDepth_) xml_.wantText(false);
    Element element = Element::Other;
    if (name == "key")
        element = startKey(attributes);
    else if (name == "default")
        element = startDefault();
    else if (name == "graph")
        element = startGraph(attributes);
    else if (name == "node")
        element = startNode(attributes);
    else if (name == "edge")
        element = startEdge(attributes);
    else if (name == "data")
        element = startData(attributes);
    else if (name == "NodeLabel")
        element = startNodeLabel();
    open_.push_back(element);
}

void GraphMlReader::endElement() {
    if (open_.empty()) return;  // the root
    long long edgeEndedAt = -1;
    const Element element = open_.back();
    const bool gathered = gathering_ != Text::None && open_.size() == gatherDepth_;
    open_.pop_back();
    switch (element) {
        case Element::Default:
            if (gathered) endDefault();
            break;
        case Element::Graph:
            endGraph();
            break;
        case Element::Node:
            endNode();
            break;
        case Element::Edge:
            endEdge();
            if (parent() == Element::Graph) edgeEndedAt = xml_.eventEnd();
            break;
        case Element::Data:
            if (gathered) endData();
            break;
        case Element::NodeLabel:
            if (gathered) endNodeLabel();
            break;
        case Element::Other:
        case Element::Key:
            break;
    }
    edgeEndedAt_ = edgeEndedAt;
    if (gathered) {
        gathering_ = Text::None;
        xml_.wantText(false);
    } else if (gathering_ != Text::None && open_.size() == gatherDepth_) {
        xml_.wantText(true);
    }
}

GraphMlReader::Element GraphMlReader::startRoot(std::string_view name) {
    rootSeen_ = true;
    if (!head_ && name != "graphml")
        ThrowFormatError(
            QStringLiteral("Keine GraphML-Datei: das Wurzelelement ist „%1“").arg(shown(name)));
    return Element::Other;
}

GraphMlReader::Element GraphMlReader::startKey(const XmlAttributes& attributes) {
    currentKey_ = std::string(attributes.value("id"));
    Key key{currentKey_, std::string(attributes.value("for")),
            std::string(attributes.value("attr.name")), std::string(attributes.value("attr.type")),
            std::nullopt};
    if (key.domain.empty()) key.domain = "all";
    const bool ofNodes = key.domain == "node" || key.domain == "all";
    if (ofNodes && key.name == "label" && !labelKey_) labelKey_ = currentKey_;
    if (ofNodes && key.name == "name" && !nameKey_) nameKey_ = currentKey_;
    if (keys_.emplace(currentKey_, std::move(key)).second) keyOrder_.push_back(currentKey_);
    return Element::Key;
}

GraphMlReader::Element GraphMlReader::startDefault() {
    if (parent() != Element::Key) return Element::Other;
    gather(Text::KeyDefault);
    return Element::Default;
}

void GraphMlReader::endDefault() {
    keys_[currentKey_].byDefault = text_;
}

GraphMlReader::Element GraphMlReader::startGraph(const XmlAttributes& attributes) {
    directedGraphs_.push_back(attributes.value("edgedefault") != "undirected");
    return Element::Graph;
}

void GraphMlReader::endGraph() {
    directedGraphs_.pop_back();
}

GraphMlReader::Element GraphMlReader::startNode(const XmlAttributes& attributes) {
    if (inNode_) return Element::Other;
    const int line = xml_.line();
    const std::string_view id = attributes.value("id");
    const int index = idOf(id, line);
    if (std::size_t(index) >= declaredAt_.size()) declaredAt_.resize(std::size_t(index) + 1, -1);
    if (declaredAt_[std::size_t(index)] >= 0)
        ThrowFormatError(QStringLiteral("Der Knoten „%1“ %2 ist schon vorher definiert")
                             .arg(shown(id), InLine(line)));
    declaredAt_[std::size_t(index)] = nodeCount_++;
    NameText name;
    name.append(id);
    names_.push_back(name.take(nameNote_));
    inNode_ = true;
    nameSource_ = NameSource::Id;
    return Element::Node;
}

void GraphMlReader::endNode() {
    inNode_ = false;
    // Only the name the node keeps counts, once however long it is.
    if (nameNote_.changedNames > 0 && notes_.changedNames++ == 0) {
        notes_.firstChanged = nameNote_.firstChanged;
        notes_.firstChangedAs = nameNote_.firstChangedAs;
    }
}

GraphMlReader::Element GraphMlReader::startEdge(const XmlAttributes& attributes) {
    if (inEdge_) return Element::Other;
    if (!edgeKeysChosen_) chooseEdgeKeys();
    const int line = xml_.line();
    const std::string_view source = attributes.value("source");
    const std::string_view target = attributes.value("target");
    if (source.empty() || target.empty())
        ThrowFormatError(
            QStringLiteral("Der Kante %1 fehlt „source“ oder „target“").arg(InLine(line)));
    edgeSource_ = idOf(source, line);
    edgeTarget_ = idOf(target, line);
    edgeDirected_ = attributes.has("directed") ? attributes.value("directed") == "true"
                                               : directedGraphs_.empty() || directedGraphs_.back();
    edgeLine_ = line;
    edgeWeight_.reset();
    inEdge_ = true;
    return Element::Edge;
}

void GraphMlReader::endEdge() {
    inEdge_ = false;
    int32_t weight = 1;
    if (edgeWeight_) {
        weight = edgeWeight(*edgeWeight_, edgeLine_);
    } else {
        for (const Key* key : weightKeys_)
            if (key->byDefault) {
                weight = edgeWeight(*key->byDefault, edgeLine_);
                break;
            }
    }
    if (head_) {
        partEdges_.push_back({uint16_t(edgeSource_), uint16_t(edgeTarget_), weight, edgeDirected_});
        return;
    }
    ids_.add(edgeSource_, edgeTarget_, weight);
    if (!edgeDirected_ && edgeSource_ != edgeTarget_) ids_.add(edgeTarget_, edgeSource_, weight);
}

GraphMlReader::Element GraphMlReader::startData(const XmlAttributes& attributes) {
    const std::string_view key = attributes.value("key");
    if (parent() == Element::Edge) {
        if (weightKey(key)) gather(Text::EdgeWeight);
    } else if (parent() == Element::Node) {
        const NameSource source = labelKey_ && key == *labelKey_ ? NameSource::LabelAttribute
                                  : nameKey_ && key == *nameKey_ ? NameSource::NameAttribute
                                                                 : NameSource::Id;
        if (source == NameSource::Id || source < nameSource_) return Element::Data;
        dataSource_ = source;
        gather(Text::NodeName);
    }
    return Element::Data;
}

void GraphMlReader::endData() {
    if (gathering_ == Text::EdgeWeight) {
        edgeWeight_ = text_;
    } else {
        names_.back() = name_.take(nameNote_);
        nameSource_ = dataSource_;
    }
}

// yEd writes a node's name only as the text of its first label.
GraphMlReader::Element GraphMlReader::startNodeLabel() {
    if (!inNode_ || gathering_ != Text::None || nameSource_ >= NameSource::NodeLabel)
        return Element::Other;
    gather(Text::NodeName);
    return Element::NodeLabel;
}

void GraphMlReader::endNodeLabel() {
    names_.back() = name_.take(nameNote_);
    nameSource_ = NameSource::NodeLabel;
}

ForeignGraph GraphMlReader::finish() {
    if (nodeCount_ == 0) return ForeignGraph::incompatible();
    ForeignGraph graph;
    declaredAt_.resize(std::size_t(ids_.idCount()), -1);
    for (int i = 0; i < ids_.idCount(); ++i)
        if (declaredAt_[std::size_t(i)] < 0)
            ThrowFormatError(QStringLiteral("Eine Kante %1 nennt den unbekannten Knoten „%2“")
                                 .arg(InLine(ids_.firstLine(i)), shown(ids_.id(i))));
    if (ids_.storage() == GraphStorage::Sparse) {
        graph.storage = GraphStorage::Sparse;
        graph.edges = ids_.buildSparse(nodeCount_, declaredAt_);
    } else {
        graph.weights = ids_.build(nodeCount_, declaredAt_);
    }
    graph.names = std::move(names_);
    graph.notes = notes_;
    return graph;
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

std::string NameFromXmlText(QStringView text, ImportNotes& notes) {
    QString restored = text.toString();
    for (QChar& ch : restored)
        if (ch.unicode() >= kControlPictures && ch.unicode() < kControlPictures + 0x20 &&
            lostInXml(char16_t(ch.unicode() - kControlPictures)))
            ch = QChar(char16_t(ch.unicode() - kControlPictures));
    return NameFromText(restored, notes);
}

void WriteGraphMl(SafeFileWriter& file, const WeightRows& weights,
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
    // A symmetric matrix is an undirected graph, one edge per pair.
    const bool undirected = weights.isSymmetric();
    xml.writeAttribute(QStringLiteral("edgedefault"),
                       undirected ? QStringLiteral("undirected") : QStringLiteral("directed"));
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
    // the file directly, laid out as the writer lays out the rest, the edges of a
    // row as one line of the parallel writer.
    std::vector<std::string> sources, targets;
    std::size_t longest = 0;  // of a source and a target
    for (int k = 0; k < n; ++k) {
        sources.push_back("\n  <edge source=\"n" + IntToStr(k) + "\" target=\"n");
        targets.push_back(IntToStr(k) + "\">\n   <data key=\"weight\">");
        longest = std::max(longest, sources.back().size() + targets.back().size());
    }
    constexpr std::string_view kEnd = "</data>\n  </edge>";
    const std::size_t edgeRoom = longest + 11 + kEnd.size();
    WriteLinesInParallel(file, n, std::max<std::size_t>(weights.mostInARow() * edgeRoom, 1),
                         [&](int r, char* out) {
                             const std::string& from = sources[std::size_t(r)];
                             weights.forEach(r, undirected ? r : 0, [&](int c, int32_t weight) {
                                 const std::string& to = targets[std::size_t(c)];
                                 out = std::copy(from.begin(), from.end(), out);
                                 out = std::copy(to.begin(), to.end(), out);
                                 out = IntToChars(weight, out);
                                 out = std::copy(kEnd.begin(), kEnd.end(), out);
                             });
                             return out;
                         });
    xml.writeEndDocument();
    file.write("\n");
}

namespace {

// Where a part of edges may start: an edge's start tag, at or after from.
std::size_t edgeTagAt(std::string_view bytes, std::size_t from) {
    for (;;) {
        const std::size_t at = bytes.find("<edge", from);
        if (at == std::string_view::npos || at + 5 >= bytes.size()) return std::string_view::npos;
        const char next = bytes[at + 5];
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/' ||
            next == '>')
            return at;
        from = at + 1;
    }
}

bool blank(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; });
}

// The whole file in order, with one reader.
ForeignGraph readInOrder(ByteSource& file, GraphStorage storage) {
    try {
        XmlStream xml(QStringLiteral("GraphML"));
        GraphMlReader graph(xml, storage);
        xml.read(file, graph);
        return graph.finish();
    } catch (const EdgeCollector::TooManyNodes&) {
        return ForeignGraph::incompatible();
    }
}

// A part of the edges, read on a worker with a reader of its own inside an element
// that declares the namespaces in force where the part stands.
struct Part {
    std::string_view bytes;
    std::unique_ptr<XmlStream> xml;
    std::unique_ptr<GraphMlReader> reader;
    bool read = false;

    void readAfter(const GraphMlReader& head, const std::string& open) {
        try {
            xml = std::make_unique<XmlStream>(QStringLiteral("GraphML"), "UTF-8");
            reader = std::make_unique<GraphMlReader>(*xml, head);
            xml->feed(open.data(), open.size(), false, *reader);
            xml->feed(bytes.data(), bytes.size(), false, *reader);
            xml->feed("</w>", 4, true, *reader);
            // The reader's edges and ids wait for their turn; its XML reader and its
            // buffers are done with.
            xml.reset();
            read = true;
        } catch (...) {
            // Whatever it is, the reading in order finds it again and says where.
        }
    }
};

// The edges in parts on the worker pool, the rest in order: the reader in order
// reads up to the end of an edge that a blank gap parts from the next edge's start
// tag. From there the file goes in parts that each begin with an edge's start tag;
// each part is read on its own and must hold nothing but edges, complete. What
// follows the last part goes to the reader in order again. nullopt when the file
// is not of that plain shape: it is then read again in order. So is a file with
// any fault, which the reading in order finds again and tells where it stands.
std::optional<ForeignGraph> readInParts(ByteSource& file, GraphStorage storage) {
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    constexpr int kTries = 16;  // edge start tags at which the parts may begin
    constexpr std::size_t kMostPending = std::size_t(64) << 20;
    const std::size_t partBytes = WorkerPool::ChunkingForced() ? WorkerPool::ChunkBytes() : kBlock;
    std::size_t roundBytes = partBytes * 2 * std::size_t(WorkerPool::WorkerCount());

    XmlStream xml(QStringLiteral("GraphML"));
    GraphMlReader head(xml, storage);
    std::string pending;   // read, not yet given to a reader
    long long offset = 0;  // of pending's first byte in the file
    bool ended = false;
    const auto readInto = [&](std::string& bytes, std::size_t size) {
        while (!ended && bytes.size() < size) {
            const std::size_t had = bytes.size();
            bytes.resize(size);
            const std::size_t got = file.read(bytes.data() + had, size - had);
            bytes.resize(had + got);
            ended = got == 0;
        }
    };
    const auto readUpTo = [&](std::size_t size) { readInto(pending, size); };
    const auto give = [&](std::size_t bytes, bool final) {
        xml.feed(pending.data(), bytes, final, head);
        pending.erase(0, bytes);
        offset += static_cast<long long>(bytes);
    };

    // The head, up to the first place where the parts may begin.
    readUpTo(kBlock);
    // UTF-16 (with or without its byte-order mark) is read in order.
    if (pending.size() >= 2 && (uint8_t(pending[0]) >= 0xFE || pending[0] == 0 || pending[1] == 0))
        return std::nullopt;
    int tries = 0;
    std::size_t searchFrom = 0;
    for (;;) {
        readUpTo(kBlock);
        const std::size_t at = edgeTagAt(pending, searchFrom);
        if (at == std::string_view::npos) {
            if (ended) {
                give(pending.size(), true);
                return head.finish();
            }
            // The last bytes may be the start of a tag.
            give(pending.size() - std::min<std::size_t>(pending.size(), 5), false);
            searchFrom = 0;
            continue;
        }
        const long long before = offset;
        xml.feed(pending.data(), at, false, head);
        if (xml.declaresOtherEncoding()) return std::nullopt;
        const long long end = head.edgeEndedAt();
        const bool clean = end >= before && end <= before + static_cast<long long>(at) &&
                           blank(std::string_view(pending).substr(std::size_t(end - before),
                                                                  at - std::size_t(end - before)));
        pending.erase(0, at);
        offset += static_cast<long long>(at);
        if (clean) break;
        if (++tries == kTries) return std::nullopt;
        searchFrom = 1;
    }

    // The parts, a round of them at a time.
    const std::string open = "<w" + xml.declarationsInForce() + ">";
    for (;;) {
        readUpTo(roundBytes);
        std::vector<std::size_t> cuts{0};
        for (std::size_t next;
             (next = edgeTagAt(pending, cuts.back() + partBytes)) != std::string_view::npos;)
            cuts.push_back(next);
        if (cuts.size() == 1) {
            if (ended) break;
            if (pending.size() >= kMostPending) return std::nullopt;
            roundBytes = pending.size() + kBlock;
            continue;
        }
        std::vector<Part> parts(cuts.size() - 1);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            parts[i].bytes = std::string_view(pending).substr(cuts[i], cuts[i + 1] - cuts[i]);
        // The next round is read meanwhile, after what is left of this one.
        std::string ahead;
        WorkerPool::ForEach(
            parts.size(), [&](std::size_t i) { parts[i].readAfter(head, open); },
            [&] {
                ahead.reserve(roundBytes);
                ahead.assign(pending, cuts.back());
                readInto(ahead, roundBytes);
            });
        for (const Part& part : parts) {
            if (!part.read) return std::nullopt;
            head.takeOver(*part.reader);
        }
        parts.clear();
        pending.swap(ahead);
        if (ended && edgeTagAt(pending, partBytes) == std::string_view::npos) break;
    }

    // The rest in order: the parts are complete elements, so what follows them
    // reads as if it followed the head.
    xml.feed(pending.data(), pending.size(), true, head);
    return head.finish();
}

}  // namespace

ForeignGraph ReadGraphMl(ByteSource& file, GraphStorage storage) {
    if (WorkerPool::WorkerCount() > 1 || WorkerPool::ChunkingForced()) {
        try {
            if (std::optional<ForeignGraph> graph = readInParts(file, storage))
                return std::move(*graph);
        } catch (...) {
            // Read again in order, which says what is wrong.
        }
        file.rewind();
    }
    return readInOrder(file, storage);
}
