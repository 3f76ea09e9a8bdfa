#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "document/Errors.h"

// The exception of type E that call throws; none when call returns. An exception of
// another type is not caught here: it goes on to the test function, which fails.
// A test that expects an exception checks that there is one before it looks at it:
//     const auto error = Thrown<EInOutError>([] { ... });
//     QVERIFY(error);
template <typename E, typename F>
std::optional<E> Thrown(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// The text of the E that call throws; empty when it throws none, which no expected
// error text matches.
template <typename E = KantrelError, typename F>
QString errorOf(F&& call) {
    const std::optional<E> error = Thrown<E>(std::forward<F>(call));
    return error ? QString::fromUtf8(error->what()) : QString();
}
