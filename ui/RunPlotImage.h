// A run's plot as a still image for a report: its samples and their fitted curves, in the columns
// the Plot page shows for that kind of run.
#pragma once

#include <QImage>
#include <string>

#include "figures/ResultFileFigures.h"
#include "process/ResultFileReader.h"

// A transient ("transient") is drawn as its strips over time; a C-V run ("cv") as a panel per
// fitted curve, else VSense over ISet. The fitted curve the figures hold for a panel is drawn
// dashed over the points. width in pixels; the height follows the panels. Null when the table
// holds none of the columns. Safe on any thread: it paints with QPainter on a QImage only.
QImage drawRunPlot(const std::string& kind, const ResultTable& table,
                   const ResultFileFigures* figures, int width);
