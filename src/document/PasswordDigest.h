#pragma once

#include <QByteArray>
#include <QString>

// A password held only as a salted SHA-256 digest of its UTF-16 text, so the text
// itself is never kept. Every set() draws a fresh salt.
class PasswordDigest {
public:
    PasswordDigest();

    // Takes the text and overwrites it: the caller's buffer no longer holds the
    // password afterwards.
    void set(QString& text);
    bool matches(const QString& text) const;

private:
    QByteArray digestOf(const QString& text) const;

    QByteArray salt_;
    QByteArray digest_;
};

// Overwrites the characters of text in place and empties it.
void WipeText(QString& text);
