/*
 * Runs the preview area. AnimPreview holds the scene, the view angles, the present frame and a
 * cached image, while PreviewCanvas turns mouse, wheel and key input into calls on it and paints
 * whatever Image() returns. Every change goes through Changed(), which only marks the image stale
 * and asks for a repaint, so the picture is drawn lazily during painting and several changes
 * between paints cost one draw. A precise timer advances the frame, and UpdateTimer runs it only
 * while playing, seen, enabled and showing more than one frame.
 */
#include "ui/AnimPreview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Dragging 10 pixels turns the model 5 degrees.
constexpr double kDegreesPerPixel = 0.5;
// Pitch stops short of 90, so the view never looks straight down or straight up.
constexpr double kPitchLimit = 89.0;
constexpr double kZoomPerStep = 1.15;
constexpr double kMinZoom = 0.2;
constexpr double kMaxZoom = 8.0;
// One notch of a common mouse wheel reports 120 units of angleDelta; the + and - keys pass the
// same amount to act as one notch.
constexpr int kWheelStep = 120;
constexpr double kDegreesPerKey = 15.0;

QToolButton* MakeTool(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                      const char* tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(QLatin1String(tip));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// The picture: the renderer's image drawn at the middle; dragging orbits, the wheel zooms.
class PreviewCanvas : public QWidget {
  public:
    explicit PreviewCanvas(AnimPreview& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QLatin1String("PreviewCanvas"));
        setMinimumSize(160, 120);
        setCursor(Qt::OpenHandCursor);
        // Clicked or reached by Tab, it takes the keys that orbit and zoom.
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QLatin1String("Drag or use the arrow keys to turn the model; the wheel or + "
                                 "and - to zoom"));
    }
    QSize sizeHint() const override { return QSize(280, 210); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        const QImage& image = owner_.Image();
        if (image.isNull()) return;
        // The image is in device pixels, so it is divided by its ratio to centre it in widget
        // units: a 560x420 image at ratio 2 takes 280x210.
        const QSizeF shown = QSizeF(image.size()) / image.devicePixelRatio();
        p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), image);
        if (hasFocus()) {
            p.setPen(QPen(palette().highlight(), 2));
            p.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The drag start is remembered so that each move turns the model by the distance since the
        // previous event, not since the press.
        last_ = e->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint now = e->position().toPoint();
        const QPoint moved = now - last_;
        last_ = now;
        owner_.Orbit(moved.x() * kDegreesPerPixel, moved.y() * kDegreesPerPixel);
    }
    void mouseReleaseEvent(QMouseEvent*) override { setCursor(Qt::OpenHandCursor); }
    void wheelEvent(QWheelEvent* e) override {
        owner_.ZoomSteps(e->angleDelta().y());
        e->accept();
    }
    // The image size follows the canvas, so a resize needs a new picture.
    void resizeEvent(QResizeEvent*) override { owner_.Changed(); }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Left:
                owner_.Orbit(-kDegreesPerKey, 0);
                break;
            case Qt::Key_Right:
                owner_.Orbit(kDegreesPerKey, 0);
                break;
            case Qt::Key_Up:
                owner_.Orbit(0, -kDegreesPerKey);
                break;
            case Qt::Key_Down:
                owner_.Orbit(0, kDegreesPerKey);
                break;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                owner_.ZoomSteps(kWheelStep);
                break;
            case Qt::Key_Minus:
                owner_.ZoomSteps(-kWheelStep);
                break;
            default:
                QWidget::keyPressEvent(e);
                return;
        }
        e->accept();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    AnimPreview& owner_;
    QPoint last_;
};

AnimPreview::AnimPreview(QWidget* parent) : QWidget(parent) {
    pages_ = new QStackedWidget(this);
    canvas_ = new PreviewCanvas(*this);
    note_ = new QLabel(this);
    note_->setObjectName(QLatin1String("PreviewNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    pages_->addWidget(canvas_);
    pages_->addWidget(note_);

    play_ = MakeTool(this, "PreviewPlay", QStyle::SP_MediaPause, "Play or pause the animation");
    previous_ = MakeTool(this, "PreviewPrevious", QStyle::SP_MediaSeekBackward, "Previous frame");
    next_ = MakeTool(this, "PreviewNext", QStyle::SP_MediaSeekForward, "Next frame");
    reset_ = MakeTool(this, "PreviewReset", QStyle::SP_BrowserReload, "Reset view");
    reset_->setText(QLatin1String("Reset view"));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QLatin1String("PreviewSlider"));
    frameLabel_ = new QLabel(this);
    frameLabel_->setObjectName(QLatin1String("PreviewFrame"));
    textured_ = new QCheckBox(QLatin1String("Textured"), this);
    textured_->setObjectName(QLatin1String("PreviewTextured"));
    // Set before the toggled signal is connected, so this does not call SetTextured.
    textured_->setChecked(view_.Textured);
    textured_->setToolTip(QLatin1String("Textured, or flat-shaded when off"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(play_);
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addWidget(frameLabel_, 1);
    buttons->addWidget(reset_);
    buttons->addWidget(textured_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_, 1);
    layout->addWidget(slider_);
    layout->addLayout(buttons);

    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(play_, &QToolButton::clicked, this, [this] { SetPlaying(!playing_); });
    connect(previous_, &QToolButton::clicked, this, [this] { StepFrame(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { StepFrame(1); });
    connect(reset_, &QToolButton::clicked, this, [this] { ResetView(); });
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { SetFrame(v); });
    connect(textured_, &QCheckBox::toggled, this, [this](bool on) { SetTextured(on); });

    // An empty scene has no frames and no Draw, so the area opens on the "Nothing to show" note
    // with its frame controls disabled.
    Show(PreviewScene{}, false);
}

void AnimPreview::Show(PreviewScene scene, bool sameAnimation) {
    scene_ = std::move(scene);
    // A scene with no frames or no Draw gets a note, so Image() never calls an empty Draw or draws
    // a frame that does not exist.
    if (scene_.Note.isEmpty() && (scene_.Frames < 1 || !scene_.Draw)) {
        scene_.Note = QLatin1String("Nothing to show");
    }
    const int last = std::max(scene_.Frames - 1, 0);
    // Frame 12 of an edited animation now 10 frames long becomes 9; a different animation restarts
    // at 0.
    frame_ = sameAnimation ? std::clamp(frame_, 0, last) : 0;
    note_->setText(scene_.Note);
    // The cast gives both branches of the conditional the same type.
    pages_->setCurrentWidget(scene_.Note.isEmpty() ? static_cast<QWidget*>(canvas_) : note_);
    ShowFrameControls();
    Changed();
    UpdateTimer();
}

QString AnimPreview::Note() const {
    return scene_.Note;
}

const QImage& AnimPreview::Image() {
    // In device pixels, so that a high-density screen gets a sharp picture.
    const qreal ratio = canvas_->devicePixelRatioF();
    // A 280x210 canvas at ratio 1.5 asks for 420x315; expandedTo keeps a zero-sized canvas from
    // asking for an empty image.
    const QSize size = (QSizeF(canvas_->size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (!scene_.Note.isEmpty()) {
        image_ = QImage();
    } else if (stale_ || size != imageSize_) {
        image_ = scene_.Draw(frame_, view_, size);
        image_.setDevicePixelRatio(ratio);
        ++imagesMade_;
    }
    imageSize_ = size;
    stale_ = false;
    return image_;
}

void AnimPreview::SetFrame(int frame) {
    // Out-of-range frames are clamped, and an unchanged frame returns early, so a repeated slider
    // value costs no redraw.
    const int f = std::clamp(frame, 0, std::max(scene_.Frames - 1, 0));
    if (f == frame_) return;
    frame_ = f;
    ShowFrameControls();
    Changed();
}

void AnimPreview::SetPlaying(bool playing) {
    playing_ = playing;
    ShowFrameControls();
    UpdateTimer();
}

void AnimPreview::StepFrame(int delta) {
    // Stepping looks at one frame: playing would move on at once.
    SetPlaying(false);
    const int n = std::max(scene_.Frames, 1);
    // Steps wrap in both directions: from frame 0 with delta -1 and 10 frames, ((0 - 1) % 10 + 10)
    // % 10 gives 9.
    SetFrame(((frame_ + delta) % n + n) % n);
}

void AnimPreview::SetTextured(bool textured) {
    // setChecked emits toggled, which calls this method again with the same value; that inner call
    // updates the view, and this outer call then returns at the check below.
    if (textured_->isChecked() != textured) textured_->setChecked(textured);  // comes back here
    if (view_.Textured == textured) return;
    view_.Textured = textured;
    Changed();
}

void AnimPreview::Orbit(double yawDegrees, double pitchDegrees) {
    // fmod keeps the yaw within one turn, taking the sign of the sum.
    view_.Yaw = std::fmod(view_.Yaw + yawDegrees, 360.0);
    view_.Pitch = std::clamp(view_.Pitch + pitchDegrees, -kPitchLimit, kPitchLimit);
    Changed();
}

void AnimPreview::ZoomSteps(int angleDelta) {
    // The exponent counts notches: 240 units gives 1.15 squared, about 1.32 times closer, and -120
    // divides the zoom by 1.15.
    const double zoom = view_.Zoom * std::pow(kZoomPerStep, double(angleDelta) / kWheelStep);
    view_.Zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    Changed();
}

void AnimPreview::ResetView() {
    const bool textured = view_.Textured;
    view_ = PreviewView{};
    view_.Textured = textured;
    Changed();
}

void AnimPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Emitted before the timer is checked, so a scene handed over in answer can decide whether it
    // should run.
    emit CameIntoView();
    UpdateTimer();
}

void AnimPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTimer();
}

void AnimPreview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Disabling the area stops playback, and enabling it starts it again if it is still playing.
    if (event->type() == QEvent::EnabledChange) UpdateTimer();
}

void AnimPreview::Tick() {
    // The user holds the slider: the frame is theirs.
    if (slider_->isSliderDown() || scene_.Frames < 1) return;
    // Playing loops from the last frame back to 0.
    frame_ = (frame_ + 1) % scene_.Frames;
    ShowFrameControls();
    Changed();
}

void AnimPreview::Changed() {
    stale_ = true;
    canvas_->update();
}

void AnimPreview::ShowFrameControls() {
    const bool drawn = scene_.Note.isEmpty();
    // Without the blocker, setValue would emit valueChanged and call SetFrame from inside the
    // methods that set the frame.
    const QSignalBlocker block(slider_);
    slider_->setRange(0, std::max(scene_.Frames - 1, 0));
    slider_->setValue(frame_);
    frameLabel_->setText(drawn ? QLatin1String("frame ") + QString::number(frame_) +
                                     QLatin1String(" of ") + QString::number(scene_.Frames)
                               : QString());
    // The caveat is appended only while a picture is shown, never beside a note.
    if (drawn && !scene_.Caveat.isEmpty()) {
        frameLabel_->setText(frameLabel_->text() + QLatin1String(" - ") + scene_.Caveat);
    }
    play_->setText(QLatin1String(playing_ ? "Pause" : "Play"));
    play_->setIcon(style()->standardIcon(playing_ ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    // While a note is shown there are no frames to move through, so the controls that change the
    // frame are disabled.
    for (QWidget* w : {static_cast<QWidget*>(play_), static_cast<QWidget*>(previous_),
                       static_cast<QWidget*>(next_), static_cast<QWidget*>(slider_)}) {
        w->setEnabled(drawn);
    }
}

void AnimPreview::UpdateTimer() {
    // Ticks only while there is a moving picture to see: hidden, held off or paused, nothing.
    const bool run =
        playing_ && scene_.Note.isEmpty() && scene_.Frames > 1 && isVisible() && isEnabled();
    // Started only when idle, because start() on a running timer would restart its interval and
    // delay the next tick.
    if (run && !timer_.isActive()) timer_.start();
    if (!run) timer_.stop();
}
