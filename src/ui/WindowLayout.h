#pragma once

// The window's layout beyond its home size: the room it gains is shared with the docks beside
// the lists, and its size, place and dock layout are kept in the program's settings key
// between runs.

#include <QList>
#include <QSize>

#include "settings/registry.h"

class QDockWidget;
class QMainWindow;

// Gives the docks of the right-hand area half of the width the window gained (or takes half of
// what it lost) in a resize from before to after; the lists take the rest.
void ShareGrowthWithDocks(QMainWindow& window, const QList<QDockWidget*>& docks, QSize before,
                          QSize after);

// Stores the window's size, place and dock layout (with the docks' sizes) as two values of the
// program's own key.
void SaveWindowLayout(const QMainWindow& window, Registry& reg);
// Restores what SaveWindowLayout stored; false (and the window as it was) when nothing usable is
// stored.
bool RestoreWindowLayout(QMainWindow& window, Registry& reg);
