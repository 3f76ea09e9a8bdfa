/*
 * Sends each print request to the one installed presenter or, while that is empty, to Qt's modal
 * dialog, where only accepting means printing.
 */
#include "toolkit/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <utility>

namespace {

PrintPresenter& presenter() {
    static PrintPresenter installed;
    return installed;
}

}  // namespace

PrintPresenter SetPrintPresenter(PrintPresenter next) {
    return std::exchange(presenter(), std::move(next));
}

bool AskToPrint(QPrinter& printer) {
    if (presenter()) return presenter()(printer);
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}
