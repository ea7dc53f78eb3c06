// A compact, read-only JSON tree of one text, for reading large models.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::lib {

class JsonTree;

/// One value of a JsonTree. Its names follow the JSON library's, so that
/// code that reads a document reads alike with either.
class JsonValue {
  public:
    enum class value_t : std::uint8_t {
        null,
        object,
        array,
        string,
        boolean,
        number_integer,
        number_unsigned,
        number_float,
    };

    value_t type() const { return type_; }
    bool is_null() const { return type_ == value_t::null; }
    bool is_object() const { return type_ == value_t::object; }
    bool is_array() const { return type_ == value_t::array; }
    bool is_string() const { return type_ == value_t::string; }
    bool is_boolean() const { return type_ == value_t::boolean; }
    bool is_structured() const { return is_object() || is_array(); }
    bool is_number() const { return is_number_integer() || is_number_float(); }
    /// A number without fraction or exponent that fits 64 bits, signed or not.
    bool is_number_integer() const {
        return type_ == value_t::number_integer || type_ == value_t::number_unsigned;
    }
    bool is_number_unsigned() const { return type_ == value_t::number_unsigned; }
    bool is_number_float() const { return type_ == value_t::number_float; }

    /// The number of an array's elements or an object's members; 0 for the rest.
    std::size_t size() const { return is_structured() ? count_ : 0; }
    /// The element k of an array (k < size()).
    const JsonValue& operator[](std::size_t k) const;
    /// The key of an object's member k (k < size()), in the order of the text.
    std::string_view key(std::size_t k) const;
    /// The value of an object's member k, or an array's element k.
    const JsonValue& child(std::size_t k) const;
    /// An object's member of that name (the last one when there are several,
    /// as the JSON library keeps it), or null.
    const JsonValue* find(std::string_view key) const;
    /// A string's text, its escapes decoded.
    std::string_view text() const;

    template <class T> T get() const;

    /// A scalar as JSON text, as the JSON library writes it ("360.0", "1e+20").
    std::string dump() const;

  private:
    friend class JsonTree;
    const JsonTree* tree_ = nullptr;
    value_t type_ = value_t::null;
    std::uint32_t first_ = 0; // strings: offset of the text; containers: of the children
    std::uint32_t count_ = 0; // strings: length; containers: children
    union {
        bool flag;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double real;
    } scalar_{};
};

template <> bool JsonValue::get<bool>() const;
template <> double JsonValue::get<double>() const;
template <> std::int64_t JsonValue::get<std::int64_t>() const;
template <> std::uint64_t JsonValue::get<std::uint64_t>() const;

/// The tree of a JSON text, parsed strictly (RFC 8259, UTF-8). It is compact
/// and cheap to fill again, so that a large document can be read one piece
/// at a time.
class JsonTree {
  public:
    /// Nesting deeper than this is refused.
    static constexpr int kMaxDepth = 256;

    /// Reports an element of an array that the root object holds under a
    /// deferred key: which key (its index in deferred), the element's place in
    /// the array, its text and its value, which lives only during the call.
    /// Each such array first reports kArrayBegins, with no text and null.
    using ElementSink = std::function<void(std::size_t key, std::size_t index,
                                           std::string_view text, const JsonValue& value)>;

    static constexpr std::size_t kArrayBegins = static_cast<std::size_t>(-1);

    JsonTree() = default;
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    /// Parses text as one JSON value. False when it is not strict JSON,
    /// nests too deep, or does not fit 4 GB; the tree is then empty. Where
    /// the root is an object and holds an array under one of deferred, that
    /// array's elements are passed to onElement, one by one, and not kept:
    /// the array stays in the tree, empty.
    bool parse(std::string_view text, const std::vector<std::string_view>& deferred = {},
               const ElementSink& onElement = {});

    /// The value parsed (null before a parse).
    const JsonValue& root() const { return nodes_.empty() ? null_ : nodes_.front(); }

  private:
    friend class JsonValue;
    class Parser;

    std::vector<JsonValue> nodes_;        // the root first
    std::vector<std::uint32_t> children_; // node indices, each container's in a row
    struct Key {
        std::uint32_t first = 0, size = 0; // in texts_
    };
    std::vector<Key> keys_; // parallel to children_: an object member's key
    std::string texts_;     // decoded strings and keys: offset, then length
    JsonValue null_;
};

/// The value as the JSON library holds it: the tests and the fuzz target
/// hold the two readers to the same answers.
nlohmann::json toLibraryJson(const JsonValue& value);

} // namespace tarvex::lib
