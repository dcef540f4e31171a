#pragma once

// How a set is named from outside the window: on the editor's command line and by a dropped
// file. Any of a set's five files names the set.

#include <QString>
#include <QStringList>
#include <string>

class QMimeData;

// True when path ends in one of the five members' extensions (.was .swd .sam .sfx .wad, in any
// case).
bool IsSetFile(const QString& path);

// The first local file among the dropped ones that names a set; empty when none does.
QString DroppedSetFile(const QMimeData* data);

// The editor's command line, "tessivane [SET]", without the program's name.
struct StartArguments {
    QString SetPath;  // empty: start with the Open dialog
    bool Help = false;
    QString Problem;  // a usage error
};
StartArguments ParseStartArguments(const QStringList& arguments);
extern const char* const kStartUsage;

