#pragma once
#include <QIcon>

// A small chart with a family of curves, for the button that opens the chart window.
QIcon PlotResultsIcon();
