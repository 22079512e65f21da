/*
 * Parses JSON that may hold comments and trailing commas, then sets one named entry by splicing
 * text into the original. The parser records byte offsets for values and keys, and the editing
 * helpers use them to decide where new text goes and how it is indented. An edit parses the text,
 * looks up the outer key and then the name, and ends in an added member, a replaced value, or
 * nothing when the entry is already equal.
 */
#include "agents/jsonc.h"

#include <algorithm>

namespace agents::jsonc {
namespace {

// A recursive-descent parser with one cursor. A step that fails stores its message in `error_` and
// returns empty or false, and its callers pass that up unchanged. Values land in one flat list,
// children before their parent, and refer to each other by index, since the list may move its
// elements as it grows.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<Document, std::string> run() {
        Document doc;
        doc.text = text_;
        // A byte-order mark is not part of the document.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        // Only the cursor moved past the mark, so offsets still count its three bytes and fit the
        // original text.
        if (!skip_blanks()) return std::unexpected(error_);
        auto root = value(doc, 0);
        if (!root) return std::unexpected(error_);
        doc.root = *root;
        if (!skip_blanks()) return std::unexpected(error_);
        if (pos_ < text_.size()) return std::unexpected(fail("unexpected text after the document"));
        return doc;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;

    // The position is worked out from the cursor at the time of the call, so a caller must fail
    // before it moves on. Line and column both start at 1.
    std::string fail(std::string_view what) {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                // Bytes of the form 10xxxxxx continue a character and are not counted, so "é", two
                // bytes in UTF-8, takes one column.
                ++column;
            }
        }
        error_ = std::string(what) + " at line " + std::to_string(line) + ", column " + std::to_string(column);
        return error_;
    }

    // Blanks and both kinds of comment; false on a comment that never ends.
    bool skip_blanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto close = text_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) {
                    fail("unterminated comment");
                    return false;
                }
                pos_ = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<std::size_t> value(Document& doc, int depth) {
        // The limit bounds the recursion, so deeply nested input ends in an error instead of
        // exhausting the stack. The root has depth 0 and each object or array adds one.
        if (depth > 512) return fail("the document nests too deeply"), std::nullopt;
        if (pos_ >= text_.size()) return fail("unexpected end of text"), std::nullopt;
        char c = text_[pos_];
        // Both calls add their own value to the list and return its index, so they skip the shared
        // ending below.
        if (c == '{') return object(doc, depth);
        if (c == '[') return array(doc, depth);
        Value v;
        v.begin = pos_;
        if (c == '"') {
            auto s = string();
            if (!s) return std::nullopt;
            v.kind = Value::Kind::String;
            v.scalar = std::move(*s);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            if (!number()) return std::nullopt;
            v.kind = Value::Kind::Number;
            // `number` has checked the form and moved the cursor past it; the slice between the
            // two offsets is what gets converted.
            v.scalar = nlohmann::json::parse(text_.substr(v.begin, pos_ - v.begin));
        } else if (literal("true")) {
            v.kind = Value::Kind::Boolean;
            v.scalar = true;
        } else if (literal("false")) {
            v.kind = Value::Kind::Boolean;
            v.scalar = false;
        } else if (literal("null")) {
            v.kind = Value::Kind::Null;
        } else {
            return fail("expected a value"), std::nullopt;
        }
        v.end = pos_;
        doc.values.push_back(std::move(v));
        return doc.values.size() - 1;
    }

    // The cursor stays put on a mismatch, so the next word can be tried at the same place. What
    // follows the word is not looked at: "trueish" matches here and the caller then stops at
    // "ish".
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool digits() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    bool number() {
        if (text_[pos_] == '-') ++pos_;
        // A leading zero must stand alone. For "01" the number ends after the 0, and the caller
        // then fails on the 1.
        if (pos_ < text_.size() && text_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return fail("invalid number"), false;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) return fail("invalid number"), false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return fail("invalid number"), false;
        }
        return true;
    }

    // Reads exactly four hex digits and builds the number from the left: "00e9" gives 0xE9. The
    // message is left to the caller.
    std::optional<unsigned> hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text_[pos_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= h - '0';
            else if (h >= 'a' && h <= 'f') v |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') v |= h - 'A' + 10;
            else return std::nullopt;
        }
        return v;
    }

    // Writes one code point as one to four UTF-8 bytes. U+00E9 takes the second branch: 0xC0 | 3
    // is C3 and 0x80 | 0x29 is A9. Surrogates must be sorted out beforehand, as `string` does,
    // because they would be encoded here like ordinary characters.
    static void put_utf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. The result is
    // the decoded text, so it can be shorter than the source; offsets have to come from the
    // cursor, not from its length.
    std::optional<std::string> string() {
        ++pos_;  // the opening quote
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) return fail("unterminated string"), std::nullopt;
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // A raw line break or tab inside quotes is an error, as in plain JSON; it has to be
            // written as an escape.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string"), std::nullopt;
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= text_.size()) return fail("unterminated string"), std::nullopt;
            char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto hi = hex4();
                    if (!hi) return fail("invalid \\u escape"), std::nullopt;
                    char32_t cp = *hi;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") return fail("lone surrogate in a string"), std::nullopt;
                        pos_ += 2;
                        auto lo = hex4();
                        if (!lo || *lo < 0xDC00 || *lo > 0xDFFF) return fail("lone surrogate in a string"), std::nullopt;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return fail("lone surrogate in a string"), std::nullopt;
                    }
                    put_utf8(out, cp);
                    break;
                }
                default: return fail("invalid escape in a string"), std::nullopt;
            }
        }
    }

    // `{` members with optional trailing comma `}`.
    std::optional<std::size_t> object(Document& doc, int depth) {
        // Built locally and added at the end: parsing the members adds to the same list, which
        // could invalidate a reference to an element in it.
        Value v;
        v.kind = Value::Kind::Object;
        v.begin = pos_++;
        while (true) {
            if (!skip_blanks()) return std::nullopt;
            // Tested at the top of the loop, this accepts both an empty object and a comma before
            // the brace. A comma without a member before it fails on the next line.
            if (pos_ < text_.size() && text_[pos_] == '}') break;
            if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key or '}'"), std::nullopt;
            Member m;
            m.key_begin = pos_;
            auto key = string();
            if (!key) return std::nullopt;
            m.key = std::move(*key);
            if (!skip_blanks()) return std::nullopt;
            if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'"), std::nullopt;
            ++pos_;
            if (!skip_blanks()) return std::nullopt;
            auto item = value(doc, depth + 1);
            if (!item) return std::nullopt;
            m.value = *item;
            // Repeated keys are kept as separate members; which one counts is decided by
            // `Document::find`.
            v.members.push_back(std::move(m));
            if (!skip_blanks()) return std::nullopt;
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') break;
            return fail("expected ',' or '}'"), std::nullopt;
        }
        // The end lies one past the closing brace, so begin and end form a half-open range that
        // can be cut or replaced directly.
        v.end = ++pos_;
        doc.values.push_back(std::move(v));
        return doc.values.size() - 1;
    }

    std::optional<std::size_t> array(Document& doc, int depth) {
        Value v;
        v.kind = Value::Kind::Array;
        v.begin = pos_++;
        while (true) {
            if (!skip_blanks()) return std::nullopt;
            // As with objects, "[]" and "[1,]" both end here, while "[,]" fails because a value is
            // expected at the comma.
            if (pos_ < text_.size() && text_[pos_] == ']') break;
            auto item = value(doc, depth + 1);
            if (!item) return std::nullopt;
            v.items.push_back(*item);
            if (!skip_blanks()) return std::nullopt;
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') break;
            return fail("expected ',' or ']'"), std::nullopt;
        }
        v.end = ++pos_;
        doc.values.push_back(std::move(v));
        return doc.values.size() - 1;
    }
};

// How the file lays itself out, so that what is added looks like what is there.
struct Layout {
    // Both defaults hold when the document gives no hint, for example when it is "{}".
    std::string newline = "\n";
    std::string unit = "  ";
};

// Offset of the first character of the line holding `pos`. The search begins one before `pos`, so
// a break at `pos` itself belongs to the line it ends: in "ab\ncd" the offset 4 gives 3.
std::size_t line_start(std::string_view text, std::size_t pos) {
    auto nl = text.rfind('\n', pos == 0 ? 0 : pos - 1);
    return (pos == 0 || nl == std::string_view::npos) ? 0 : nl + 1;
}

// The blanks before `pos` when nothing else precedes it on its line.
std::optional<std::string> own_line_indent(std::string_view text, std::size_t pos) {
    std::size_t start = line_start(text, pos);
    auto lead = text.substr(start, pos - start);
    // Empty text and no value mean different things: the first is a key at the very start of its
    // line, the second a key that shares its line with something before it, as in `{ "a": 1 }`.
    if (lead.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
    return std::string(lead);
}

// Unlike `own_line_indent`, this also answers when other text stands before `pos`, as with a brace
// that follows its key.
std::string line_indent(std::string_view text, std::size_t pos) {
    std::size_t start = line_start(text, pos);
    std::size_t i = start;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return std::string(text.substr(start, i - start));
}

Layout layout_of(const Document& doc) {
    Layout layout;
    if (doc.text.find("\r\n") != std::string_view::npos) layout.newline = "\r\n";
    const Value& root = doc.at(doc.root);
    if (root.kind == Value::Kind::Object && !root.members.empty()) {
        // Members of the root sit one level deep, so the indent of the first one is taken as the
        // unit for a level. A tab there makes new lines use tabs; a key on the brace's line or
        // without indent leaves two spaces.
        if (auto indent = own_line_indent(doc.text, root.members.front().key_begin); indent && !indent->empty())
            layout.unit = *indent;
    }
    return layout;
}

std::string scalar_text(const nlohmann::ordered_json& v) {
    // Non-ASCII text is written as it is, and invalid UTF-8 becomes the replacement character,
    // where the default handler would throw.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Written as JSON.stringify(value, null, indent) would, each line after the first starting with `indent`;
// `inline_form` keeps it on one line.
std::string render(const nlohmann::ordered_json& v, const std::string& indent, const Layout& layout,
                   bool inline_form) {
    if (!v.is_object() && !v.is_array()) return scalar_text(v);
    if (v.empty()) return v.is_object() ? "{}" : "[]";
    // `indent` belongs to the line on which this value starts; its children go one unit deeper and
    // the closing bracket returns to `indent`.
    const std::string inner = indent + layout.unit;
    std::string out = v.is_object() ? "{" : "[";
    bool first = true;
    auto add = [&](const std::string& head, const nlohmann::ordered_json& item) {
        if (!first) out += ",";
        // On one line the first item follows the bracket directly and later ones get a blank after
        // the comma: {"a": 1, "b": 2}.
        out += inline_form ? (first ? "" : " ") : layout.newline + inner;
        first = false;
        out += head + render(item, inner, layout, inline_form);
    };
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) add(scalar_text(it.key()) + ": ", it.value());
    } else {
        for (const auto& item : v) add("", item);
    }
    out += inline_form ? "" : layout.newline + indent;
    out += v.is_object() ? "}" : "]";
    return out;
}

struct Insertion {
    // A byte offset into the text as it was before the edit.
    std::size_t at;
    std::string text;
};

std::string apply(std::string_view text, std::vector<Insertion> edits, std::size_t replace_begin = 0,
                  std::size_t replace_end = 0) {
    // Edits never overlap; applied from the back so that earlier offsets stay right.
    std::string out(text);
    // The erase comes before the insertions, so an insertion offset used together with a range
    // must not lie behind its start. The replacing call in `set_entry` inserts exactly at the
    // start.
    if (replace_end > replace_begin) out.erase(replace_begin, replace_end - replace_begin);
    // The sort does not keep the order of equal offsets, so two insertions at the same place could
    // come out either way round.
    std::sort(edits.begin(), edits.end(), [](const Insertion& a, const Insertion& b) { return a.at > b.at; });
    for (const auto& e : edits) out.insert(e.at, e.text);
    return out;
}

std::size_t skip_spaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    return pos;
}

// Where a new line after the value ending at `pos` goes: the end of its line when only blanks and
// comments follow it there, so that a comment stays with the line it annotates.
std::optional<std::size_t> end_of_quiet_line(std::string_view text, std::size_t pos) {
    while (true) {
        pos = skip_spaces(text, pos);
        // Stopping before a '\r' puts the new text ahead of the whole CRLF, which then ends the
        // new line.
        if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r') return pos;
        if (text.substr(pos, 2) == "//") {
            auto nl = text.find('\n', pos);
            if (nl == std::string_view::npos) return text.size();
            return (nl > 0 && text[nl - 1] == '\r') ? nl - 1 : nl;
        }
        if (text.substr(pos, 2) == "/*") {
            auto close = text.find("*/", pos + 2);
            // A block comment that runs on to another line gives no usable line end, so the caller
            // falls back to the place right after the value or its comma.
            if (close == std::string_view::npos || text.substr(pos, close - pos).find('\n') != std::string_view::npos)
                return std::nullopt;
            pos = close + 2;
            continue;
        }
        // Something else, such as another member or the closing brace, follows on this line.
        return std::nullopt;
    }
}

// The member `"name": value` added to `object` after its last member, or into it when it is empty.
std::vector<Insertion> add_member(const Document& doc, const Value& object, const std::string& name,
                                  const nlohmann::ordered_json& value, const Layout& layout) {
    std::string_view text = doc.text;
    const std::string key = scalar_text(nlohmann::ordered_json(name)) + ": ";
    if (object.members.empty()) {
        // The brace may follow its key, so the indent comes from the whole line. With `
        // "servers": {}` and a unit of two, the member gets four blanks and the closing brace two.
        const std::string outer = line_indent(text, object.begin);
        const std::string inner = outer + layout.unit;
        std::string inside = layout.newline + inner + key + render(value, inner, layout, false) + layout.newline + outer;
        // The text goes right after the opening brace; a comment inside the otherwise empty object
        // stays and ends up behind the new member.
        return {{object.begin + 1, std::move(inside)}};
    }
    const Member& last = object.members.back();
    const Value& last_value = doc.at(last.value);
    std::size_t after = skip_spaces(text, last_value.end);
    // Blanks and comments may sit between the value and its comma.
    std::size_t probe = after;
    // Comments are stepped over as a whole, so a comma or brace inside one is not taken for the
    // real one.
    while (probe < text.size() && text[probe] != ',' && text[probe] != '}') {
        if (text.substr(probe, 2) == "//") probe = text.find('\n', probe);
        else if (text.substr(probe, 2) == "/*") probe = text.find("*/", probe) + 2;
        else ++probe;
        if (probe == std::string_view::npos) probe = text.size();
    }
    const bool trailing_comma = probe < text.size() && text[probe] == ',';
    // With no trailing comma, both the new comma and the new member are placed relative to the end
    // of the last value.
    const std::size_t after_comma = trailing_comma ? probe + 1 : last_value.end;
    auto indent = own_line_indent(text, last.key_begin);
    if (!indent) {
        // An object written on one line gets its new member on that line.
        std::string member = key + render(value, "", layout, true);
        // The object keeps its style: `{"a": 1,}` becomes `{"a": 1, "b": 2,}`, and without the
        // comma `{"a": 1}` becomes `{"a": 1, "b": 2}`.
        if (trailing_comma) return {{after_comma, " " + member + ","}};
        return {{last_value.end, ", " + member}};
    }
    const std::size_t at = end_of_quiet_line(text, after_comma).value_or(after_comma);
    std::string member = layout.newline + *indent + key + render(value, *indent, layout, false);
    if (trailing_comma) return {{at, member + ","}};
    // Here the comma and the member share one offset, so they go in as one insertion; as two,
    // their order would not be certain.
    if (at == last_value.end) return {{at, "," + member}};
    // The comma belongs right after the value and the member after the comment: `"a": 1 // note`
    // becomes `"a": 1, // note` with the new member on the next line. A comma put at the end of
    // the line would be part of the comment.
    return {{last_value.end, ","}, {at, std::move(member)}};
}

}  // namespace

// Of repeated keys the last one wins, which agrees with `to_json`, where a later member overwrites
// an earlier one. The pointer refers into `object`, and null means the key is absent.
const Member* Document::find(const Value& object, std::string_view key) const {
    const Member* found = nullptr;
    for (const auto& m : object.members)
        if (m.key == key) found = &m;
    return found;
}

// Rebuilds a plain JSON value from the flat list, without offsets or comments, for use in
// comparisons.
nlohmann::json Document::to_json(std::size_t index) const {
    const Value& v = values[index];
    switch (v.kind) {
        case Value::Kind::Object: {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& m : v.members) out[m.key] = to_json(m.value);
            return out;
        }
        case Value::Kind::Array: {
            nlohmann::json out = nlohmann::json::array();
            for (auto item : v.items) out.push_back(to_json(item));
            return out;
        }
        default: return v.scalar;
    }
}

std::expected<Document, std::string> parse(std::string_view text) { return Parser(text).run(); }

// Returns the edited text, nothing when the entry is already equal, or a sentence naming `path`.
// The references taken below point into `doc`, which is not changed after parsing.
std::expected<std::optional<std::string>, std::string> set_entry(std::string_view text, std::string_view key,
                                                                 std::string_view name,
                                                                 const nlohmann::ordered_json& entry,
                                                                 std::string_view path) {
    auto doc = parse(text);
    if (!doc) return std::unexpected(std::string(path) + " is not valid JSON: " + doc.error());
    const Value& root = doc->at(doc->root);
    if (root.kind != Value::Kind::Object) return std::unexpected(std::string(path) + " is not a JSON object");
    const Layout layout = layout_of(*doc);

    const Member* servers = doc->find(root, key);
    if (!servers) {
        // Without the outer key, the entry is wrapped in a new object so that key and entry are
        // added to the root as one member.
        nlohmann::ordered_json wrapped = nlohmann::ordered_json::object();
        wrapped[std::string(name)] = entry;
        return apply(text, add_member(*doc, root, std::string(key), wrapped, layout));
    }
    const Value& table = doc->at(servers->value);
    if (table.kind != Value::Kind::Object)
        return std::unexpected("\"" + std::string(key) + "\" in " + std::string(path) + " is not an object");

    const Member* current = doc->find(table, name);
    if (!current) return apply(text, add_member(*doc, table, std::string(name), entry, layout));
    // Both sides are compared as `nlohmann::json`, whose objects are sorted by key, so a different
    // key order, spacing or comments do not cause an edit.
    if (doc->to_json(current->value) == nlohmann::json(entry)) return std::optional<std::string>{};
    const Value& old = doc->at(current->value);
    auto indent = own_line_indent(text, current->key_begin);
    // A key that shares its line with earlier text gets its value on one line; otherwise the value
    // is spread out from the key's own indent.
    std::string replacement = render(entry, indent.value_or(""), layout, !indent);
    // Just the bytes of the old value are replaced: its key, a following comma and comments around
    // it stay, while comments inside the old value go with it.
    return apply(text, {{old.begin, std::move(replacement)}}, old.begin, old.end);
}

}  // namespace agents::jsonc
