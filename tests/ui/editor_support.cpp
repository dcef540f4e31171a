/*
 * Builds the shared fixtures of the window tests: a redirected settings folder and a registry
 * value, generated sets written to disk, hand-shaped animation tables, and the Editor that starts
 * a Main_Frm over a FakePlatformServices. Editor queues a path in the fake before calling the
 * window's own Open handlers, since those handlers take their file from the fake's dialog.
 */
#include "editor_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "settings/registry.h"

void UseTemporaryConfigFolder(const QString& folder) {
    // Only the environment changes here, so it affects settings stores and windows created
    // afterwards.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
}

void SetCatalogueSetting(const std::string& path) {
    const std::unique_ptr<RegistryStore> store =
        OpenFileRegistryStore(DefaultRegistryFilePath(), false);
    const uint32_t root = RootKeyFromName("HKEY_LOCAL_MACHINE");
    store->CreateKey(root, "Software\\Varnhold");
    // The appended zero stores the string with its terminator, as a REG_SZ value holds it.
    store->SetValue(root, "Software\\Varnhold", "TRObjIDFile", REG_SZ, path + std::string(1, '\0'));
}

QString WriteSet(const ObjectSet& set, const QString& folder, const QString& name) {
    // The base ends in a dot, e.g. folder/large., so the writer can add each extension; the
    // returned path appends was, giving folder/large.was.
    const QString base = QDir(folder).filePath(name + QLatin1Char('.'));
    FileError err;
    if (!WriteGeneratedSet(set, QFile::encodeName(base).toStdString(), err)) {
        qFatal("cannot write the test set %s: %s", qPrintable(base), err.Description.c_str());
    }
    return base + QLatin1String("was");
}

QString WriteShape(const SetShape& shape, const QString& folder, const QString& name) {
    return WriteSet(GenerateObjectSet(shape), folder, name);
}

ObjectSet SetWithStateIDs(const std::vector<int16_t>& stateIDs) {
    SetShape shape;
    shape.Moveables = 3;
    shape.MaxAnimsPerMoveable = 1;
    shape.CommandsPerAnim = 0;
    shape.FirstObjectID = 0;
    ObjectSet set = GenerateObjectSet(shape);
    WadObjectSet& wad = set.WadData;
    // Rebuild the animation table: moveable 0 gets one animation per StateID, moveable 1 two.
    const size_t count = stateIDs.size() + 2;
    // The first generated record is copied as a template, so fields not set below keep their
    // generated values.
    const WadAnimation model = wad.Animations.front();
    wad.Animations.assign(count, model);
    for (size_t i = 0; i < count; ++i) {
        WadAnimation& a = wad.Animations[i];
        a.SetKeyframeOffset(static_cast<int32_t>(4 * i));
        // Positions past the given IDs get 100 + index; with three IDs the two extra animations
        // get 103 and 104.
        a.SetStateID(i < stateIDs.size() ? stateIDs[i] : static_cast<int16_t>(100 + i));
        a.SetNumAnimCommands(0);
        a.SetAnimCommandOffset(0);
        a.SetFrameStart(0);
        a.SetFrameEnd(9);
    }
    wad.NumAnimations = static_cast<int32_t>(count);
    wad.Keyframes.assign(2 * count + 2, 7);
    wad.NumKeyframeWords = static_cast<int32_t>(wad.Keyframes.size());
    wad.Moveables[0].SetAnimIndex(0);
    // Moveable 1 starts right after moveable 0's run, and -1 gives moveable 2 no animations.
    wad.Moveables[1].SetAnimIndex(static_cast<int16_t>(stateIDs.size()));
    wad.Moveables[2].SetAnimIndex(-1);
    return set;
}

void SetAnimCommands(WadObjectSet& wad, const std::vector<int16_t>& words,
                     const std::vector<CommandsOf>& animations) {
    // The whole command table and its count are replaced; animations not listed keep their
    // previous offset and count.
    wad.AnimCommands = words;
    wad.NumAnimCommandWords = static_cast<int32_t>(words.size());
    for (const CommandsOf& c : animations) {
        wad.Animations[c.Animation].SetAnimCommandOffset(c.Offset);
        wad.Animations[c.Animation].SetNumAnimCommands(c.Count);
    }
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields an empty array, so two missing files compare equal.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

Editor::Editor(const QString& openPath) : Window(std::make_unique<Main_Frm>(Fake)) {
    // Queued before Form_Load so the start-up Open takes it; an empty path leaves the queue empty,
    // which the fake answers as cancelled.
    if (!openPath.isEmpty()) Fake.Answers << openPath;
    Started = Window->Form_Load();
    Window->show();
}

void Editor::Open(const QString& path) {
    Fake.Answers << path;
    Window->Mnu_File_Open_Click();
}

void Editor::SelectObject(int row) {
    List("ObjLst")->setCurrentRow(row);
}

void Editor::SelectAnimation(int row) {
    List("AniLst")->setCurrentRow(row);
}

void Editor::Click(const char* button) {
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
}

QString WindowTest::Path(const QString& name) const {
    return QDir(dir_->path()).filePath(name);
}

void WindowTest::init() {
    // Assigning fresh QTemporaryDirs destroys the previous test's ones, which removes their
    // folders.
    config_ = std::make_unique<QTemporaryDir>();
    dir_ = std::make_unique<QTemporaryDir>();
    UseTemporaryConfigFolder(config_->path());
}

int16_t StoredStateID(const Editor& e, int position) {
    const WorkingSet& ws = e.Window->workingSet();
    // AnimOrder maps a list position to an index in WorkAnims, so after a reorder this reads the
    // record now shown at that line.
    return ws.WorkAnims[static_cast<size_t>(ws.AnimOrder[static_cast<size_t>(position)])]
        .Animation.StateID();
}
