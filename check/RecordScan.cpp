// A record-level pass over a symbol file: what the reader does with each line.
#include "RecordScan.h"

#include "CheckList.h"
#include "UxStatus.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tarvex::check {

namespace {

/// The fields a record reads, from field 1 on: a name for each number it
/// reads, "" for a field it skips, and a leading '*' for its text.
struct RecordFields {
    // Compared with the first cell of a split row when that cell is one character long.
    char letter;
    int count; ///< fields it needs (an "L" name may be missing: that is a pin without a name)
    // names[k - 1] belongs to field k. Entries a row leaves out are null pointers, so readers of
    // the array test for null before they look at the first character.
    const char* names[9];
};

// Letters without an entry are not checked field by field. "l" is left out because its length
// depends on its point count; checkPolylineRow handles it.
constexpr RecordFields kRecords[] = {
    {'V', 1, {"*version"}},
    {'Y', 1, {"block type"}},
    {'D', 4, {"x1", "y1", "x2", "y2"}},
    {'Z', 1, {"sheet-size code"}},
    {'Q', 3, {"colour", "line width", "line style"}},
    {'c', 3, {"centre x", "centre y", "radius"}},
    {'b', 4, {"x1", "y1", "x2", "y2"}},
    {'a', 6, {"x1", "y1", "x2", "y2", "x3", "y3"}},
    {'T', 6, {"x", "y", "size", "rotation", "justification", "*text"}},
    {'A', 7, {"x", "y", "size", "rotation", "justification", "visibility", "*text"}},
    {'U', 7, {"x", "y", "size", "rotation", "justification", "visibility", "*text"}},
    {'L',
     8,
     {"x", "y", "size", "rotation", "justification", "", "visibility", "low-asserted flag",
      "*name"}},
    {'P', 8, {"", "hot-spot x", "hot-spot y", "end x", "end y", "", "side", "low-asserted flag"}},
};

const RecordFields* fieldsOf(char letter) {
    for (const RecordFields& r : kRecords) {
        if (r.letter == letter) {
            return &r;
        }
    }
    return nullptr;
}

/// The record letters, each with its blank, as the reader knows them.
constexpr std::string_view kLetters = "VKYDZilQcbaTAULP";

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

/// The field's value the way the reader reads it (atoi, saturated), and
/// whether the text is a whole number within the int range.
bool readNumber(std::string_view text, long long& value) {
    // "12ab" stores 12 and returns false, an empty text stores 0 and returns false, and "-7"
    // stores -7 and returns true. The value is set in either case, so that messages can say what
    // the field reads as.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Holding v at 2147483648 keeps long digit strings from overflowing. That is one more than
        // INT_MAX, enough to tell a positive number that is too large and still to represent
        // INT_MIN: "3000000000" stores 2147483647 and returns false.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    v = negative ? -v : v;
    value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v);
    // At least one digit is needed, so a sign alone is no number, and nothing may follow the
    // digits.
    return i > digits && i == text.size() && value == v;
}

/// text as a short quotation: at most 40 bytes, control bytes escaped.
std::string excerpt(std::string_view text) {
    std::string out;
    // The limit counts bytes of the input. The result can be longer, since one control byte turns
    // into up to four characters.
    const std::size_t limit = 40;
    for (std::size_t k = 0; k < text.size() && k < limit; ++k) {
        // Unsigned, so that bytes from 0x80 up are copied as they are; as negative chars they
        // would pass for control bytes.
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, c == '\t' ? "\\t" : "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

/// Why the reader skips a line that is not a record (line trimmed, not empty).
std::string whySkipped(std::string_view line, bool firstLine) {
    // The tests run from the special to the general, and the first that fits gives the message. A
    // byte-order mark is looked for on the first line alone.
    if (firstLine && line.starts_with("\xEF\xBB\xBF")) {
        return "the line begins with a byte-order mark, so the reader skips the record on it";
    }
    // Relies on the line not being empty, which determineRowType tests before it calls.
    const char c = line[0];
    const std::string letter(1, c);
    if (line.size() > 1 && line[1] == '\t' && kLetters.find(c) != std::string_view::npos) {
        return "a tab after \"" + letter + "\": the reader takes a record only with a blank " +
               "after its letter, and skips this line";
    }
    // A lone "E" is a record and does not get here, so the next test sees just lines with more
    // text after the "E".
    if (line.size() == 1 && (kLetters.find(c) != std::string_view::npos || c == 'F')) {
        return "\"" + letter + "\" with nothing after it is not a record; the reader skips it";
    }
    if (c == 'E') {
        return "the end record is \"E\" alone; the reader skips \"" + excerpt(line) + "\"";
    }
    if (line.starts_with("|") && !line.starts_with("|R ")) {
        return "\"" + excerpt(line) +
               "\" is not a record (a revision line begins with \"|R \")"
               "; the reader skips it";
    }
    // Records are case-sensitive: "v 51" is not "V 51".
    const char other = c >= 'a' && c <= 'z'   ? static_cast<char>(c - 'a' + 'A')
                       : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                              : '\0';
    // The blank or tab after the letter is required so that an ordinary word is not taken for a
    // record in the wrong case: "v 51" gets the hint, "value" does not.
    if (other != '\0' && line.size() > 1 && isBlankOrTab(line[1]) &&
        kLetters.find(other) != std::string_view::npos) {
        return "no record begins with \"" + letter + "\" (records are case-sensitive: \"" +
               std::string(1, other) + "\"?); the reader skips \"" + excerpt(line) + "\"";
    }
    return "\"" + excerpt(line) + "\" is not a record; the reader skips it";
}

std::string points(long long n) {
    return std::to_string(n) + (n == 1 ? " point" : " points");
}

} // namespace

// One counter per check, in the order of allChecks, which is how add finds the right one.
RecordScan::RecordScan(UxString* path) : TarvexParser(path), perCheck_(allChecks().size(), 0) {}

// The findings and the scanned data build up in result_ through the callbacks that parse triggers.
// What depends on the whole file is judged afterwards. False means the file could not be opened or
// read, and the checks at the end are then left out.
bool RecordScan::run() {
    UxStatus status;
    UxStatus* result = init(&status);
    if (result == nullptr || result->isFailed()) {
        return false;
    }
    parse();
    close();
    if (status.isFailed()) {
        return false;
    }
    // A polyline already reported, by an intervening record or an "l " continuation, is not
    // reported a second time.
    if (pendingPointCount > 0 && !polylineReported_) {
        noteOpenPolyline("at the end of the file; the reader drops it", 0);
    }
    // A pin still carrying the flag came after the last "E". In the order pin, "E", pin, the
    // second one is reported. Without any "E" this stays silent, and the single finding below
    // speaks for all pins.
    for (std::size_t k = 0; k < result_.pins.size(); ++k) {
        if (result_.pins[k].afterLastEnd && result_.endRecords > 0) {
            add("orphan-record", result_.pins[k].line,
                "pin after the last end record \"E\": it never becomes a port");
        }
    }
    if (result_.endRecords == 0 && !result_.pins.empty()) {
        add("missing-end", 0,
            "no end record \"E\": the " + std::to_string(result_.pins.size()) +
                (result_.pins.size() == 1 ? " pin never becomes a port"
                                          : " pins never become ports"));
    }
    return true;
}

// The search stops at the check's position in allChecks. A name that is not in the list ends past
// the last counter: it has no limit and is filed as a warning.
void RecordScan::add(const char* check, int line, std::string text) {
    std::size_t index = 0;
    for (const CheckInfo& info : allChecks()) {
        if (std::string_view(info.name) == check) {
            break;
        }
        ++index;
    }
    // The limit holds for each check separately, so one that fires on every line does not push out
    // the findings of the others. The 10001st finding of a check raises dropped and is not stored.
    if (index < perCheck_.size() && perCheck_[index] >= kMaxFindingsPerCheck) {
        ++result_.dropped;
        return;
    }
    if (index < perCheck_.size()) {
        ++perCheck_[index];
    }
    const CheckInfo* info = findCheck(check);
    result_.findings.push_back(
        {check, info != nullptr ? info->severity : Severity::Warning, line, std::move(text)});
}

void RecordScan::noteOpenPolyline(const char* why, int line) {
    std::string text = "the polyline of line " + std::to_string(polylineLine_) + " still expects " +
                       points(pendingPointCount) + " " + why;
    add("open-polyline", line > 0 ? line : polylineLine_, std::move(text));
    polylineReported_ = true;
}

// Wraps the reader's own decision: the state is saved first, the base class decides, and the
// outcome is compared with what was saved. The row type itself is passed on unchanged.
UxString* RecordScan::determineRowType(UxString* line, UxString* rowType) {
    const bool firstLine = !sawFirstLine_;
    sawFirstLine_ = true;
    const bool wasOpen = pendingPointCount > 0;
    // Copied before the base call, because the base class may change the line, for example by
    // putting "l " in front. The copy is what later tells whether the "l " stood in the file.
    rawLine_ = line->str();
    TarvexParser::determineRowType(line, rowType);
    const std::string& trimmed = line->str();
    // Both flags describe the current line only and are cleared before any return, since
    // processRow reads continuation_ for the row that follows.
    continuation_ = false;
    startedWithL_ = false;
    // No type means the reader skips the line. An empty line is skipped without a finding.
    if (rowType->isEmpty(false)) {
        if (!trimmed.empty()) {
            add("skipped-line", lineNumber, whySkipped(trimmed, firstLine));
        }
        return rowType;
    }
    if (!wasOpen) {
        return rowType;
    }
    if (rowType->str() == "l ") {
        continuation_ = true;
        // The reader put "l " in front of a line that had no record letter;
        // a line that had it is a new record to the eye only.
        std::string_view original(rawLine_);
        while (!original.empty() &&
               (original.front() == ' ' || original.front() == '\t' || original.front() == '\r')) {
            original.remove_prefix(1);
        }
        startedWithL_ = original.starts_with("l ");
        if (startedWithL_) {
            add("l-continuation", lineNumber,
                "begins with \"l \" but is read as more points of the polyline of line " +
                    std::to_string(polylineLine_) + ", which still expects " +
                    points(pendingPointCount) + ": no new line or polyline starts here");
            // This finding already names the open polyline and the points it lacks, so the general
            // one would repeat it.
            polylineReported_ = true;
        }
        return rowType;
    }
    // The polyline stays open across other records, so without the flag each record up to its last
    // point would be reported.
    if (!polylineReported_) {
        const std::string record = rowType->str() == "E" ? "E" : trimmed.substr(0, 1);
        // The joined text is a temporary, but it lives until the call ends, and noteOpenPolyline
        // copies it into its own string.
        noteOpenPolyline(("when the \"" + record + "\" record of line " +
                          std::to_string(lineNumber) + " starts; the reader keeps it open")
                             .c_str(),
                         0);
    }
    return rowType;
}

// The checks come before the base call because that call uses up points: checkPolylineRow needs
// pendingPointCount as it was before this row. Comparing the count before and after then shows
// whether the row opened a polyline.
void RecordScan::processRow(UxArrayOb* row, UxStatus* status) {
    const UxString* first = row != nullptr ? dynamic_cast<const UxString*>(row->getAt(0)) : nullptr;
    if (first == nullptr) {
        return;
    }
    const std::string& t0 = first->str();
    // Set ahead of the base call so that processComment can tell a "K" line from other comments.
    commentIsK_ = t0.starts_with("K ");
    if (t0.size() == 1) {
        if (t0[0] == 'l') {
            checkPolylineRow(*row, continuation_);
        } else {
            checkFields(*row, t0[0]);
        }
    }
    const bool wasOpen = pendingPointCount > 0;
    TarvexParser::processRow(row, status);
    // A row that continues a polyline leaves polylineLine_ alone, so messages name the line where
    // it began. A new one also clears the reported flag.
    if (t0 == "l" && pendingPointCount > 0 && !wasOpen) {
        polylineLine_ = lineNumber;
        polylineReported_ = false;
    }
}

void RecordScan::checkFields(const UxArrayOb& row, char letter) {
    const RecordFields* fields = fieldsOf(letter);
    if (fields == nullptr) {
        return;
    }
    // Cell 0 is the record letter and does not count as a field.
    const int have = row.getSize() - 1;
    if (have < fields->count) {
        std::string missing;
        // have is also the index of the first missing name. "D 1 2 3" has 3 fields of 4, so the
        // loop sees index 3 alone and the message names y2. Skipped fields, with an empty name,
        // are not listed.
        for (int k = have; k < fields->count; ++k) {
            const char* name = fields->names[k];
            if (name != nullptr && *name != '\0') {
                missing += missing.empty() ? "" : ", ";
                missing += *name == '*' ? name + 1 : name;
            }
        }
        add("too-few-fields", lineNumber,
            "the \"" + std::string(1, letter) + "\" record has " + std::to_string(have) +
                (have == 1 ? " field" : " fields") + " but reads " + std::to_string(fields->count) +
                "; " + (missing.empty() ? "the missing ones read" : missing + " read") +
                " as 0 or empty");
    }
    // Nine is the size of names; further cells are not looked at. Texts, marked with '*', and
    // skipped fields are passed over, since they are not read as numbers.
    for (int k = 1; k <= have && k <= 9; ++k) {
        const char* name = fields->names[k - 1];
        if (name == nullptr || *name == '\0' || *name == '*') {
            continue;
        }
        const auto* cell = dynamic_cast<const UxString*>(row.getAt(k));
        if (cell == nullptr) {
            continue;
        }
        long long value = 0;
        if (!readNumber(cell->str(), value)) {
            add("not-a-number", lineNumber,
                "field " + std::to_string(k) + " (" + name + ") of the \"" +
                    std::string(1, letter) + "\" record is \"" + excerpt(cell->str()) +
                    "\", not a number; it reads as " + std::to_string(value));
        }
    }
}

// Works out how many coordinates the row can deliver and checks just those. For "l 3 0 0 10 0 10
// 10" it wants 6, starts at field 2, finds 6 and reports nothing.
void RecordScan::checkPolylineRow(const UxArrayOb& row, bool continuation) {
    const int have = row.getSize() - 1;
    long long wanted = 0; // coordinates this row can still deliver
    int firstCoordinate = 1;
    if (!continuation) {
        // Five is the count plus x and y of two points.
        if (have < 5) {
            add("too-few-fields", lineNumber,
                "the \"l\" record has " + std::to_string(have) +
                    (have == 1 ? " field" : " fields") +
                    " but needs a point count and two points (5); the missing ones read as 0");
        }
        const auto* countCell = dynamic_cast<const UxString*>(row.getAt(1));
        long long count = 0;
        if (countCell != nullptr && !readNumber(countCell->str(), count)) {
            add("not-a-number", lineNumber,
                "field 1 (point count) of the \"l\" record is \"" + excerpt(countCell->str()) +
                    "\", not a number; it reads as " + std::to_string(count));
        }
        // A count of 2 is a line; any other takes at least its two points.
        wanted = 2 * std::max<long long>(count, 2);
        // Field 1 of a new record is the point count. A continuation has no count, so its
        // coordinates start at field 1.
        firstCoordinate = 2;
    } else {
        // Two coordinates for each point still missing before this row is processed.
        wanted = 2LL * pendingPointCount;
    }
    const long long present = have - (firstCoordinate - 1);
    // Cells past the last expected coordinate are left unchecked.
    const long long read = std::min<long long>(present, wanted);
    for (long long k = 0; k < read; ++k) {
        const int field = firstCoordinate + static_cast<int>(k);
        const auto* cell = dynamic_cast<const UxString*>(row.getAt(field));
        long long value = 0;
        if (cell != nullptr && !readNumber(cell->str(), value)) {
            std::string what = continuation ? "is read as a point of the polyline of line " +
                                                  std::to_string(polylineLine_)
                                            : "of the \"l\" record";
            add("not-a-number", lineNumber,
                "\"" + excerpt(cell->str()) + "\" (field " + std::to_string(field) + ") " + what +
                    " but is not a number; it reads as " + std::to_string(value));
        }
    }
    // A new record short of its two points is too short already.
    if (read % 2 == 1 && read < wanted && (continuation || have >= 5)) {
        add("too-few-fields", lineNumber,
            "the line ends with an x and no y; that point's y reads as 0");
    }
}

// Keeps the first "K" line and ignores later ones; kLine 0 means none has been seen.
void RecordScan::processComment(UxString* comment) {
    if (commentIsK_ && result_.kLine == 0) {
        result_.kLine = lineNumber;
        result_.kText = comment->str();
    }
}

void RecordScan::processBlockType(int type) {
    result_.blockType = type;
}

// Stored like a supported type, so result_ holds the code from the file either way. With several
// "Y" records the last one counts.
void RecordScan::processUnsupportedBlockType(int type) {
    result_.blockType = type;
}

void RecordScan::processBoundingBox(int x1, int y1, int x2, int y2) {
    if (result_.boxLine == 0) {
        result_.boxLine = lineNumber;
        result_.boxX1 = x1;
        result_.boxY1 = y1;
        result_.boxX2 = x2;
        result_.boxY2 = y2;
    }
}

// Runs for each "E" record and can run several times in one file. Clearing the flag on all pins so
// far leaves it set just on those that follow the latest "E".
void RecordScan::processEndOfFile() {
    ++result_.endRecords;
    for (ScannedPin& pin : result_.pins) {
        pin.afterLastEnd = false;
    }
}

namespace {

/// name=value split as the import splits pin attributes: the name trimmed.
ScannedProperty splitProperty(int line, const std::string& text) {
    ScannedProperty property;
    property.line = line;
    // Splits at the first '=', so "A=B=C" gives name "A" and value "B=C". " PINTYPE =IN" gives
    // "PINTYPE" and "IN"; blanks in the value are kept. Without '=' the whole text is the name and
    // the value is empty.
    const std::size_t eq = text.find('=');
    std::string name = eq == std::string::npos ? text : text.substr(0, eq);
    const std::size_t begin = name.find_first_not_of(" \t");
    const std::size_t end = name.find_last_not_of(" \t");
    property.name = begin == std::string::npos ? "" : name.substr(begin, end - begin + 1);
    property.value = eq == std::string::npos ? "" : text.substr(eq + 1);
    return property;
}

} // namespace

void RecordScan::processPinProp(int, int, int, int, int, int, UxString* text) {
    // An attribute belongs to the last pin, provided no "E" came in between. In the order pin,
    // "E", attribute, the list is not empty but its last pin is already closed, so the attribute
    // is an orphan.
    if (result_.pins.empty() || (result_.endRecords > 0 && !result_.pins.back().afterLastEnd)) {
        add("orphan-record", lineNumber,
            "pin attribute \"" + excerpt(text->str()) + "\" with no pin before it; the import " +
                "drops it");
        return;
    }
    result_.pins.back().attributes.push_back(splitProperty(lineNumber, text->str()));
}

void RecordScan::processBodyProp(int, int, int, int, int, int, UxString* text) {
    result_.bodyProperties.push_back(splitProperty(lineNumber, text->str()));
}

void RecordScan::processPinLabel(int, int, int, int, int, int, bool, UxString* name) {
    // The same rule as for pin attributes. A second label for one pin replaces the name and line
    // of the first.
    if (result_.pins.empty() || (result_.endRecords > 0 && !result_.pins.back().afterLastEnd)) {
        add("orphan-record", lineNumber,
            "pin label \"" + excerpt(name->str()) + "\" with no pin before it; the import drops " +
                "it");
        return;
    }
    ScannedPin& pin = result_.pins.back();
    pin.labelLine = lineNumber;
    pin.name = name->str();
}

void RecordScan::processPin(int hotSpotX, int hotSpotY, int endX, int endY, int side, bool) {
    ScannedPin pin;
    pin.line = lineNumber;
    pin.hotX = hotSpotX;
    pin.hotY = hotSpotY;
    pin.endX = endX;
    pin.endY = endY;
    pin.side = side;
    // True from the start, until the next "E" clears it in processEndOfFile. While it is set,
    // labels and attributes may still attach to this pin.
    pin.afterLastEnd = true;
    result_.pins.push_back(std::move(pin));
}

} // namespace tarvex::check
