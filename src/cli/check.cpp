/*
 * Runs the check command. It collects findings about files that a cut-short save left beside the
 * set, then those of the loaded object set. It prints them as text or JSON and turns the counts
 * into the exit status. The leftover findings are gathered before loading, so they still print
 * when the load fails.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "anim/setcheck.h"
#include "commands.h"
#include "output.h"

namespace {

// Notes only with --all; the summary counts every finding.
void PrintFindings(const CommandLine& cl, const std::vector<Finding>& findings) {
    const bool all = cl.Has("all");
    std::vector<Record> records;
    std::string text;  // "error: moveable 3 (ObjectID 12), animation 2 (index 40): ..."
    for (const Finding& f : findings) {
        // Notes are dropped from the listing only; the counts below come from every finding, so
        // the summary may count notes that were not shown.
        if (f.Level == Severity::Note && !all) continue;
        Record r{TextField("kind", f.Kind, false),
                 TextField("severity", SeverityName(f.Level), false)};
        // A negative Moveable or Position leaves that field out of the record.
        if (f.Moveable >= 0) r.push_back(NumberField("moveable", f.Moveable, false));
        if (f.Position >= 0) r.push_back(NumberField("position", f.Position, false));
        r.push_back(TextField("message", f.Message, false));
        records.push_back(std::move(r));
        text += std::string(SeverityName(f.Level)) + ": " + f.Message + "\n";
    }
    const FindingCounts counts = CountFindings(findings);
    const bool json = cl.Has("json");
    // JSON carries the three counts as header fields ahead of the findings array; text ends with
    // the summary line.
    const std::string out =
        json ? FormatRecords(true,
                             {NumberField("errors", counts.Errors), NumberField("warnings", counts.Warnings),
                              NumberField("notes", counts.Notes)},
                             "findings", records)
             : text + FindingSummary(counts) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int CheckStatus(const std::vector<Finding>& findings) {
    const FindingCounts counts = CountFindings(findings);
    // Errors outrank warnings: any error gives 4 even with warnings present, and notes alone give
    // 0.
    if (counts.Errors > 0) return kExitCheckErrors;
    return counts.Warnings > 0 ? kExitCheckWarnings : kExitOk;
}

}  // namespace

int RunCheck(const CommandLine& cl) {
    // The leftovers are looked up first, and the load below is allowed to go ahead with them.
    std::vector<Finding> findings = SaveLeftoverFindings(cl.Positionals[0]);
    Catalogue cat;
    SetSession s;
    try {
        LoadInputs(cl, false, cat, s, /*leftoversAllowed=*/true);
    } catch (const FileFailure&) {
        // A save cut short may have moved a member aside: the files it left explain why.
        if (!findings.empty()) PrintFindings(cl, findings);
        // Rethrown after printing, so the file failure still ends the command.
        throw;
    }
    const std::vector<Finding> more = CheckObjectSet(s.Set());
    findings.insert(findings.end(), more.begin(), more.end());
    PrintFindings(cl, findings);
    return CheckStatus(findings);
}
