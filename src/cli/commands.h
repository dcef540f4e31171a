#pragma once

// The commands. Each returns its exit status, prints its result on standard output, and
// throws UsageError or FileFailure before it has written any file.

#include "cli.h"

int RunObjects(const CommandLine& cl);
int RunAnims(const CommandLine& cl);
int RunSounds(const CommandLine& cl);
int RunCommands(const CommandLine& cl);
int RunEdit(const CommandLine& cl);
int RunExport(const CommandLine& cl);
int RunCopy(const CommandLine& cl);
int RunCheck(const CommandLine& cl);
int RunPose(const CommandLine& cl);
int RunRender(const CommandLine& cl);
int RunRecover(const CommandLine& cl);
int RunGltf(const CommandLine& cl);
int RunImportGltf(const CommandLine& cl);
int RunInsert(const CommandLine& cl);
int RunDelete(const CommandLine& cl);
int RunDuplicate(const CommandLine& cl);
