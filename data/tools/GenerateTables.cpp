// Build step: turns data/tables.def into the generated header of the data-table
// classes (key enum, column enum and class of every table).
//
//   GenerateTables <tables.def> <output header>
//
// A malformed list stops the build with the line that is wrong.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> keys;
    int line = 0;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
    std::cerr << file << ":" << line << ": " << why << "\n";
    std::exit(1);
}

const std::set<std::string>& Keywords() {
    static const std::set<std::string> k = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit", "const_cast",
        "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
        "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
        "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
        "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
        "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
        "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return k;
}

// ASCII letters, digits and '_', or any UTF-8 multi-byte letter (the compiler
// accepts those as identifier characters); not starting with a digit.
bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s)
        if (!(c >= 0x80 || std::isalnum(c) || c == '_')) return false;
    return !Keywords().count(s);
}

// "A1..A100" -> A1 ... A100; anything else stays as it is.
bool ExpandRange(const std::string& tok, std::vector<std::string>& out) {
    const auto dots = tok.find("..");
    if (dots == std::string::npos) return false;
    const std::string a = tok.substr(0, dots), b = tok.substr(dots + 2);
    auto split = [](const std::string& s, std::string& prefix, long& n) {
        std::size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        if (i == s.size()) return false;
        prefix = s.substr(0, i);
        n = std::stol(s.substr(i));
        return true;
    };
    std::string pa, pb;
    long na = 0, nb = 0;
    if (!split(a, pa, na) || !split(b, pb, nb) || pa != pb || na > nb) return false;
    for (long n = na; n <= nb; ++n) out.push_back(pa + std::to_string(n));
    return true;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: GenerateTables <tables.def> <output header>\n";
        return 2;
    }
    const std::string file = argv[1];
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    std::vector<Table> tables;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream ss(line);
        std::string word;
        if (!(ss >> word) || word[0] == '#') continue;
        std::vector<std::string> rest;
        for (std::string t; ss >> t;) rest.push_back(t);
        if (word == "table") {
            if (rest.size() != 1 || !IsIdentifier(rest[0])) Fail(file, lineNo, "table needs one name");
            for (auto& t : tables)
                if (t.name == rest[0]) Fail(file, lineNo, "table " + rest[0] + " appears twice");
            tables.push_back({rest[0], {}, {}, lineNo});
            continue;
        }
        if (tables.empty()) Fail(file, lineNo, "'" + word + "' before the first table");
        Table& t = tables.back();
        std::vector<std::string>& target = word == "columns" ? t.columns : t.keys;
        if (word != "columns" && word != "keys") Fail(file, lineNo, "unknown word '" + word + "'");
        if (word == "columns" && !t.columns.empty()) Fail(file, lineNo, "second columns line of " + t.name);
        for (auto& tok : rest) {
            if (!ExpandRange(tok, target)) {
                if (tok.find("..") != std::string::npos) Fail(file, lineNo, "bad range '" + tok + "'");
                target.push_back(tok);
            }
        }
    }
    for (auto& t : tables) {
        if (t.columns.empty() || t.keys.empty()) Fail(file, t.line, "table " + t.name + " needs columns and keys");
        for (auto* list : {&t.columns, &t.keys}) {
            std::set<std::string> seen;
            for (auto& n : *list) {
                if (!IsIdentifier(n)) Fail(file, t.line, "table " + t.name + ": '" + n + "' is not a usable name");
                if (!seen.insert(n).second) Fail(file, t.line, "table " + t.name + ": '" + n + "' appears twice");
            }
        }
    }

    std::ostringstream out;
    out << "// Generated from data/tables.def by GenerateTables. Do not edit.\n#pragma once\n\n"
           "#include <array>\n#include <cstdint>\n#include <string_view>\n\n#include \"data/GameDataTable.h\"\n\n"
           "namespace data {\n";
    for (auto& t : tables) {
        out << "\n// ---- " << t.name << ": " << t.keys.size() << " rows, " << t.columns.size() << " columns\n";
        out << "enum class " << t.name << "Key : std::int32_t {\n";
        for (std::size_t i = 0; i < t.keys.size(); ++i) out << "    " << t.keys[i] << " = " << i << ",\n";
        out << "};\n";
        out << "enum class " << t.name << "Type : std::int32_t {\n";
        for (std::size_t i = 0; i < t.columns.size(); ++i) out << "    " << t.columns[i] << " = " << i << ",\n";
        out << "};\n";
        out << "struct " << t.name << "Names {\n";
        out << "    static constexpr std::string_view table = " << Quote(t.name) << ";\n";
        out << "    static constexpr std::array<std::string_view, " << t.keys.size() << "> keys = {";
        for (std::size_t i = 0; i < t.keys.size(); ++i) out << (i % 8 ? " " : "\n        ") << Quote(t.keys[i]) << ",";
        out << "\n    };\n";
        out << "    static constexpr std::array<std::string_view, " << t.columns.size() << "> columns = {";
        for (auto& c : t.columns) out << Quote(c) << ", ";
        out << "};\n};\n";
        out << "class Data" << t.name << " final : public GameDataTable<Data" << t.name << ", " << t.name << "Key, "
            << t.name << "Type, " << t.name << "Names> {};\n";
    }
    out << "\n}  // namespace data\n";
    const std::string text = out.str();

    // Leave the file alone when nothing changed, so dependants do not rebuild.
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream oldText;
    oldText << old.rdbuf();
    if (old && oldText.str() == text) return 0;
    std::ofstream o(argv[2], std::ios::binary);
    o << text;
    return o ? 0 : 1;
}
