#pragma once
// The chart as a picture: PNG and SVG files, and the clipboard.
#include <QImage>
#include <QString>

#include <stdexcept>

class QChartView;

class EPlotExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The chart as it is on screen, at the screen's pixel density.
QImage ChartImage(QChartView& view);
void SaveChartPng(QChartView& view, const QString& fileName);
void SaveChartSvg(QChartView& view, const QString& fileName, const QString& title);
void CopyChartToClipboard(QChartView& view);
