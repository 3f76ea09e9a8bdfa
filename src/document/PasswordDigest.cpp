#include "document/PasswordDigest.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cstring>

namespace {

QByteArray freshSalt() {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return salt;
}

}  // namespace

PasswordDigest::PasswordDigest() {
    QString empty;
    set(empty);
}

QByteArray PasswordDigest::digestOf(const QString& text) const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt_);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()),
                                text.size() * qsizetype(sizeof(char16_t))));
    return hash.result();
}

void PasswordDigest::set(QString& text) {
    salt_ = freshSalt();
    digest_ = digestOf(text);
    WipeText(text);
}

bool PasswordDigest::matches(const QString& text) const {
    const QByteArray candidate = digestOf(text);
    // Every byte is compared, so the time taken tells nothing about the password.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < digest_.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ digest_[i]);
    return difference == 0;
}

void WipeText(QString& text) {
    if (text.isEmpty()) return;
    // data() copies the characters first if another string shares them; the copy
    // is what gets wiped, so the caller should drop other holders beforehand.
    explicit_bzero(text.data(), std::size_t(text.size()) * sizeof(char16_t));
    text.clear();
}
