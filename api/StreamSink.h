// Between the library's text sinks and the standard streams of the public API.
#pragma once

#include "TextSink.h"

#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace tarvex::api {

/// A sink that writes to a standard stream.
class StreamSink final : public lib::TextSink {
  public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void write(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::ostream& out_;
};

/// A stream buffer that passes what is written to a sink, in pieces of its
/// buffer's size; large writes go through whole.
class SinkBuffer final : public std::streambuf {
  public:
    explicit SinkBuffer(lib::TextSink& sink) : sink_(sink), buffer_(lib::TextBuffer::kPiece) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    /// Passes on what the buffer holds.
    void pass() {
        if (pptr() > pbase()) {
            sink_.write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
            setp(buffer_.data(), buffer_.data() + buffer_.size());
        }
    }

  protected:
    int_type overflow(int_type c) override {
        pass();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* data, std::streamsize n) override {
        const auto size = static_cast<std::size_t>(n);
        const auto room = static_cast<std::size_t>(epptr() - pptr());
        if (size <= room) {
            std::char_traits<char>::copy(pptr(), data, size);
            pbump(static_cast<int>(n));
            return n;
        }
        pass();
        if (size >= buffer_.size() / 2) {
            sink_.write(std::string_view(data, size));
        } else {
            std::char_traits<char>::copy(pptr(), data, size);
            pbump(static_cast<int>(n));
        }
        return n;
    }

    int sync() override {
        pass();
        return 0;
    }

  private:
    lib::TextSink& sink_;
    std::vector<char> buffer_;
};

} // namespace tarvex::api
