/*
 * Parses markup attribute values into colours, font weights and lengths in device pixels. Units
 * convert at the context's resolution, bare numbers and px are reference pixels scaled to it, and
 * every length passes through ToLength, which keeps results between 0 and 100000.
 */
#include "controls/markup_values.h"

#include <cstdint>
#include <cwctype>
#include <string>

namespace controls {

namespace {

// Reads an unsigned number as C does: decimal, "0x" hexadecimal or leading-zero octal.
unsigned long ReadUnsigned(std::wstring_view text, int base) {
    // wcstoul needs a null-terminated string, which a string_view does not guarantee.
    const std::wstring copy(text);
    return std::wcstoul(copy.c_str(), nullptr, base);
}

// The leading decimal number, with an optional fraction; 0 when there is none.
double LeadingNumber(std::wstring_view text) {
    double value = 0;
    size_t i = 0;
    // No sign or exponent is read, and reading stops at the first other character: "12.5pt" gives
    // 12.5.
    for (; i < text.size() && std::iswdigit(text[i]); ++i)
        value = value * 10 + (text[i] - L'0');
    if (i < text.size() && text[i] == L'.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::iswdigit(text[i]); ++i, scale /= 10)
            value += (text[i] - L'0') * scale;
    }
    return value;
}

// Lengths far beyond any screen are cut, so that markup cannot overflow the layout's
// arithmetic.
constexpr double kLargestLength = 100000;

int ToLength(double value) {
    // Written as a negation so that NaN, as well as zero and negatives, gives 0.
    if (!(value > 0))
        return 0;
    return static_cast<int>(value < kLargestLength ? value : kLargestLength);
}

// Reference pixels in the device pixels of the context (1.0 at 96, so that those numbers
// stay exact).
double ScaleReference(double number, const LengthContext& context) {
    return number * (context.pixelsPerInch / static_cast<double>(kReferencePixelsPerInch));
}

}  // namespace

int ReferenceLength(int pixels, int pixelsPerInch) {
    // The product is taken in 64 bits so that it cannot overflow, then truncated: 1 at 144 pixels
    // per inch gives 1.
    return static_cast<int>(int64_t{pixels} * pixelsPerInch / kReferencePixelsPerInch);
}

std::optional<Colour> ParseColour(std::wstring_view value, const ColourNames& names) {
    if (value.empty())
        return std::nullopt;
    if (value[0] == L'#') {
        // Only "#" with exactly six hex digits is accepted; the bytes are red, green and blue.
        if (value.size() != 7)
            return std::nullopt;
        for (const wchar_t c : value.substr(1)) {
            if (!std::iswxdigit(c))
                return std::nullopt;
        }
        const unsigned long rgb = ReadUnsigned(value.substr(1), 16);
        return MakeColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    // Base 0 reads "0x" as hexadecimal and a leading zero as octal; the number is used as the
    // colour value as it is.
    if (std::iswdigit(value[0]))
        return static_cast<Colour>(ReadUnsigned(value, 0));
    return names.Find(value);
}

int ParseWeight(std::wstring_view value) {
    if (value.empty() || value == L"normal")
        return 400;
    if (value == L"bold")
        return 700;
    if (value == L"bolder")
        return 900;
    if (value == L"lighter")
        return 100;
    // "bolder" and "lighter" are fixed weights, not relative ones; numeric weights pass through
    // ToLength and so are bounded the same way.
    return ToLength(LeadingNumber(value));
}

int ParseLength(std::wstring_view value, int current, const LengthContext& context, bool fontSize) {
    if (value.empty())
        return current;
    // A percentage scales the current value: "150%" of 12 gives 18.
    if (value.back() == L'%')
        return ToLength(current * LeadingNumber(value) / 100);
    // A sign does not make a length relative: it is dropped.
    if (value[0] == L'+' || value[0] == L'-')
        value.remove_prefix(1);
    const double number = LeadingNumber(value);
    // The unit is the last two characters: "12pt" at 96 pixels per inch gives 1152 / 72 = 16.
    const std::wstring_view unit = value.size() >= 2 ? value.substr(value.size() - 2) : L"";
    const double inch = number * context.pixelsPerInch;
    if (unit == L"px")
        return ToLength(ScaleReference(number, context));
    if (unit == L"ex")
        return ToLength(number * context.xHeight);
    if (unit == L"em")
        return ToLength(number * context.fontHeight);
    if (unit == L"in")
        return ToLength(inch);
    if (unit == L"cm")
        return ToLength(inch / 2.54);
    if (unit == L"mm")
        return ToLength(inch / 25.4);
    if (unit == L"pt")
        return ToLength(inch / 72);
    if (unit == L"pc")
        return ToLength(inch / 6);
    // No known unit: the whole-number part is read in base 10, so "1.5" gives 1 and "12xx" gives
    // 12.
    const double whole = static_cast<double>(ReadUnsigned(value, 10));
    // Only for font sizes, 1 to 7 pick the HTML sizes: "3" gives 12 reference pixels.
    if (fontSize && whole >= 1 && whole <= 7) {
        static constexpr int kHtmlFontSizes[] = {8, 10, 12, 14, 18, 24, 36};
        return ToLength(ScaleReference(kHtmlFontSizes[static_cast<int>(whole) - 1], context));
    }
    return ToLength(ScaleReference(whole, context));
}

}  // namespace controls
