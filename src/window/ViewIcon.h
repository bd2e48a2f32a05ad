#pragma once
#include <QIcon>

// A results sheet under a magnifying glass, drawn rather than shipped as a file.
QIcon ViewResultsIcon();
