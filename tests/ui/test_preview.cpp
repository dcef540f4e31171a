// The preview area: it follows the selection, stays on an animation the list moves, shows the
// working set's keyframes, plays, steps and pauses, and makes pictures only when they are seen.

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "editor_support.h"
#include "anim/working.h"
#include "generator/heavy.h"
#include "preview/pose.h"
#include "preview/render.h"
#include "ui/AnimPreview.h"

namespace {

constexpr int kMinFrames = 4;

int FramesOf(const WadAnimation& a) {
    return PlayedFrames(a);
}

// Walking figures on moveables 0 and 1, none on moveable 2 (it has no animations). Moveable 0
// has at least three animations of different lengths, each of a few frames, so the preview's
// frame count tells them apart.
ObjectSet FigureSet() {
    SetShape shape;
    shape.Moveables = 3;
    shape.MaxAnimsPerMoveable = 4;
    shape.CommandsPerAnim = 0;
    shape.FigureDetail = 1;
    for (shape.Seed = 1;; ++shape.Seed) {
        ObjectSet set = GenerateObjectSet(shape);
        const WadObjectSet& wad = set.WadData;
        const int16_t first = wad.Moveables[0].AnimIndex();
        const int16_t next = wad.Moveables[1].AnimIndex();
        if (first != 0 || next < 3 || wad.Moveables[2].NumMeshes() != 0) continue;
        QSet<int> lengths;
        for (int i = 0; i < next; ++i) {
            if (FramesOf(wad.Animations[static_cast<size_t>(i)]) >= kMinFrames) {
                lengths.insert(FramesOf(wad.Animations[static_cast<size_t>(i)]));
            }
        }
        if (lengths.size() == next) return set;
    }
}

}  // namespace

class TestPreview : public WindowTest {
    Q_OBJECT

    std::unique_ptr<Editor> Start() {
        auto e = std::make_unique<Editor>(WriteSet(FigureSet(), dir_->path(), "figures"));
        e->SelectObject(0);
        return e;
    }
    static AnimPreview* Preview(const Editor& e) { return e.Get<AnimPreview>("AnimPreview"); }
    static QString FrameLabel(const Editor& e) { return e.Get<QLabel>("PreviewFrame")->text(); }
    // The frames of the animation at a list position, from the working set.
    static int FramesAt(const Editor& e, int position) {
        return FramesOf(WorkAnimAt(e.Window->workingSet(), position)->Animation);
    }
    static void Press(const Editor& e, const char* tool) {
        QTest::mouseClick(e.Get<QToolButton>(tool), Qt::LeftButton);
    }
    // A picture shows the model: it has pixels other than the background.
    static int ModelPixels(const QImage& image) {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        const auto background = UnpackRGBA(kPreviewBackground);
        const QColor bg(background[0], background[1], background[2]);
        int n = 0;
        for (int y = 0; y < rgba.height(); ++y) {
            for (int x = 0; x < rgba.width(); ++x) n += rgba.pixelColor(x, y) != bg;
        }
        return n;
    }

  private slots:
    // Below the details, beside the original layout, which keeps its size; no set shows a note
    // in place of a picture, a set opened plays its first moveable's first animation.
    void dockBesideTheLists() {
        Editor e(WriteSet(FigureSet(), dir_->path(), "figures"));
        auto* dock = e.Get<QDockWidget>("PreviewDock");
        QVERIFY(dock);
        QCOMPARE(dock->windowTitle(), QString("Preview"));
        QCOMPARE(e.Window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QCOMPARE(dock->widget(), static_cast<QWidget*>(Preview(e)));
        QCOMPARE(e.Window->centralWidget()->size(), QSize(498, 436));
        QVERIFY(dock->geometry().top() >= e.Get<QDockWidget>("DetailsDock")->geometry().bottom());
        QCOMPARE(Preview(e)->Note(), QString());
        QVERIFY(ModelPixels(Preview(e)->Image()) > 100);
        QVERIFY(e.Get<QToolButton>("PreviewPlay")->isEnabled());
        Editor none;
        QCOMPARE(Preview(none)->Note(), QString("Nothing to show"));
        QVERIFY(Preview(none)->Image().isNull());
        QCOMPARE(FrameLabel(none), QString());
        QVERIFY(!none.Get<QToolButton>("PreviewPlay")->isEnabled());
    }

    // A moveable shows its first animation until a line is selected; each line selected shows
    // its animation from frame 0, with the slider and the label over its frames.
    void followsTheSelection() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        auto* slider = e->Get<QSlider>("PreviewSlider");
        QCOMPARE(p->Note(), QString());
        QCOMPARE(p->Frames(), FramesAt(*e, 0));
        QVERIFY(ModelPixels(p->Image()) > 100);
        // The picture fills the area, in device pixels.
        QWidget* canvas = e->Get<QWidget>("PreviewCanvas");
        QCOMPARE(p->Image().size(), canvas->size() * canvas->devicePixelRatioF());
        for (int line : {2, 1, 0}) {
            p->SetFrame(2);
            e->SelectAnimation(line);
            const int n = FramesAt(*e, line);
            QCOMPARE(p->Frames(), n);
            QCOMPARE(p->Frame(), 0);
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), n - 1);
            QCOMPARE(FrameLabel(*e), QString("frame 0 of %1").arg(n));
            QVERIFY(ModelPixels(p->Image()) > 100);
        }
        // Another moveable, and back.
        e->SelectObject(1);
        QCOMPARE(p->Frames(), FramesAt(*e, 0));
        QVERIFY(ModelPixels(p->Image()) > 100);
    }

    // The animation moves and the preview stays on it: same frame, same picture. So does a
    // StateID edit, an undo and a redo.
    void staysOnTheMovedAnimation() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        e->SelectAnimation(1);
        const int n = FramesAt(*e, 1);
        p->SetPlaying(false);
        p->SetFrame(2);
        const QImage before = p->Image();
        const auto same = [&](const char* step) {
            QVERIFY2(p->Frames() == n, step);
            QVERIFY2(p->Frame() == 2, step);
            QVERIFY2(p->Image() == before, step);
            QVERIFY2(FrameLabel(*e) == QString("frame 2 of %1").arg(n), step);
        };
        e->Click("AniDown");
        QCOMPARE(e->List("AniLst")->ListIndex(), 2);
        same("down");
        e->Click("AniUp");
        e->Click("AniUp");
        QCOMPARE(e->List("AniLst")->ListIndex(), 0);
        same("up twice");
        e->Get<QLineEdit>("AniID")->setText("2");
        e->Click("UpdateID");
        same("change");
        QTest::keyClicks(e->Get<QLineEdit>("StateID"), "7");
        same("StateID");
        e->Get<QAction>("Mnu_Edit_Undo")->trigger();
        same("undo");
        e->Get<QAction>("Mnu_Edit_Redo")->trigger();
        same("redo");
        // Another line is another animation: from its first frame.
        e->SelectAnimation(0);
        QCOMPARE(p->Frame(), 0);
    }

    // The slider, the label and the picture go together; every frame has its own picture.
    void sliderAndLabel() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        p->SetPlaying(false);
        auto* slider = e->Get<QSlider>("PreviewSlider");
        const int n = p->Frames();
        const QImage first = p->Image();
        slider->setValue(n - 1);
        QCOMPARE(p->Frame(), n - 1);
        QCOMPARE(FrameLabel(*e), QString("frame %1 of %2").arg(n - 1).arg(n));
        QVERIFY(p->Image() != first);
        p->SetFrame(1);
        QCOMPARE(slider->value(), 1);
        QCOMPARE(FrameLabel(*e), QString("frame 1 of %1").arg(n));
        // Frames beyond the animation stay at its ends.
        p->SetFrame(n + 5);
        QCOMPARE(p->Frame(), n - 1);
        p->SetFrame(-3);
        QCOMPARE(p->Frame(), 0);
        QCOMPARE(p->Image(), first);
    }

    // Playing moves on by itself; paused it stays; stepping pauses, moves one frame and goes
    // round at the ends.
    void playPauseAndStepping() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        auto* play = e->Get<QToolButton>("PreviewPlay");
        QVERIFY(p->Playing());
        QCOMPARE(play->text(), QString("Pause"));
        QTRY_VERIFY(p->Frame() > 0);

        Press(*e, "PreviewPlay");
        QVERIFY(!p->Playing());
        QCOMPARE(play->text(), QString("Play"));
        const int paused = p->Frame();
        QTest::qWait(5 * AnimPreview::kTickMs);
        QCOMPARE(p->Frame(), paused);

        Press(*e, "PreviewPlay");
        QVERIFY(p->Playing());
        Press(*e, "PreviewNext");
        QVERIFY(!p->Playing());
        const int n = p->Frames();
        p->SetFrame(n - 2);
        Press(*e, "PreviewNext");
        QCOMPARE(p->Frame(), n - 1);
        Press(*e, "PreviewNext");
        QCOMPARE(p->Frame(), 0);
        Press(*e, "PreviewPrevious");
        QCOMPARE(p->Frame(), n - 1);
        Press(*e, "PreviewPrevious");
        QCOMPARE(p->Frame(), n - 2);
        QCOMPARE(FrameLabel(*e), QString("frame %1 of %2").arg(n - 2).arg(n));
    }

    // A moveable without meshes says so; its controls rest and nothing plays.
    void emptyState() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        e->SelectObject(2);
        QCOMPARE(p->Note(), QString("No meshes to show"));
        QVERIFY(e->Get<QLabel>("PreviewNote")->isVisible());
        QCOMPARE(e->Get<QLabel>("PreviewNote")->text(), QString("No meshes to show"));
        QVERIFY(p->Image().isNull());
        QCOMPARE(FrameLabel(*e), QString());
        for (const char* name :
             {"PreviewPlay", "PreviewPrevious", "PreviewNext", "PreviewSlider"}) {
            QVERIFY2(!e->Get<QWidget>(name)->isEnabled(), name);
        }
        const int made = p->ImagesMade();
        QTest::qWait(5 * AnimPreview::kTickMs);
        QCOMPARE(p->ImagesMade(), made);
        // A moveable with meshes brings the picture back.
        e->SelectObject(0);
        QCOMPARE(p->Note(), QString());
        QVERIFY(e->Get<QWidget>("PreviewPlay")->isEnabled());
        QVERIFY(ModelPixels(p->Image()) > 100);
    }

    // A set whose 65,535 mesh pointers all name one mesh of 65,535 quads: the picture comes
    // within the preview's limits, and the frame label says that part is left out.
    void modelBeyondTheLimits() {
        auto e =
            std::make_unique<Editor>(WriteSet(SharedMeshSet(65535, 65535), dir_->path(), "heavy"));
        e->SelectObject(0);
        AnimPreview* p = Preview(*e);
        QCOMPARE(p->Note(), QString());
        QVERIFY(ModelPixels(p->Image()) > 0);
        QVERIFY2(FrameLabel(*e).endsWith(QLatin1String(" - too large: only part is shown")),
                 qPrintable(FrameLabel(*e)));
        e->SelectObject(1);
        QVERIFY(!FrameLabel(*e).contains(QLatin1String("too large")));
    }

    // Textured and flat give different pictures of the same frame; back to textured gives the
    // first one again.
    void texturedAndFlat() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        p->SetPlaying(false);
        auto* textured = e->Get<QCheckBox>("PreviewTextured");
        QVERIFY(textured->isChecked());
        QVERIFY(p->View().Textured);
        const QImage withTextures = p->Image();
        textured->click();
        QVERIFY(!p->View().Textured);
        const QImage flat = p->Image();
        QVERIFY(flat != withTextures);
        QVERIFY(ModelPixels(flat) > 100);
        textured->click();
        QVERIFY(p->View().Textured);
        QCOMPARE(p->Image(), withTextures);
    }

    // Dragging turns the model, the wheel brings it closer or farther.
    void orbitAndZoom() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        p->SetPlaying(false);
        QWidget* canvas = e->Get<QWidget>("PreviewCanvas");
        const QImage before = p->Image();
        const PreviewView start = p->View();
        const QPoint middle = canvas->rect().center();
        QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
        QMouseEvent move(QEvent::MouseMove, middle + QPoint(40, 10), canvas->mapToGlobal(middle),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(40, 10));
        QCOMPARE(p->View().Yaw, start.Yaw + 20.0);
        QCOMPARE(p->View().Pitch, start.Pitch + 5.0);
        QVERIFY(p->Image() != before);

        const int pixels = ModelPixels(p->Image());
        QWheelEvent wheel(QPointF(middle), canvas->mapToGlobal(QPointF(middle)), QPoint(),
                          QPoint(0, 2 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(canvas, &wheel);
        QVERIFY(p->View().Zoom > start.Zoom);
        QVERIFY(ModelPixels(p->Image()) > pixels);  // closer: larger
        p->ZoomSteps(-100 * 120);
        QVERIFY(p->View().Zoom > 0);
    }

    // An import shows the imported keyframes at once; undone, the old ones.
    void followsAnImport() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        e->SelectAnimation(2);
        const int longer = FramesAt(*e, 2);
        e->Fake.Answers << Path("two.trl");
        e->Window->Export_Click();
        e->SelectAnimation(0);
        const int shorter = FramesAt(*e, 0);
        QVERIFY(longer != shorter);
        e->Fake.Answers << Path("two.trl");
        e->Window->Import_Click();
        QVERIFY(e->Fake.Messages.isEmpty());
        QCOMPARE(p->Frames(), longer);
        // Undone at a frame the shorter animation does not have: its last one.
        p->SetPlaying(false);
        p->SetFrame(longer - 1);
        e->Get<QAction>("Mnu_Edit_Undo")->trigger();
        QCOMPARE(p->Frames(), shorter);
        QCOMPARE(p->Frame(), shorter - 1);
        QCOMPARE(FrameLabel(*e), QString("frame %1 of %2").arg(shorter - 1).arg(shorter));
    }

    // Records that do not fit what the set holds draw what they can: every line, every frame,
    // textured and flat, without a message.
    void recordsThatDoNotFit_data() {
        QTest::addColumn<QString>("broken");
        for (const char* row :
             {"mesh pointers past the mesh data", "links index past the links",
              "keyframe slots wider than the words held", "frames that end before they start",
              "texture samples on pages the set lacks"}) {
            QTest::newRow(row) << QString(row);
        }
    }
    void recordsThatDoNotFit() {
        QFETCH(QString, broken);
        ObjectSet set = FigureSet();
        WadObjectSet& wad = set.WadData;
        const int16_t animations = wad.Moveables[1].AnimIndex();
        if (broken.startsWith("mesh pointers")) {
            for (int32_t& pointer : wad.MeshPointers) pointer = 0x7FFFFFF0;
        } else if (broken.startsWith("links index")) {
            wad.Moveables[0].SetLinksIndex(0xFFFFFFF0u);
        } else if (broken.startsWith("keyframe slots")) {
            for (int i = 0; i < animations; ++i) wad.Animations[size_t(i)].Bytes[5] = 255;
        } else if (broken.startsWith("frames that end")) {
            for (int i = 0; i < animations; ++i) {
                WadAnimation& a = wad.Animations[size_t(i)];
                a.SetFrameEnd(static_cast<int16_t>(a.FrameStart() - 5));
            }
        } else {
            for (WadTextureSample& t : wad.TextureSamples) t.Bytes[2] = t.Bytes[3] = 0x7F;
        }
        Editor e(WriteSet(set, dir_->path(), "broken"));
        e.SelectObject(0);
        AnimPreview* p = Preview(e);
        p->SetPlaying(false);
        for (int line = 0; line < animations; ++line) {
            e.SelectAnimation(line);
            // Without one mesh that decodes, the empty state; otherwise every frame.
            if (broken.startsWith("mesh pointers")) {
                QCOMPARE(p->Note(), QString("No meshes to show"));
                continue;
            }
            QVERIFY(p->Note().isEmpty());
            QVERIFY(p->Frames() >= 1);
            for (bool textured : {true, false}) {
                p->SetTextured(textured);
                for (int f = 0; f < p->Frames(); ++f) {
                    p->SetFrame(f);
                    QVERIFY(!p->Image().isNull());
                }
            }
        }
        QVERIFY(e.Fake.Messages.isEmpty());
    }

    // Pictures are made on demand: edits in a row ask for one when the area is next painted,
    // and a hidden or held-off area makes none.
    void picturesOnlyWhenSeen() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        p->SetPlaying(false);
        e->SelectAnimation(1);
        QCoreApplication::processEvents();
        const int made = p->ImagesMade();
        // The handlers themselves: clicks and keys from QTest let events run.
        e->Window->AniDown_Click();
        e->Window->AniUp_Click();
        e->Get<QLineEdit>("StateID")->setText("1");
        e->Get<QLineEdit>("StateID")->setText("12");
        QCOMPARE(p->ImagesMade(), made);
        QTRY_COMPARE(p->ImagesMade(), made + 1);  // the next paint

        p->SetPlaying(true);
        auto* dock = e->Get<QDockWidget>("PreviewDock");
        dock->hide();
        const int frame = p->Frame();
        const int hidden = p->ImagesMade();
        QTest::qWait(5 * AnimPreview::kTickMs);
        QCOMPARE(p->Frame(), frame);
        QCOMPARE(p->ImagesMade(), hidden);
        // Hidden, it follows nothing; shown again, it catches up.
        e->SelectAnimation(2);
        QCOMPARE(p->Frames(), FramesAt(*e, 1));
        QCOMPARE(p->Frame(), frame);
        dock->show();
        QCOMPARE(p->Frames(), FramesAt(*e, 2));
        QTRY_VERIFY(p->Frame() > 0);

        // While a write-back lets events run, the area is held off and does not move on.
        bool checked = false;
        e->Fake.OnYield = [&] {
            if (checked) return;
            checked = true;
            QVERIFY(!p->isEnabled());
            const int at = p->Frame();
            QTest::qWait(5 * AnimPreview::kTickMs);
            QCOMPARE(p->Frame(), at);
        };
        e->SelectObject(1);
        QVERIFY(checked);
        QVERIFY(p->isEnabled());
    }

    // Opening another set forgets the moveable shown and what was decoded of the last set:
    // the same moveable there is drawn from its own records.
    void anotherSetStartsEmpty() {
        auto e = Start();
        QVERIFY(ModelPixels(Preview(*e)->Image()) > 100);
        ObjectSet other = FigureSet();
        other.WadData.Moveables[0].SetNumMeshes(0);
        e->Open(WriteSet(other, dir_->path(), "other"));
        QCOMPARE(Preview(*e)->Note(), QString("No meshes to show"));
        e->SelectObject(1);
        QVERIFY(ModelPixels(Preview(*e)->Image()) > 100);
    }

    // The arrow keys orbit and + and - zoom while the picture has the focus; Reset view goes
    // back to the first view and keeps the textured choice.
    void keysTurnAndZoom_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<int>("closer");  // 1 closer, -1 farther, 0 the same
        QTest::newRow("Left") << int(Qt::Key_Left) << 15.0 << 15.0 << 0;
        QTest::newRow("Right") << int(Qt::Key_Right) << 45.0 << 15.0 << 0;
        QTest::newRow("Up") << int(Qt::Key_Up) << 30.0 << 0.0 << 0;
        QTest::newRow("Down") << int(Qt::Key_Down) << 30.0 << 30.0 << 0;
        QTest::newRow("+") << int(Qt::Key_Plus) << 30.0 << 15.0 << 1;
        QTest::newRow("=") << int(Qt::Key_Equal) << 30.0 << 15.0 << 1;
        QTest::newRow("-") << int(Qt::Key_Minus) << 30.0 << 15.0 << -1;
    }
    void keysTurnAndZoom() {
        QFETCH(int, key);
        QFETCH(double, yaw);
        QFETCH(double, pitch);
        QFETCH(int, closer);
        auto e = Start();
        AnimPreview* p = Preview(*e);
        const PreviewView first = p->View();
        QWidget* canvas = e->Get<QWidget>("PreviewCanvas");
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key(key));
        QCOMPARE(p->View().Yaw, yaw);
        QCOMPARE(p->View().Pitch, pitch);
        QCOMPARE(p->View().Zoom > first.Zoom ? 1 : p->View().Zoom < first.Zoom ? -1 : 0, closer);
        p->SetTextured(false);
        Press(*e, "PreviewReset");
        QCOMPARE(p->View().Yaw, first.Yaw);
        QCOMPARE(p->View().Pitch, first.Pitch);
        QCOMPARE(p->View().Zoom, first.Zoom);
        QVERIFY(!p->View().Textured);
    }

    // The view is reset when another moveable is selected, kept while another animation of the
    // same one is.
    void viewResetsWithTheMoveable() {
        auto e = Start();
        AnimPreview* p = Preview(*e);
        const PreviewView first = p->View();
        p->Orbit(40, 20);
        p->ZoomSteps(240);
        e->SelectAnimation(1);
        QCOMPARE(p->View().Yaw, first.Yaw + 40);
        e->SelectObject(1);
        QCOMPARE(p->View().Yaw, first.Yaw);
        QCOMPARE(p->View().Pitch, first.Pitch);
        QCOMPARE(p->View().Zoom, first.Zoom);
    }

    // A moveable with meshes but no animations says so instead of standing in its bind pose.
    void noAnimations() {
        ObjectSet set = FigureSet();
        set.WadData.Moveables[1].SetAnimIndex(-1);
        Editor e(WriteSet(set, dir_->path(), "still"));
        e.SelectObject(1);
        QCOMPARE(e.List("AniLst")->count(), 0);
        QCOMPARE(Preview(e)->Note(), QString("No animations"));
        QCOMPARE(e.Get<QLabel>("PreviewNote")->text(), QString("No animations"));
        e.SelectObject(0);
        QVERIFY(Preview(e)->Note().isEmpty());
    }

    // The picture frames the keyframe shown: an animation whose first keyframe stands far below
    // its last still shows a figure that fills the view.
    void framesTheKeyframe() {
        ObjectSet set = FigureSet();
        WadObjectSet& wad = set.WadData;
        const WadAnimation& a = wad.Animations[0];
        const size_t first = static_cast<size_t>(a.KeyframeOffset() / 2);
        wad.Keyframes[first + 7] = 8000;  // keyframe 0's offset y
        Editor e(WriteSet(set, dir_->path(), "far"));
        e.SelectObject(0);
        AnimPreview* p = Preview(e);
        p->SetPlaying(false);
        p->SetFrame(0);
        const QImage image = p->Image().convertToFormat(QImage::Format_RGBA8888);
        const auto background = UnpackRGBA(kPreviewBackground);
        const QColor bg(background[0], background[1], background[2]);
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == bg) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        QVERIFY2(bottom - top > image.height() * 7 / 10,
                 qPrintable(QString("%1 of %2").arg(bottom - top).arg(image.height())));
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
