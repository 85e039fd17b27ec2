#pragma once
// The first row of each key in a table of records (an array of structs, each with a text key
// member), so that a lookup asked for often does not scan the whole table.
//
// An index belongs to one table: it is rebuilt when the table is another array or its length
// changes. A row found through it is checked again against the key before it is answered, so a
// record whose key was edited, or a row replaced in place, sends the caller back to its scan
// (and the index is rebuilt from the table as it stands). What the check cannot see is an
// earlier record edited in place to take a key a later record already has; the game's tables
// are not written after they are read. A table with a row that is not a struct with a text key
// is never indexed: the caller's scan answers for it, with the language's own comparison.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/script/knl/knl.h"

struct RefArray;
class QJObjectBase;

namespace game {

class FirstRecordIndex {
public:
    explicit FirstRecordIndex(const char* key_member) : key_(key_member) {}

    // The row of the first record of `table` whose key is `wanted`, or -1 when the caller's scan
    // is to answer (not an array or not a text key, a table that cannot be indexed, a key it
    // lacks, or a row that changed since the index was built).
    int row_of(const knl::Value& table, const knl::Value& wanted);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Row {
        int index;
        const QJObjectBase* record;
    };

    void rebuild(const knl::Value& table);
    // The record at row i and its key when it is a struct with a text key; null otherwise.
    const QJObjectBase* keyed_record(const RefArray* rows, int i, const char** text) const;

    knl::Var key_;
    const RefArray* table_ = nullptr;
    int length_ = -1;
    bool usable_ = false;
    std::unordered_map<std::string, Row, TextHash, std::equal_to<>> rows_;
};

} // namespace game
