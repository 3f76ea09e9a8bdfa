#pragma once

class GraphWindow;
class QWidget;
class StringGrid;

// The commands "Drucken…" (Ctrl+P) and "Speichern als PDF…" of the window "Graph":
// the view in front on one page, fitted to it, with the graph's counts under it.
// The overview is coloured afresh at the page's resolution, so that every weight
// not 0 shows on paper as on screen. Both do nothing while the window is hidden,
// as it is under the lock.
//
// Returns the row of their buttons; the key works wherever the window has the focus.
QWidget* AddPrintCommands(GraphWindow& window, StringGrid& grid);
