/*
 * Checks GLSL pixel-shader source by text and collects its uniform constants. AnalyseShaderSource
 * first blanks comments with WithoutComments, so offsets and line numbers stay valid. It then
 * rejects a bad entry name, #version, #include and unbalanced brackets, finds the entry function
 * by regex, and walks the uniform declarations. It stops at the first problem, appends one message
 * in "(line): error: text" form and returns false. Constants found before the failure stay in the
 * vector.
 */
#include "d3dx/ShaderSource.h"

#include <algorithm>
#include <regex>

namespace d3dx {

std::string WithoutComments(const std::string& source) {
    std::string out = source;
    std::size_t i = 0;
    while (i < out.size()) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

namespace {

// Counts the line breaks before the offset. The offset may equal the text size, which gives the
// last line.
int LineOf(const std::string& text, std::size_t at) {
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Messages in the compiler's "(line): error: text" form. Built by appending: GCC 12 warns
// falsely about chains of string additions.
std::string Message(int line, const std::string& text) {
    std::string message;
    // A line of 0 means the message has no line, so the prefix is left out.
    if (line > 0) {
        message.append("(").append(std::to_string(line)).append("): ");
    }
    message.append("error: ").append(text).append("\n");
    return message;
}

// Keeps a stack of open brackets. Example: "f(]" pushes '(' and then meets ']', which needs '[' on
// top, so "unexpected ']'" is reported at that line. Brackets still open at the end are reported
// at the last line.
bool BracketsBalance(const std::string& text, std::string& errors) {
    std::string open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '{' || c == '[') {
            open.push_back(c);
        } else if (c == ')' || c == '}' || c == ']') {
            const char wanted = c == ')' ? '(' : c == '}' ? '{' : '[';
            if (open.empty() || open.back() != wanted) {
                errors += Message(LineOf(text, i), std::string("unexpected '").append(1, c).append("'"));
                return false;
            }
            open.pop_back();
        }
    }
    if (!open.empty()) {
        errors += Message(LineOf(text, text.size()), "unexpected end of file");
        return false;
    }
    return true;
}

DWORD ComponentsOf(const std::string& type) {
    if (type == "float") return 1;
    if (type == "vec2") return 2;
    if (type == "vec3") return 3;
    if (type == "vec4") return 4;
    return 0;
}

bool IsIdentifier(const std::string& name) {
    // The entry name must pass this check before it is spliced into the entry regex, so it can
    // hold no regex metacharacters.
    static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
    return std::regex_match(name, identifier);
}

} // namespace

bool AnalyseShaderSource(const std::string& source, const std::string& entry,
                         std::vector<PixelShaderConstant>& constants, std::string& errors) {
    constants.clear();
    const std::string text = WithoutComments(source);
    if (!IsIdentifier(entry)) {
        errors += Message(0, std::string("'").append(entry).append("' is not a function name"));
        return false;
    }
    // This is a plain substring search on text without comments, so a #version that is commented
    // out passes.
    if (text.find("#version") != std::string::npos) {
        errors += Message(0, "#version is given by the device, not by the shader");
        return false;
    }
    if (text.find("#include") != std::string::npos) {
        errors += Message(0, "#include is not supported");
        return false;
    }
    if (!BracketsBalance(text, errors)) return false;

    // A body's opening brace is required, so a prototype alone does not count. The \b keeps a name
    // such as "ivec4" from matching.
    const std::regex entryFunction("\\bvec4\\s+" + entry +
                                   "\\s*\\(\\s*(in\\s+)?vec2\\s+[A-Za-z_]\\w*\\s*\\)\\s*\\{");
    if (!std::regex_search(text, entryFunction)) {
        errors += Message(0, std::string("entry point '")
                                 .append(entry)
                                 .append("' not found (expected vec4 ")
                                 .append(entry)
                                 .append("(vec2 texCoord))"));
        return false;
    }

    // Group 1 is the type, and group 2 is everything up to the semicolon, which may list several
    // names separated by commas.
    static const std::regex uniformDeclaration("\\buniform\\s+(\\w+)\\s+([^;]*);");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), uniformDeclaration);
         it != std::sregex_iterator(); ++it) {
        const std::string type = (*it)[1];
        if (type == "sampler2D") continue; // samplers read texture stages, not constants
        const DWORD components = ComponentsOf(type);
        if (components == 0) {
            errors += Message(LineOf(text, std::size_t(it->position())),
                              std::string("uniform type '")
                                  .append(type)
                                  .append("' is not supported (float, vec2, vec3, vec4, sampler2D)"));
            return false;
        }
        std::string names = (*it)[2];
        std::size_t start = 0;
        // Example: "a, b" yields "a", then " b" trimmed to "b". A trailing comma, as in "a,",
        // yields an empty name, which fails IsIdentifier.
        while (start <= names.size()) {
            const std::size_t comma = names.find(',', start);
            std::string name =
                names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            name.erase(0, name.find_first_not_of(" \t\r\n"));
            // For a name that is all blanks, npos + 1 wraps to 0 and the erase empties it.
            name.erase(name.find_last_not_of(" \t\r\n") + 1);
            if (!IsIdentifier(name)) {
                errors += Message(LineOf(text, std::size_t(it->position())),
                                  std::string("uniform '")
                                      .append(name)
                                      .append("' must be a plain name (no arrays or initialisers)"));
                return false;
            }
            // Each constant takes one register, numbered across all declarations. Example:
            // "uniform float t; uniform vec2 a, b;" gives t 0, a 1 and b 2. Samplers are skipped
            // before this point and take none.
            constants.push_back({name, static_cast<DWORD>(constants.size()), components});
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return true;
}

} // namespace d3dx
