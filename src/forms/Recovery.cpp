/*
 * Deals with the journals of programs that ended without closing, then starts the one for this
 * program. Each journal found is first claimed by renaming it, then removed, set aside, put back
 * or restored, as its content and the user's answer decide. The search stops at the first one
 * restored and leaves the rest for another start. The new journal is created only afterwards, so
 * it begins with the restored cells, and it is given the claimed file's path.
 */
#include "forms/Recovery.h"

#include <QDateTime>
#include <QLocale>

#include "document/Errors.h"
#include "forms/UKantrel.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalRestore.h"
#include "recovery/RecoveryJournal.h"
#include "textfiles/FileSystem.h"
#include "toolkit/MessageBox.h"

namespace {

QString shown(const std::string& path) {
    return QString::fromStdString(path);
}

// Offers the journal at path, taken over from its program, and brings it back on
// Ja. Returns whether the grid now is the journal's.
bool offer(TKantrel& window, const std::string& taken, const std::string& original) {
    FileSystem& fs = ActiveFileSystem();
    JournalRestore found;
    try {
        found = InspectJournal(taken);
    } catch (const EInOutError&) {
        // An input or output error counts as unreadable, so the journal is set aside under another
        // name instead of being deleted.
        found.result = JournalRestore::Result::Unreadable;
    }
    if (found.result == JournalRestore::Result::Nothing) {
        fs.unlink(taken.c_str());
        return false;
    }
    if (found.result == JournalRestore::Result::Unreadable) {
        const std::string kept = original + kKeptSuffix;
        fs.rename(taken.c_str(), kept.c_str());
        ShowMessage(QStringLiteral("Die Sicherung der Änderungen kann nicht gelesen werden. Sie "
                                   "wurde als %1 aufbewahrt.")
                        .arg(shown(kept)));
        return false;
    }
    if (!AskQuestionDefaultYes(
            QStringLiteral("Kantrel wurde nicht ordnungsgemäß beendet. Sollen die nicht "
                           "exportierten Änderungen wiederhergestellt werden?"))) {
        // Answering no removes the journal for good, so it is not offered again.
        fs.unlink(taken.c_str());
        return false;
    }
    JournalRestore restored;
    try {
        restored = RestoreJournal(taken);
    } catch (const KantrelError& e) {
        // Kept for another try at the next start.
        fs.rename(taken.c_str(), original.c_str());
        ShowErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    // The restoring does not involve the window; this brings the node count field, the undirected
    // mode and the mark for unexported changes into line with it.
    window.takeRestored(restored.undirected);
    if (restored.damaged) {
        const QString time = QLocale(QLocale::German)
                                 .toString(QDateTime::fromMSecsSinceEpoch(restored.time),
                                           QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        ShowMessage(QStringLiteral("Die Sicherung der Änderungen war beschädigt. Wiederhergestellt "
                                   "ist der Stand vom %1.")
                        .arg(time));
    }
    return true;
}

}  // namespace

void StartRecovery(TKantrel& window) {
    if (qEnvironmentVariable("KANTREL_NO_JOURNAL") == QStringLiteral("1")) return;
    const std::string folder = JournalFolder();
    const JournalOwner owner = OwnJournalOwner();
    const std::string path = folder + "/" + JournalFileName(owner);
    const std::string taken = path + kTakenSuffix;
    std::string restoredFrom;
    for (const std::string& orphan : OrphanedJournals(folder)) {
        // Taken over by a rename: a program starting beside this one cannot take
        // the same journal.
        if (ActiveFileSystem().rename(orphan.c_str(), taken.c_str()) != 0) continue;
        if (offer(window, taken, orphan)) {
            restoredFrom = taken;
            break;
        }
    }
    auto journal = std::make_unique<RecoveryJournal>(window.matrixCells(), path, owner);
    journal->onUnprotected = [](const QString& reason) {
        ShowMessage(QStringLiteral("Die Änderungen können nicht gesichert werden: %1").arg(reason));
    };
    // The claimed file still exists at this point: offer returns true without removing or renaming
    // it.
    if (!restoredFrom.empty()) journal->journalAll(restoredFrom);
    window.setJournal(std::move(journal));
}
