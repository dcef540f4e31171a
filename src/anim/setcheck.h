#pragma once

// The set checker: what a builder should know before editing a set, each finding with a kind
// and a severity. Errors: the game will misbehave or the set cannot be edited. Warnings: likely
// a mistake. Notes: normal in real sets, shown on request.

#include <cstdint>
#include <string>
#include <vector>

#include "model/objectset.h"

enum class Severity { Error, Warning, Note };

struct Finding {
    std::string Kind;
    Severity Level = Severity::Error;
    int32_t Moveable = -1;  // -1 when the finding is about a file
    int32_t Position = -1;  // animation within the moveable; -1 when about the whole moveable
    std::string Message;
};

// "error", "warning", "note".
const char* SeverityName(Severity s);

// Findings about the loaded set's moveables, in moveable order, then about its member files
// (two files beside each other whose names differ only in case).
std::vector<Finding> CheckObjectSet(const ObjectSet& set);

// Files a save that was cut short left beside the set named by name (its .was or any member):
// one error each, saying which set it belongs to and how to put it right. Looked for before
// the set is loaded, since such files may keep it from loading.
std::vector<Finding> SaveLeftoverFindings(const std::string& name);

struct FindingCounts {
    int64_t Errors = 0;
    int64_t Warnings = 0;
    int64_t Notes = 0;
};
FindingCounts CountFindings(const std::vector<Finding>& findings);

// "2 errors, 5 warnings, 31 notes" (singular for one).
std::string FindingSummary(const FindingCounts& counts);
