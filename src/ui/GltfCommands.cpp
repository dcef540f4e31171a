// File > Export glTF... and File > Import glTF...: the selected moveable's animations out to a
// binary glTF file and a file's animations in at the end of its list, as one undo step.

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <optional>
#include <string>
#include <vector>

#include "anim/working.h"
#include "model/memberpath.h"
#include "ui/CodePage.h"
#include "ui/ListBox.h"
#include "ui/LocalPaths.h"
#include "ui/Main_Frm.h"
#include "ui/WindowNotes.h"
#ifndef TESSIVANE_NO_GLTF
#include "gltf/transfer.h"
#endif

namespace {

constexpr const char* kNoMoveable = "Select a moveable first: glTF files hold one moveable.";

// At most this many of a refusal's lines are shown; the rest are counted.
constexpr size_t kMostProblemLines = 8;

QString ProblemLines(const std::vector<std::string>& problems) {
    QString text;
    for (size_t i = 0; i < problems.size() && i < kMostProblemLines; ++i) {
        text += QLatin1String("\n") + FromWindows1252(problems[i]);
    }
    if (problems.size() > kMostProblemLines) {
        text += QLatin1String("\n... and ") + QString::number(problems.size() - kMostProblemLines) +
                QLatin1String(" more");
    }
    return text;
}

}  // namespace

std::optional<int32_t> Main_Frm::GltfMoveable() {
    if (session_.StoreRunning()) return std::nullopt;
    const std::optional<int32_t> m = session_.Selected();
    if (!m) {
        services_.Beep();
        Note->Refuse(QLatin1String(kNoMoveable));
    }
    return m;
}

void Main_Frm::Mnu_File_ExportGltf_Click() {
    const std::optional<int32_t> m = GltfMoveable();
    if (!m) return;
#ifdef TESSIVANE_NO_GLTF
    ShowMessage(QLatin1String("This build of the program cannot write glTF files."));
#else
    const QString moveable =
        FromWindows1252(catalogue_.DisplayName(session_.Wad().Moveables[static_cast<size_t>(*m)]
                                                   .ObjectID()));
    GltfExportOptions options;
    const int p = AniLst->ListIndex();
    if (WorkAnimAt(session_.Work(), p)) {
        const int answer = services_.Ask(
            QLatin1String("Export all ") + QString::number(session_.Work().NumWorkAnims) +
                QLatin1String(" animations of ") + moveable +
                QLatin1String(", or only the selected one (") + AniLst->item(p)->text().trimmed() +
                QLatin1String(")?"),
            QLatin1String(kAppTitle),
            {QLatin1String("All Animations"), QLatin1String("Selected Only"),
             QLatin1String("Cancel")});
        if (answer == 1) {
            options.Positions = {p};
        } else if (answer != 0) {
            return;
        }
    }
    FM3.FileName.clear();
    const QString name = services_.SaveFileDialog(FM3);
    if (name.isEmpty()) return;
    const std::string path = LocalPath(name);
    // Never onto a file of the set being edited.
    std::string problem = OutputOntoMemberProblem(session_.Set(), path);
    if (problem.empty()) {
        // The file holds the list as it is shown, the edits stored first.
        StoreSelectedHeld();
        options.SetName = QFileInfo(SetFileName()).fileName().toStdString();
        options.MoveableName = moveable.toStdString();
        const GltfResult r = ExportGltfFile(session_.Wad(), *m, session_.Work(), options, path);
        if (r.Ok) {
            Note->Say(QLatin1String("Exported ") +
                      QString::number(options.Positions.empty() ? session_.Work().NumWorkAnims
                                                                : 1) +
                      QLatin1String(" animation(s) of ") + moveable + QLatin1String(" to ") +
                      QFileInfo(name).fileName());
            return;
        }
        problem = r.Message.empty() ? r.Problem : r.Message;
    } else {
        problem = path + ": " + problem;
    }
    ShowMessage(QLatin1String("The animations cannot be exported to glTF.\n") + LocalText(problem) +
                QLatin1String("\nChoose another file or folder and export them again."));
#endif
}

void Main_Frm::Mnu_File_ImportGltf_Click() {
    const std::optional<int32_t> m = GltfMoveable();
    if (!m) return;
#ifdef TESSIVANE_NO_GLTF
    ShowMessage(QLatin1String("This build of the program cannot read glTF files."));
#else
    FM3.FileName.clear();
    const QString name = services_.OpenFileDialog(FM3);
    if (name.isEmpty()) return;
    const std::string path = LocalPath(name);
    const int32_t before = session_.Work().NumWorkAnims;
    // Appended at the end of the list, every animation of the file, as one undo step.
    GltfResult r;
    bool ran = false;
    const bool done = EditTables("Import glTF", [&](WadObjectSet& wad) {
        ran = true;
        r = ImportGltfFile(wad, *m, path, GltfImportRequest{});
        return r.Ok;
    });
    if (done) {
        Note->Say(QLatin1String("Imported ") +
                  QString::number(session_.Work().NumWorkAnims - before) +
                  QLatin1String(" animation(s) from ") + QFileInfo(name).fileName());
        return;
    }
    if (!ran) return;
    QString text = QLatin1String("The animations cannot be imported from glTF.\n") +
                   LocalText(r.Message.empty() ? path + ": " + r.Problem : r.Message);
    if (r.LinkProblems) text += ProblemLines(r.Table.Problems);
    ShowMessage(text + QLatin1String("\nThe set is as it was; choose another .glb file."));
#endif
}
