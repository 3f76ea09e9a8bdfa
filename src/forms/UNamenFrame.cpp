/*
 * Builds the names panel at fixed coordinates, with a label, a grid over its own text store and an
 * apply button, and gives typed access to that store.
 */
#include "forms/UNamenFrame.h"

#include <QLabel>
#include <QPushButton>

#include "toolkit/Controls.h"
#include "toolkit/StringGrid.h"

TNamenFrame::TNamenFrame(QWidget* parent) : Panel(parent) {
    resize(191, 238);
    Label1 = MakeLabel(this, "Label1", {42, 0, 99, 13}, QStringLiteral("Knoten-Namen-Liste:"));
    SGNamen =
        Place(new StringGrid(std::make_unique<TextCells>(1, 1), this), "SGNamen", {8, 16, 177, 193},
              {QStringLiteral("Knoten-Namen-Liste"),
               QStringLiteral("Eine Zeile je Knoten: Nummer und Name. Namen eintippen und "
                              "mit „Namen übernehmen“ in die Matrix übernehmen.")});
    SGNamen->setDefaultColWidth(77);
    SGNamen->setDefaultRowHeight(20);
    // Two columns, number and name, at the default 77 pixels take 154 of the grid's 177.
    SGNamen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BNamenOK = MakeButton(this, "BNamenOK", {8, 216, 177, 17}, QStringLiteral("Namen übernehmen"));
    Label1->setBuddy(SGNamen);
}

TextCells& TNamenFrame::namesCells() {
    // The unchecked cast relies on the constructor having built the grid over TextCells; change
    // both together.
    return static_cast<TextCells&>(SGNamen->cells());
}
