#pragma once

#include <functional>

class QPrinter;

// Every print dialog the program shows goes through here, so that tests can answer
// it without a dialog appearing.

// What shows the dialog for printer: whether to print, with the printer as the
// user set it up. Tests install one that answers instead.
using PrintPresenter = std::function<bool(QPrinter& printer)>;

// Installs presenter and returns the one before; an empty presenter restores Qt's
// print dialog.
PrintPresenter SetPrintPresenter(PrintPresenter presenter);

bool AskToPrint(QPrinter& printer);
