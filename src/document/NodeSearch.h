#pragma once

#include <QString>
#include <functional>

// The node a "go to" request names: query as a number from 1 to nodes names that
// node; any other query is a name, and names the first node after `after` (then
// round again from node 1) that has it, so that asking again goes on to the next
// node of that name. A name in another case ("berlin" for "Berlin") answers only
// when no node has the name exactly. 0 when no node answers.
int FindNode(QStringView query, int nodes, int after,
             const std::function<QString(int node)>& nameOf);
