// The command's message catalogue "kxj".
#include "Messages.h"

#include <cstring>

namespace tarvex::lib {

namespace {

bool isNumber(const UxMessage& m, const char* number) {
    return std::strcmp(m.getNumber().getChar(), number) == 0;
}

bool isKxj(const UxMessage& m) {
    return std::strcmp(m.getCatalogue().getChar(), "kxj") == 0;
}

} // namespace

std::string messageText(const UxMessage& m) {
    if (isKxj(m)) {
        if (isNumber(m, "247")) {
            return "unsupported block type in \"Y\" record (only 0 to 4 are known); reading goes "
                   "on";
        }
        if (isNumber(m, "239")) {
            return "pin without a name; it is named \"pin_name\"";
        }
        if (isNumber(m, "319")) {
            return "pin named NC has pin type \"" + m.getArgument(0).str() +
                   "\"; its pin type is set to NC";
        }
        if (isNumber(m, "248")) {
            return "package class \"" + m.getArgument(2).str() +
                   "\" is in no translation table; it is kept as it is";
        }
        if (isNumber(m, "249")) {
            return "pin type \"" + m.getArgument(2).str() +
                   "\" is in no translation table; it is kept as it is";
        }
        // The command's own numbers start at 900.
        if (isNumber(m, "901")) {
            return "pin number \"" + m.getArgument(1).str() + "\" of bus " +
                   m.getArgument(0).str() + " does not give one number per member (" +
                   m.getArgument(2).str() + " members); it is written back as it stands";
        }
        // 960 to 969: writing KiCad symbols.
        if (isNumber(m, "960")) {
            return m.getArgument(0).str() + " pin(s) off KiCad's 1.27 mm grid, the first " +
                   m.getArgument(1).str() + " at " + m.getArgument(2).str() +
                   "; wires will not snap to them (try another --kicad-scale)";
        }
        if (isNumber(m, "961")) {
            return "pin " + m.getArgument(0).str() + " lists " + m.getArgument(1).str() +
                   " pin numbers for a part of " + m.getArgument(2).str() +
                   " units; units past its list get the pin without a number, numbers past "
                   "the units are dropped";
        }
        if (isNumber(m, "962")) {
            return "symbol name " + m.getArgument(0).str() +
                   " is taken in the library; this one is named " + m.getArgument(1).str();
        }
        if (isNumber(m, "963")) {
            return "bus " + m.getArgument(0).str() + " is written as " + m.getArgument(1).str() +
                   " pins on one spot, since KiCad pins carry one signal each; a wire there "
                   "joins them all";
        }
        if (isNumber(m, "964")) {
            return "the pin lists make " + m.getArgument(0).str() + " units; only the first " +
                   m.getArgument(1).str() + " are written";
        }
        if (isNumber(m, "965")) {
            return "pin number \"" + m.getArgument(1).str() + "\" of bus " +
                   m.getArgument(0).str() + " does not give one number per member (" +
                   m.getArgument(2).str() + " members); its KiCad pins get no numbers";
        }
    }
    std::string text = "message " + m.getNumber().str() + " of catalogue " + m.getCatalogue().str();
    for (int k = 0; k < m.getArgumentCount(); ++k) {
        text += k == 0 ? ": " : ", ";
        text += m.getArgument(k).str();
    }
    return text;
}

Diagnostic diagnosticOf(const std::string& file, const UxMessage& m) {
    Diagnostic d;
    d.catalogue = m.getCatalogue().str();
    d.number = m.getNumber().str();
    for (int k = 0; k < m.getArgumentCount(); ++k) {
        d.arguments.push_back(m.getArgument(k).str());
    }
    d.file = file;
    const bool is247 = isKxj(m) && isNumber(m, "247");
    if (isKxj(m) && (is247 || isNumber(m, "248") || isNumber(m, "249")) &&
        !m.getArgument(0).isEmpty(false)) {
        // These carry the path of the file they were read from, and its line.
        d.file = m.getArgument(0).str();
    }
    if (m.getLine() > 0) {
        d.line = m.getLine();
    } else if (is247) {
        const std::string& line = m.getArgument(1).str();
        if (!line.empty() && line.size() < 10 &&
            line.find_first_not_of("0123456789") == std::string::npos) {
            d.line = std::stoi(line);
        }
    }
    d.text = messageText(m);
    return d;
}

std::vector<Diagnostic> diagnosticsOf(const std::string& file, const UxStatus& status) {
    std::vector<Diagnostic> out;
    out.reserve(static_cast<std::size_t>(status.getMessageCount()));
    for (const auto& m : status.messages()) {
        out.push_back(diagnosticOf(file, *m));
    }
    return out;
}

std::string formatDiagnostic(const Diagnostic& d) {
    std::string where = d.file;
    if (d.line > 0) {
        where += ":" + std::to_string(d.line);
    }
    return where + ": warning: " + d.text + " [" + d.catalogue + " " + d.number + "]";
}

std::string formatMessage(const std::string& file, const UxMessage& m) {
    return formatDiagnostic(diagnosticOf(file, m));
}

void printMessages(std::ostream& out, const std::string& file, const UxStatus& status) {
    for (const auto& m : status.messages()) {
        out << formatMessage(file, *m) << '\n';
    }
}

} // namespace tarvex::lib
