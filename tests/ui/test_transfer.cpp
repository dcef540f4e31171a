// Export and Import: their buttons are there while an animation line is selected.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "anim/transfer.h"
#include "anim/working.h"
#include "editor_support.h"

namespace {

// Maps a list position to its animation: the position indexes AnimOrder, and that entry indexes
// WorkAnims, so after AniUp the two indexes differ.
const WorkAnimation& AnimAt(const Editor& e, int position) {
    const WorkingSet& ws = e.Window->workingSet();
    return ws.WorkAnims[static_cast<size_t>(ws.AnimOrder[static_cast<size_t>(position)])];
}

// Compares the counts, the keyframe words and the animation record, so a test can tell whether an
// import replaced an animation or left it unchanged.
bool SameAnimation(const WorkAnimation& a, const WorkAnimation& b) {
    return a.KeyframeWordCount == b.KeyframeWordCount && a.FrameCount == b.FrameCount &&
           a.KeyframeWords == b.KeyframeWords && a.Animation == b.Animation;
}

}  // namespace

class TestTransfer : public WindowTest {
    Q_OBJECT

    std::unique_ptr<Editor> Start() {
        // Each editor writes a fresh set named "s" into the temporary folder and selects object 0,
        // whose animations the tests pick by position.
        auto e = std::make_unique<Editor>(WriteSet(SetWithStateIDs({5, 6, 7}), dir_->path(), "s"));
        e->SelectObject(0);
        return e;
    }

  private slots:
    void buttonsFollowTheSelection() {
        auto e = Start();
        QVERIFY(!e->Get<QPushButton>("Export")->isEnabled());
        QVERIFY(!e->Get<QPushButton>("Import")->isEnabled());
        e->SelectAnimation(1);
        QVERIFY(e->Get<QPushButton>("Export")->isEnabled());
        QVERIFY(e->Get<QPushButton>("Import")->isEnabled());
        e->Click("Export");
        QCOMPARE(e->Fake.Dialogs.size(), 2);  // the start-up Open, then Export's
        QVERIFY(e->Fake.Dialogs[1].Save);
        e->SelectObject(2);  // no animations: no line
        QVERIFY(!e->Get<QPushButton>("Export")->isEnabled());
        QVERIFY(!e->Get<QPushButton>("Import")->isEnabled());
    }

    // Export writes the animation of the selected line, whatever its position; importing the
    // file at another line replaces that line's animation, marks the set, and leaves the line
    // text until the next refresh.
    void exportThenImport() {
        auto e = Start();
        e->SelectAnimation(2);
        e->Click("AniUp");  // "Animation 2" now stands at position 1
        // Taken by value so that the later import at position 0 cannot change the expected
        // animation.
        const WorkAnimation exported = AnimAt(*e, 1);
        QCOMPARE(exported.Animation.StateID(), int16_t{7});
        // Clearing the recorded dialogs lets the count below cover only Export's dialog; the
        // queued answer is what that save dialog returns.
        e->Fake.Dialogs.clear();
        e->Fake.Answers << Path("two.trl");
        e->Window->Export_Click();
        QCOMPARE(e->Fake.Dialogs.size(), 1);
        QVERIFY(e->Fake.Dialogs[0].Save);
        QCOMPARE(e->Fake.Dialogs[0].Dialog.Filter, QString("Lara Animations(*.trl)|*.trl"));
        QVERIFY(e->Fake.Dialogs[0].Dialog.FileName.isEmpty());
        QVERIFY(e->Fake.Dialogs[0].Dialog.InitialFolder.isEmpty());
        // The written file is a 48-byte header plus two bytes per keyframe word, so three words
        // would give 54 bytes.
        QCOMPARE(FileBytes(Path("two.trl")).size(), 48 + 2 * exported.KeyframeWordCount);

        e->SelectAnimation(0);
        const QString lineBefore = e->List("AniLst")->item(0)->text();
        e->Fake.Answers << Path("two.trl");
        e->Window->Import_Click();
        QVERIFY(e->Fake.Messages.isEmpty());
        QVERIFY(SameAnimation(AnimAt(*e, 0), exported));
        QVERIFY(e->Window->workingSet().KeyframesChanged);
        // Import changes the data but not the list text, which still shows the old line until
        // UpdateAniLst rebuilds it.
        QCOMPARE(e->List("AniLst")->item(0)->text(), lineBefore);
        e->Window->UpdateAniLst();
        // After the refresh, position 0 carries state ID 7 from the imported animation.
        QCOMPARE(e->List("AniLst")->item(0)->text(), QString("Animation 0 - StateID 7"));
    }

    // An import reaches the saved set through Save As with its keyframe words appended, and a
    // later selection appends nothing more.
    void importReachesTheSavedSet() {
        auto e = Start();
        e->SelectAnimation(0);
        WorkAnimation source = AnimAt(*e, 0);
        // Distinct words and state ID 42 make the imported animation easy to find in the saved
        // set.
        source.KeyframeWords = {11, 22, 33};
        source.KeyframeWordCount = 3;
        source.Animation.SetStateID(42);
        FileError err;
        QVERIFY(WriteTransferFile(QFile::encodeName(Path("in.trl")).toStdString(), source, err));
        e->Fake.Answers << Path("in.trl");
        e->Window->Import_Click();
        // Word count after the import; the saved copy is checked against this count to show the
        // words were appended.
        const int32_t wordsBefore = e->Window->objectSet().WadData.NumKeyframeWords;

        e->Fake.Answers << Path("saved.was");
        e->Window->Mnu_File_SaveAs_Click();
        QVERIFY(e->Fake.Messages.isEmpty());
        ObjectSet saved;
        SampleToInfoTable table{};
        SetError setErr;
        QVERIFY(LoadObjectSet(QFile::encodeName(Path("saved.was")).toStdString(), saved, table,
                              setErr));
        const WadAnimation& first = saved.WadData.Animations[0];
        QCOMPARE(first.StateID(), int16_t{42});
        // KeyframeOffset is in bytes, so halving it gives the word index; an offset of at least
        // twice the earlier count places the words after the existing ones.
        const auto at = static_cast<size_t>(first.KeyframeOffset() / 2);
        QVERIFY(first.KeyframeOffset() >= 2 * wordsBefore);
        QCOMPARE(saved.WadData.Keyframes[at], int16_t{11});
        QCOMPARE(saved.WadData.Keyframes[at + 2], int16_t{33});

        // Selecting another object must not append the imported words a second time, and the
        // in-memory data must still match what was saved.
        const int32_t wordsSaved = e->Window->objectSet().WadData.NumKeyframeWords;
        e->SelectObject(1);
        QCOMPARE(e->Window->objectSet().WadData.NumKeyframeWords, wordsSaved);
        QVERIFY(e->Window->objectSet().WadData == saved.WadData);
    }

    // Without a selected line neither command shows its dialog.
    void noLineSelectedDoesNothing() {
        auto e = Start();
        e->Fake.Dialogs.clear();
        // Two answers are queued, one for each command; if either dialog were shown, the file
        // would be written or read.
        e->Fake.Answers << Path("x.trl") << Path("x.trl");
        e->Window->Export_Click();
        e->Window->Import_Click();
        QVERIFY(e->Fake.Dialogs.isEmpty());
        QVERIFY(!QFile::exists(Path("x.trl")));
    }

    // No answers are queued, so both dialogs come back cancelled; the three dialogs are the
    // start-up Open, Export's and Import's.
    void cancelledDialogsDoNothing() {
        auto e = Start();
        e->SelectAnimation(0);
        const WorkAnimation before = AnimAt(*e, 0);
        e->Window->Export_Click();
        e->Window->Import_Click();
        QCOMPARE(e->Fake.Dialogs.size(), 3);
        QVERIFY(SameAnimation(AnimAt(*e, 0), before));
        QVERIFY(!e->Window->workingSet().KeyframesChanged);
        QVERIFY(e->Fake.Messages.isEmpty());
    }

    // Files that cannot be written or read: a message naming the file, the working set as it
    // was.
    void failures_data() {
        // Each row chooses the command, the file name inside the temporary folder and any bytes to
        // place there first.
        QTest::addColumn<bool>("import");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("export into a missing folder") << false << "missing/out.trl" << QByteArray();
        QTest::newRow("export onto the set's own .wad") << false << "s.WAD" << QByteArray();
        QTest::newRow("import a missing file") << true << "absent.trl" << QByteArray();
        // One byte short of the 48-byte header.
        QTest::newRow("import a short file") << true << "short.trl" << QByteArray(47, '\0');
        QByteArray tooFewWords(48, '\0');
        tooFewWords[0] = 5;  // five keyframe words declared, none there
        QTest::newRow("import declared words missing") << true << "few.trl" << tooFewWords;
        QByteArray negative(48, '\0');
        // The count is read from the first four bytes, starting with the low byte, so setting the
        // top bit of byte 3 makes it negative.
        negative[3] = '\x80';
        QTest::newRow("import negative count") << true << "negative.trl" << negative;
    }
    void failures() {
        QFETCH(bool, import);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        // An empty content means no file is written, which the missing-file and missing-folder
        // rows depend on.
        if (!content.isEmpty()) {
            QFile f(Path(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto e = Start();
        // The editor starts only after the test file exists, so that file sits beside the set's
        // own files.
        e->SelectAnimation(1);
        const WorkAnimation before = AnimAt(*e, 1);
        e->Fake.Answers << Path(file);
        if (import) {
            e->Window->Import_Click();
        } else {
            e->Window->Export_Click();
        }
        QCOMPARE(e->Fake.Messages.size(), 1);
        QVERIFY2(e->Fake.Messages[0].Text.contains(Path(file)),
                 qPrintable(e->Fake.Messages[0].Text));
        QCOMPARE(e->Fake.Messages[0].Title, QString("Tessivane"));
        QVERIFY(SameAnimation(AnimAt(*e, 1), before));
        // A failed command must not mark the set as changed.
        QVERIFY(!e->Window->workingSet().KeyframesChanged);
    }
};

// Generates main, which runs every private slot of TestTransfer and runs failures once for each
// data row.
QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
