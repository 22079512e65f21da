/*
 * Edits a TOML text by whole lines so that one server entry holds a given command and arguments.
 * The text is parsed to find the entry and the lines it owns, those lines are swapped for a
 * freshly written block or the block is appended, and the other lines are copied through. The
 * result is parsed again and compared with the request before it is returned.
 */
#include "agents/codex_toml.h"

#include <cstdio>
#include <set>

#include <toml++/toml.h>

namespace agents::codex_toml {
namespace {

std::expected<toml::table, std::string> read(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& e) {
        return std::unexpected(std::string(e.description()) + " at line " + std::to_string(e.source().begin.line) + ", column " +
                               std::to_string(e.source().begin.column));
    }
}

// Equal means the same command and the same arguments in the same order, with no `url` key. Other
// keys, such as an `env` sub-table, are not compared, so they do not cause an edit.
bool equal_entry(const toml::node* plovik, const std::string& command, const std::vector<std::string>& args) {
    const toml::table* table = plovik ? plovik->as_table() : nullptr;
    if (!table || table->contains("url")) return false;
    auto cmd = (*table)["command"].value<std::string>();
    const toml::array* list = (*table)["args"].as_array();
    if (!cmd || *cmd != command || !list || list->size() != args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto arg = (*list)[i].value<std::string>();
        if (!arg || *arg != args[i]) return false;
    }
    return true;
}

std::string quoted(std::string_view s) {
    std::string out = "\"";
    // The unsigned type matters: as a negative char, a UTF-8 byte of 0x80 or above would pass the
    // `< 0x20` test and be escaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
                    out += hex;
                }
                else out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct Lines {
    std::string_view text;
    // Byte offset of the start of each line. "a\nb\n" gives 0, 2 and 4, so a text that ends in a
    // break has an empty last line.
    std::vector<std::size_t> starts;

    explicit Lines(std::string_view t) : text(t) {
        starts.push_back(0);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] == '\n') starts.push_back(i + 1);
    }
    std::size_t count() const { return starts.size(); }
    // Line `n` (1-based) with its line break.
    std::string_view line(std::size_t n) const {
        std::size_t begin = starts[n - 1];
        std::size_t end = n < starts.size() ? starts[n] : text.size();
        return text.substr(begin, end - begin);
    }
    // A `[[` line opens an array of tables and does not count as a header here.
    bool is_header(std::size_t n) const {
        if (n == 0 || n > count()) return false;
        auto l = line(n);
        auto first = l.find_first_not_of(" \t");
        return first != std::string_view::npos && l.substr(first).starts_with("[") && !l.substr(first).starts_with("[[");
    }
};

// Every line that belongs to the entry: table headers of it and its sub-tables, and its key/value lines.
void owned_lines(const toml::node& node, const Lines& lines, std::set<std::size_t>& out) {
    const toml::table* table = node.as_table();
    if (table && !table->is_inline()) {
        std::size_t header = node.source().begin.line;
        // A table made by dotted keys has no header line of its own, so nothing is claimed for it
        // here; its children add their lines below.
        if (lines.is_header(header)) out.insert(header);
        for (auto&& [key, child] : *table) owned_lines(child, lines, out);
        return;
    }
    for (std::size_t l = node.source().begin.line; l >= 1 && l <= node.source().end.line; ++l) out.insert(l);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> set_server(std::string_view text, const std::string& command,
                                                                  const std::vector<std::string>& args,
                                                                  std::string_view path) {
    auto doc = read(text);
    if (!doc) return std::unexpected(std::string(path) + " is not valid TOML: " + doc.error());
    const toml::node* servers = doc->get("mcp_servers");
    if (servers && !servers->is_table()) return std::unexpected("[mcp_servers] in " + std::string(path) + " is not a table");
    const toml::node* plovik = servers ? servers->as_table()->get("plovik") : nullptr;
    // This comes before the inline check, so an inline table that already holds the right entry is
    // no failure.
    if (equal_entry(plovik, command, args)) return std::optional<std::string>{};
    if (servers && servers->as_table()->is_inline())
        return std::unexpected("[mcp_servers] in " + std::string(path) +
                               " is an inline table; Plovik adds its entry only to a [mcp_servers] section");

    // One CRLF anywhere makes the new lines use CRLF.
    const std::string nl = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string block = "[mcp_servers.plovik]" + nl + "command = " + quoted(command) + nl + "args = [";
    for (std::size_t i = 0; i < args.size(); ++i) block += (i ? ", " : "") + quoted(args[i]);
    block += "]" + nl;

    const Lines lines(text);
    std::set<std::size_t> owned;
    // Line numbers start at 1, so 0 means there is no header to replace and the block goes to the
    // end.
    std::size_t header = 0;
    if (plovik) {
        owned_lines(*plovik, lines, owned);
        if (plovik->is_table() && !plovik->as_table()->is_inline() && lines.is_header(plovik->source().begin.line))
            header = plovik->source().begin.line;
    }
    std::string out;
    for (std::size_t n = 1; n <= lines.count(); ++n) {
        // The block takes the place of the old header, which keeps the entry's position. Comment
        // and blank lines inside the old table are not owned and stay.
        if (n == header) out += block;
        else if (!owned.contains(n)) out += lines.line(n);
    }
    if (!header) {
        if (!out.empty() && !out.ends_with('\n')) out += nl;
        // Sets the block off with one blank line: `model = "o3"` without a final break first gets
        // one to end its line, then one more.
        if (!out.empty() && !out.ends_with(nl + nl) && out != nl) out += nl;
        out += block;
    }
    // The edit must read back as the entry it meant to write, or the file is left alone.
    auto check = read(out);
    const toml::node* written = check ? check->at_path("mcp_servers.plovik").node() : nullptr;
    if (!equal_entry(written, command, args))
        return std::unexpected("could not update " + std::string(path) + ": the edited file does not read back as TOML");
    return out;
}

}  // namespace agents::codex_toml
