// The save loops' copy: loads a set and saves it under another name as `tessivane-cli copy`
// does, each rename of the save slowed down so that a kill lands inside the rename phase.
// A test tool: the shipped programs have no way to slow a save.
//
//   save_loop_copy [--rename-delay-ms N] SOURCE.was TARGET.was

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "model/objectset.h"

int main(int argc, char** argv) {
    int delayMs = 0;
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--rename-delay-ms") == 0) {
        delayMs = std::atoi(argv[2]);
        at = 3;
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: save_loop_copy [--rename-delay-ms N] SOURCE.was TARGET.was\n");
        return 2;
    }
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    if (!LoadObjectSet(argv[at], set, table, err)) {
        std::fprintf(stderr, "%s: %s\n", err.Error.File.c_str(), err.Error.Description.c_str());
        return 1;
    }
    SaveOptions options;
    options.BeforeStep = [delayMs](DiskStep step, const std::string&) {
        if (step == DiskStep::Rename && delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        return 0;
    };
    std::vector<std::string> notes;
    if (!SaveObjectSet(argv[at + 1], set, err, &notes, options)) {
        std::fprintf(stderr, "%s: %s\n", err.Error.File.c_str(), err.Error.Description.c_str());
        return 1;
    }
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
    return 0;
}
