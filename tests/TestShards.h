#pragma once

#include <QByteArray>
#include <QList>

// A long test that ctest runs as shards side by side (kantrel_test(... SHARDS n)):
// shard k of n, given as KANTREL_TEST_SHARD=k/n, runs the k-th of every n test
// functions and data rows in their order and skips the others; without it
// everything runs. Called once per function and row, from init().
inline bool InThisShard() {
    static int invocation = -1;
    ++invocation;
    const QList<QByteArray> shard = qgetenv("KANTREL_TEST_SHARD").split('/');
    if (shard.size() != 2) return true;
    const int k = shard[0].toInt(), n = shard[1].toInt();
    return n < 1 || invocation % n == k - 1;
}
