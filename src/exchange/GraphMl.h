#pragma once

#include <string>
#include <vector>

#include "exchange/ForeignFormats.h"

class ByteSource;
struct ImportNotes;
class SafeFileWriter;

// GraphML: a directed graph, node k + 1 with the id "n<k>" and its name as the
// node attribute "label", each weight that is not 0 an edge with the int
// attribute "weight"; for a symmetric matrix an undirected graph, one edge per
// pair. XML 1.0 cannot hold the control characters other than tab
// and LF, nor keep a CR; in names they are written as the control pictures
// U+2400 to U+241F, which the code page has not, and read back from them.
//
// Read with a conforming XML reader (see XmlStream): nodes in document order,
// named by their "label" attribute, else by their "name" attribute (as igraph
// writes it), else by the text of a yEd node label, else by their id. An edge's
// weight is its "weight" attribute, else the first numeric edge attribute, else 1;
// an undirected edge gives both directions. A DTD is refused, so no entity is
// ever expanded.
void WriteGraphMl(SafeFileWriter& file, const WeightRows& weights,
                  const std::vector<std::string>& names);
ForeignGraph ReadGraphMl(ByteSource& file, GraphStorage storage);

// A name as XML text, with the control pictures, and back to the code page.
QString NameToXmlText(const std::string& name);
// The code page's "?" for a character it cannot hold is counted in notes.
std::string NameFromXmlText(QStringView text, ImportNotes& notes);
