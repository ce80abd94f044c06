/*
 * Checks whether a text has the shape of one well-formed XML document, without building anything.
 * It accepts an optional declaration, then comments and whitespace, one root element, and then
 * only comments and whitespace to the end. Reader walks the text once with a single position; each
 * method moves it past what it accepted and returns false at the first thing it cannot accept.
 * Nesting is tracked in a fixed array of open tag names capped at deepestNesting, so deep input
 * fails instead of growing the call stack. DOCTYPE, CDATA sections and processing instructions
 * other than the declaration fail.
 */
#include "state/XmlShape.h"

#include <array>
#include <cctype>

namespace XmlShape
{
namespace
{
    class Reader
    {
    public:
        explicit Reader (std::string_view t) : text (t) {}

        bool document()
        {
            skipSpace();
            // Leading whitespace is allowed before the declaration, whose contents are skipped
            // unchecked; a declaration without a closing '?>' fails.
            if (startsWith ("<?xml") && ! skipPast ("?>"))
                return false;
            if (! misc())
                return false;
            if (! element())
                return false;
            // Anything after the root other than comments and whitespace, such as a second root,
            // fails.
            return misc() && pos == text.size();
        }

    private:
        // Names are ASCII only, so a byte of a multi-byte UTF-8 character fails inside a name.
        static bool isNameStart (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
        static bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
        static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        bool atEnd() const { return pos >= text.size(); }
        // Gives '\0' at the end, which none of the characters the callers test for can match.
        char peek() const { return atEnd() ? '\0' : text[pos]; }
        // pos never passes the end, and substr shortens the count there, so a prefix longer than
        // the rest of the text simply does not match.
        bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }

        void skipSpace()
        {
            while (! atEnd() && isSpace (text[pos]))
                ++pos;
        }

        bool skipPast (std::string_view end)
        {
            // On failure pos stays where it was, and every caller then fails as well.
            const auto found = text.find (end, pos);
            if (found == std::string_view::npos)
                return false;
            pos = found + end.size();
            return true;
        }

        // Whitespace and comments between the top-level parts.
        bool misc()
        {
            for (;;)
            {
                skipSpace();
                if (! startsWith ("<!--"))
                    return true;
                // Skips to the first '-->', whatever lies between.
                pos += 4;
                if (! skipPast ("-->"))
                    return false;
            }
        }

        std::string_view name()
        {
            const auto start = pos;
            // Returns empty without moving when no name starts here; callers treat that as
            // failure.
            if (atEnd() || ! isNameStart (text[pos]))
                return {};
            while (! atEnd() && isNameChar (text[pos]))
                ++pos;
            return text.substr (start, pos - start);
        }

        bool entity()
        {
            ++pos; // '&'
            // A numeric reference needs 1 to 8 hex-digit characters and then ';'. For example,
            // '&#123;' passes, while '&#;' and a run of nine digits fail.
            if (peek() == '#')
            {
                ++pos;
                const bool hex = peek() == 'x';
                if (hex)
                    ++pos;
                const auto start = pos;
                while (! atEnd() && (std::isxdigit (static_cast<unsigned char> (text[pos])) != 0))
                    ++pos;
                // The comma expression moves past ';' only after every other test has passed.
                return pos > start && pos - start <= 8 && peek() == ';' && (++pos, true);
            }
            // Only the five predefined entities pass; any other named reference fails.
            for (auto known : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                if (startsWith (known))
                {
                    pos += std::string_view (known).size();
                    return true;
                }
            return false;
        }

        bool attributeValue()
        {
            const auto quote = peek();
            if (quote != '"' && quote != '\'')
                return false;
            ++pos;
            while (! atEnd() && text[pos] != quote)
            {
                // A raw '<' is not allowed inside an attribute value.
                if (text[pos] == '<')
                    return false;
                if (text[pos] == '&')
                {
                    if (! entity())
                        return false;
                }
                else
                    ++pos;
            }
            // Fails when the text ends before the closing quote.
            return ! atEnd() && (++pos, true);
        }

        // Reads a start tag after '<'; sets selfClosing. Returns the element's name or empty.
        std::string_view startTag (bool& selfClosing)
        {
            const auto tag = name();
            if (tag.empty())
                return {};
            for (;;)
            {
                // Comparing against before requires whitespace between attributes: in '<a
                // b="1"c="2">' nothing is skipped before c, so the tag fails.
                const auto before = pos;
                skipSpace();
                if (startsWith ("/>"))
                {
                    pos += 2;
                    selfClosing = true;
                    return tag;
                }
                if (peek() == '>')
                {
                    ++pos;
                    selfClosing = false;
                    return tag;
                }
                if (pos == before || name().empty())
                    return {};
                skipSpace();
                if (peek() != '=')
                    return {};
                ++pos;
                skipSpace();
                if (! attributeValue())
                    return {};
            }
        }

        // One element and everything inside it, without recursion.
        bool element()
        {
            // Holds views into text, valid for as long as text is; a tag deeper than
            // deepestNesting levels fails instead of overflowing the array.
            std::array<std::string_view, deepestNesting> open {};
            int depth = 0;

            if (peek() != '<')
                return false;
            for (;;)
            {
                if (peek() != '<')
                    return false;
                ++pos;

                // A closing tag must match the innermost open name exactly, letter case included.
                // Closing the root ends the scan with pos just past its '>'.
                if (peek() == '/')
                {
                    ++pos;
                    if (depth == 0 || name() != open[static_cast<size_t> (depth - 1)])
                        return false;
                    skipSpace();
                    if (peek() != '>')
                        return false;
                    ++pos;
                    if (--depth == 0)
                        return true;
                }
                else if (startsWith ("!--"))
                {
                    // Comments are allowed here only inside the root; comments around the root are
                    // left to misc.
                    if (depth == 0)
                        return false;
                    pos += 3;
                    if (! skipPast ("-->"))
                        return false;
                }
                else
                {
                    bool selfClosing = false;
                    const auto tag = startTag (selfClosing);
                    if (tag.empty())
                        return false;
                    if (selfClosing)
                    {
                        // A self-closing root is a complete element on its own.
                        if (depth == 0)
                            return true;
                    }
                    else
                    {
                        // One more open element than deepestNesting fails the whole document.
                        if (depth == deepestNesting)
                            return false;
                        open[static_cast<size_t> (depth++)] = tag;
                    }
                }

                // Text up to the next tag.
                while (! atEnd() && text[pos] != '<')
                {
                    // Only '&' is checked in text between tags, and it must begin a valid
                    // reference; a bare '>' is allowed.
                    if (text[pos] == '&')
                    {
                        if (! entity())
                            return false;
                    }
                    else
                        ++pos;
                }
                // Running out of text while an element is still open means the document was cut
                // short.
                if (atEnd())
                    return false;
            }
        }

        // A view only; the caller's string must outlive the Reader, which holds here because
        // isPlainWellFormed uses the Reader within one expression.
        std::string_view text;
        size_t pos = 0;
    };
} // namespace

bool isPlainWellFormed (std::string_view utf8)
{
    return Reader (utf8).document();
}
} // namespace XmlShape
