// One object selection in the real window: the write-back of the previous moveable's 2,000
// animations, the extraction of the next moveable's 2,000 and the refill of both lists; with
// the preview seen, until its first picture of a LARA-sized figure is painted.
// Run by hand: bench_selection_ui -iterations 10 (QT_QPA_PLATFORM=offscreen), not part of the
// test suite.

#include <QCoreApplication>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QTest>

#include "editor_support.h"
#include "generator/figure.h"
#include "ui/AnimPreview.h"

namespace {

constexpr int kAnimations = 2000;
// Splits each box face of the figure so that it has about as many polygons as LARA.
constexpr int32_t kLaraSizedDetail = 4;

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
};

QTEST_MAIN(BenchSelectionUi)
#include "bench_selection_ui.moc"
