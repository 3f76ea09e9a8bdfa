#pragma once

#include <QByteArray>
#include <QTest>
#include <memory>

// Checks for the helpers a test function calls. QVERIFY and QCOMPARE in a helper
// return from the helper only: the test function goes on with what the helper
// failed to do, and its failure names no line of the test. A helper that checks
// returns [[nodiscard]] bool instead and checks with these; its caller checks what
// it returns, QVERIFY(activate("Geheim")). A failed check logs what failed with its
// file and line, and returns false from the helper. The TRY forms wait up to five
// seconds for the condition, as QTRY_VERIFY and QTRY_COMPARE do.

namespace helper_checks {

// A value as Qt Test prints it.
template <typename T>
QByteArray shown(const T& value) {
    const std::unique_ptr<char[]> text(QTest::toString(value));
    return text ? QByteArray(text.get()) : QByteArrayLiteral("(a value Qt Test cannot print)");
}

inline bool failed(const char* file, int line, const QByteArray& what) {
    qWarning("%s:%d: %s", file, line, what.constData());
    return false;
}

template <typename Actual, typename Expected>
bool same(const Actual& actual, const Expected& expected, const char* actualText,
          const char* expectedText, const char* file, int line) {
    if (actual == expected) return true;
    return failed(file, line,
                  QByteArray("compared values differ: ") + actualText + " is " + shown(actual) +
                      ", " + expectedText + " is " + shown(expected));
}

}  // namespace helper_checks

#define HELPER_VERIFY(condition)                                                           \
    do {                                                                                   \
        if (!(condition))                                                                  \
            return helper_checks::failed(__FILE__, __LINE__, "'" #condition "' is false"); \
    } while (false)

#define HELPER_VERIFY2(condition, message)                                        \
    do {                                                                          \
        if (!(condition))                                                         \
            return helper_checks::failed(                                         \
                __FILE__, __LINE__,                                               \
                QByteArray("'" #condition "' is false: ") + QByteArray(message)); \
    } while (false)

#define HELPER_COMPARE(actual, expected)                                                        \
    do {                                                                                        \
        if (!helper_checks::same((actual), (expected), #actual, #expected, __FILE__, __LINE__)) \
            return false;                                                                       \
    } while (false)

#define HELPER_TRY_VERIFY(condition)                                                   \
    do {                                                                               \
        if (!QTest::qWaitFor([&] { return bool(condition); }))                         \
            return helper_checks::failed(__FILE__, __LINE__,                           \
                                         "'" #condition "' is still false after 5 s"); \
    } while (false)

#define HELPER_TRY_COMPARE(actual, expected)                                 \
    do {                                                                     \
        (void)QTest::qWaitFor([&] { return bool((actual) == (expected)); }); \
        HELPER_COMPARE(actual, expected);                                    \
    } while (false)
