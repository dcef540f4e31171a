#pragma once

// The record a save keeps beside a set while it replaces the members. It names each member by
// its file name alone, in the folder where that member's file lies, so that a recovery acts on
// the set it was asked about wherever the folder has moved and whatever folder it runs from.
// Its last line carries a checksum of the lines before it: a record cut short while it was
// being written (a kill, a power cut) is recognisable, and as the record is on disk before the
// first member is replaced, such a record means that nothing was replaced.
//
//   tessivane-commit-record 1
//   was existed set.was
//   swd absent set.swd
//   ...one line per member, in the members' order
//   end 0123456789abcdef

#include <array>
#include <string>

enum class RecordState {
    Complete,    // checksum right, and every line names its own member
    Incomplete,  // cut short while written (empty, zeros, or the start of this set's record):
                 // the save never began replacing
    Unreadable,  // anything else, e.g. a line naming another file: never acted on
};

struct RecordMember {
    bool Existed = false;
    std::string Name;  // the file name, in the folder of the member's file
};

struct CommitRecord {
    std::array<RecordMember, 5> Members;
};

// The text of a record. Names must be plain file names.
std::string FormatCommitRecord(const CommitRecord& record);

// Reads text as the record of the set whose members' file names are expected (in the
// members' order). A name must be the expected one; where ignoresCase it may differ in the
// case of any letter, elsewhere only in the case of its extension (the set's name is the one
// the user gave, its members' extensions may be spelled either way). why says what is wrong
// with a record that is not complete.
RecordState ParseCommitRecord(const std::string& text, const std::array<std::string, 5>& expected,
                              bool ignoresCase, CommitRecord& out, std::string& why);

// Whether name may stand for the member whose expected file name is expected (see above).
bool NameFitsMember(const std::string& name, const std::string& expected, bool ignoresCase);
