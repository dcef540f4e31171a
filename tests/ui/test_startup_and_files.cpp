// Start-up, the Open command and the Save As command: what reaches the files, the messages
// for sets and catalogues that cannot be used, and the state that stays when a command fails.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "editor_support.h"
#include "anim/working.h"
#include "settings/registry.h"

namespace {

const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

void PutI32(QByteArray& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// A catalogue file whose section 1 holds the given display names; the other sections are empty.
QByteArray CatalogueWithNames(const QList<QByteArray>& names, int32_t count) {
    QByteArray out;
    PutI32(out, count);
    for (const QByteArray& n : names) {
        PutI32(out, static_cast<int32_t>(n.size()));
        out.append(n);
    }
    for (int section = 2; section <= 6; ++section) PutI32(out, 0);
    return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString MemberPath(const QString& wasPath, const char* ext) {
    return wasPath.left(wasPath.size() - 3) + QLatin1String(ext);
}

struct WindowState {
    QStringList Objects, Animations, Sounds;
    int ObjectLine = -1, AnimationLine = -1;
    QString StateIDText, AniIDText, Caption;
    bool StateIDEnabled = false;

    static WindowState Of(const Editor& e) {
        WindowState s;
        s.Objects = Lines(e.List("ObjLst"));
        s.Animations = Lines(e.List("AniLst"));
        s.Sounds = Lines(e.List("SndLst"));
        s.ObjectLine = e.List("ObjLst")->ListIndex();
        s.AnimationLine = e.List("AniLst")->ListIndex();
        s.StateIDText = e.Get<QLineEdit>("StateID")->text();
        s.StateIDEnabled = e.Get<QLineEdit>("StateID")->isEnabled();
        s.AniIDText = e.Get<QLineEdit>("AniID")->text();
        s.Caption = e.Window->windowTitle();
        return s;
    }
    bool operator==(const WindowState& o) const {
        return Objects == o.Objects && Animations == o.Animations && Sounds == o.Sounds &&
               ObjectLine == o.ObjectLine && AnimationLine == o.AnimationLine &&
               StateIDText == o.StateIDText && AniIDText == o.AniIDText && Caption == o.Caption &&
               StateIDEnabled == o.StateIDEnabled;
    }
};

bool SameWorkingSet(const WorkingSet& a, const WorkingSet& b) {
    if (a.NumWorkAnims != b.NumWorkAnims || a.CurObject != b.CurObject ||
        a.AnimOrder != b.AnimOrder ||
        a.KeyframesChanged != b.KeyframesChanged || a.WorkAnims.size() != b.WorkAnims.size()) {
        return false;
    }
    for (size_t i = 0; i < a.WorkAnims.size(); ++i) {
        if (!(a.WorkAnims[i].Animation == b.WorkAnims[i].Animation) ||
            a.WorkAnims[i].KeyframeWords != b.WorkAnims[i].KeyframeWords) {
            return false;
        }
    }
    return true;
}

ObjectSet LoadFromDisk(const QString& wasPath) {
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    if (!LoadObjectSet(QFile::encodeName(wasPath).toStdString(), set, table, err)) {
        qWarning("cannot load %s: %s", qPrintable(wasPath), err.Error.Description.c_str());
    }
    return set;
}

}  // namespace

class TestStartupAndFiles : public WindowTest {
    Q_OBJECT

  private slots:
    // Settings, catalogue, then the Open dialog, all before the window is first shown.
    void startupOpensBeforeTheWindowShows() {
        FakePlatformServices fake;
        fake.Answers << WriteShape(SetShape{}, dir_->path(), "first");
        Main_Frm window(fake);
        QVERIFY(window.Form_Load());
        QVERIFY(!window.isVisible());
        QCOMPARE(fake.Dialogs.size(), 1);
        QVERIFY(!fake.Dialogs[0].Save);
        // The first run's "C:\\" is no folder here: the dialog starts at home.
        QCOMPARE(fake.Dialogs[0].Dialog.InitialFolder, QDir::homePath());
        QVERIFY(fake.Dialogs[0].Dialog.FileName.isEmpty());
        // The shipped catalogue names the sounds (data/tr4-sounds.tsv).
        QCOMPARE(window.catalogue().SoundNames[7], std::string("LARA_HOLSTER"));
        QVERIFY(!window.session().StoreRunning());
        QCOMPARE(window.workingSet().CurObject, 1);  // the first moveable is shown
        QCOMPARE(window.findChild<ListBox*>("ObjLst")->count(), 6);
        QCOMPARE(window.windowTitle(), QString("first.was - Tessivane"));
        QVERIFY(fake.Messages.isEmpty());
    }

    void startupCancelledShowsAnEmptyWindow() {
        Editor e;
        QVERIFY(e.Started);
        QCOMPARE(e.Fake.Dialogs.size(), 1);
        QCOMPARE(e.List("ObjLst")->count(), 0);
        // Open is still there.
        e.Open(WriteShape(SetShape{}, dir_->path(), "later"));
        QCOMPARE(e.List("ObjLst")->count(), 6);
    }

    // With no set opened, Save As does nothing: no dialog, no file.
    void saveAsWithoutASet() {
        Editor e;
        e.Fake.Answers << Path("nothing.was");
        QVERIFY(!e.Window->Mnu_File_SaveAs_Click());
        QVERIFY(e.Fake.Messages.isEmpty());
        QCOMPARE(e.Fake.Dialogs.size(), 1);  // the start-up Open
        QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());
    }

    // The folder setting is a C string: it ends at its first zero byte.
    void dialogFolderEndsAtFirstZero() {
        const std::unique_ptr<RegistryStore> store =
            OpenFileRegistryStore(DefaultRegistryFilePath(), false);
        const uint32_t root = RootKeyFromName("HKEY_LOCAL_MACHINE");
        const std::string key = "Software\\Varnhold\\Plimsett";
        QVERIFY(store->CreateKey(root, key));
        QVERIFY(store->SetValue(root, key, "DestWADFolder", REG_SZ, "C:\\"));
        const std::string folder = QFile::encodeName(dir_->path()).toStdString();
        QVERIFY(store->SetValue(root, key, "SourceWADFolder", REG_SZ,
                                folder + std::string(1, '\0') + "junk"));
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.Window->Mnu_File_SaveAs_Click();
        QCOMPARE(e.Fake.Dialogs.size(), 2);
        QCOMPARE(e.Fake.Dialogs[0].Dialog.InitialFolder, dir_->path());
        QCOMPARE(e.Fake.Dialogs[1].Dialog.InitialFolder, dir_->path());
        QVERIFY(e.Fake.Dialogs[1].Save);
    }

    // Open starts in the folder of the last set opened and Save As in that of the last set
    // saved, else beside the open set under its name; both folders are kept for the next run.
    void dialogsStartWhereTheLastSetWas() {
        QVERIFY(QDir(dir_->path()).mkpath("opened"));
        QVERIFY(QDir(dir_->path()).mkpath("saved"));
        const QString set = WriteShape(SetShape{}, Path("opened"), "a");
        Editor e(set);
        QCOMPARE(e.Fake.Dialogs[0].Dialog.InitialFolder, QDir::homePath());

        e.Window->Mnu_File_SaveAs_Click();  // cancelled
        QCOMPARE(e.Fake.Dialogs[1].Dialog.InitialFolder, Path("opened"));
        QCOMPARE(e.Fake.Dialogs[1].Dialog.FileName, QString("a.was"));
        e.Fake.Answers << Path("saved/b.was");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        e.Window->Mnu_File_SaveAs_Click();
        QCOMPARE(e.Fake.Dialogs[3].Dialog.InitialFolder, Path("saved"));
        QCOMPARE(e.Fake.Dialogs[3].Dialog.FileName, QString("b.was"));
        e.Window->Mnu_File_Open_Click();
        QCOMPARE(e.Fake.Dialogs[4].Dialog.InitialFolder, Path("opened"));
        QVERIFY(e.Fake.Dialogs[4].Dialog.FileName.isEmpty());

        Editor next;
        QCOMPARE(next.Fake.Dialogs[0].Dialog.InitialFolder, Path("opened"));
        QCOMPARE(next.Window->settings().DestWADFolder,
                 QFile::encodeName(Path("saved")).toStdString());
        // The folder of the last save wins over the open set's.
        next.Open(set);
        next.Window->Mnu_File_SaveAs_Click();
        QCOMPARE(next.Fake.Dialogs[2].Dialog.InitialFolder, Path("saved"));
        QCOMPARE(next.Fake.Dialogs[2].Dialog.FileName, QString("a.was"));
    }

    // A folder setting that names no folder on this system is neither the start folder nor a
    // file name: Open starts at home, Save As beside the open set.
    void unusableFolderSettings_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("first run on another system") << QByteArray("C:\\");
        QTest::newRow("missing folder") << QByteArray("/no/such/folder");
        QTest::newRow("relative") << QByteArray("sets");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a file") << QByteArray("FILE");
        QTest::newRow("unreadable value") << QByteArray("Err");
    }
    void unusableFolderSettings() {
        QFETCH(QByteArray, folder);
        if (folder == "FILE") folder = QFile::encodeName(WriteShape(SetShape{}, dir_->path(), "f"));
        QVERIFY(QDir(dir_->path()).mkpath("sets"));
        const QString current = QDir::currentPath();
        QDir::setCurrent(dir_->path());  // so that the relative "sets" would exist
        const auto back = qScopeGuard([&current] { QDir::setCurrent(current); });
        const std::unique_ptr<RegistryStore> store =
            OpenFileRegistryStore(DefaultRegistryFilePath(), false);
        const uint32_t root = RootKeyFromName("HKEY_LOCAL_MACHINE");
        const std::string key = "Software\\Varnhold\\Plimsett";
        QVERIFY(store->CreateKey(root, key));
        for (const char* name : {"DestWADFolder", "SourceWADFolder"}) {
            if (folder == "Err" && std::string(name) == "SourceWADFolder") continue;
            QVERIFY(store->SetValue(root, key, name, REG_SZ, folder.toStdString()));
        }
        FakePlatformServices fake;
        Main_Frm window(fake);
        QVERIFY(window.Form_Load());
        QCOMPARE(fake.Dialogs[0].Dialog.InitialFolder, QDir::homePath());
        QVERIFY(fake.Dialogs[0].Dialog.FileName.isEmpty());
        fake.Answers << WriteShape(SetShape{}, Path("sets"), "s");
        window.Mnu_File_Open_Click();
        window.Mnu_File_SaveAs_Click();
        QCOMPARE(fake.Dialogs[2].Dialog.InitialFolder, Path("sets"));
        QCOMPARE(fake.Dialogs[2].Dialog.FileName, QString("s.was"));
    }

    // A settings file with a line that cannot be read: the window says so once, naming the copy
    // of the file kept before the first rewrite; the good values are used all the same.
    void settingsReadInPartAreSaidOnce_data() {
        QTest::addColumn<QByteArray>("badLine");
        QTest::addColumn<bool>("atStartup");
        QTest::addColumn<QString>("leftOut");
        // The first-run defaults rewrite the file at start-up when DestWADFolder is the bad line.
        QTest::newRow("a stray line")
            << QByteArray("junk\n\"DestWADFolder\"=\"C:\\\\\"\n") << false << "line 5";
        QTest::newRow("the DestWADFolder line")
            << QByteArray("\"DestWADFolder\"=hex(1):zz\n") << true << "line 5";
    }
    void settingsReadInPartAreSaidOnce() {
        QFETCH(QByteArray, badLine);
        QFETCH(bool, atStartup);
        QFETCH(QString, leftOut);
        QVERIFY(QDir(dir_->path()).mkpath("sets"));
        const QString file = QString::fromStdString(DefaultRegistryFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QByteArray content =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n"
            "\"SourceWADFolder\"=\"" +
            QFile::encodeName(Path("sets")) + "\"\n" + badLine;
        WriteFile(file, content);
        const QString expected = "Part of the settings file " + file +
                                 " could not be read and was left out (" + leftOut +
                                 ").\nThe file as it was is kept as " + file + ".bad.";

        Editor e;
        // The first-run defaults replace the six folders, SourceWADFolder among them.
        QCOMPARE(e.Fake.Dialogs[0].Dialog.InitialFolder,
                 atStartup ? QDir::homePath() : Path("sets"));
        QCOMPARE(e.Fake.MessageTexts(), atStartup ? QStringList{expected} : QStringList{});
        e.Open(WriteShape(SetShape{}, Path("sets"), "a"));
        e.Open(WriteShape(SetShape{}, Path("sets"), "b"));
        QCOMPARE(e.Fake.MessageTexts(), QStringList{expected});
        QCOMPARE(FileBytes(file + ".bad"), content);

        Editor next;
        QVERIFY(next.Fake.Messages.isEmpty());
        QVERIFY(!QFile::exists(file + ".bad.1"));
    }

    void catalogueFailureEndsStartup_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder missing") << "missing-folder/TR4Objects.dat" << QByteArray()
                                        << "LoadObjectIDs -> Can't find TR4Objects.dat";
        QTest::newRow("502 names")
            << "big.dat" << CatalogueWithNames(QList<QByteArray>(502, "X"), 502)
            << "Error reading TR4Objects.dat";
        QTest::newRow("cut short") << "short.dat" << QByteArray("\x05\x00\x00\x00\x03", 5)
                                   << "Error reading TR4Objects.dat";
    }
    void catalogueFailureEndsStartup() {
        QFETCH(QString, setting);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!content.isEmpty()) WriteFile(Path(setting), content);
        SetCatalogueSetting(QFile::encodeName(Path(setting)).toStdString());
        FakePlatformServices fake;
        Main_Frm window(fake);
        QVERIFY(!window.Form_Load());
        QCOMPARE(fake.Messages.size(), 1);
        QCOMPARE(fake.Messages[0].Text, message);
        QCOMPARE(fake.Messages[0].Title, QString("Droskel error"));
        QVERIFY(fake.Dialogs.isEmpty());
    }

    // Display names are Windows-1252 bytes, a zero byte included; an ID beyond the catalogue's
    // names, or outside 0 to 500, gives an empty line.
    void objectNamesFromCatalogueBytes() {
        const QList<QByteArray> names = {"LARA", "Caf\xE9", QByteArray("A\0B", 3), "\x80uro", ""};
        WriteFile(Path("names.dat"), CatalogueWithNames(names, 5));
        SetCatalogueSetting(QFile::encodeName(Path("names.dat")).toStdString());
        SetShape shape;
        shape.Moveables = 8;
        ObjectSet set = GenerateObjectSet(shape);
        const int32_t ids[] = {0, 1, 2, 3, 4, 7, 501, -1};
        for (size_t m = 0; m < 8; ++m) set.WadData.Moveables[m].SetObjectID(ids[m]);
        Editor e(WriteSet(set, dir_->path(), "names"));
        QCOMPARE(Lines(e.List("ObjLst")),
                 QStringList({"LARA", QString::fromUtf8("Caf\u00e9"), QString("A") + QChar(0) + "B",
                              QString::fromUtf8("\u20acuro"), "", "", "", ""}));
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    void objectNamesFromBuiltCatalogue() {
        SetShape shape;
        shape.FirstObjectID = 0;
        Editor e(WriteShape(shape, dir_->path(), "a"));
        const QStringList lines = Lines(e.List("ObjLst"));
        QCOMPARE(lines.size(), 6);
        for (int m = 0; m < 6; ++m) {
            QCOMPARE(lines[m], QString::fromLatin1(e.Window->catalogue().DisplayName(m).c_str()));
        }
        QCOMPARE(lines[0], QString("LARA"));
    }

    // A set that cannot be opened: its message, and the window, the loaded set and the working
    // set exactly as they were.
    void failedOpenKeepsEverything_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("messageStart");
        for (const char* m : {"was", "swd", "sam", "sfx"}) {
            QTest::addRow("%s missing", m) << m << "remove"
                                           << "The object set cannot be opened.";
        }
        QTest::newRow("wad missing") << "wad"
                                     << "remove"
                                     << "ReadWAD -> error code";
        QTest::newRow("wad cut short") << "wad"
                                       << "truncate"
                                       << "ReadWAD -> error code";
        QTest::newRow("sfx cut short") << "sfx"
                                       << "truncate"
                                       << "The object set cannot be opened.";
    }
    void failedOpenKeepsEverything() {
        QFETCH(QString, member);
        QFETCH(QString, damage);
        QFETCH(QString, messageStart);
        Editor e(WriteShape(SetShape{}, dir_->path(), "good"));
        e.SelectObject(0);
        e.SelectAnimation(0);
        const WindowState before = WindowState::Of(e);
        const ObjectSet setBefore = e.Window->objectSet();
        const WorkingSet workBefore = e.Window->workingSet();

        SetShape other;
        other.Seed = 9;
        other.Moveables = 3;
        const QString bad = WriteShape(other, dir_->path(), "bad");
        const QString damaged = MemberPath(bad, qPrintable(member));
        if (damage == "remove") {
            QVERIFY(QFile::remove(damaged));
        } else {
            WriteFile(damaged, FileBytes(damaged).left(30));
        }
        e.Open(bad);

        QCOMPARE(e.Fake.Messages.size(), 1);
        QVERIFY2(e.Fake.Messages[0].Text.startsWith(messageStart),
                 qPrintable(e.Fake.Messages[0].Text));
        QVERIFY2(e.Fake.Messages[0].Text.contains(damaged), qPrintable(e.Fake.Messages[0].Text));
        QCOMPARE(e.Fake.Messages[0].Title, QString("Tessivane"));
        QVERIFY(WindowState::Of(e) == before);
        QVERIFY(e.Window->objectSet().WadData == setBefore.WadData);
        QCOMPARE(e.Window->objectSet().BasePath, setBefore.BasePath);
        QVERIFY(SameWorkingSet(e.Window->workingSet(), workBefore));
        // The program goes on: the next selection still works on the first set.
        e.SelectObject(1);
        QCOMPARE(e.Window->workingSet().CurObject, 2);
    }

    void wadMessageCarriesTheErrorNumber() {
        Editor e;
        const QString bad = WriteShape(SetShape{}, dir_->path(), "bad");
        QVERIFY(QFile::remove(MemberPath(bad, "wad")));
        e.Open(bad);
        QCOMPARE(e.Fake.Messages.size(), 1);
        // "ReadWAD -> error code", the number with its blank, a line feed, the description.
        const QString text = e.Fake.Messages[0].Text;
        QVERIFY2(
            QRegularExpression("^ReadWAD -> error code( \\d+|-\\d+)\n.+").match(text).hasMatch(),
            qPrintable(text));
    }

    // Opening another set while an object is selected: the previous set's animation list,
    // sound list and boxes go, the new set's first moveable is shown with no line selected;
    // nothing of the old working set reaches the new set or its saved copy.
    void openSecondSetWhileObjectSelected() {
        ObjectSet first = SetWithStateIDs({2, 3, 4});
        SetAnimCommands(first.WadData, {5, 0, 34}, {{0, 0, 1}});
        Editor e(WriteSet(first, dir_->path(), "a"));
        e.SelectObject(0);
        e.SelectAnimation(1);
        QCOMPARE(e.List("SndLst")->count(), 1);

        SetShape other;
        other.Seed = 5;
        other.Moveables = 4;
        other.FirstObjectID = 10;
        const QString second = WriteShape(other, dir_->path(), "b");
        e.Open(second);

        const WindowState after = WindowState::Of(e);
        QCOMPARE(after.Objects.size(), 4);
        QCOMPARE(after.Objects[0],
                 QString::fromLatin1(e.Window->catalogue().DisplayName(10).c_str()));
        QCOMPARE(after.ObjectLine, 0);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
        QCOMPARE(after.Animations.size(), e.Window->workingSet().NumWorkAnims);
        QCOMPARE(after.AnimationLine, -1);
        QVERIFY(!after.StateIDEnabled);
        QCOMPARE(after.StateIDText, QString());
        QCOMPARE(after.AniIDText, QString());
        QCOMPARE(after.Caption, QString("b.was - Tessivane"));

        // Up, Down and Change find nothing to move; Save As writes the second set as read.
        for (const char* b : {"AniUp", "AniDown", "UpdateID"}) e.Click(b);
        QCOMPARE(e.Fake.Beeps, 0);
        QVERIFY(!e.Window->HasUnsavedEdits());
        e.Fake.Answers << Path("b-copy.was");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        for (const char* ext : kExtensions) {
            QCOMPARE(FileBytes(Path(QString("b-copy.") + ext)), FileBytes(MemberPath(second, ext)));
        }
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    void cancelledOpenChangesNothing() {
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        e.SelectObject(0);
        const WindowState before = WindowState::Of(e);
        e.Window->Mnu_File_Open_Click();  // no answer queued: cancelled
        QVERIFY(WindowState::Of(e) == before);
        QCOMPARE(e.Window->workingSet().CurObject, 1);
    }

    // Save As writes the five members under the chosen name, ".was" added when missing.
    void saveAsNames_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("base");
        QTest::newRow("with .was") << "copy.was"
                                   << "copy.";
        QTest::newRow("without extension") << "myset"
                                           << "myset.";
        QTest::newRow("upper case .WAS") << "Loud.WAS"
                                         << "Loud.";
        QTest::newRow("other extension") << "odd.wad"
                                         << "odd.wad.";
    }
    void saveAsNames() {
        QFETCH(QString, chosen);
        QFETCH(QString, base);
        const QString source = WriteShape(SetShape{}, dir_->path(), "source");
        Editor e(source);
        QDir(dir_->path()).mkdir("out");
        e.Fake.Answers << Path("out/" + chosen);
        e.Window->Mnu_File_SaveAs_Click();
        QVERIFY(e.Fake.Messages.isEmpty());
        const QStringList written = QDir(Path("out")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 5);
        for (const char* ext : kExtensions) {
            QVERIFY2(written.contains(base + ext), qPrintable(written.join(',')));
        }
        QCOMPARE(QString::fromStdString(e.Window->objectSet().BasePath), Path("out/" + base));
    }

    // Open and Save As, with selections in between that edit nothing: byte for byte the same.
    void roundTripIsByteForByte_data() {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("statics");
        QTest::addColumn<int>("companionBytes");
        QTest::newRow("default shape") << 1 << 2 << 16;
        QTest::newRow("no statics, one-byte companions") << 2 << 0 << 1;
        QTest::newRow("larger") << 3 << 5 << 300;
    }
    void roundTripIsByteForByte() {
        QFETCH(int, seed);
        QFETCH(int, statics);
        QFETCH(int, companionBytes);
        SetShape shape;
        shape.Seed = static_cast<uint32_t>(seed);
        shape.Statics = statics;
        shape.CompanionBytes = companionBytes;
        shape.Moveables = 7;
        shape.MaxAnimsPerMoveable = 6;
        const QString source = WriteShape(shape, dir_->path(), "source");
        Editor e(source);
        for (int m : {0, 1, 3, 4, 0}) e.SelectObject(m);
        e.Fake.Answers << Path("copy.was");
        e.Window->Mnu_File_SaveAs_Click();
        QVERIFY(e.Fake.Messages.isEmpty());
        for (const char* ext : kExtensions) {
            QCOMPARE(FileBytes(Path(QString("copy.") + ext)), FileBytes(MemberPath(source, ext)));
        }
    }

    // The edits of the selected moveable are in the saved files without another selection,
    // and the window does not change.
    void saveAsKeepsPendingEdits() {
        Editor e(WriteSet(SetWithStateIDs({2, 3, 4}), dir_->path(), "edit"));
        const std::vector<WadAnimation> original = e.Window->objectSet().WadData.Animations;
        e.SelectObject(0);
        e.SelectAnimation(0);
        e.Click("AniDown");
        QLineEdit* stateID = e.Get<QLineEdit>("StateID");
        stateID->setText("77");
        const WindowState before = WindowState::Of(e);

        QCOMPARE(before.Caption, QString("edit.was* - Tessivane"));
        e.Fake.Answers << Path("saved");
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        QVERIFY(e.Fake.Messages.isEmpty());
        // The caption changes (the new name, no unsaved edits), and the lines are numbered by
        // the set as saved now.
        WindowState expected = before;
        expected.Caption = "saved.was - Tessivane";
        expected.Animations = QStringList({"Animation 0 - StateID 3", "Animation 1 - StateID 77",
                                           "Animation 2 - StateID 4"});
        QVERIFY(WindowState::Of(e) == expected);

        const ObjectSet saved = LoadFromDisk(Path("saved.was"));
        QCOMPARE(saved.WadData.NumAnimations, static_cast<int32_t>(original.size()));
        QVERIFY(saved.WadData.Animations[0] == original[1]);
        WadAnimation moved = original[0];
        moved.SetStateID(77);
        QVERIFY(saved.WadData.Animations[1] == moved);
        QVERIFY(saved.WadData.Animations[2] == original[2]);

        // Selecting another object afterwards stores the same records again.
        e.SelectObject(1);
        QVERIFY(e.Window->objectSet().WadData == saved.WadData);
    }

    // A failed save: its message names the file and the reason; the set stays and can be
    // saved elsewhere.
    void failedSaveAsKeepsTheSet() {
        const QString source = WriteShape(SetShape{}, dir_->path(), "source");
        Editor e(source);
        e.SelectObject(0);
        const ObjectSet before = e.Window->objectSet();
        const WindowState windowBefore = WindowState::Of(e);

        const QString target = Path("no-such-folder/out.was");
        e.Fake.Answers << target;
        QVERIFY(!e.Window->Mnu_File_SaveAs_Click());
        QCOMPARE(e.Fake.Messages.size(), 1);
        const QString text = e.Fake.Messages[0].Text;
        QVERIFY2(text.contains(Path("no-such-folder/out.")), qPrintable(text));
        QVERIFY2(text.contains("cannot"), qPrintable(text));
        QCOMPARE(e.Fake.Messages[0].Title, QString("Tessivane"));
        QVERIFY(e.Window->objectSet().WadData == before.WadData);
        QCOMPARE(e.Window->objectSet().BasePath, before.BasePath);
        QVERIFY(WindowState::Of(e) == windowBefore);

        e.Fake.Answers << Path("elsewhere.was");
        e.Window->Mnu_File_SaveAs_Click();
        QCOMPARE(e.Fake.Messages.size(), 1);
        for (const char* ext : kExtensions) {
            QCOMPARE(FileBytes(Path(QString("elsewhere.") + ext)),
                     FileBytes(MemberPath(source, ext)));
        }
    }

    // A set with files left by a save that was cut short opens only when the user says so; the
    // next save over it removes them and says which.
    void leftoversOfACutShortSaveAreAskedAboutAndTidied() {
        const QString set = WriteShape(SetShape{}, dir_->path(), "a");
        const QString leftover = Path("a.sfx.tessivane-new-0123456789abcdef");
        WriteFile(leftover, QByteArray("x"));
        Editor e;
        e.Fake.AskAnswers << 1;  // Cancel
        e.Open(set);
        QCOMPARE(e.List("ObjLst")->count(), 0);
        QCOMPARE(e.Fake.Questions.size(), 1);
        const QString question = e.Fake.Questions[0].Text;
        QVERIFY2(question.contains("cut short"), qPrintable(question));
        QVERIFY2(question.contains(leftover), qPrintable(question));
        QVERIFY2(question.contains("the old one, whole"), qPrintable(question));

        e.Fake.AskAnswers << 0;  // Open
        e.Open(set);
        QCOMPARE(e.List("ObjLst")->count(), 6);
        e.Fake.Answers << set;
        e.Fake.AskAnswers << 0;  // Replace
        QVERIFY(e.Window->Mnu_File_SaveAs_Click());
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(e.Fake.Messages.size(), 1);
        QVERIFY2(e.Fake.Messages[0].Text.contains("Removed " + leftover),
                 qPrintable(e.Fake.Messages[0].Text));
    }

    void cancelledSaveAsWritesNothing() {
        Editor e(WriteShape(SetShape{}, dir_->path(), "a"));
        const QStringList filesBefore = QDir(dir_->path()).entryList(QDir::Files);
        e.Window->Mnu_File_SaveAs_Click();
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), filesBefore);
        QVERIFY(e.Fake.Messages.isEmpty());
    }
};

QTEST_MAIN(TestStartupAndFiles)
#include "test_startup_and_files.moc"
