// Text passed on in pieces to where it goes, for outputs too large to hold whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::lib {

/// Takes a text piece by piece, in order: a file, a stream, a string.
class TextSink {
  public:
    virtual ~TextSink() = default;
    /// The next bytes of the text.
    virtual void write(std::string_view bytes) = 0;
};

/// A writer's text: appended to text(), passed on to the sink (when there is
/// one) whenever a piece of about kPiece bytes has gathered, so that the
/// writer's memory stays small whatever the text's length. Without a sink
/// the whole text stays in text(), for callers that want it as a string.
class TextBuffer {
  public:
    static constexpr std::size_t kPiece = std::size_t(64) << 10;

    explicit TextBuffer(TextSink* sink = nullptr) : sink_(sink) {
        if (sink_ != nullptr) {
            text_.reserve(kPiece + kPiece / 4);
        }
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    std::string& text() { return text_; }

    /// Passes the text on when a piece has gathered. Writers call this
    /// between elements, not inside one.
    void pass() {
        if (sink_ != nullptr && text_.size() >= kPiece) {
            sink_->write(text_);
            text_.clear();
        }
    }

    /// Passes on whatever is left; the end of the text.
    void finish() {
        if (sink_ != nullptr && !text_.empty()) {
            sink_->write(text_);
            text_.clear();
        }
    }

  private:
    TextSink* sink_;
    std::string text_;
};

} // namespace tarvex::lib
