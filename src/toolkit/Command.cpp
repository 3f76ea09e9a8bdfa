/*
 * Runs a command under the wait cursor and reports a std::exception that escapes it in an error
 * box.
 */
#include "toolkit/Command.h"

#include <QApplication>
#include <exception>
#include <new>

#include "toolkit/MessageBox.h"

namespace {

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void RunCommand(const std::function<void()>& command) {
    QString error;
    {
        // Lives only in this block, so the wait cursor is taken back before ShowErrorBox() opens,
        // and on the early return too.
        BusyCursor busy;
        try {
            command();
            return;
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Zu wenig Arbeitsspeicher");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    ShowErrorBox(error);
}

QString KeyText(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}
