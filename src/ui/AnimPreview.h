#pragma once

// The preview area: plays one animation of the selected moveable in a loop, one frame per game
// tick, with play/pause, a frame slider, stepping, orbit by dragging or the arrow keys, zoom by
// the wheel or + and -, a button that resets the view, and a textured/flat choice. It draws nothing itself: a scene hands it the images of the renderer.
// Images are made on demand, only while the area is visible, at most one per tick.

#include <QImage>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

// How the model is looked at: the orbit angles in degrees and the zoom (1 frames the model).
struct PreviewView {
    double Yaw = 30.0;
    double Pitch = 15.0;
    double Zoom = 1.0;
    bool Textured = true;
};

// What the area shows: the frames of an animation and how to draw one, or a note in place of
// a picture (no moveable selected, a moveable without meshes).
struct PreviewScene {
    // Frames of the animation, counted from 0; at least 1 when there is something to draw.
    int Frames = 0;
    // Shown instead of a picture when not empty.
    QString Note;
    // Shown beside the frame number when not empty: what the picture leaves out.
    QString Caveat;
    // The picture of a frame at a size, as the renderer makes it.
    std::function<QImage(int frame, const PreviewView& view, QSize size)> Draw;
};

class PreviewCanvas;

class AnimPreview : public QWidget {
    Q_OBJECT
  public:
    // 30 game ticks a second; a frame of an animation lasts one tick.
    static constexpr int kTickMs = 1000 / 30;

    explicit AnimPreview(QWidget* parent = nullptr);

    // Shows scene. The same animation as before (reordered, edited, its keyframes replaced)
    // keeps its frame, clamped to the new count; another one starts at frame 0.
    void Show(PreviewScene scene, bool sameAnimation);

    int Frame() const { return frame_; }
    int Frames() const { return scene_.Frames; }
    bool Playing() const { return playing_; }
    const PreviewView& View() const { return view_; }
    // The note shown in place of the picture, empty while a picture is shown.
    QString Note() const;
    // The picture for the present frame, view and size; made now if it is not up to date.
    const QImage& Image();
    // Pictures made so far: the area makes one only when something changed and it is seen.
    int ImagesMade() const { return imagesMade_; }

    void SetFrame(int frame);
    void SetPlaying(bool playing);
    void StepFrame(int delta);
    void SetTextured(bool textured);
    // Turns the model about its vertical and horizontal axes by the degrees given.
    void Orbit(double yawDegrees, double pitchDegrees);
    // Zooms by the wheel's steps (120 units each): forwards closer, backwards farther.
    void ZoomSteps(int angleDelta);
    // Back to the first angles and zoom; the textured choice stays.
    void ResetView();

  signals:
    // The area has come into view (its dock shown, or the window): a scene held back while it
    // was hidden is wanted now.
    void CameIntoView();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    friend class PreviewCanvas;
    void Tick();
    void Changed();
    void ShowFrameControls();
    void UpdateTimer();

    PreviewScene scene_;
    PreviewView view_;
    int frame_ = 0;
    bool playing_ = true;
    bool stale_ = true;
    int imagesMade_ = 0;
    QImage image_;
    QSize imageSize_;
    QTimer timer_;

    QStackedWidget* pages_ = nullptr;
    PreviewCanvas* canvas_ = nullptr;
    QLabel* note_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* reset_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QCheckBox* textured_ = nullptr;
};
