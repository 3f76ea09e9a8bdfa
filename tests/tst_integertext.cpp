/*
 * Checks how text becomes a 32-bit integer and how an integer becomes text again. Two tables of
 * rows drive the byte reading and the writing; the other two tests check the wording of the error
 * and the reading of UTF-16 text. The byte rows go through both TryStrToInt, which answers with an
 * empty optional, and StrToInt, which throws EConvertError, so the two must agree on what a number
 * is. IsCanonicalIntText is held against the output of IntToStr and against spellings that are
 * readable but not canonical.
 */
#include <QTest>

#include "Thrown.h"
#include "document/Errors.h"
#include "document/IntegerText.h"

// Qt Test pairs a slot with its table by name: strToInt runs once for each row of strToInt_data,
// so renaming one means renaming the other.
class TestIntegerText : public QObject {
    Q_OBJECT
private slots:
    void strToInt_data();
    void strToInt();
    void errorNamesTheText();
    void intToStr_data();
    void intToStr();
    void gridTextFollowsTheSameRules();
};

void TestIntegerText::strToInt_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // In rows that are not valid the value is a filler; strToInt compares it only when valid is
    // true.
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << QByteArray("12") << true << 12;
    QTest::newRow("leading blank") << QByteArray(" 12") << true << 12;
    QTest::newRow("many leading blanks") << QByteArray("    7") << true << 7;
    QTest::newRow("trailing blank") << QByteArray("12 ") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("blanks only") << QByteArray("   ") << false << 0;
    QTest::newRow("leading tab is not a blank") << QByteArray("\t1") << false << 0;
    QTest::newRow("minus") << QByteArray("-7") << true << -7;
    QTest::newRow("plus") << QByteArray("+7") << true << 7;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("blank after sign") << QByteArray("- 7") << false << 0;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::newRow("many leading zeros") << QByteArray("000000000000042") << true << 42;
    QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
    // The LL keeps 2147483648, which is too large for an int, in 64 bits until the minus has been
    // applied; the result then fits exactly.
    QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483648LL);
    QTest::newRow("max + 1") << QByteArray("2147483648") << false << 0;
    QTest::newRow("min - 1") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("huge") << QByteArray("99999999999999999999") << false << 0;
    QTest::newRow("dollar hex") << QByteArray("$1F") << true << 31;
    QTest::newRow("x hex") << QByteArray("x1f") << true << 31;
    QTest::newRow("X hex") << QByteArray("XfF") << true << 255;
    QTest::newRow("0x hex") << QByteArray("0x10") << true << 16;
    QTest::newRow("0X hex") << QByteArray("0XA") << true << 10;
    QTest::newRow("hex after blanks") << QByteArray("  $A") << true << 10;
    // Hex digits give the 32-bit pattern, not a magnitude: $FFFFFFFF is -1, and $80000000 is
    // accepted although decimal 2147483648 is out of range.
    QTest::newRow("eight F digits are -1") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("pattern 80000000") << QByteArray("$80000000") << true << int(-2147483648LL);
    QTest::newRow("eight digits with leading zeros") << QByteArray("$0000001F") << true << 31;
    // The count of digits decides here, not the value: this would be 1, but nine digits are more
    // than a 32-bit pattern has. Decimal text has no such limit, as the fifteen digits that give
    // 42 show.
    QTest::newRow("nine hex digits") << QByteArray("$000000001") << false << 0;
    QTest::newRow("dollar alone") << QByteArray("$") << false << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << false << 0;
    // A sign and a hex prefix exclude each other; a negative number in hex is written by its
    // pattern.
    QTest::newRow("minus dollar") << QByteArray("-$1F") << false << 0;
    QTest::newRow("plus dollar") << QByteArray("+$1F") << false << 0;
    QTest::newRow("minus 0x") << QByteArray("-0x1F") << false << 0;
    QTest::newRow("bad hex digit") << QByteArray("$1G") << false << 0;
    QTest::newRow("hex then blank") << QByteArray("$1 ") << false << 0;
    QTest::newRow("letters") << QByteArray("abc") << false << 0;
    QTest::newRow("decimal then letter") << QByteArray("12a") << false << 0;
    QTest::newRow("digit with 8-bit byte") << QByteArray("1\xB2") << false << 0;
    // The literal is split because "\02" would be a single octal escape. The length 3 is needed as
    // well: without it the array would end at the NUL and hold a valid "1".
    QTest::newRow("embedded NUL") << QByteArray(
                                         "1\0"
                                         "2",
                                         3)
                                  << false << 0;
    QTest::newRow("decimal point") << QByteArray("1.0") << false << 0;
}

void TestIntegerText::strToInt() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // The size is passed along so that the view reaches past an embedded NUL.
    const std::string_view bytes(text.constData(), std::size_t(text.size()));
    const auto result = TryStrToInt(bytes);
    QCOMPARE(result.has_value(), valid);
    if (valid) {
        QCOMPARE(*result, value);
        QCOMPARE(StrToInt(bytes), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(bytes));
    }
}

void TestIntegerText::errorNamesTheText() {
    QCOMPARE(errorOf<EConvertError>([] { StrToInt(std::string_view("12 ")); }),
             QStringLiteral("'12 ' ist kein gültiger Integerwert"));
    // 8-bit bytes of a file appear as their code page characters.
    QCOMPARE(errorOf<EConvertError>([] { StrToInt(std::string_view("\xE4\x80")); }),
             QStringLiteral("'ä€' ist kein gültiger Integerwert"));
    // A text of megabytes, as a file may hold, is cut short for the box.
    const QString cut =
        QStringLiteral("'%1…' ist kein gültiger Integerwert").arg(QString(64, u'9'));
    // The cut comes after 64 characters, so the message shows the nines and not one x.
    const std::string longText = std::string(64, '9') + std::string(1 << 20, 'x');
    QCOMPARE(errorOf<EConvertError>([&] { StrToInt(std::string_view(longText)); }), cut);
    QCOMPARE(errorOf<EConvertError>([&] { StrToInt(QString::fromLatin1(longText)); }), cut);
    // With 65 characters this is the shortest text that gets cut. The temporary string lives until
    // the call has returned, so the view stays valid.
    QCOMPARE(errorOf<EConvertError>([] { StrToInt(std::string_view(std::string(64, '9') + "x")); }),
             cut);
}

void TestIntegerText::intToStr_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("positive") << 12 << "12";
    QTest::newRow("negative") << -5 << "-5";
    QTest::newRow("max") << 2147483647 << "2147483647";
    // The magnitude 2147483648 does not fit an int, so negating the value before writing its
    // digits would overflow.
    QTest::newRow("min") << int(-2147483648LL) << "-2147483648";
}

void TestIntegerText::intToStr() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(IntToStr(value)), text);
    // What IntToStr writes is the canonical spelling, so the two must not drift apart.
    QVERIFY(IsCanonicalIntText(text, value));
}

void TestIntegerText::gridTextFollowsTheSameRules() {
    QCOMPARE(TryStrToInt(QStringView(u" $1f")), std::optional<int32_t>(31));
    QCOMPARE(TryStrToInt(QStringView(u"-7")), std::optional<int32_t>(-7));
    // A character beyond 8 bits whose low byte is a digit is no digit.
    QVERIFY(!TryStrToInt(QStringView(u"\u0131")).has_value());
    // The low byte of U+0130 is 0x30, the digit 0; narrowing to 8 bits would read this as 10.
    QVERIFY(!TryStrToInt(QStringView(u"1\u0130")).has_value());
    // Both spellings read as 7, but IntToStr would write neither.
    QVERIFY(!IsCanonicalIntText(u"007", 7));
    QVERIFY(!IsCanonicalIntText(u"+7", 7));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(QStringLiteral("abc")));
}

QTEST_APPLESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
