#pragma once

#include <QString>

class GraphWindow;

// The commands "Drucken…" and "Speichern als PDF…" of the window "Graph": the view
// in front (the drawing, or the overview as it shows), fitted to the page, with the
// graph's counts as its footer. The PDF is written through the program's atomic
// writer; a failure shows in an error box.
void PrintGraphView(GraphWindow& window);
void SaveGraphViewAsPdf(GraphWindow& window);
