#pragma once

// Paths and texts between the window and the core.

#include <QString>
#include <string>

// Paths travel to the core in the file system's own encoding: UTF-8 on Windows, where the core
// opens files through the wide calls.
std::string LocalPath(const QString& path);
// A path or a message of the core, back in the window's text.
QString LocalText(const std::string& text);
// Where the program keeps its settings, as the About box names it: the settings file, or the
// registry key on Windows.
QString SettingsPlace();
