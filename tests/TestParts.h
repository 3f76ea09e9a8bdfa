#pragma once

#include <QByteArray>
#include <QtGlobal>

// A long test that ctest runs in parts side by side (kantrel_test(... PARTS n)): part
// k of n, given as KANTREL_TEST_PART=k/n, runs the k-th of every n test functions
// and data rows in their order and skips the others; without it everything runs.
// Called once per function and row, from init().
inline bool InThisTestPart() {
    static int invocation = -1;
    ++invocation;
    const QList<QByteArray> part = qgetenv("KANTREL_TEST_PART").split('/');
    if (part.size() != 2) return true;
    const int k = part[0].toInt(), n = part[1].toInt();
    return n < 1 || invocation % n == k - 1;
}
