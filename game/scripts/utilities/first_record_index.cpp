#include "game/scripts/utilities/first_record_index.h"

#include <cstring>

#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"

namespace game {

const QJObjectBase* FirstRecordIndex::keyed_record(const RefArray* rows, int i, const char** text) const
{
    const QJObjectBase* o = knl::Value::View(rows->m_items[i]).object();
    const RValue* held = o != nullptr ? o->FindMemberById(key_.id()) : nullptr;
    if (o == nullptr || o->Kind() == ObjectKind::Instance || held == nullptr || !held->Is(RValueKind::String))
        return nullptr;
    *text = RValue_GetTextOrEmpty(held);
    return o;
}

void FirstRecordIndex::rebuild(const knl::Value& table)
{
    table_ = table.raw().arr;
    length_ = RefArray::Length(table_);
    usable_ = true;
    rows_.clear();
    for (int i = 0; i < length_; ++i) {
        const char* text = nullptr;
        const QJObjectBase* o = keyed_record(table_, i, &text);
        if (o == nullptr) {
            usable_ = false;
            rows_.clear();
            return;
        }
        rows_.try_emplace(text, Row{i, o});
    }
}

int FirstRecordIndex::row_of(const knl::Value& table, const knl::Value& wanted)
{
    if (!table.is_array() || !wanted.is_string() || table.raw().arr == nullptr) return -1;
    const RefArray* rows = table.raw().arr;
    if (table_ != rows || length_ != RefArray::Length(rows)) rebuild(table);
    if (!usable_) return -1;
    const char* wanted_text = RValue_GetTextOrEmpty(&wanted.raw());
    const auto found = rows_.find(std::string_view(wanted_text));
    if (found == rows_.end()) return -1;
    const int i = found->second.index;
    const char* text = nullptr;
    const QJObjectBase* o = i < RefArray::Length(rows) ? keyed_record(rows, i, &text) : nullptr;
    if (o != found->second.record || std::strcmp(text, wanted_text) != 0) {
        rebuild(table);
        return -1;
    }
    return i;
}

} // namespace game
