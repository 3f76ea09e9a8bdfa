/*
 * Resolves a query first as a node number, then by one round through the names that remembers the
 * first match in another case.
 */
#include "document/NodeSearch.h"

int FindNode(QStringView query, int nodes, int after,
             const std::function<QString(int node)>& nameOf) {
    const QStringView digits = query.trimmed();
    bool isNumber = !digits.isEmpty();
    for (const QChar ch : digits) isNumber = isNumber && ch >= u'0' && ch <= u'9';
    if (isNumber) {
        // More than four digits, or a number out of range, falls through to the name search.
        const int number = digits.size() <= 4 ? digits.toInt() : 0;
        if (number >= 1 && number <= nodes) return number;
    }
    // A node of exactly that name wins; only without one does the case not count.
    int otherCase = 0;
    for (int step = 1; step <= nodes; ++step) {
        // With after 3 of 5 nodes the round goes 4, 5, 1, 2, 3.
        const int node = (after + step - 1) % nodes + 1;
        const QString name = nameOf(node);
        if (name == query) return node;
        if (otherCase == 0 && name.compare(query, Qt::CaseInsensitive) == 0) otherCase = node;
    }
    return otherCase;
}
