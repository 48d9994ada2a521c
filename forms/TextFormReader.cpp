// SPDX-License-Identifier: MIT

#include "forms/TextFormReader.h"

#include "common/Ascii.h"
#include "forms/FormError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace forms {

namespace {

// Turns the text of a stored form into the object tree by recursive descent in one pass. The lexer
// cuts tokens on demand and holds at most one looked-at token; the parser peeks at it to choose a
// branch and takes it to move on. Objects hold properties and child objects, properties hold
// values, and lists and collections lead back to values and properties, with one depth count
// limiting the recursion. Binary blocks bypass the tokens and are read straight from the text, so
// no token may be waiting when one starts. Any error throws FormError with a line and column and
// leaves no partial result.
constexpr std::size_t kMaxNesting = 64;
constexpr unsigned kMaxCharacterCode = 0xFFFF;
constexpr unsigned kLastNarrowCode = 127;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class TokenKind { End, Identifier, Integer, Float, String, Symbol };

struct Token {
    TokenKind Kind = TokenKind::End;
    std::string Text; // identifier, number without suffix, or the symbol
    char Suffix = 0; // float suffix: 's', 'd', 'c' (lower case), or 0
    bool Hex = false; // integer written with '$'
    // A string token in both renderings; Wide says which one holds.
    std::string Narrow;
    std::u16string WideUnits;
    bool Wide = false;
    std::size_t Line = 1;
    std::size_t Column = 1;
};

bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(unsigned char c)
{
    if (IsDigit(c))
        return c - '0';
    // Expects a character that has passed IsHexDigit; others give meaningless numbers. 'B' and 'b'
    // both become 'b', which gives 1 + 10 = 11.
    return (c | 0x20) - 'a' + 10;
}

std::string Printable(unsigned char c)
{
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + char(c) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

// Splits the text into tokens on demand, keeping line and column. Binary
// blocks are read by a separate call, since hex digits are not tokens.
class Lexer {
public:
    explicit Lexer(std::string_view text)
        : FText(text)
    {
        // The mark's bytes are all above 0x80 and would otherwise be scanned as the start of an
        // identifier. Moving the line start as well makes the first real character column 1.
        if (FText.starts_with(kByteOrderMark)) {
            FPosition = kByteOrderMark.size();
            FLineStart = FPosition;
        }
    }

    [[noreturn]] void Fail(const std::string& message, std::size_t line, std::size_t column) const
    {
        throw FormError(message, line, column);
    }

    // Reports the scanning position, which may lie beyond the token the parser is working on; the
    // parser's own Fail uses the token's stored place instead.
    [[noreturn]] void FailHere(const std::string& message) const { Fail(message, FLine, Column()); }

    // Repeated calls give the same token until Next takes it. The reference points at the lexer's
    // single slot, so its contents change once the token is taken and another one is peeked at.
    const Token& Peek()
    {
        if (!FPeeked) {
            FPeekedToken = Scan();
            FPeeked = true;
        }
        return FPeekedToken;
    }

    Token Next()
    {
        if (FPeeked) {
            FPeeked = false;
            // The slot may be left emptied by the move, since the cleared flag makes the next Peek
            // fill it afresh.
            return std::move(FPeekedToken);
        }
        return Scan();
    }

    // Reads hex digit pairs up to and including the closing brace; the
    // opening brace has been taken already.
    std::vector<std::byte> HexBlock()
    {
        // Must follow directly on the Next that took the brace. A Peek in between would scan the
        // first digits as a number or a name and move the position past them.
        std::vector<std::byte> bytes;
        while (true) {
            SkipSpace();
            if (AtEnd())
                FailHere("binary data is not closed with '}'");
            const unsigned char c = Current();
            if (c == '}') {
                Advance();
                return bytes;
            }
            if (!IsHexDigit(c))
                FailHere("unexpected " + Printable(c) + " in binary data");
            // Kept so that the error points at the digit without a partner. White space may stand
            // between pairs but not inside one: "4D 5A" is two bytes, "4 D" is an error.
            const std::size_t column = Column();
            Advance();
            if (AtEnd() || !IsHexDigit(Current()))
                Fail("odd number of hex digits in binary data", FLine, column);
            bytes.push_back(std::byte((HexValue(c) << 4) | HexValue(Current())));
            Advance();
        }
    }

private:
    bool AtEnd() const { return FPosition >= FText.size(); }
    unsigned char Current() const { return static_cast<unsigned char>(FText[FPosition]); }
    unsigned char At(std::size_t offset) const
    {
        // Past the end this gives 0, which is neither a letter nor a digit, so look-ahead tests
        // simply fail there and need no bounds check of their own.
        return FPosition + offset < FText.size() ? static_cast<unsigned char>(FText[FPosition + offset]) : 0;
    }
    // Counts bytes from 1, so a tab is one column and a two-byte UTF-8 character is two.
    std::size_t Column() const { return FPosition - FLineStart + 1; }

    void Advance() { ++FPosition; }

    // Call it after the line break has been passed, because the current position becomes the start
    // of the new line.
    void NewLine()
    {
        ++FLine;
        FLineStart = FPosition;
    }

    void SkipSpace()
    {
        while (!AtEnd()) {
            const unsigned char c = Current();
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
                Advance();
            } else if (c == '\n') {
                Advance();
                NewLine();
            } else if (c == '\r') {
                Advance();
                // CR LF counts as one line break, and so does a CR alone; without this test
                // Windows files would count double.
                if (!AtEnd() && Current() == '\n')
                    Advance();
                NewLine();
            } else {
                return;
            }
        }
    }

    Token Scan()
    {
        SkipSpace();
        Token token;
        // Taken after the white space is skipped, so errors point at the token itself.
        token.Line = FLine;
        token.Column = Column();
        // The token still has its default kind, End. Further calls at the end of the text give End
        // again, which lets the parser's loops run into an error instead of going on forever.
        if (AtEnd())
            return token;
        const unsigned char c = Current();
        if (IsLetter(c)) {
            token.Kind = TokenKind::Identifier;
            const std::size_t start = FPosition;
            while (!AtEnd() && (IsLetter(Current()) || IsDigit(Current())))
                Advance();
            token.Text = std::string(FText.substr(start, FPosition - start));
        } else if (IsDigit(c) || (c == '-' && IsDigit(At(1))) || c == '$') {
            // A minus sign belongs to the number when a digit follows it directly; otherwise it is
            // an unexpected character, since the symbols below do not include it.
            ScanNumber(token);
        } else if (c == '\'' || c == '#') {
            ScanString(token);
        } else if (std::string_view("=:.,[]()<>{}+/").find(char(c)) != std::string_view::npos) {
            token.Kind = TokenKind::Symbol;
            token.Text = std::string(1, char(c));
            Advance();
        } else {
            FailHere("unexpected character " + Printable(c));
        }
        return token;
    }

    void ScanNumber(Token& token)
    {
        // The token's text keeps a leading '$' or '-', which IntegerOf and IntegerValue rely on,
        // but not the type suffix.
        const std::size_t start = FPosition;
        token.Kind = TokenKind::Integer;
        if (Current() == '$') {
            Advance();
            token.Hex = true;
            if (AtEnd() || !IsHexDigit(Current()))
                FailHere("hex digits expected after '$'");
            while (!AtEnd() && IsHexDigit(Current()))
                Advance();
        } else {
            if (Current() == '-')
                Advance();
            while (!AtEnd() && IsDigit(Current()))
                Advance();
            // The point is taken only with a digit behind it. In "1." it stays unread and the
            // check at the end of this method rejects it.
            if (!AtEnd() && Current() == '.' && IsDigit(At(1))) {
                token.Kind = TokenKind::Float;
                Advance();
                while (!AtEnd() && IsDigit(Current()))
                    Advance();
            }
            // Looks up to two characters ahead before taking the 'e', so "1e-7" is read whole
            // while "1e" stops after the 1 and fails below.
            if (!AtEnd() && (Current() | 0x20) == 'e'
                && (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
                token.Kind = TokenKind::Float;
                Advance();
                if (Current() == '+' || Current() == '-')
                    Advance();
                while (!AtEnd() && IsDigit(Current()))
                    Advance();
            }
        }
        token.Text = std::string(FText.substr(start, FPosition - start));
        if (!token.Hex && !AtEnd()) {
            const char suffix = char(Current() | 0x20);
            // The suffix must end the word: "12d" is a date, "12days" is an error. A suffix turns
            // even a number without a point into a Float token, so "125000c" reaches FloatValue
            // and not IntegerValue.
            if ((suffix == 's' || suffix == 'd' || suffix == 'c') && !(IsLetter(At(1)) || IsDigit(At(1)))) {
                token.Kind = TokenKind::Float;
                token.Suffix = suffix;
                Advance();
            }
        }
        // A number has to end at a separator. Otherwise "12abc" would fall apart into a number and
        // a name, and "1.2.3" into several tokens.
        if (!AtEnd() && (IsLetter(Current()) || IsDigit(Current()) || Current() == '.'))
            FailHere("unexpected " + Printable(Current()) + " after the number " + Excerpt(token.Text));
    }

    void ScanString(Token& token)
    {
        token.Kind = TokenKind::String;
        // Quoted runs and character codes that touch form one token, as in 'one'#13#10'two'. White
        // space ends the token, and a following string is then joined only by '+'.
        while (!AtEnd() && (Current() == '\'' || Current() == '#')) {
            if (Current() == '#') {
                const std::size_t column = Column();
                Advance();
                if (AtEnd() || !IsDigit(Current()))
                    Fail("digits expected after '#'", FLine, column);
                unsigned code = 0;
                while (!AtEnd() && IsDigit(Current())) {
                    code = code * 10 + unsigned(Current() - '0');
                    // Testing after each digit keeps the sum small: it is at most 65535 * 10 + 9
                    // before the test, so a long row of digits cannot overflow it.
                    if (code > kMaxCharacterCode)
                        Fail("character code out of range (above 65535)", FLine, column);
                    Advance();
                }
                AppendCode(token, code);
                continue;
            }
            // An unclosed string is reported at its opening quote, not at the end of the text
            // where it is noticed.
            const std::size_t line = FLine;
            const std::size_t column = Column();
            Advance();
            // The run is gathered whole before it is converted, because UTF-8 sequences of several
            // bytes cannot be decoded byte by byte.
            std::string run;
            while (true) {
                if (AtEnd())
                    Fail("string is not closed", line, column);
                const char c = FText[FPosition];
                if (c == '\r' || c == '\n')
                    FailHere("line break inside a string");
                Advance();
                if (c == '\'') {
                    // A doubled quote stands for one quote inside the run, so 'It''s' gives It's.
                    // A single one closes it.
                    if (!AtEnd() && Current() == '\'') {
                        run.push_back('\'');
                        Advance();
                        continue;
                    }
                    break;
                }
                run.push_back(c);
            }
            AppendRun(token, run);
        }
    }

    static void AppendCode(Token& token, unsigned code)
    {
        // A code above 127 makes the whole token wide. For #8364 (0x20AC) the narrow text gets
        // just the low byte 0xAC, which does no harm because the wide units are then the ones
        // used.
        if (code > kLastNarrowCode)
            token.Wide = true;
        token.Narrow.push_back(char(code & 0xFF));
        token.WideUnits.push_back(char16_t(code));
    }

    // The bytes between quotes are the file's own: UTF-8 when they decode as
    // such (a Lazarus or BOM-marked file), else one code page byte each.
    static void AppendRun(Token& token, const std::string& run)
    {
        // Leaves Wide alone: bytes above 127 between quotes stay an 8-bit string, byte for byte.
        // The decoded units count when a character code elsewhere makes the text wide. A lone byte
        // 0xE9 is not valid UTF-8 and becomes the unit 0x00E9.
        token.Narrow += run;
        if (const auto units = DecodeUtf8(run)) {
            token.WideUnits += *units;
        } else {
            for (char c : run)
                token.WideUnits.push_back(char16_t(static_cast<unsigned char>(c)));
        }
    }

    std::string_view FText;
    std::size_t FPosition = 0;
    std::size_t FLine = 1;
    std::size_t FLineStart = 0;
    bool FPeeked = false;
    Token FPeekedToken;
};

class TextParser {
public:
    explicit TextParser(std::string_view text)
        : FLexer(text)
    {
    }

    StoredObject ReadForm()
    {
        // The keyword is only looked at, since ReadObject takes it itself to learn which of the
        // three it is.
        const Token& first = FLexer.Peek();
        if (!IsObjectKeyword(first))
            Fail("a form must start with 'object', 'inherited' or 'inline'", first);
        StoredObject root = ReadObject(0);
        const Token& rest = FLexer.Peek();
        if (rest.Kind != TokenKind::End)
            Fail("unexpected text after the final 'end'", rest);
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& message, const Token& at) const
    {
        FLexer.Fail(message, at.Line, at.Column);
    }

    static std::string Describe(const Token& token)
    {
        switch (token.Kind) {
        case TokenKind::End:
            return "the end of the text";
        case TokenKind::String:
            return "a string";
        case TokenKind::Symbol:
            return "'" + token.Text + "'";
        default:
            return "'" + Excerpt(token.Text) + "'";
        }
    }

    static bool IsWord(const Token& token, std::string_view keyword)
    {
        return token.Kind == TokenKind::Identifier && ascii::SameText(token.Text, keyword);
    }

    static bool IsSymbol(const Token& token, char symbol)
    {
        // Reading the first character is valid because the lexer gives a Symbol token exactly one.
        return token.Kind == TokenKind::Symbol && token.Text[0] == symbol;
    }

    static bool IsObjectKeyword(const Token& token)
    {
        return IsWord(token, "object") || IsWord(token, "inherited") || IsWord(token, "inline");
    }

    // The words that shape the text can be neither names nor identifier values.
    static bool IsStructureKeyword(const Token& token) { return IsObjectKeyword(token) || IsWord(token, "end"); }

    void CheckDepth(std::size_t depth, const Token& at) const
    {
        // Levels count from 0, so 63 is the deepest allowed. The limit keeps nested input from
        // exhausting the call stack. The count is shared by objects, lists and collections: a
        // collection directly inside a collection's item is two levels deeper, one for the item's
        // property and one for its value.
        if (depth >= kMaxNesting)
            Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels", at);
    }

    Token Expect(char symbol, const char* context)
    {
        Token token = FLexer.Next();
        if (!IsSymbol(token, symbol))
            Fail(std::string("'") + symbol + "' expected " + context + ", found " + Describe(token), token);
        return token;
    }

    std::string ExpectIdentifier(const char* what)
    {
        Token token = FLexer.Next();
        if (token.Kind != TokenKind::Identifier)
            Fail(std::string(what) + " expected, found " + Describe(token), token);
        return std::move(token.Text);
    }

    std::string ExpectName(const char* what)
    {
        // Refusing the keywords here makes a header with no name, such as "object end", fail at
        // once instead of taking "end" as a class name.
        if (IsStructureKeyword(FLexer.Peek()))
            Fail(std::string(what) + " expected, found " + Describe(FLexer.Peek()), FLexer.Peek());
        return ExpectIdentifier(what);
    }

    // The caller has taken the '['; this takes the number and the ']'. The text does not tell the
    // stored type, so the smallest fitting one is used: 5 becomes Int8, 200 becomes Int16.
    StoredIndex ReadIndex(const char* what)
    {
        const Token token = FLexer.Next();
        if (token.Kind != TokenKind::Integer)
            Fail(std::string(what) + " expected, found " + Describe(token), token);
        const std::int64_t value = IntegerOf(token);
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            Fail(std::string(what) + " out of range", token);
        Expect(']', "after the position");
        return { std::int32_t(value), SmallestIntegerType(value) };
    }

    StoredObject ReadObject(std::size_t depth)
    {
        // Both callers have peeked at this token and know it is one of the three object keywords.
        const Token keyword = FLexer.Next();
        CheckDepth(depth, keyword);
        StoredObject object;
        object.IsInherited = IsWord(keyword, "inherited");
        object.IsInline = IsWord(keyword, "inline");
        // Whether this is the component's name or its class shows only at the next token: "object
        // Button1: TButton" has both, "object TButton" is an unnamed component.
        std::string first = ExpectName("a component name or class name");
        if (IsSymbol(FLexer.Peek(), ':')) {
            FLexer.Next();
            object.Name = std::move(first);
            object.ClassName = ExpectName("a class name");
        } else {
            object.ClassName = std::move(first);
        }
        if (IsSymbol(FLexer.Peek(), '/')) {
            FLexer.Next();
            object.ClassName += "/" + ExpectIdentifier("a class name after the unit name");
        }
        if (IsSymbol(FLexer.Peek(), '[')) {
            FLexer.Next();
            object.ChildPos = ReadIndex("a child position");
        }
        while (true) {
            // Refers to the lexer's slot, so it must not be used after ReadObject or ReadProperty
            // has moved on; each round peeks again.
            const Token& next = FLexer.Peek();
            if (IsWord(next, "end")) {
                FLexer.Next();
                return object;
            }
            if (IsObjectKeyword(next)) {
                object.Children.push_back(ReadObject(depth + 1));
            } else if (next.Kind == TokenKind::Identifier) {
                // The tree keeps properties and children in separate lists, so a property that
                // came after a child would lose its place.
                if (!object.Children.empty())
                    Fail("property '" + Excerpt(next.Text) + "' after the child objects", next);
                object.Properties.push_back(ReadProperty(depth));
            } else {
                Fail("a property, 'object' or 'end' expected, found " + Describe(next), next);
            }
        }
    }

    StoredProperty ReadProperty(std::size_t depth)
    {
        StoredProperty property;
        property.Name = ExpectIdentifier("a property name");
        while (IsSymbol(FLexer.Peek(), '.')) {
            FLexer.Next();
            // Keywords are accepted after a dot, so "Range.End" is one property name and does not
            // close the object.
            property.Name += "." + ExpectIdentifier("a property name after '.'");
        }
        // The joined text is a temporary that lives until the call returns, long enough for Expect
        // to use the pointer.
        Expect('=', ("after the property name " + Excerpt(property.Name)).c_str());
        property.Value = ReadValue(depth + 1);
        return property;
    }

    std::int64_t IntegerOf(const Token& token) const
    {
        const std::string_view text = token.Text;
        if (token.Hex) {
            // The '$' is not counted. Sixteen digits fill 64 bits, and a seventeenth would push
            // the first one out; leading zeros count as digits too.
            if (text.size() - 1 > 16)
                Fail("hex integer " + Excerpt(token.Text) + " has more than 16 digits", token);
            std::uint64_t value = 0;
            for (char c : text.substr(1))
                value = (value << 4) | std::uint64_t(HexValue(static_cast<unsigned char>(c)));
            // The bits are taken as a signed number, so $FFFFFFFFFFFFFFFF is -1 while $FF is 255.
            return std::int64_t(value);
        }
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || stop != text.data() + text.size())
            Fail("integer " + Excerpt(token.Text) + " out of range", token);
        return value;
    }

    StoredValue IntegerValue(const Token& token) const
    {
        // Hex and negative numbers skip the unsigned attempt. 9223372036854775807 still fits
        // Int64, one more becomes a QWord, and a number too large even for that fails here and is
        // then reported by IntegerOf.
        if (!token.Hex && !token.Text.starts_with('-')) {
            // Values beyond Int64 are unsigned 64-bit ones.
            std::uint64_t value = 0;
            const auto [stop, error] = std::from_chars(token.Text.data(), token.Text.data() + token.Text.size(), value);
            if (error == std::errc() && value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return { ValueType::QWord, value };
        }
        return StoredValue::Integer(IntegerOf(token));
    }

    StoredValue FloatValue(const Token& token) const
    {
        const std::string_view text = token.Text;
        const char* end = text.data() + text.size();
        // The suffix alone decides the stored type; a number without one is stored as Extended.
        switch (token.Suffix) {
        case 's': {
            float value = 0;
            // Read directly as a float, since going through double would round twice and could
            // miss the nearest value.
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || stop != end)
                Fail("single float " + Excerpt(token.Text) + " out of range", token);
            return { ValueType::Single, value };
        }
        case 'd': {
            double value = 0;
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || stop != end)
                Fail("date " + Excerpt(token.Text) + " out of range", token);
            return { ValueType::Date, value };
        }
        case 'c': {
            // The text is the stored integer, the value times 10000.
            if (token.Text.find_first_of(".eE") == std::string::npos)
                return { ValueType::Currency, IntegerOf(token) };
            // With a point or an exponent the text goes through double and is rounded to the
            // nearest integer, halves away from zero: "12500.5c" stores 12501. Plain digits took
            // the exact path above, because double cannot hold every integer beyond 2^53.
            double value = 0;
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // The limit lies just under 2^63, about 9.223e18, so llround stays within range.
            // Written as a negated comparison, the test refuses a NaN too.
            if (error != std::errc() || stop != end || !(std::fabs(value) < 9.2e18))
                Fail("currency " + Excerpt(token.Text) + " out of range", token);
            return { ValueType::Currency, std::int64_t(std::llround(value)) };
        }
        default: {
            const auto value = Extended80::FromDecimal(text);
            if (!value)
                Fail("float " + Excerpt(token.Text) + " out of range", token);
            return StoredValue::Float(*value);
        }
        }
    }

    StoredValue StringValue(Token token)
    {
        bool wide = token.Wide;
        // Both renderings are carried along to the end, because a later piece may be the first to
        // make the text wide, and the earlier pieces are then needed as UTF-16 units.
        std::string narrow = std::move(token.Narrow);
        std::u16string units = std::move(token.WideUnits);
        while (IsSymbol(FLexer.Peek(), '+')) {
            FLexer.Next();
            Token piece = FLexer.Next();
            if (piece.Kind != TokenKind::String)
                Fail("a string expected after '+', found " + Describe(piece), piece);
            wide = wide || piece.Wide;
            narrow += piece.Narrow;
            units += piece.WideUnits;
        }
        // One wide piece makes the whole value wide: 'caf' + #233 gives four UTF-16 units, while
        // 'ab' + 'cd' stays an 8-bit string of four bytes.
        if (wide)
            return StoredValue::WideText(std::move(units));
        return StoredValue::Text(std::move(narrow));
    }

    StoredValue ReadValue(std::size_t depth)
    {
        Token token = FLexer.Next();
        switch (token.Kind) {
        case TokenKind::Integer:
            return IntegerValue(token);
        case TokenKind::Float:
            return FloatValue(token);
        case TokenKind::String:
            return StringValue(std::move(token));
        case TokenKind::Identifier: {
            if (ascii::SameText(token.Text, "true"))
                return StoredValue::Boolean(true);
            if (ascii::SameText(token.Text, "false"))
                return StoredValue::Boolean(false);
            if (ascii::SameText(token.Text, "nil"))
                return StoredValue::Nil();
            if (IsStructureKeyword(token))
                Fail("a value expected, found " + Describe(token), token);
            // A name may go on with dots, as a reference into another module does:
            // "DataModule1.Table1" becomes one Ident value.
            std::string path = std::move(token.Text);
            while (IsSymbol(FLexer.Peek(), '.')) {
                FLexer.Next();
                path += "." + ExpectIdentifier("an identifier after '.'");
            }
            return StoredValue::Identifier(std::move(path));
        }
        case TokenKind::Symbol:
            break;
        case TokenKind::End:
            Fail("a value expected, found the end of the text", token);
        }
        switch (token.Text[0]) {
        case '[':
            return SetValue();
        case '(':
            // Lists and collections check the depth because their contents come back to ReadValue.
            // Sets and binary blocks do not recurse and need no check.
            CheckDepth(depth, token);
            return ListValue(depth);
        case '{':
            // Next has just taken the brace and nothing has been peeked at since, which is the
            // state HexBlock needs.
            return StoredValue::Bytes(FLexer.HexBlock());
        case '<':
            CheckDepth(depth, token);
            return CollectionValue(depth);
        default:
            Fail("a value expected, found " + Describe(token), token);
        }
    }

    StoredValue SetValue()
    {
        std::vector<std::string> elements;
        // The empty set is handled first because the loop below demands an element at the start of
        // every round. That is also why a comma before the closing bracket is an error.
        if (IsSymbol(FLexer.Peek(), ']')) {
            FLexer.Next();
            return StoredValue::SetOf(std::move(elements));
        }
        while (true) {
            elements.push_back(ExpectIdentifier("a set element"));
            const Token token = FLexer.Next();
            if (IsSymbol(token, ']'))
                return StoredValue::SetOf(std::move(elements));
            if (!IsSymbol(token, ','))
                Fail("',' or ']' expected in a set, found " + Describe(token), token);
        }
    }

    StoredValue ListValue(std::size_t depth)
    {
        std::vector<StoredValue> items;
        // Items are separated by white space alone; a comma reaches ReadValue and fails there, as
        // does the end of the text, so an unclosed list does not loop. ('a' 'b') holds two items,
        // ('a' + 'b') one.
        while (!IsSymbol(FLexer.Peek(), ')'))
            items.push_back(ReadValue(depth + 1));
        FLexer.Next();
        return StoredValue::ListOf(std::move(items));
    }

    StoredValue CollectionValue(std::size_t depth)
    {
        std::vector<StoredItem> items;
        while (true) {
            const Token token = FLexer.Next();
            // Reached at the start and after each item's 'end', so "<>" gives an empty collection.
            // The end of the text is neither '>' nor 'item' and fails below.
            if (IsSymbol(token, '>'))
                return StoredValue::CollectionOf(std::move(items));
            if (!IsWord(token, "item"))
                Fail("'item' or '>' expected in a collection, found " + Describe(token), token);
            StoredItem item;
            if (IsSymbol(FLexer.Peek(), '[')) {
                FLexer.Next();
                item.Order = ReadIndex("an item order");
            }
            while (true) {
                const Token& next = FLexer.Peek();
                if (IsWord(next, "end")) {
                    FLexer.Next();
                    break;
                }
                if (next.Kind != TokenKind::Identifier)
                    Fail("a property or 'end' expected in a collection item, found " + Describe(next), next);
                // The added level counts the item itself, and ReadProperty adds another for the
                // value.
                item.Properties.push_back(ReadProperty(depth + 1));
            }
            items.push_back(std::move(item));
        }
    }

    Lexer FLexer;
};

} // namespace

StoredObject ReadTextForm(std::string_view text)
{
    // The parser keeps a view of the text, which must stay in place until ReadForm returns. The
    // tree holds its own copies of names and values and does not refer to the text afterwards.
    TextParser parser(text);
    return parser.ReadForm();
}

} // namespace forms
