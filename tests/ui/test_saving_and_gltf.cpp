// The list's numbers after moves, write-backs, undo and saves; File > Save; the question about
// links that lead nowhere; Open while another program saves the set; File > Export glTF... and
// Import glTF... with its dialog.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include "editor_support.h"
#include "anim/ranges.h"
#include "model/diskops.h"
#include "ui/TableDialogs.h"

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

// Walking figures: moveable 0 has meshes and at least two animations (exactly two when told).
ObjectSet FigureSet(bool exactlyTwo = false) {
    SetShape shape;
    shape.Moveables = 3;
    shape.MaxAnimsPerMoveable = 4;
    shape.CommandsPerAnim = 0;
    shape.FigureDetail = 1;
    for (shape.Seed = 1;; ++shape.Seed) {
        ObjectSet set = GenerateObjectSet(shape);
        const WadObjectSet& wad = set.WadData;
        const int32_t count = MoveableAnimRun(wad, 0).Count;
        if (wad.Moveables[0].AnimIndex() == 0 && wad.Moveables[1].AnimIndex() >= 2 &&
            wad.Moveables[0].NumMeshes() > 0 && (!exactlyTwo || count == 2)) {
            return set;
        }
    }
}

// FigureSet whose moveable 0 has two animations, StateIDs 100 and 101, the first leading to
// the second (a link that a list of the first alone lacks).
ObjectSet LinkedFigureSet() {
    ObjectSet set = FigureSet(true);
    WadObjectSet& wad = set.WadData;
    wad.Animations[0].SetStateID(100);
    wad.Animations[1].SetStateID(101);
    wad.Animations[0].SetNextAnimation(1);
    wad.Animations[0].SetNextFrame(wad.Animations[1].FrameStart());
    return set;
}

// The StateIDs the animation list's lines show, in list order.
QStringList StateIDs(const Editor& e) {
    QStringList ids;
    for (const QString& line : Lines(e.List("AniLst"))) ids << line.section('D', -1).trimmed();
    return ids;
}

// File > Import glTF... with file chosen: its dialog, or null.
GltfImportDialog* OpenImport(Editor& e, const QString& file) {
    e.Fake.Answers << file;
    e.Get<QAction>("Mnu_File_ImportGltf")->trigger();
    return e.Window->findChild<GltfImportDialog*>();
}

void Press(QDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("Confirm"), Qt::LeftButton);
    // The dialog deletes itself once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    // Import glTF... lists a file's animations in its dialog and, with nothing chosen there,
    // appends them all to the list as one undo step.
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

        // Import: the dialog names the file's animations; pressed with nothing chosen it appends
        // them all at the end.
        const QStringList before = Lines(e->List("AniLst"));
        const WadObjectSet wadBefore = e->Window->objectSet().WadData;
        GltfImportDialog* dialog = OpenImport(*e, Path("all.glb"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("Import glTF from all.glb"));
        QCOMPARE(Lines(dialog->findChild<QListWidget*>("GltfAnims")),
                 QStringList(before).replaceInStrings(QRegularExpression(" +"), " "));
        QCOMPARE(dialog->findChild<QSpinBox*>("GltfAt")->value(), before.size());
        QVERIFY(e->Window->objectSet().WadData == wadBefore);
        Press(dialog);
        QVERIFY(!e->Window->findChild<GltfImportDialog*>());
        QVERIFY2(e->Fake.Messages.isEmpty(), qPrintable(e->Fake.MessageTexts().join("\n")));
        const QStringList after = Lines(e->List("AniLst"));
        QCOMPARE(after.size(), 2 * before.size());
        QCOMPARE(after.mid(0, before.size()), before);
        QVERIFY(after.last().contains("(new)"));
        QCOMPARE(e->List("AniLst")->ListIndex(), before.size());
        QCOMPARE(e->Get<QLabel>("StatusNote")->text(),
                 QString("Imported %1 animation(s) from all.glb").arg(before.size()));
        QVERIFY(e->Window->HasUnsavedEdits());
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Import glTF"));
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(Lines(e->List("AniLst")), before);
        QCOMPARE(e->Window->objectSet().WadData, wadBefore);
        QVERIFY(!e->Window->HasUnsavedEdits());
    }

    // The dialog's choices: the chosen animations (none: all) at a position or in place of the
    // whole list; undo gives back the set's exact bytes.
    void gltfImportChoices_data() {
        QTest::addColumn<QList<int>>("chosen");  // rows of the dialog's list
        QTest::addColumn<int>("at");             // -1: "Replace all"
        QTest::addColumn<int>("redirect");       // -1: none
        QTest::addColumn<QStringList>("stateIDs");  // of the list afterwards
        QTest::newRow("one at the start")
            << QList<int>({1}) << 0 << -1 << QStringList({"101", "100", "101"});
        QTest::newRow("two in the middle")
            << QList<int>({0, 1}) << 1 << -1 << QStringList({"100", "100", "101", "101"});
        QTest::newRow("replace all with the second, links to the first lead to it")
            << QList<int>({1}) << -1 << 0 << QStringList({"101"});
        QTest::newRow("replace all with all: the set as it was")
            << QList<int>() << -1 << -1 << QStringList({"100", "101"});
    }
    void gltfImportChoices() {
        QFETCH(QList<int>, chosen);
        QFETCH(int, at);
        QFETCH(int, redirect);
        QFETCH(QStringList, stateIDs);
        auto e = std::make_unique<Editor>(WriteSet(LinkedFigureSet(), dir_->path(), "s"));
        const QByteArray original = FileBytes(Path("s.wad"));
        e->Fake.Answers << Path("all.glb");
        e->Get<QAction>("Mnu_File_ExportGltf")->trigger();
        GltfImportDialog* dialog = OpenImport(*e, Path("all.glb"));
        QVERIFY(dialog);
        auto* anims = dialog->findChild<QListWidget*>("GltfAnims");
        for (int row : chosen) anims->item(row)->setSelected(true);
        const auto imported = chosen.isEmpty() ? anims->count() : chosen.size();
        if (at < 0) {
            dialog->findChild<QCheckBox*>("GltfReplace")->setChecked(true);
        } else {
            dialog->findChild<QSpinBox*>("GltfAt")->setValue(at);
        }
        if (redirect >= 0) {
            dialog->findChild<QCheckBox*>("GltfRedirectOn")->setChecked(true);
            dialog->findChild<QSpinBox*>("GltfRedirect")->setValue(redirect);
        }
        const WadObjectSet before = e->Window->objectSet().WadData;
        Press(dialog);
        dialog = e->Window->findChild<GltfImportDialog*>();
        QVERIFY2(!dialog, dialog ? qPrintable(dialog->findChild<QLabel*>("Problems")->text()) : "");
        QVERIFY2(e->Fake.Messages.isEmpty(), qPrintable(e->Fake.MessageTexts().join("\n")));
        QCOMPARE(StateIDs(*e), stateIDs);
        QCOMPARE(e->List("AniLst")->ListIndex(), at < 0 ? 0 : at);  // the first imported line
        if (chosen.isEmpty() && at < 0) QCOMPARE(e->Window->objectSet().WadData, before);
        QCOMPARE(e->Get<QLabel>("StatusNote")->text(),
                 QString("Imported %1 animation(s) from all.glb")
                     .arg(imported));
        Trigger(*e, "Mnu_Edit_Undo");
        e->Fake.Answers << Path("undone.was");
        QVERIFY(e->Window->Mnu_File_SaveAs_Click());
        QCOMPARE(FileBytes(Path("undone.wad")), original);
    }

    // A link that would lead nowhere refuses the import in the dialog, which stays open with
    // the reason and changes nothing; the same with a redirect imports.
    void gltfImportRefusedThenRedirected() {
        auto e = std::make_unique<Editor>(WriteSet(LinkedFigureSet(), dir_->path(), "s"));
        e->Fake.Answers << Path("all.glb");
        e->Get<QAction>("Mnu_File_ExportGltf")->trigger();
        const WadObjectSet before = e->Window->objectSet().WadData;
        GltfImportDialog* dialog = OpenImport(*e, Path("all.glb"));
        QVERIFY(dialog);
        // Animation 0 alone in place of the list: its link to animation 1 leads nowhere.
        dialog->findChild<QListWidget*>("GltfAnims")->item(0)->setSelected(true);
        dialog->findChild<QCheckBox*>("GltfReplace")->setChecked(true);
        Press(dialog);
        QCOMPARE(e->Window->findChild<GltfImportDialog*>(), dialog);
        QVERIFY(dialog->isVisible());
        auto* problems = dialog->findChild<QLabel*>("Problems");
        QVERIFY(problems->isVisibleTo(dialog));
        QVERIFY2(problems->text().startsWith("Refused:\n") &&
                     problems->text().contains("leads to position 1 of the source moveable"),
                 qPrintable(problems->text()));
        QVERIFY(e->Window->objectSet().WadData == before);
        QVERIFY(!e->Window->HasUnsavedEdits());
        QVERIFY(!e->Get<QAction>("Mnu_Edit_Undo")->isEnabled());
        QVERIFY(e->Fake.Messages.isEmpty());

        dialog->findChild<QCheckBox*>("GltfRedirectOn")->setChecked(true);
        dialog->findChild<QSpinBox*>("GltfRedirect")->setValue(0);
        Press(dialog);
        QVERIFY(!e->Window->findChild<GltfImportDialog*>());
        QCOMPARE(StateIDs(*e), QStringList({"100"}));
        // It leads to itself now.
        const WadObjectSet& wad = e->Window->objectSet().WadData;
        QCOMPARE(wad.Animations[0].NextAnimation(), int16_t{0});
        QCOMPARE(e->Get<QAction>("Mnu_Edit_Undo")->text(), QString("&Undo Import glTF"));
        Trigger(*e, "Mnu_Edit_Undo");
        QCOMPARE(e->Window->objectSet().WadData, before);
    }

    // Refusals in the window's style: an export onto a member of the set, an import of a file
    // that is no glTF, is missing or has another skeleton; nothing changes.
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

        // Files that cannot be read at all: a message naming the file before any dialog.
        QFile junk(Path("junk.glb"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a glTF file at all");
        junk.close();
        {
            Editor figure(WriteSet(FigureSet(), dir_->path(), "figure"));
            figure.Fake.Answers << Path("figure.glb");
            figure.Get<QAction>("Mnu_File_ExportGltf")->trigger();
            QVERIFY(QFile::exists(Path("figure.glb")));
        }
        const WadObjectSet before = e->Window->objectSet().WadData;
        const struct {
            const char* File;
            const char* Why;
        } files[] = {{"junk.glb", ""}, {"missing.glb", ""}, {"figure.glb", "joints"}};
        for (const auto& file : files) {
            e->Fake.Messages.clear();
            e->Fake.Answers << Path(file.File);
            e->Window->Mnu_File_ImportGltf_Click();
            QVERIFY(!e->Window->findChild<GltfImportDialog*>());
            QCOMPARE(e->Fake.Messages.size(), 1);
            const QString text = e->Fake.Messages[0].Text;
            QVERIFY2(text.startsWith("The animations cannot be imported from glTF.") &&
                         text.contains(file.File) && text.contains(file.Why),
                     qPrintable(text));
            QCOMPARE(e->Window->objectSet().WadData, before);
            QVERIFY(!e->Window->HasUnsavedEdits());
            QVERIFY(!e->Get<QAction>("Mnu_Edit_Undo")->isEnabled());
        }
    }
};

QTEST_MAIN(TestSavingAndGltf)
#include "test_saving_and_gltf.moc"
