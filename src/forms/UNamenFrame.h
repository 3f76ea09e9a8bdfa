#pragma once

#include "toolkit/Panel.h"

class QLabel;
class QPushButton;
class StringGrid;
class TextCells;

// The node names panel: the list of node numbers and names, where the user renames
// nodes and applies the names with "Namen übernehmen". Its button's handler belongs
// to the window that places the panel.
class TNamenFrame : public Panel {
    Q_OBJECT
public:
    explicit TNamenFrame(QWidget* parent = nullptr);

    TextCells& namesCells();

    QLabel* Label1;
    StringGrid* SGNamen;
    QPushButton* BNamenOK;
};
