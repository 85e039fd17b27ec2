// The listing assembler (syntax in the header).
#include "tools/datapack/lib/bytecode_asm.h"

#include <cstring>
#include <map>
#include <sstream>

#include "engine/datafile/format/bytecode_format.h"
#include "engine/datafile/format/chunk_format.h"

namespace datapack {

namespace {

constexpr const char* k_suffix_order[] = {".ds", ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".~", ".u", ".e"};
constexpr uint32_t k_suffix_type[] = {7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 15};

std::string trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Reads the type suffixes of rest; false when rest is not a run of suffixes.
bool parse_suffixes(const std::string& rest, std::vector<uint32_t>* types)
{
    size_t at = 0;
    while (at < rest.size()) {
        bool matched = false;
        for (size_t k = 0; k < sizeof k_suffix_order / sizeof *k_suffix_order; ++k) {
            const size_t n = std::strlen(k_suffix_order[k]);
            if (rest.compare(at, n, k_suffix_order[k]) == 0) {
                types->push_back(k_suffix_type[k]);
                at += n;
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

int form_suffixes(uint8_t op)
{
    if (op == 0xFF || (op & 0x20)) return 0;
    if (op & 0x80) return 1;
    return 2;
}

struct Line {
    int number = 0;
    uint8_t op = 0;
    uint32_t t1 = 0, t2 = 0;
    int32_t immediate = 0;
    uint32_t extra_bits = 0;  // bits of the word beyond opcode, types and immediate
    std::string operand;
    std::vector<std::string> notes;
    uint32_t offset = 0;
    uint32_t size = 4;
};

bool number_of(const std::string& text, int64_t* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (end == nullptr || *end != 0) return false;
    *out = v;
    return true;
}

bool selector_of(const std::string& word, int32_t* out)
{
    for (const auto& s : bytecode_format::k_Selectors)
        if (word == s.name) {
            *out = s.value;
            return true;
        }
    return false;
}

} // namespace

bool assemble_listing(const std::string& text, AssembledCode* out, std::string* error)
{
    std::vector<Line> lines;
    std::map<std::string, uint32_t> labels;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    uint32_t offset = 0;
    const auto fail = [&](int line, const std::string& why) {
        if (error) *error = "listing line " + std::to_string(line) + ": " + why;
        return false;
    };
    uint32_t characters = 0;  // characters of the listing before this line (UTF-8 sequences)
    out->lines.clear();
    while (std::getline(in, raw)) {
        ++number;
        const uint32_t line_start = characters;
        for (unsigned char ch : raw) characters += (ch & 0xC0) != 0x80 ? 1 : 0;
        ++characters;  // the line break
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.back() == ':' && line.find(' ') == std::string::npos) {
            labels[line.substr(0, line.size() - 1)] = offset;
            continue;
        }
        Line l;
        l.number = number;
        std::string notes;
        if (const size_t semi = line.find(';'); semi != std::string::npos) {
            notes = line.substr(semi + 1);
            line = trim(line.substr(0, semi));
        }
        std::istringstream ns(notes);
        for (std::string n; ns >> n;) l.notes.push_back(n);
        const size_t space = line.find_first_of(" \t");
        const std::string mnemonic = line.substr(0, space);
        l.operand = space == std::string::npos ? "" : trim(line.substr(space));
        // The opcode whose name leaves exactly the suffixes its form prints.
        bool found = false;
        for (const auto& o : bytecode_format::k_Opcodes) {
            const size_t n = std::strlen(o.name);
            if (mnemonic.compare(0, n, o.name) != 0) continue;
            std::vector<uint32_t> types;
            if (!parse_suffixes(mnemonic.substr(n), &types) || int(types.size()) != form_suffixes(o.opcode)) continue;
            uint8_t op = o.opcode;
            if (op == 0x99 || op == 0xD9) op = (!types.empty() && types[0] == 5) ? 0x99 : 0xD9;
            l.op = op;
            l.t1 = types.size() > 0 ? types[0] : 0;
            l.t2 = types.size() > 1 ? types[1] : 0;
            found = true;
            break;
        }
        if (!found) {
            for (int32_t k = 0; k < 11; ++k)
                if (mnemonic == bytecode_format::k_BreakNames[k]) {
                    l.op = 0xFF;
                    l.immediate = -k - 1;
                    found = true;
                }
            if (mnemonic == "break") {
                l.op = 0xFF;
                found = true;
            }
        }
        if (!found) return fail(number, "unknown instruction \"" + mnemonic + "\"");
        if (l.op == 0xFF) {
            l.t1 = 15;
            l.t2 = 15;
        }
        // "call.i" with "word" is the form without an operand: the id in the following word.
        for (const std::string& n : l.notes)
            if (n == "word" && l.op == 0xD9) l.op = 0x99;
        l.size = datafile::vm_instruction_size(uint32_t(l.op) << 24 | l.t1 << 16);
        out->lines.push_back({offset, line_start});
        l.offset = offset;
        offset += l.size;
        lines.push_back(l);
    }

    std::vector<uint8_t>& bytes = out->bytes;
    bytes.clear();
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    const auto put64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    for (Line& l : lines) {
        int32_t immediate = l.immediate;
        uint32_t extra = 0;
        int32_t selector = -1;
        bool selector_given = false, pop_selector = false, array = false, reference = false, instance = false;
        std::string var_name;
        for (const std::string& n : l.notes) {
            int64_t v = 0;
            const size_t eq = n.find('=');
            const std::string key = n.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : n.substr(eq + 1);
            if (eq == std::string::npos && selector_of(n, &selector)) selector_given = true;
            else if (eq == std::string::npos && number_of(n, &v)) selector = int32_t(v), selector_given = true;
            else if (n == "stack") pop_selector = true;
            else if (n == "array") array = true;
            else if (n == "ref") reference = true;
            else if (n == "inst") instance = true;
            else if (n == "unsigned") immediate |= 0x8000;
            else if (n == "struct") extra |= 1u << 23;
            else if (n == "exit") extra |= 0xF0u << 16;
            else if (n == "word") continue;
            else if (key == "var") var_name = value;
            else if ((key == "argc" || key == "imm") && number_of(value, &v)) immediate = int32_t(v);
            else if ((key == "cmp" || key == "mode") && number_of(value, &v)) immediate |= int32_t(v & 0xF) << 8;
            else return fail(l.number, "unknown note \"" + n + "\"");
        }
        uint32_t word;
        if (l.op & 0x20 && l.op != 0xFF) {
            uint32_t target = 0;
            int64_t v = 0;
            if (extra & (0xF0u << 16)) {
                word = (uint32_t(l.op) << 24) | extra;
                put32(word);
                continue;
            }
            if (auto it = labels.find(l.operand); it != labels.end()) target = it->second;
            else if (number_of(l.operand, &v)) target = uint32_t(v);
            else return fail(l.number, "branch target \"" + l.operand + "\" is neither a label nor an offset");
            const int32_t words = (int32_t(target) - int32_t(l.offset)) / 4;
            word = (uint32_t(l.op) << 24) | extra | (uint32_t(words) & 0x7FFFFF);
            put32(word);
            continue;
        }
        const bool variable_operand = (l.op & 0x40) && l.t1 == 5;
        const bool variable_no_operand = (l.op == 0x80 || l.op == 0x05);
        if (variable_no_operand && selector_given) immediate = selector;
        if (variable_operand && selector_given && !pop_selector) immediate = selector;
        if ((l.op == 0x84 || (!(l.op & 0x40) && l.t1 == 15 && l.op != 0xFF)) && !l.operand.empty()) {
            int64_t v = 0;
            if (!number_of(l.operand, &v)) return fail(l.number, "\"" + l.operand + "\" is not a number");
            immediate = int32_t(v);
        }
        word = (uint32_t(l.op) << 24) | (l.t2 << 20) | (l.t1 << 16) | (uint32_t(immediate) & 0xFFFF) | extra;
        if (l.op == 0xFF) word = 0xFF000000u | 0x00FF0000u | (uint32_t(immediate) & 0xFFFF);
        put32(word);
        if (!(l.op & 0x40) && l.size == 4) continue;
        const uint32_t operand_at = uint32_t(bytes.size());
        const bool dollar = !l.operand.empty() && l.operand.front() == '$';
        switch ((l.op == 0x45 || l.op == 0xC1 || l.op == 0xC2 || l.op == 0xC3) && dollar ? 5u : l.t1) {
        case 0: {
            double d = std::strtod(l.operand.c_str(), nullptr);
            uint64_t b;
            std::memcpy(&b, &d, 8);
            put64(b);
            break;
        }
        case 1: {
            float f = std::strtof(l.operand.c_str(), nullptr);
            uint32_t b;
            std::memcpy(&b, &f, 4);
            put32(b);
            break;
        }
        case 2: {
            int64_t v = 0;
            if (number_of(l.operand, &v)) {
                put32(uint32_t(v));
            } else if ((l.op == 0xD9 || l.op == 0x99) && !l.operand.empty()) {
                out->functions.push_back({l.operand, operand_at});
                put32(0);
            } else {
                return fail(l.number, "\"" + l.operand + "\" is not an int32");
            }
            break;
        }
        case 3: {
            int64_t v = 0;
            if (!number_of(l.operand, &v)) return fail(l.number, "\"" + l.operand + "\" is not an int64");
            put64(uint64_t(v));
            break;
        }
        case 4: put32(l.operand == "true" ? 1u : 0u); break;
        case 5: {
            std::string name = var_name;
            if (name.empty() && l.operand.size() >= 2 && l.operand.front() == '$' && l.operand.back() == '$')
                name = l.operand.substr(1, l.operand.size() - 2);
            if (name.empty() || name == "unknown") return fail(l.number, "a variable operand needs a name");
            uint32_t ref = 0;
            const bool names_shown = l.op == 0xC1 || l.op == 0xC2 || l.op == 0xC3 || !pop_selector;
            if (names_shown) ref |= 1u << 29;
            if (!array) ref |= 1u << 31;
            if (reference) ref |= 1u << 28;
            if (instance) ref |= 1u << 30;
            if (l.operand == "$unknown$") ref &= ~(1u << 29);
            out->variables.push_back({name, l.offset, selector});
            put32(ref);
            break;
        }
        case 6: {
            std::string s = l.operand;
            if (s.size() < 2 || s.front() != '"' || s.back() != '"') return fail(l.number, "a string operand is quoted");
            out->strings.push_back({s.substr(1, s.size() - 2), operand_at});
            put32(0);
            break;
        }
        case 7: {
            int64_t v = 0;
            if (!number_of(l.operand, &v)) v = 0;
            put32(uint32_t(v));
            break;
        }
        default: break;
        }
    }
    return true;
}

} // namespace datapack
