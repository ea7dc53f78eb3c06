// A compact, read-only JSON tree of one text, for reading large models.
#include "JsonTree.h"

#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarvex::lib {

// JSON text is parsed in one pass into flat tables of nodes, child numbers, keys and decoded text,
// and a JsonValue reads its part of them through its tree pointer. For a container, first_ and
// count_ mark a run in children_ and keys_, which run in parallel; for a string they mark bytes in
// texts_. Top-level arrays named as deferred are passed to a sink element by element and then
// dropped, so the tree does not grow with them. The accessors check type and range by assert
// alone, so the caller must test both first.
const JsonValue& JsonValue::operator[](std::size_t k) const {
    assert(is_array() && k < count_);
    return tree_->nodes_[tree_->children_[first_ + k]];
}

// The view points into texts_ and lasts only until that table changes: at the next parse or, for
// an element given to a sink, once the sink returns.
std::string_view JsonValue::key(std::size_t k) const {
    assert(is_object() && k < count_);
    const JsonTree::Key& name = tree_->keys_[first_ + k];
    return std::string_view(tree_->texts_).substr(name.first, name.size);
}

// Works for arrays and objects alike, since both keep their children in the same table; operator[]
// takes arrays only.
const JsonValue& JsonValue::child(std::size_t k) const {
    assert(is_structured() && k < count_);
    return tree_->nodes_[tree_->children_[first_ + k]];
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) {
        return nullptr;
    }
    // Searched from the back so that the last of several equal keys wins: in {"a": 1, "a": 2}, "a"
    // is 2. Testing before the decrement lets the unsigned counter stop at 0.
    for (std::uint32_t k = count_; k-- > 0;) {
        const JsonTree::Key& name = tree_->keys_[first_ + k];
        if (std::string_view(tree_->texts_).substr(name.first, name.size) == key) {
            return &tree_->nodes_[tree_->children_[first_ + k]];
        }
    }
    return nullptr;
}

std::string_view JsonValue::text() const {
    assert(is_string());
    // For a string, first_ is an offset and count_ a length in bytes, after escapes were decoded.
    return std::string_view(tree_->texts_).substr(first_, count_);
}

template <> bool JsonValue::get<bool>() const {
    assert(is_boolean());
    return scalar_.flag;
}

template <> double JsonValue::get<double>() const {
    // Integers are accepted too; beyond 2^53 the conversion may round them.
    switch (type_) {
    case value_t::number_integer:
        return static_cast<double>(scalar_.integer);
    case value_t::number_unsigned:
        return static_cast<double>(scalar_.unsignedInteger);
    default:
        assert(is_number_float());
        return scalar_.real;
    }
}

template <> std::int64_t JsonValue::get<std::int64_t>() const {
    assert(is_number_integer());
    // The parser stores an integer without a minus sign as unsigned, so both forms must be read
    // here. A value above 2^63-1 does not fit: 18446744073709551615 comes out as -1.
    return type_ == value_t::number_unsigned ? static_cast<std::int64_t>(scalar_.unsignedInteger)
                                             : scalar_.integer;
}

template <> std::uint64_t JsonValue::get<std::uint64_t>() const {
    assert(is_number_integer());
    // A negative integer wraps round: -1 gives 18446744073709551615. Callers tell the two forms
    // apart by type().
    return type_ == value_t::number_unsigned ? scalar_.unsignedInteger
                                             : static_cast<std::uint64_t>(scalar_.integer);
}

std::string JsonValue::dump() const {
    switch (type_) {
    case value_t::null:
        return "null";
    case value_t::boolean:
        return scalar_.flag ? "true" : "false";
    case value_t::number_integer:
        return std::to_string(scalar_.integer);
    case value_t::number_unsigned:
        return std::to_string(scalar_.unsignedInteger);
    case value_t::number_float: {
        // JSON has no form for an infinity or a NaN.
        if (!std::isfinite(scalar_.real)) {
            return "null";
        }
        std::array<char, 64> digits;
        // The library's routine gives the shortest digits that read back as the same double, and 1
        // as 1.0. It writes no terminating zero, so the returned end sets the length.
        char* end =
            nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), scalar_.real);
        return std::string(digits.data(), end);
    }
    case value_t::string:
        return nlohmann::json(std::string(text())).dump();
    default:
        // Containers are only hinted at, so the result is text to show and not JSON to parse
        // again; toLibraryJson gives the full content.
        return is_array() ? "[...]" : "{...}";
    }
}

// A recursive-descent parser whose position p_ only moves forward. Each method returns false at
// the first mismatch and leaves the tables half filled; parse then empties them, so no method has
// to undo its own work.
class JsonTree::Parser {
  public:
    Parser(JsonTree& tree, std::string_view text, const std::vector<std::string_view>& deferred,
           const ElementSink& onElement)
        : tree_(tree), text_(text), p_(text.data()), end_(text.data() + text.size()),
          deferred_(deferred), onElement_(onElement) {}

    // The tables are empty at the start, so the root is node 0. Only white space may follow it:
    // "{} x" fails.
    bool document() {
        std::uint32_t root = 0;
        if (!value(0, root)) {
            return false;
        }
        space();
        return p_ == end_;
    }

  private:
    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    // White space is skipped even when c does not follow, so a caller can try one token after
    // another.
    bool take(char c) {
        space();
        if (p_ != end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // Gives the number of the node and not a pointer, because nodes_ moves its elements when it
    // grows.
    std::uint32_t node(JsonValue::value_t type) {
        JsonValue value;
        value.tree_ = &tree_;
        value.type_ = type;
        tree_.nodes_.push_back(value);
        return static_cast<std::uint32_t>(tree_.nodes_.size() - 1);
    }

    bool literal(std::string_view word) {
        // The length is tested first so that the comparison stays within the text. What follows
        // the word is left to the caller: in "truex" the x is refused there, being no comma,
        // bracket or end.
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    bool hex4(unsigned& code) {
        // One test up front covers the four reads below. On a bad digit p_ has already moved on,
        // which does no harm as the whole parse then fails.
        if (end_ - p_ < 4) {
            return false;
        }
        code = 0;
        for (int k = 0; k < 4; ++k) {
            int d = hexDigit(*p_++);
            if (d < 0) {
                return false;
            }
            // For 00e9 code goes through 0, 0, 14 and 233.
            code = code * 16 + static_cast<unsigned>(d);
        }
        return true;
    }

    // The leading byte tells the length and each further byte carries six bits: 0xe9 becomes c3
    // a9, and 0x1f600 becomes f0 9f 98 80. The caller has ruled out surrogates.
    void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    /// A string after its opening quote, decoded onto texts_.
    bool string(Key& where) {
        std::string& out = tree_.texts_;
        const std::size_t first = out.size();
        while (true) {
            // Each round copies a run of plain characters in one go, then handles the one byte
            // that ended it: the closing quote, an escape or a UTF-8 sequence.
            const char* plain = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
                    break;
                }
                ++p_;
            }
            out.append(plain, static_cast<std::size_t>(p_ - plain));
            // The text ended before the closing quote.
            if (p_ == end_) {
                return false;
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                break;
            }
            // JSON allows control characters in a string only as escapes.
            if (c < 0x20) {
                return false;
            }
            if (c >= 0x80) {
                const std::size_t at = static_cast<std::size_t>(p_ - text_.data());
                const std::size_t n = utf8SequenceLength(text_, at);
                // A length of 0 fails the parse; otherwise the n bytes are copied as they are.
                if (n == 0) {
                    return false;
                }
                out.append(p_, n);
                p_ += n;
                continue;
            }
            ++p_; // the backslash
            if (p_ == end_) {
                return false;
            }
            // Steps past the escape letter at once, so each case goes on right behind it.
            switch (*p_++) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                // A low surrogate may only follow a high one, so one standing first is refused.
                if (!hex4(code) || (code >= 0xdc00 && code <= 0xdfff)) {
                    return false;
                }
                if (code >= 0xd800 && code <= 0xdbff) {
                    unsigned low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xdc00 || low > 0xdfff) {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        // Offsets and sizes are kept in 32 bits; testing the end of the string covers both.
        if (out.size() > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        where.first = static_cast<std::uint32_t>(first);
        where.size = static_cast<std::uint32_t>(out.size() - first);
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Fills the node at index, which value has already made. Any character that starts no other
    // value lands here too, and the first digit test refuses it.
    bool number(std::uint32_t index) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_)) {
            return false;
        }
        // A leading zero stands alone. In 012 the number ends after the 0, and the caller then
        // fails at the 1.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        bool real = false;
        if (p_ != end_ && *p_ == '.') {
            real = true;
            ++p_;
            // A point needs a digit behind it, so "1." fails; the exponent below has the same
            // rule.
            if (p_ == end_ || !isDigit(*p_)) {
                return false;
            }
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !isDigit(*p_)) {
                return false;
            }
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        JsonValue& value = tree_.nodes_[index];
        // The sign alone picks the integer type: -5 is number_integer, 5 is number_unsigned. When
        // from_chars reports a value out of range, control goes on to the double below:
        // 18446744073709551616 becomes about 1.8447e19.
        if (!real) {
            // As the JSON library reads them: an integer beyond 64 bits is a
            // floating-point number.
            if (negative) {
                std::int64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) {
                    value.type_ = JsonValue::value_t::number_integer;
                    value.scalar_.integer = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) {
                    value.type_ = JsonValue::value_t::number_unsigned;
                    value.scalar_.unsignedInteger = v;
                    return true;
                }
            }
        }
        double v = 0;
        auto [end, ec] = std::from_chars(start, p_, v);
        // 1e-400 becomes 0 and is kept, while 1e400 becomes an infinity. The number is copied to a
        // string because strtod needs a terminating zero, which a string_view does not promise.
        if (ec == std::errc::result_out_of_range || end != p_) {
            // Beyond the range of a double: what strtod makes of it, as the
            // JSON library reads it (a zero; an infinity is refused below).
            v = std::strtod(std::string(start, p_).c_str(), nullptr);
        } else if (ec != std::errc()) {
            return false;
        }
        if (!std::isfinite(v)) {
            return false; // the JSON library refuses it as an overflow
        }
        value.type_ = JsonValue::value_t::number_float;
        value.scalar_.real = v;
        return true;
    }

    /// Puts the children gathered since base (their keys since keyBase) in a
    /// row for the container at index.
    bool close(std::uint32_t index, std::size_t base) {
        // Inner containers close first and take their own entries away, so what lies above base is
        // exactly the direct children. In [1, [2, 3]] the nodes of 2 and 3 (3 and 4) go in at
        // position 0, then those of 1 and the inner array (1 and 2) at position 2.
        const std::size_t count = pending_.size() - base;
        if (tree_.children_.size() + count > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        JsonValue& value = tree_.nodes_[index];
        value.first_ = static_cast<std::uint32_t>(tree_.children_.size());
        value.count_ = static_cast<std::uint32_t>(count);
        tree_.children_.insert(tree_.children_.end(), pending_.begin() + static_cast<long>(base),
                               pending_.end());
        // base serves for both lists because array elements get an empty key, which keeps keys_ in
        // step with children_.
        tree_.keys_.insert(tree_.keys_.end(), pendingKeys_.begin() + static_cast<long>(base),
                           pendingKeys_.end());
        // Leaves the entries of the enclosing containers for their own close.
        pending_.resize(base);
        pendingKeys_.resize(base);
        return true;
    }

    /// The elements of a deferred array, after its opening bracket: each
    /// parsed, passed on and dropped.
    bool deferredArray(std::size_t key) {
        if (onElement_) {
            // Announces the array before its first element, so the sink hears of an empty one too.
            // This call carries no text and the tree's null value.
            onElement_(key, kArrayBegins, std::string_view(), tree_.null_);
        }
        if (take(']')) {
            return true;
        }
        for (std::size_t index = 0;; ++index) {
            // Skipped here so that the text passed to the sink starts at the element itself.
            space();
            const char* start = p_;
            // One mark does for children_ and keys_, which have equal length.
            const std::size_t nodes = tree_.nodes_.size(), children = tree_.children_.size(),
                              texts = tree_.texts_.size();
            std::uint32_t element = 0;
            // The array would be at depth 1 below the root, so its elements are at depth 2 and
            // meet the same limit as in an ordinary array.
            if (!value(2, element)) {
                return false;
            }
            if (onElement_) {
                // The element and all views into it hold only during this call; a sink that needs
                // them longer must copy them.
                onElement_(key, index,
                           std::string_view(start, static_cast<std::size_t>(p_ - start)),
                           tree_.nodes_[element]);
            }
            // Drops all that the element added. The vectors keep their capacity, so the next
            // element reuses the memory.
            tree_.nodes_.resize(nodes);
            tree_.children_.resize(children);
            tree_.keys_.resize(children);
            tree_.texts_.resize(texts);
            if (take(']')) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
    }

    bool value(int depth, std::uint32_t& index) {
        space();
        // The depth limit bounds the recursion, and with it the stack that deeply nested input can
        // use.
        if (p_ == end_ || depth > kMaxDepth) {
            return false;
        }
        if (tree_.nodes_.size() >= std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        // The node is made before its children, so a parent has a lower number than they do. It
        // starts as null, so the null case only has to check the word. It is reached by index
        // throughout, since parsing children may move nodes_.
        index = node(JsonValue::value_t::null);
        switch (*p_) {
        case '{': {
            ++p_;
            tree_.nodes_[index].type_ = JsonValue::value_t::object;
            const std::size_t base = pending_.size();
            // A comma must be followed by another member: in {"a": 1,} the brace is met where a
            // quote is needed, and the parse fails.
            if (!take('}')) {
                do {
                    Key key;
                    if (!take('"') || !string(key) || !take(':')) {
                        return false;
                    }
                    std::uint32_t child = 0;
                    // The size of the list stands for "not deferred".
                    std::size_t deferredKey = deferred_.size();
                    // Only members of the root object can be deferred; the same name deeper down
                    // is an ordinary key.
                    if (depth == 0) {
                        const std::string_view name =
                            std::string_view(tree_.texts_).substr(key.first, key.size);
                        for (std::size_t k = 0; k < deferred_.size(); ++k) {
                            if (deferred_[k] == name) {
                                deferredKey = k;
                            }
                        }
                    }
                    // The bracket is taken only for a deferred name. When such a name holds
                    // something other than an array, the value is parsed and kept as usual.
                    if (deferredKey < deferred_.size() && take('[')) {
                        // The array keeps a node of its own, so find still sees the key, but close
                        // is never called for it and its elements are not recorded.
                        child = node(JsonValue::value_t::array);
                        if (!deferredArray(deferredKey)) {
                            return false;
                        }
                    } else if (!value(depth + 1, child)) {
                        return false;
                    }
                    pending_.push_back(child);
                    pendingKeys_.push_back(key);
                } while (take(','));
                if (!take('}')) {
                    return false;
                }
            }
            return close(index, base);
        }
        case '[': {
            ++p_;
            tree_.nodes_[index].type_ = JsonValue::value_t::array;
            const std::size_t base = pending_.size();
            if (!take(']')) {
                do {
                    std::uint32_t child = 0;
                    if (!value(depth + 1, child)) {
                        return false;
                    }
                    pending_.push_back(child);
                    // An empty key for each element keeps the two pending lists equal in length,
                    // on which close relies.
                    pendingKeys_.push_back(Key{});
                } while (take(','));
                if (!take(']')) {
                    return false;
                }
            }
            return close(index, base);
        }
        case '"': {
            ++p_;
            Key text;
            if (!string(text)) {
                return false;
            }
            JsonValue& value = tree_.nodes_[index];
            value.type_ = JsonValue::value_t::string;
            value.first_ = text.first;
            value.count_ = text.size;
            return true;
        }
        case 't':
        case 'f': {
            const bool flag = *p_ == 't';
            if (!literal(flag ? "true" : "false")) {
                return false;
            }
            tree_.nodes_[index].type_ = JsonValue::value_t::boolean;
            tree_.nodes_[index].scalar_.flag = flag;
            return true;
        }
        case 'n':
            return literal("null");
        default:
            return number(index);
        }
    }

    JsonTree& tree_;
    std::string_view text_;
    const char* p_;
    const char* end_;
    // References to the arguments of parse, so a Parser must not outlive that call.
    const std::vector<std::string_view>& deferred_;
    const ElementSink& onElement_;
    // The children (and keys) of the containers being parsed, innermost last.
    std::vector<std::uint32_t> pending_;
    // Matches pending_ entry for entry.
    std::vector<Key> pendingKeys_;
};

bool JsonTree::parse(std::string_view text, const std::vector<std::string_view>& deferred,
                     const ElementSink& onElement) {
    // Values handed out by an earlier parse refer to these tables and must not be used any more.
    nodes_.clear();
    children_.clear();
    keys_.clear();
    texts_.clear();
    // Tested before any work, since positions in the tables are 32-bit numbers.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    Parser parser(*this, text, deferred, onElement);
    if (!parser.document()) {
        // A failed parse leaves an empty tree and not a partial one. Elements already passed to
        // onElement cannot be taken back, so a sink must reckon with a false result after its
        // calls.
        nodes_.clear();
        children_.clear();
        keys_.clear();
        texts_.clear();
        return false;
    }
    return true;
}

// Copies the value and all below it, so the result does not depend on the tree. The elements of a
// deferred array are not in the tree and so not in the copy.
nlohmann::json toLibraryJson(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::value_t::null:
        return nullptr;
    case JsonValue::value_t::boolean:
        return value.get<bool>();
    case JsonValue::value_t::number_integer:
        return value.get<std::int64_t>();
    case JsonValue::value_t::number_unsigned:
        return value.get<std::uint64_t>();
    case JsonValue::value_t::number_float:
        return value.get<double>();
    case JsonValue::value_t::string:
        return std::string(value.text());
    case JsonValue::value_t::array: {
        // Made an array explicitly, since a default json is null and an empty array would come
        // back as null; the same holds for the object below.
        nlohmann::json out = nlohmann::json::array();
        for (std::size_t k = 0; k < value.size(); ++k) {
            out.push_back(toLibraryJson(value[k]));
        }
        return out;
    }
    case JsonValue::value_t::object: {
        nlohmann::json out = nlohmann::json::object();
        for (std::size_t k = 0; k < value.size(); ++k) {
            // Assignment lets the last of several equal keys win, as find does.
            out[std::string(value.key(k))] = toLibraryJson(value.child(k));
        }
        return out;
    }
    }
    return nullptr;
}

} // namespace tarvex::lib
