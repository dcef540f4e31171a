#pragma once

// What the window tests share: a private settings store, generated sets on disk, and a window
// started with the recording platform services.

#include <QByteArray>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "generator/generator.h"
#include "FakePlatformServices.h"
#include "ui/ListBox.h"
#include "ui/Main_Frm.h"

// Points the settings store at a fresh folder; call before any window exists.
void UseTemporaryConfigFolder(const QString& folder);

// Sets the TRObjIDFile value the next start-up reads (stored with its terminating zero).
void SetCatalogueSetting(const std::string& path);

// Writes set under folder/name.was (and its four companions); returns the .was path.
QString WriteSet(const ObjectSet& set, const QString& folder, const QString& name);
QString WriteShape(const SetShape& shape, const QString& folder, const QString& name);

// A shape whose moveable 0 has exactly the animations given, with the StateIDs given, and no
// commands; moveable 1 has two more animations and moveable 2 none.
ObjectSet SetWithStateIDs(const std::vector<int16_t>& stateIDs);

// Gives the set the command words, and each listed animation the commands from an offset on.
struct CommandsOf {
    size_t Animation;
    int16_t Offset;
    int16_t Count;
};
void SetAnimCommands(WadObjectSet& wad, const std::vector<int16_t>& words,
                     const std::vector<CommandsOf>& animations);

QByteArray FileBytes(const QString& path);
QStringList Lines(const QListWidget* list);

// A started window: the fake answers the start-up Open with openPath (empty: cancelled).
struct Editor {
    FakePlatformServices Fake;
    std::unique_ptr<Main_Frm> Window;
    bool Started = false;

    explicit Editor(const QString& openPath = QString());

    template <class T>
    T* Get(const char* name) const {
        return Window->findChild<T*>(QLatin1String(name));
    }
    ListBox* List(const char* name) const { return Get<ListBox>(name); }
    // Opens path through the Open command.
    void Open(const QString& path);
    // Selects a line the way a click does.
    void SelectObject(int row);
    void SelectAnimation(int row);
    void Click(const char* button);
};

// The base of the window test classes: before each test function a fresh settings folder and a
// fresh folder for the sets the test writes.
class WindowTest : public QObject {
    Q_OBJECT
  protected:
    QString Path(const QString& name) const;

    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    void init();
};

// The StateID stored for the animation at a list position of the window's working set.
int16_t StoredStateID(const Editor& e, int position);
