// File > Export glTF... and File > Import glTF...: the selected moveable's animations out to a
// binary glTF file, and a file's animations (the ones chosen in a dialog) into its list at a
// position or in place of it, as one undo step.

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/working.h"
#include "model/fileio.h"
#include "model/memberpath.h"
#include "ui/CodePage.h"
#include "ui/ListBox.h"
#include "ui/LocalPaths.h"
#include "ui/Main_Frm.h"
#include "ui/TableDialogs.h"
#include "ui/WindowNotes.h"
#ifndef TESSIVANE_NO_GLTF
#include "gltf/transfer.h"
#endif

namespace {

constexpr const char* kNoMoveable = "Select a moveable first: glTF files hold one moveable.";

#ifndef TESSIVANE_NO_GLTF
// Reads the .glb at path for the dialog: its bytes, imported as they are when the dialog says
// so, and its animations' names. False with problem when it cannot be read, is no glTF of
// moveable m's skeleton, or holds no animations.
bool ReadGltfNames(const WadObjectSet& wad, int32_t m, const std::string& path, Bytes& glb,
                   QStringList& names, std::string& problem) {
    FileError err;
    if (!ReadRawFile(path, glb, err)) {
        problem = err.Description;
        return false;
    }
    std::vector<GltfAnimation> anims;
    if (!DecodeGltf(glb, GltfModel(wad, m, -1), anims, problem)) return false;
    if (anims.empty()) {
        problem = "the file holds no animations";
        return false;
    }
    for (size_t i = 0; i < anims.size(); ++i) {
        names << (anims[i].Name.empty()
                      ? QLatin1String("(unnamed animation ") + QString::number(i) +
                            QLatin1Char(')')
                      : QString::fromStdString(anims[i].Name));
    }
    return true;
}
#endif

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
    // Read once: the dialog lists what the import then takes, whatever happens to the file.
    auto glb = std::make_shared<Bytes>();
    QStringList names;
    std::string problem;
    if (!ReadGltfNames(session_.Wad(), *m, path, *glb, names, problem)) {
        ShowMessage(QLatin1String("The animations cannot be imported from glTF.\n") +
                    LocalText(path + ": " + problem) +
                    QLatin1String("\nThe set is as it was; choose another .glb file."));
        return;
    }
    const QString file = QFileInfo(name).fileName();
    const auto total = static_cast<size_t>(names.size());
    auto* dialog = new GltfImportDialog(
        file, names, session_.Work().NumWorkAnims,
        [this, mov = *m, glb, path, file, total](const Placement& choice) {
            const GltfImportRequest request{choice.Chosen, choice.At, choice.Replace,
                                            choice.Redirect};
            const int32_t before = session_.Work().NumWorkAnims;
            GltfResult r;
            bool ran = false;
            // One undo step; on a refusal the set is as it was.
            const bool done = EditTables("Import glTF", [&](WadObjectSet& wad) {
                ran = true;
                r = ImportGltf(wad, mov, *glb, path, request);
                return r.Ok;
            });
            if (done) {
                // The first imported line is selected, as after Insert from set.
                const int count = AniLst->count();
                const int32_t first = request.Replace ? 0 : request.At.value_or(before);
                if (count > 0) SelectAniLine(std::clamp(first, 0, count - 1));
                const size_t n = request.Animations.empty() ? total : request.Animations.size();
                Note->Say(QLatin1String("Imported ") + QString::number(n) +
                          QLatin1String(" animation(s) from ") + file);
                return std::vector<std::string>{};
            }
            if (!ran) return std::vector<std::string>{"the set cannot be changed now; try again"};
            if (r.LinkProblems) return r.Table.Problems;
            return std::vector<std::string>{LocalText(r.Message).toStdString()};
        },
        this);
    dialog->open();
#endif
}
