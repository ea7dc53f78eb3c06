// The command's message catalogue "kxj".
#include "Messages.h"

#include <cstring>

namespace tarvex::cli {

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
    }
    std::string text = "message " + m.getNumber().str() + " of catalogue " + m.getCatalogue().str();
    for (int k = 0; k < m.getArgumentCount(); ++k) {
        text += k == 0 ? ": " : ", ";
        text += m.getArgument(k).str();
    }
    return text;
}

std::string formatMessage(const std::string& file, const UxMessage& m) {
    std::string where = file;
    if (isKxj(m) && (isNumber(m, "247") || isNumber(m, "248") || isNumber(m, "249")) &&
        !m.getArgument(0).isEmpty(false)) {
        // These carry the path of the file they were read from, and its line.
        where = m.getArgument(0).str();
    }
    if (m.getLine() > 0) {
        where += ":" + std::to_string(m.getLine());
    } else if (isKxj(m) && isNumber(m, "247") && !m.getArgument(1).isEmpty(false)) {
        where += ":" + m.getArgument(1).str();
    }
    return where + ": warning: " + messageText(m) + " [" + m.getCatalogue().str() + " " +
           m.getNumber().str() + "]";
}

void printMessages(std::ostream& out, const std::string& file, const UxStatus& status) {
    for (const auto& m : status.messages()) {
        out << formatMessage(file, *m) << '\n';
    }
}

} // namespace tarvex::cli
