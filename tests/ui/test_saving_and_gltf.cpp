// The list's numbers after moves, write-backs, undo and saves; File > Save; the question about
// links that lead nowhere; Open while another program saves the set; File > Export glTF... and
// Import glTF....

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "editor_support.h"
#include "model/diskops.h"

namespace {

// SetWithStateIDs with keyframe words of their own for every animation.
ObjectSet DistinctSet(const std::vector<int16_t>& stateIDs) {
    ObjectSet set = SetWithStateIDs(stateIDs);
    WadObjectSet& wad = set.WadData;
    wad.Keyframes.resize(4 * wad.Animations.size());
    for (size_t w = 0; w < wad.Keyframes.size(); ++w) wad.Keyframes[w] = static_cast<int16_t>(w);
    wad.NumKeyframeWords = static_cast<int32_t>(wad.Keyframes.size());
    // Every link leads somewhere: each animation to itself, no state changes.
    for (size_t i = 0; i < wad.Animations.size(); ++i) {
        wad.Animations[i].SetNextAnimation(static_cast<int16_t>(i));
        wad.Animations[i].SetNextFrame(0);
        wad.Animations[i].SetNumStateChanges(0);
        wad.Animations[i].SetStateChangeOffset(0);
    }
    wad.StateChanges.clear();
    wad.NumStateChanges = 0;
    wad.Dispatches.clear();
    wad.NumDispatches = 0;
    return set;
}

// The numbers the animation list's lines show, in list order.
QList<int> Numbers(const Editor& e) {
    QList<int> numbers;
    for (const QString& line : Lines(e.List("AniLst"))) {
        numbers << line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty).toInt();
    }
    return numbers;
}

void Trigger(const Editor& e, const char* action) {
    e.Get<QAction>(action)->trigger();
}

// Walking figures: moveable 0 has meshes and at least two animations.
ObjectSet FigureSet() {
    SetShape shape;
    shape.Moveables = 3;
    shape.MaxAnimsPerMoveable = 4;
    shape.CommandsPerAnim = 0;
    shape.FigureDetail = 1;
    for (shape.Seed = 1;; ++shape.Seed) {
        ObjectSet set = GenerateObjectSet(shape);
        const WadObjectSet& wad = set.WadData;
        if (wad.Moveables[0].AnimIndex() == 0 && wad.Moveables[1].AnimIndex() >= 2 &&
            wad.Moveables[0].NumMeshes() > 0) {
            return set;
        }
    }
}

}  // namespace

class TestSavingAndGltf : public WindowTest {
    Q_OBJECT

    std::unique_ptr<Editor> Start(const QString& name = "s") {
        return std::make_unique<Editor>(
            WriteSet(DistinctSet({1, 2, 3, 4, 5}), dir_->path(), name));
    }

    // Runs the steps: "0".."4" select that line, "down", "up", "obj0", "obj1", "undo", "save",
    // "saveas".
    void Run(Editor& e, const QStringList& steps) {
        for (const QString& step : steps) {
            bool number = false;
            const int line = step.toInt(&number);
            if (number) {
                e.SelectAnimation(line);
            } else if (step == "down") {
                e.Click("AniDown");
            } else if (step == "up") {
                e.Click("AniUp");
            } else if (step.startsWith("obj")) {
                e.SelectObject(step.mid(3).toInt());
            } else if (step == "undo") {
                Trigger(e, "Mnu_Edit_Undo");
            } else if (step == "save") {
                Trigger(e, "Mnu_File_Save");
            } else if (step == "saveas") {
                e.Fake.Answers << Path("other.was");
                QVERIFY(e.Window->Mnu_File_SaveAs_Click());
            }
        }
    }

  private slots:
    // The user's steps: the labels name each animation by its place in the set as opened or
    // last saved, so an undo back to the saved state reads 0, 1, 2, ... again.
    void labelsAfterStoreUndoAndSave_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("numbers");  // of moveable 0's lines at the end
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("line 0 down, another moveable, undo")
            << QStringList({"0", "down", "obj1", "undo"}) << QList<int>({0, 1, 2, 3, 4}) << false;
        QTest::newRow("moved and stored: the numbers go with the lines")
            << QStringList({"0", "down", "obj1", "obj0"}) << QList<int>({1, 0, 2, 3, 4}) << true;
        QTest::newRow("a longer session fully undone")
            << QStringList({"0", "down", "down", "4", "up", "obj1", "0", "down", "obj0", "2",
                            "up", "undo", "undo", "undo", "undo", "undo"})
            << QList<int>({0, 1, 2, 3, 4}) << false;
        QTest::newRow("after Save As the new positions are the numbers")
            << QStringList({"0", "down", "saveas"}) << QList<int>({0, 1, 2, 3, 4}) << false;
        QTest::newRow("an undo after Save As")
            << QStringList({"0", "down", "saveas", "obj1", "undo"}) << QList<int>({1, 0, 2, 3, 4})
            << true;
        QTest::newRow("after Save the same")
            << QStringList({"3", "up", "obj1", "save", "obj0"}) << QList<int>({0, 1, 2, 3, 4})
            << false;
    }
    void labelsAfterStoreUndoAndSave() {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, numbers);
        QFETCH(bool, unsaved);
        auto e = Start();
        Run(*e, steps);
        QCOMPARE(e->List("ObjLst")->ListIndex(), 0);
        QCOMPARE(Numbers(*e), numbers);
        QCOMPARE(e->Window->HasUnsavedEdits(), unsaved);
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // File > Save writes the open set over itself, with no question, and only while there are
    // unsaved edits; Ctrl+S does the same.
    void saveInPlace() {
        Editor none;
        QVERIFY(!none.Get<QAction>("Mnu_File_Save")->isEnabled());
        auto e = Start();
        auto* save = e->Get<QAction>("Mnu_File_Save");
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(!save->isEnabled());
        const QByteArray before = FileBytes(Path("s.wad"));
        e->SelectAnimation(0);
        e->Click("AniDown");
        QVERIFY(save->isEnabled());
        QCOMPARE(e->Window->windowTitle(), QString("s.was* - Tessivane"));
        Trigger(*e, "Mnu_File_Save");
        QVERIFY(e->Fake.Dialogs.size() == 1);  // only the start-up Open
        QVERIFY(e->Fake.Questions.isEmpty());
        QVERIFY(e->Fake.Messages.isEmpty());
        QVERIFY(FileBytes(Path("s.wad")) != before);
        QCOMPARE(e->Window->windowTitle(), QString("s.was - Tessivane"));
        QVERIFY(!save->isEnabled());
        QCOMPARE(e->Get<QLabel>("StatusNote")->text(), QString("Saved s.was"));
        // What was written is what the window shows.
        Editor again(Path("s.was"));
        QCOMPARE(Lines(again.List("AniLst")), Lines(e->List("AniLst")));
        QCOMPARE(again.Window->objectSet().WadData, e->Window->objectSet().WadData);
    }

    // A save that would leave more links leading nowhere than the set had asks first, for Save
    // and Save As; cancelling writes nothing and keeps the edits.
    void brokenLinksQuestion_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<int>("answer");  // 0 Save Anyway, 1 Cancel, -1 box closed
        QTest::newRow("Save, save anyway") << false << 0;
        QTest::newRow("Save, cancel") << false << 1;
        QTest::newRow("Save As, save anyway") << true << 0;
        QTest::newRow("Save As, closed") << true << -1;
    }
    void brokenLinksQuestion() {
        QFETCH(bool, saveAs);
        QFETCH(int, answer);
        // A transfer file whose animation leads to index 999.
        const QString trl = Path("broken.trl");
        {
            ObjectSet set = DistinctSet({1, 2, 3});
            set.WadData.Animations[0].SetNextAnimation(999);
            Editor source(WriteSet(set, dir_->path(), "source"));
            source.SelectAnimation(0);
            source.Fake.Answers << trl;
            source.Window->Export_Click();
            QVERIFY(QFile::exists(trl));
        }
        auto e = Start();
        QCOMPARE(e->Window->session().SavedLinkProblems(), 0);
        e->SelectAnimation(1);
        e->Fake.Answers << trl;
        e->Window->Import_Click();
        QVERIFY(e->Window->HasUnsavedEdits());
        const QString target = saveAs ? Path("copy.was") : Path("s.was");
        const QByteArray before = FileBytes(Path("s.wad"));
        if (saveAs) e->Fake.Answers << target;
        e->Fake.AskAnswers << answer;
        const bool saved =
            saveAs ? e->Window->Mnu_File_SaveAs_Click() : e->Window->Mnu_File_Save_Click();
        QCOMPARE(saved, answer == 0);
        QCOMPARE(e->Fake.Questions.size(), 1);
        QVERIFY2(e->Fake.Questions[0].Text.startsWith("After this save 1 link leads nowhere; "
                                                      "the set had 0 when"),
                 qPrintable(e->Fake.Questions[0].Text));
        QCOMPARE(e->Fake.Questions[0].Buttons, QStringList({"Save Anyway", "Cancel"}));
        QCOMPARE(QFile::exists(Path("copy.wad")), saveAs && answer == 0);
        if (!saveAs) QCOMPARE(FileBytes(Path("s.wad")) != before, answer == 0);
        QCOMPARE(e->Window->HasUnsavedEdits(), answer != 0);
        if (answer != 0) return;
        // Saved with it: the next save counts from there and asks no more.
        e->SelectAnimation(3);
        e->Click("AniUp");
        QVERIFY(e->Window->Mnu_File_Save_Click());
        QCOMPARE(e->Fake.Questions.size(), 1);
    }

    // While another program saves the set, Open waits a moment, then says so (not that a save
    // was cut short) and opens nothing; once that save is over the set opens.
    void openWhileASaveIsUnderWay() {
        const QString was = WriteSet(DistinctSet({1, 2}), dir_->path(), "busy");
        QFile leftover(Path("busy.wad.tessivane-new-0123456789abcdef"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        DiskLock held;
        QCOMPARE(held.Acquire(QFile::encodeName(Path("busy.was.tessivane-lock")).toStdString(), 0),
                 0);
        Editor e(was);
        QVERIFY(e.Fake.Questions.isEmpty());
        QCOMPARE(e.Fake.Messages.size(), 1);
        QVERIFY2(e.Fake.Messages[0].Text.contains("a save of this set is under way in another "
                                                  "program"),
                 qPrintable(e.Fake.Messages[0].Text));
        QCOMPARE(e.Fake.Messages[0].Title, QString("Tessivane"));
        QCOMPARE(e.Fake.Messages[0].Kind, MessageKind::Warning);
        QVERIFY(!e.Window->session().HasSet());
        held.Release();
        QVERIFY(QFile::remove(leftover.fileName()));
        e.Open(was);
        QVERIFY(e.Window->session().HasSet());
    }

    // Export glTF... writes the selected moveable's animations (all, or the selected one);
    // Import glTF... appends a file's animations to its list as one undo step.
    void gltfExportAndImport() {
        auto e = std::make_unique<Editor>(WriteSet(FigureSet(), dir_->path(), "s"));
        auto* exportItem = e->Get<QAction>("Mnu_File_ExportGltf");
        auto* importItem = e->Get<QAction>("Mnu_File_ImportGltf");
        QVERIFY(exportItem->isEnabled());
        QVERIFY(importItem->isEnabled());
        // No line selected: all animations, no question.
        e->Fake.Answers << Path("all.glb");
        exportItem->trigger();
        QVERIFY2(e->Fake.Messages.isEmpty(), qPrintable(e->Fake.MessageTexts().join("\n")));
        QVERIFY(e->Fake.Questions.isEmpty());
        QVERIFY(FileBytes(Path("all.glb")).startsWith("glTF"));
        // A line selected: the question, then only that one.
        e->SelectAnimation(2);
        e->Fake.AskAnswers << 1;
        e->Fake.Answers << Path("one.glb");
        exportItem->trigger();
        QCOMPARE(e->Fake.Questions.size(), 1);
        QCOMPARE(e->Fake.Questions[0].Buttons,
                 QStringList({"All Animations", "Selected Only", "Cancel"}));
        QVERIFY(FileBytes(Path("one.glb")).size() < FileBytes(Path("all.glb")).size());

        const QStringList before = Lines(e->List("AniLst"));
        const WadObjectSet wadBefore = e->Window->objectSet().WadData;
        e->Fake.Answers << Path("all.glb");
        importItem->trigger();
        QVERIFY2(e->Fake.Messages.isEmpty(), qPrintable(e->Fake.MessageTexts().join("\n")));
        const QStringList after = Lines(e->List("AniLst"));
        QCOMPARE(after.size(), 2 * before.size());
        QCOMPARE(after.mid(0, before.size()), before);
        QVERIFY(after.last().contains("(new)"));
        QVERIFY(e->Window->HasUnsavedEdits());
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Import glTF"));
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->Window->objectSet().WadData, wadBefore);
        QVERIFY(!e->Window->HasUnsavedEdits());
    }

    // Refusals in the window's style: an export onto a member of the set, an import of a file
    // that is no glTF; nothing changes.
    void gltfRefusals() {
        auto e = Start();
        const QByteArray wad = FileBytes(Path("s.wad"));
        e->Fake.Answers << Path("s.wad");
        e->Window->Mnu_File_ExportGltf_Click();
        QCOMPARE(e->Fake.Messages.size(), 1);
        QVERIFY2(e->Fake.Messages[0].Text.startsWith("The animations cannot be exported to glTF."),
                 qPrintable(e->Fake.Messages[0].Text));
        QVERIFY(e->Fake.Messages[0].Text.contains("s.wad"));
        QCOMPARE(e->Fake.Messages[0].Kind, MessageKind::Error);
        QCOMPARE(FileBytes(Path("s.wad")), wad);

        QFile junk(Path("junk.glb"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a glTF file at all");
        junk.close();
        const WadObjectSet before = e->Window->objectSet().WadData;
        e->Fake.Answers << Path("junk.glb");
        e->Window->Mnu_File_ImportGltf_Click();
        QCOMPARE(e->Fake.Messages.size(), 2);
        QVERIFY2(e->Fake.Messages[1].Text.startsWith("The animations cannot be imported from glTF."),
                 qPrintable(e->Fake.Messages[1].Text));
        QVERIFY(e->Fake.Messages[1].Text.contains("junk.glb"));
        QCOMPARE(e->Window->objectSet().WadData, before);
        QVERIFY(!e->Window->HasUnsavedEdits());
        QVERIFY(!e->Get<QAction>("Mnu_Edit_Undo")->isEnabled());
    }
};

QTEST_MAIN(TestSavingAndGltf)
#include "test_saving_and_gltf.moc"
