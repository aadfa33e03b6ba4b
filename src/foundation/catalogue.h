#pragma once
// The texts of one language, read from a compiled gettext catalogue (.mo).
//
// Every entry is keyed by its context: "<window>|<element>" for the text of
// an element (its caption, label or button text; "<window>|<element>#<n>"
// for item n of a list, "<window>|" for the window's title) and
// "Message|<slot>" for the message texts the program shows while it runs.
// The entry's source text is the design (Hungarian) text, which tells the
// translator what to translate; the program looks a text up by its context
// alone, so two elements with the same design text can read differently.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvane {

class Catalogue {
public:
    // The entries of a .mo file's bytes (either byte order). Entries without
    // a context and the header entry are left out. std::nullopt, with the
    // reason in *error, when the bytes are not a catalogue or point outside
    // themselves.
    static std::optional<Catalogue> Parse(std::string_view bytes, std::string* error = nullptr);

    // The text of the context, nullptr when the catalogue does not name it
    // (or names it with an empty text: not translated yet).
    const std::string* Find(std::string_view context) const;
    size_t Size() const { return texts_.size(); }
    // Calls f(context, text) for every entry, in no particular order.
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [context, text] : texts_) f(context, text);
    }
    void Set(std::string context, std::string text) { texts_[std::move(context)] = std::move(text); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> texts_;
};

}  // namespace morvane
