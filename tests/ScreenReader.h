#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// The desktop's screen reader Orca beside the program under test, on the same
// accessibility bus, started by tests/data/orca/run-orca, which keeps it out of
// everyone else's way. What it speaks is read from its debug log, which holds
// every text it hands to speech ("SPEECH OUTPUT: '...'"); no sound is made.
class ScreenReader {
public:
    ~ScreenReader() { stop(); }

    // Starts Orca and waits until it listens; false, with why, if it cannot.
    bool start(QString* why) {
        if (!dir_.isValid()) return fail(why, QStringLiteral("no temporary folder"));
        // KANTREL_KEEP_ORCA_LOG=1 keeps Orca's folder, with its whole log, for a look.
        if (qEnvironmentVariableIntValue("KANTREL_KEEP_ORCA_LOG")) {
            dir_.setAutoRemove(false);
            qInfo("Orca's log: %s", qPrintable(logPath()));
        }
        if (!QFile::exists(QStringLiteral("/usr/bin/orca")))
            return fail(why, QStringLiteral("Orca is not installed (Debian package orca)"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral(KANTREL_TEST_DATA "/orca/run-orca"), {dir_.path()});
        if (!process_.waitForStarted(5000))
            return fail(why, QStringLiteral("run-orca did not start: ") + process_.errorString());
        // Orca says it is on once it has found the bus and listens to every program.
        QElapsedTimer waited;
        waited.start();
        while (!log().contains("ORCA: Starting registry")) {
            if (process_.state() != QProcess::Running)
                return fail(why,
                            QStringLiteral("Orca ended: ") + QString::fromUtf8(log().right(2000)));
            if (waited.elapsed() > 20000)
                return fail(why, QStringLiteral("Orca did not start in time"));
            spin(50);
        }
        return true;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // Where the log stands now: spokenSince() of it is what is spoken from here on.
    qsizetype mark() const { return QFileInfo(logPath()).size(); }

    // The texts Orca handed to speech since mark, in order.
    QStringList spokenSince(qsizetype mark) const {
        static const QRegularExpression entryStart(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d+ - "), QRegularExpression::MultilineOption);
        // The text, then what Orca adds after it: a voice, the voice's settings.
        static const QRegularExpression speech(
            QStringLiteral("^SPEECH OUTPUT: '(.*)'(?: voice=\\w+)?(?: ?\\{.*\\}| None)?\\s*$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString text = QString::fromUtf8(log(mark));
        QStringList spoken;
        qsizetype at = 0;
        while (at < text.size()) {
            const QRegularExpressionMatch start = entryStart.match(text, at);
            if (!start.hasMatch()) break;
            const QRegularExpressionMatch next = entryStart.match(text, start.capturedEnd());
            const qsizetype end = next.hasMatch() ? next.capturedStart() : text.size();
            const QRegularExpressionMatch said =
                speech.match(text.mid(start.capturedEnd(), end - start.capturedEnd()));
            if (said.hasMatch()) spoken << said.captured(1);
            at = end;
        }
        return spoken;
    }

    // Waits until what was spoken since mark satisfies enough, at most ms.
    bool waitUntil(qsizetype mark, const std::function<bool(const QStringList&)>& enough,
                   int ms = 10000) const {
        QElapsedTimer waited;
        waited.start();
        while (!enough(spokenSince(mark))) {
            if (waited.elapsed() > ms) return false;
            spin(50);
        }
        return true;
    }
    bool waitForText(qsizetype mark, const QString& part, int ms = 10000) const {
        return waitUntil(
            mark, [&](const QStringList& spoken) { return spoken.join(u'\n').contains(part); }, ms);
    }
    // Waits until Orca has been quiet a moment: what the last keys caused is spoken.
    void settle() const {
        qsizetype size = mark();
        for (int quiet = 0, rounds = 0; quiet < 6 && rounds < 100; ++rounds) {
            spin(50);
            const qsizetype now = mark();
            quiet = now == size ? quiet + 1 : 0;
            size = now;
        }
    }

    // Runs the event loop for ms: Orca asks the program about every event, and each
    // question waits for the program's answer, which a sleeping test would delay.
    static void spin(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QString logPath() const { return dir_.filePath(QStringLiteral("orca.log")); }
    QByteArray log(qsizetype from = 0) const {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from)) return {};
        return file.readAll();
    }
    static bool fail(QString* why, const QString& text) {
        *why = text;
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
};
