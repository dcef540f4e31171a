#pragma once

// Whether a file the program is about to write is one of the files of a loaded set, so that
// an output (a picture, a transfer file, another set) never replaces a member of the set it
// was made from.

#include <optional>
#include <string>

#include "model/objectset.h"

// The member of set that a file written at path would replace or stand in for: the same file
// (through symbolic or hard links, or a name the file system matches without regard to case),
// or a name in a member's folder that differs from the member's only in case, which the next
// load of the set would read in the member's place. Nothing when path is none of them.
std::optional<Member> MemberAtPath(const ObjectSet& set, const std::string& path);

// Why a single file (a picture, a transfer file) may not be written at path, e.g. "it is the
// .wad of the set being read (/sets/karnak.wad); choose another name"; empty when it may.
std::string OutputOntoMemberProblem(const ObjectSet& set, const std::string& path);

// Why set may not be saved under the base path basePath: some but not all of that set's files
// are files of set, or one of them is another member of set (a save there would leave set
// mixed). Empty when the two share no file, or when every member is its own counterpart (a save
// over the set itself).
std::string SaveOntoMembersProblem(const ObjectSet& set, const std::string& basePath);
