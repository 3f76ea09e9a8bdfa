#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

#include "document/SlicedCounts.h"

class QLabel;
class QTabWidget;
class AnalysisView;
class DrawingView;
class OverviewView;
class StringGrid;

// The graph of the matrix grid in a window of its own, beside the main window: the
// whole matrix at a glance ("Übersicht"), the drawing of the graph ("Zeichnung"),
// and a status line with its counts. Not modal; hiding and showing it again keeps
// its size and place.
//
// While shown, the window watches the grid's cells and counts again only the tiles
// that changed, between events (SlicedCounts).
class GraphWindow : public QWidget {
    Q_OBJECT
public:
    // grid holds IntegerCells, and outlives the window.
    GraphWindow(StringGrid& grid, QWidget* parent);
    ~GraphWindow() override;

    // Shows the window where it was last, or hides it.
    void toggle();
    void open();

    // One more item at the end of the status line; empty for none.
    void setNote(const QString& note);
    QString statusText() const;
    // The counts of the grid as it is: counting what is left first.
    const MatrixStatistics& statistics() const;

    QTabWidget* tabs() const { return tabs_; }
    OverviewView* overview() const { return overview_; }
    DrawingView* drawing() const { return drawing_; }
    AnalysisView* analysis() const { return analysis_; }
    QLabel* statusLine() const { return status_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void showCounts();
    // The view and the drawing's layout of the last run, kept across runs.
    void restoreChoices();
    void keepChoices() const;

    StringGrid& grid_;
    QTabWidget* tabs_ = nullptr;
    OverviewView* overview_ = nullptr;
    DrawingView* drawing_ = nullptr;
    AnalysisView* analysis_ = nullptr;
    QLabel* status_ = nullptr;
    QString note_;
    // While shown.
    std::unique_ptr<SlicedCounts> counts_;
    // Where the window's frame stood last while it was shown. Kept as it moves, not
    // read when it hides: a window manager may have taken the frame away by then.
    std::optional<QPoint> place_;
};
