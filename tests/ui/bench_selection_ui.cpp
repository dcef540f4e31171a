// One object selection in the real window: the write-back of the previous moveable's 2,000
// animations, the extraction of the next moveable's 2,000 and the refill of both lists.
// Run by hand: bench_selection_ui (QT_QPA_PLATFORM=offscreen), not part of the test suite.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "editor_support.h"

namespace {

constexpr int kAnimations = 2000;

// Two moveables of kAnimations animations each, so every selection stores one and loads the
// other.
ObjectSet TwoLargeMoveables() {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 3 * kAnimations;
    shape.KeyframeWordsPerAnim = 40;
    shape.CommandsPerAnim = 3;
    ObjectSet set;
    for (shape.Seed = 1;; ++shape.Seed) {
        set = GenerateObjectSet(shape);
        if (set.WadData.NumAnimations >= 2 * kAnimations) break;
    }
    WadObjectSet& wad = set.WadData;
    wad.Animations.resize(2 * kAnimations);
    wad.NumAnimations = 2 * kAnimations;
    wad.Moveables[0].SetAnimIndex(0);
    wad.Moveables[1].SetAnimIndex(kAnimations);
    return set;
}

}  // namespace

class BenchSelectionUi : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QTemporaryDir sets_;
    QString path_;

  private slots:
    void initTestCase() {
        UseTemporaryConfigFolder(config_.path());
        path_ = WriteSet(TwoLargeMoveables(), sets_.path(), "large");
    }

    void selection_data() {
        QTest::addColumn<bool>("eventLoop");
        QTest::newRow("yield does nothing") << false;
        QTest::newRow("yield runs the event loop") << true;
    }
    void selection() {
        QFETCH(bool, eventLoop);
        Editor e(path_);
        if (eventLoop) e.Fake.OnYield = [] { QCoreApplication::processEvents(); };
        ListBox* objects = e.List("ObjLst");
        objects->SetListIndex(0);
        int next = 1;
        QBENCHMARK {
            objects->SetListIndex(next);
            next = 1 - next;
        }
        QCOMPARE(e.List("AniLst")->count(), kAnimations);
        QVERIFY(e.Fake.Messages.isEmpty());
    }
};

QTEST_MAIN(BenchSelectionUi)
#include "bench_selection_ui.moc"
