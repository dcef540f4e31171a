// pose and render: one frame of an animation as numbers or as a picture.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "commands.h"
#include "json.h"
#include "anim/working.h"
#include "preview/render.h"
#ifndef TESSIVANE_NO_PNG
#include "png/png.h"
#endif

namespace {

// Each side of --size must be at most this; ParseSize turns anything larger into a usage error.
constexpr int64_t kMaxImageSide = 8192;
// Bound on the magnitude of --yaw: 36000 and -36000 pass, and 36000.5 is refused by ParseYaw.
constexpr double kMaxYawDegrees = 36000;

// The animation at list position POS of the selected moveable, the model and the frame asked.
struct Frame {
    Selection Sel;
    const WorkAnimation* Anim = nullptr;
    PreviewModel Model;
    int32_t Number = 0;
};

// POS is the third positional, resolved against the working set. --frame, when given, must lie in
// 0 to PlayedFrames-1, and otherwise Number stays 0. The model is decoded only after every
// argument has been checked.
void SelectFrame(const CommandLine& cl, Frame& f) {
    Select(cl, false, f.Sel);
    const int32_t p = PositionArgument("POS", cl.Positionals[2], f.Sel.Session.Work());
    f.Anim = WorkAnimAt(f.Sel.Session.Work(), p);
    const int32_t frames = PlayedFrames(f.Anim->Animation);
    if (const std::optional<std::string> text = cl.Value("frame")) {
        const std::optional<int64_t> v = ParseWholeNumber(*text, 0, frames - 1);
        if (!v)
            throw UsageError("--frame must be a frame of the animation (0 to " +
                             std::to_string(frames - 1) + "), not \"" + *text + "\"");
        f.Number = static_cast<int32_t>(*v);
    }
    f.Model = DecodeModel(f.Sel.Session.Wad(), f.Sel.Object);
}

// A number with at most four decimals and no trailing zeros; valid JSON.
std::string Decimal(double v) {
    // Rounding to four decimals before printing fixes the digits, e.g. 1.23456 becomes 1.2346.
    double r = std::round(v * 10000.0) / 10000.0;
    // A small negative such as -0.00001 rounds to -0.0, which "%.4f" would print as "-0.0000";
    // since -0.0 compares equal to 0, the assignment replaces it with positive zero.
    if (r == 0) r = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", r);
    std::string s = buf;
    // "%.4f" always prints a point, so only zeros after it are stripped, then a bare point:
    // "2.5000" gives "2.5" and "10.0000" gives "10".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

template <class Numbers>
std::string Join(const Numbers& values, const char* separator) {
    std::string s;
    for (const auto& v : values) s += (s.empty() ? "" : separator) + Decimal(double(v));
    return s;
}

// Min and max per axis, in the order shared by the JSON array and the plain line.
std::array<double, 6> BoxNumbers(const Box& b) {
    return {b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ};
}

template <class Numbers>
std::string DecimalsJson(const Numbers& values) {
    return JsonArrayOf(values, [](auto v) { return Decimal(double(v)); });
}

// An empty box is written as null rather than six numbers, and each mesh matrix becomes an array
// of its M entries.
std::string PoseJson(const Pose& pose, const Box& box) {
    const auto matrix = [](const Matrix34& m) { return DecimalsJson(m.M); };
    return JsonObject({{"frame", JsonNumber(pose.Frame)},
                       {"keyframe", JsonNumber(pose.Keyframe)},
                       {"meshes", JsonArrayOf(pose.Meshes, matrix)},
                       {"box", box.Empty ? kJsonNull : DecimalsJson(BoxNumbers(box))},
                       {"storedBox", DecimalsJson(pose.StoredBox)}}) +
           "\n";
}

// Carries the same content as PoseJson as name-tab-value lines, with one line per mesh and "none"
// for an empty box.
std::string PosePlain(const Pose& pose, const Box& box) {
    std::string s = "frame\t" + std::to_string(pose.Frame) + "\nkeyframe\t" +
                    std::to_string(pose.Keyframe) + "\n";
    for (size_t i = 0; i < pose.Meshes.size(); ++i)
        s += "mesh " + std::to_string(i) + "\t" + Join(pose.Meshes[i].M, " ") + "\n";
    s += "box\t" + (box.Empty ? std::string("none") : Join(BoxNumbers(box), " ")) + "\n";
    return s + "storedBox\t" + Join(pose.StoredBox, " ") + "\n";
}

// "WxH" with both sides from 1 to kMaxImageSide.
std::pair<int32_t, int32_t> ParseSize(const std::string& text) {
    // Text with no 'x' leaves both sides unset and reaches the usage error below.
    const size_t x = text.find('x');
    std::optional<int64_t> w, h;
    if (x != std::string::npos) {
        w = ParseWholeNumber(text.substr(0, x), 1, kMaxImageSide);
        h = ParseWholeNumber(text.substr(x + 1), 1, kMaxImageSide);
    }
    if (!w || !h)
        throw UsageError("--size takes WIDTHxHEIGHT, each from 1 to " +
                         std::to_string(kMaxImageSide) + ", not \"" + text + "\"");
    return {static_cast<int32_t>(*w), static_cast<int32_t>(*h)};
}

double ParseYaw(const std::string& text) {
    char* end = nullptr;
    // strtod on an empty text would return 0 with end already at the string's end, passing the end
    // check. Mapping empty text to NaN rejects it. Trailing characters such as "10deg" fail the
    // end check, and "nan" or "inf" fail the NaN or magnitude test.
    const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (std::isnan(v) || end != text.c_str() + text.size() || std::fabs(v) > kMaxYawDegrees)
        throw UsageError("--yaw takes a number of degrees, not \"" + text + "\"");
    return v;
}

// Says on standard error that the picture or pose leaves part of the moveable out.
void NoteCut(bool modelCut, bool pictureCut) {
    // Both notes go to standard error, so standard output holds only the pose text or nothing.
    if (modelCut) {
        std::fprintf(stderr,
                     "note: the moveable is larger than the preview draws (at most %zu meshes, "
                     "%zu polygons, %zu vertices); the meshes past that are left out\n",
                     kPreviewMaxMeshes, kPreviewMaxPolygons, kPreviewMaxVertices);
    }
    if (pictureCut) {
        std::fprintf(stderr,
                     "note: the polygons cover the picture more than %llu times over; the rest "
                     "were left out\n",
                     static_cast<unsigned long long>(kRenderMaxCover));
    }
}

}  // namespace

// The printed box comes from this frame's pose via PosedBox. Nothing is drawn, so only the model's
// cut can be reported.
int RunPose(const CommandLine& cl) {
    Frame f;
    SelectFrame(cl, f);
    const Pose pose = PoseAt(f.Model, *f.Anim, f.Number);
    const Box box = PosedBox(f.Model, pose);
    const std::string text = cl.Has("json") ? PoseJson(pose, box) : PosePlain(pose, box);
    std::fwrite(text.data(), 1, text.size(), stdout);
    NoteCut(f.Model.Cut, false);
    return kExitOk;
}

int RunRender(const CommandLine& cl) {
    // --out, --size and --yaw are validated before the build check, so a bad option is a usage
    // error even in a build without PNG. The defaults are 640x480 and yaw 0.
    const std::optional<std::string> out = cl.Value("out");
    if (!out || out->empty()) throw UsageError("--out FILE.png is required");
    const auto [width, height] = ParseSize(cl.Value("size").value_or("640x480"));
    RenderOptions options;
    options.View.YawDegrees = ParseYaw(cl.Value("yaw").value_or("0"));
    options.Shade = cl.Has("flat") ? Shading::Flat : Shading::Textured;
#ifdef TESSIVANE_NO_PNG
    (void)width;  // the options are still checked, so a bad one is a usage error everywhere
    (void)height;
    throw FileFailure(*out, "this build cannot write PNG files");
#else
    Frame f;
    SelectFrame(cl, f);
    // The output path is checked against the loaded set before textures are decoded or anything is
    // drawn.
    RefuseOutputOntoMember(f.Sel.Session.Set(), *out);
    const PreviewTextures textures = DecodeTextures(f.Sel.Session.Wad());
    Image image;
    image.Resize(width, height);
    // RenderPose receives the box of the whole animation (AnimationBox), not the per-frame
    // PosedBox that pose prints.
    const RenderWork work = RenderPose(image, f.Model, textures, PoseAt(f.Model, *f.Anim, f.Number),
                                       AnimationBox(f.Model, *f.Anim), options);
    FileError err;
    // A failed write becomes an exception naming the output path, so the cut note is printed only
    // after the PNG was written.
    if (!WritePNG(*out, image, err)) throw FailureFrom(err, *out);
    NoteCut(f.Model.Cut, work.Cut);
    return kExitOk;
#endif
}
