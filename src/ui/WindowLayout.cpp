/*
 * Keeps the main window's geometry and dock layout in the program's settings as base64 text under
 * two fixed value names, and splits the width the window gains or loses between the docks and the
 * rest. The dock state is saved and restored with kDocksVersion, so Qt refuses a state stored
 * under another version.
 */
#include "ui/WindowLayout.h"

#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace {

constexpr const char* kGeometryValue = "WindowGeometry";
constexpr const char* kDocksValue = "WindowDocks";
// Bumped when the docks change, so that an older layout is not forced onto new docks.
constexpr int kDocksVersion = 1;

std::string Encoded(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

QByteArray Decoded(const std::string& value) {
    const std::string text = UpToFirstZero(value);
    // A read error or empty text gives no bytes. AbortOnBase64DecodingErrors makes malformed text
    // give no bytes too, rather than a partial decode.
    if (IsRegErr(value) || text.empty()) return QByteArray();
    const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

}  // namespace

void ShareGrowthWithDocks(QMainWindow& window, const QList<QDockWidget*>& docks, QSize before,
                          QSize after) {
    if (!before.isValid() || !window.isVisible() || docks.isEmpty()) return;
    // If the window grows by 200 pixels, each shown dock widens by 100. A change of 1 pixel gives
    // a share of 0 and leaves the docks alone; a loss of 101 pixels gives -50.
    const int share = (after.width() - before.width()) / 2;
    if (share == 0) return;
    QList<QDockWidget*> shown;
    QList<int> widths;
    for (QDockWidget* dock : docks) {
        // Hidden and floating docks take no room beside the lists, so they are left out.
        if (!dock->isVisible() || dock->isFloating()) continue;
        shown << dock;
        widths << dock->width() + share;
    }
    if (!shown.isEmpty()) window.resizeDocks(shown, widths, Qt::Horizontal);
}

void SaveWindowLayout(const QMainWindow& window, Registry& reg) {
    WriteProgramValue(reg, kGeometryValue, Encoded(window.saveGeometry()));
    WriteProgramValue(reg, kDocksValue, Encoded(window.saveState(kDocksVersion)));
}

bool RestoreWindowLayout(QMainWindow& window, Registry& reg) {
    const QByteArray geometry = Decoded(ReadProgramValue(reg, kGeometryValue));
    const QByteArray docks = Decoded(ReadProgramValue(reg, kDocksValue));
    // Without usable geometry nothing is applied, not even the dock state.
    if (geometry.isEmpty() || !window.restoreGeometry(geometry)) return false;
    // A refused dock state still returns true, because the geometry was restored.
    if (!docks.isEmpty()) window.restoreState(docks, kDocksVersion);
    return true;
}
