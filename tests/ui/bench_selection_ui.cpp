// One object selection in the real window: the write-back of the previous moveable's 2,000
// animations, the extraction of the next moveable's 2,000 and the refill of both lists; with
// the preview seen, until its first picture of a LARA-sized figure is painted.
// Run by hand: bench_selection_ui -iterations 10 (QT_QPA_PLATFORM=offscreen), not part of the
// test suite. tableEdits times Duplicate and Delete on a LARA-sized moveable of 710 animations
// until the window is repainted, side by side with a selection of that moveable.

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "editor_support.h"
#include "generator/figure.h"
#include "ui/AnimPreview.h"

namespace {

constexpr int kAnimations = 2000;
// Splits each box face of the figure so that it has about as many polygons as LARA.
constexpr int32_t kLaraSizedDetail = 4;

// Two moveables of count animations each, so every selection stores one and loads the other.
ObjectSet TwoLargeMoveables(int count = kAnimations) {
    SetShape shape;
    shape.Moveables = 2;
    shape.MaxAnimsPerMoveable = 3 * count;
    shape.KeyframeWordsPerAnim = 40;
    shape.CommandsPerAnim = 3;
    ObjectSet set;
    for (shape.Seed = 1;; ++shape.Seed) {
        set = GenerateObjectSet(shape);
        if (set.WadData.NumAnimations >= 2 * count) break;
    }
    WadObjectSet& wad = set.WadData;
    wad.Animations.resize(static_cast<size_t>(2 * count));
    wad.NumAnimations = 2 * count;
    // Every link leads into the two runs.
    for (WadAnimation& a : wad.Animations)
        a.SetNextAnimation(static_cast<int16_t>(a.NextAnimation() % (2 * count)));
    for (WadDispatch& d : wad.Dispatches)
        d.SetNextAnimation(static_cast<int16_t>(d.NextAnimation() % (2 * count)));
    wad.Moveables[0].SetAnimIndex(0);
    wad.Moveables[1].SetAnimIndex(static_cast<int16_t>(count));
    GiveFigures(wad, kLaraSizedDetail);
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

    // Without the preview (its area closed) the selection is what it was before there was one.
    // With it, until its first picture is made and painted, the preview's area floating (so
    // that painting it paints nothing else) at the size it has beside the lists at the window's
    // first size, or at 640 x 480. The "window painted" rows paint the whole window instead,
    // the lists just filled included, as the user sees a selection; there the preview stays
    // docked.
    void selection_data() {
        QTest::addColumn<bool>("eventLoop");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("paintWindow");
        const QSize docked, large(640, 480);
        const auto row = [](const char* name, bool eventLoop, bool preview, QSize picture,
                            bool paintWindow) {
            QTest::newRow(name) << eventLoop << preview << picture << paintWindow;
        };
        row("no preview", false, false, docked, false);
        row("first picture", false, true, docked, false);
        row("first picture 640x480", false, true, large, false);
        row("no preview, window painted", false, false, docked, true);
        row("first picture, window painted", false, true, docked, true);
        row("yield runs the event loop, no preview", true, false, docked, false);
        row("yield runs the event loop, first picture", true, true, docked, false);
    }
    void selection() {
        QFETCH(bool, eventLoop);
        QFETCH(bool, preview);
        QFETCH(QSize, picture);
        QFETCH(bool, paintWindow);
        Editor e(path_);
        if (eventLoop) e.Fake.OnYield = [] { QCoreApplication::processEvents(); };
        auto* p = e.Get<AnimPreview>("AnimPreview");
        QWidget* canvas = e.Get<QWidget>("PreviewCanvas");
        ListBox* objects = e.List("ObjLst");
        objects->SetListIndex(0);
        auto* dock = e.Get<QDockWidget>("PreviewDock");
        QVERIFY(QTest::qWaitForWindowExposed(e.Window.get()));
        QCoreApplication::processEvents();
        dock->setVisible(preview);
        if (preview && !paintWindow) {
            const QSize size = picture.isValid() ? picture : canvas->size();
            dock->setFloating(true);
            dock->resize(dock->size() + size - canvas->size());
            QCoreApplication::processEvents();
            QCOMPARE(canvas->size(), size);
            qInfo("picture %dx%d", size.width(), size.height());
        }
        p->SetPlaying(false);  // the pictures counted are those of the selections
        int next = 1;
        const int made = p->ImagesMade();
        int selections = 0;
        QBENCHMARK {
            objects->SetListIndex(next);
            if (paintWindow) {
                e.Window->repaint();
            } else if (preview) {
                canvas->repaint();
            }
            next = 1 - next;
            ++selections;
        }
        QCOMPARE(e.List("AniLst")->count(), kAnimations);
        if (preview) {
            QVERIFY(p->ImagesMade() - made >= selections);
        } else {
            QCOMPARE(p->ImagesMade(), made);
        }
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // Duplicate of the animation at line 300 and Delete of the copy on a moveable of 710
    // animations, each until the window is repainted, against a selection of that moveable
    // (the other one selected before), measured in one run; the ratio is printed.
    void tableEdits() {
        constexpr int kLara = 710;
        const QString path = WriteSet(TwoLargeMoveables(kLara), sets_.path(), "lara");
        Editor e(path);
        ListBox* objects = e.List("ObjLst");
        ListBox* anims = e.List("AniLst");
        QVERIFY(QTest::qWaitForWindowExposed(e.Window.get()));
        objects->SetListIndex(0);
        QCoreApplication::processEvents();
        QAction* duplicate = e.Get<QAction>("Mnu_Animation_Duplicate");
        QAction* erase = e.Get<QAction>("Mnu_Animation_Delete");
        const int rounds = 10;
        qint64 selectNs = 0, duplicateNs = 0, deleteNs = 0;
        QElapsedTimer t;
        for (int i = 0; i < rounds; ++i) {
            objects->SetListIndex(1);
            e.Window->repaint();
            t.start();
            objects->SetListIndex(0);
            e.Window->repaint();
            selectNs += t.nsecsElapsed();
            QCOMPARE(anims->count(), kLara);

            anims->SetListIndex(300);
            t.start();
            duplicate->trigger();
            e.Window->repaint();
            duplicateNs += t.nsecsElapsed();
            QCOMPARE(anims->count(), kLara + 1);
            QCOMPARE(anims->ListIndex(), 301);
            t.start();
            erase->trigger();
            e.Window->repaint();
            deleteNs += t.nsecsElapsed();
            QCOMPARE(anims->count(), kLara);
        }
        QVERIFY2(e.Fake.Messages.isEmpty(), qPrintable(e.Fake.MessageTexts().join('\n')));
        const double select = double(selectNs) / rounds / 1e6;
        const double dup = double(duplicateNs) / rounds / 1e6;
        const double del = double(deleteNs) / rounds / 1e6;
        qInfo("710 animations: selection %.2f ms, duplicate %.2f ms (%.2fx), delete %.2f ms "
              "(%.2fx)",
              select, dup, dup / select, del, del / select);
    }
};

QTEST_MAIN(BenchSelectionUi)
#include "bench_selection_ui.moc"
