// Message texts from the catalogue "kxj", and how messages are printed.
#include "Messages.h"

#include "TarvexMessages.h"

#include <cstring>

namespace tarvex::lib {

namespace {

// Turns the messages of a status into text for people and into plain values. diagnosticOf gathers
// catalogue, number, arguments, place and text of one message; diagnosticsOf returns such values
// for a whole status, while printMessages sends each through formatMessage to a stream. The
// catalogue is tested before a number is looked up, since a number has a meaning only within its
// own catalogue.
bool isKxj(const UxMessage& m) {
    return std::strcmp(m.getCatalogue().getChar(), "kxj") == 0;
}

} // namespace

std::string messageText(const UxMessage& m) {
    const kxj::MessageSpec* entry = isKxj(m) ? kxj::findMessage(m.getNumber().str()) : nullptr;
    if (entry != nullptr) {
        // The catalogue's text with {N} replaced by argument N.
        std::string text;
        for (const char* at = entry->text; *at != '\0'; ++at) {
            // Only a single digit counts, so "{10}" is copied as it stands. The tests run left to
            // right and stop at the terminator, so nothing past the end is read.
            if (at[0] == '{' && at[1] >= '0' && at[1] <= '9' && at[2] == '}') {
                const int k = at[1] - '0';
                // A placeholder without its argument vanishes: "{0} on {1}" with the one argument
                // A gives "A on ".
                if (k < m.getArgumentCount()) {
                    text += m.getArgument(k).str();
                }
                // Together with the loop's own step this passes all three characters of the
                // placeholder.
                at += 2;
            } else {
                text += *at;
            }
        }
        return text;
    }
    // Reached for foreign catalogues and unknown numbers; arguments x and y end the text as ": x,
    // y".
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
    const bool placed = isKxj(m) && kxj::carriesPlace(m.getNumber().str());
    if (placed && !m.getArgument(0).isEmpty(false)) {
        // These carry the path of the file they were read from, and its line.
        d.file = m.getArgument(0).str();
    }
    // A line set on the message itself wins over the one carried as argument 1.
    if (m.getLine() > 0) {
        d.line = m.getLine();
    } else if (placed) {
        const std::string& line = m.getArgument(1).str();
        // At most nine digits, so the largest value, 999999999, fits a 32-bit int and std::stoi
        // cannot throw. Text such as "12a" or "-3" leaves the line at 0, not known.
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

// Built from the same Diagnostic that diagnosticsOf returns, so printed lines and values agree on
// place and text.
std::string formatMessage(const std::string& file, const UxMessage& m) {
    return formatDiagnostic(diagnosticOf(file, m));
}

void printMessages(std::ostream& out, const std::string& file, const UxStatus& status) {
    for (const auto& m : status.messages()) {
        out << formatMessage(file, *m) << '\n';
    }
}

} // namespace tarvex::lib
