// Writing a JSON document straight to text, in the layout of formatJson.
#pragma once

#include "TextSink.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

/// Appends a JSON document to a string as it is walked, without building a
/// tree first: objects one key a line, indented by two per level; arrays of
/// objects one element a line; arrays of scalars, and of such arrays, on one
/// line ("[1, 2]", "[[0, 0], [4, 5]]"). Texts are escaped as JSON requires
/// and read as Latin-1 when they are not UTF-8 (see toUtf8). Keys are written
/// in the order the caller gives them.
///
/// The caller opens and closes objects and arrays in a proper nesting
/// (asserted): inside an object every value follows a key().
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    /// Writes into buffer, which passes the text on piece by piece: after
    /// each object, so that no element is split across two pieces' work.
    explicit JsonWriter(TextBuffer& buffer) : out_(buffer.text()), buffer_(&buffer) {}

    void beginObject();
    void endObject();
    /// An array whose elements go one a line.
    void beginArray();
    void endArray();
    /// An array of scalars (or of inline arrays) on one line.
    void beginInlineArray();
    void endInlineArray();

    /// The next member's key, a plain ASCII name (asserted); the value follows.
    void key(std::string_view name);

    void value(int number);
    void value(bool flag);
    void value(double number);
    /// A text, as UTF-8 or read as Latin-1.
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void null();
    /// [x, y] on one line.
    void pair(int x, int y);

    /// Appends text as a JSON string (quotes included) to out.
    static void appendString(std::string& out, std::string_view text);

  private:
    enum class Frame { Object, Array, InlineArray };
    /// Puts the separator and line break before the next value or key.
    void separate();
    void newline(std::size_t depth);

    std::string& out_;
    TextBuffer* buffer_ = nullptr;
    struct Level {
        Frame frame;
        bool empty;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

} // namespace tarvex::lib
