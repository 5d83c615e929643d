/*
 * Turns markup tags and attribute lists into the values the layout uses: the style group of a tag,
 * case transforms of text, integers, box attributes of tables and cells, and image requests.
 * ReadBox and ReadImageTag parse one attribute list each and fill their structure field by field;
 * a missing attribute leaves the field's default or fallback. Colours are read through the
 * StyleContext.
 */
#include "controls/markup_attributes.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace controls {

namespace {

struct TagGroup {
    std::wstring_view tag;
    std::wstring_view group;
};

// A closing tag restores the style only when its group matches the top of the stack. Tags that
// share a group therefore close each other: i and em are both italic, s and strike are both
// strikeout, and middle and bottom both belong to vcenter.
constexpr TagGroup kStyleTags[] = {
    {L"b", L"bold"},         {L"i", L"italic"},        {L"em", L"italic"},
    {L"u", L"underline"},    {L"s", L"strikeout"},     {L"strike", L"strikeout"},
    {L"font", L"font"},      {L"left", L"left"},       {L"center", L"center"},
    {L"right", L"right"},    {L"justify", L"justify"}, {L"baseline", L"baseline"},
    {L"top", L"top"},        {L"vcenter", L"vcenter"}, {L"middle", L"vcenter"},
    {L"bottom", L"vcenter"}, {L"body", L"body"},       {L"h1", L"h1"},
    {L"h2", L"h2"},          {L"h3", L"h3"},           {L"h4", L"h4"},
    {L"h5", L"h5"},          {L"h6", L"h6"},           {L"code", L"code"},
    {L"pre", L"pre"},        {L"big", L"big"},         {L"small", L"small"},
    {L"sub", L"sub"},        {L"sup", L"sup"},         {L"span", L"span"},
    {L"a", L"link"},
};

// The result is the effect's index in kEffects (solid 0 to metal 15), or -1 for "transparent", or
// a number written out (a leading '-' negates it), or the fallback for an empty or unknown word.
// For example, "hgradient" gives 1 and "-3" gives -3.
int BackgroundEffect(std::wstring_view value, int fallback) {
    static constexpr std::wstring_view kEffects[] = {
        L"solid",      L"hgradient", L"vgradient", L"hcgradient", L"vcgradient", L"3hgradient",
        L"3vgradient", L"noise",     L"diagshade", L"hshade",     L"vshade",     L"hbump",
        L"vbump",      L"softbump",  L"hardbump",  L"metal"};
    if (value.empty())
        return fallback;
    if (value == L"transparent")
        return -1;
    for (size_t i = 0; i < std::size(kEffects); ++i) {
        if (kEffects[i] == value)
            return static_cast<int>(i);
    }
    if (value[0] == L'-')
        return -ReadInteger(value.substr(1));
    return std::iswdigit(value[0]) ? ReadInteger(value) : fallback;
}

}  // namespace

std::wstring_view StyleGroupOf(std::wstring_view tag) {
    for (const TagGroup& entry : kStyleTags) {
        if (entry.tag == tag)
            return entry.group;
    }
    return {};
}

// Tags whose own name is also a style-sheet selector; HandleStyleTag applies the rule of that
// name.
bool IsNamedRuleTag(std::wstring_view tag) {
    static constexpr std::wstring_view kNamed[] = {L"body",  L"h1",  L"h2",   L"h3",  L"h4",
                                                   L"h5",    L"h6",  L"code", L"pre", L"big",
                                                   L"small", L"sub", L"sup"};
    return std::find(std::begin(kNamed), std::end(kNamed), tag) != std::end(kNamed);
}

// Capitalize upper-cases the first character and each character after a blank, so "hello  world"
// becomes "Hello  World". kNone returns the text unchanged at its first character, and empty text
// returns at once.
std::wstring TransformText(std::wstring text, TextTransform transform) {
    bool wordStart = true;
    for (wchar_t& c : text) {
        switch (transform) {
            case TextTransform::kUppercase:
                c = static_cast<wchar_t>(std::towupper(c));
                break;
            case TextTransform::kLowercase:
                c = static_cast<wchar_t>(std::towlower(c));
                break;
            case TextTransform::kCapitalize:
                if (wordStart)
                    c = static_cast<wchar_t>(std::towupper(c));
                wordStart = IsBlank(c);
                break;
            case TextTransform::kNone:
                return text;
        }
    }
    return text;
}

std::wstring_view AttributeValue(const std::vector<MarkupAttribute>& attributes,
                                 std::wstring_view name) {
    const MarkupAttribute* attribute = FindAttribute(attributes, name);
    return attribute == nullptr ? std::wstring_view() : std::wstring_view(attribute->value);
}

// Base 0 reads "0x10" as 16, "010" as 8 and "12" as 12. Text that does not parse gives 0, and
// values above INT32_MAX are clamped. A leading '-' wraps to a large unsigned value and so also
// clamps; BackgroundEffect strips the sign itself before calling this.
int ReadInteger(std::wstring_view value) {
    const std::wstring copy(value);
    const unsigned long number = std::wcstoul(copy.c_str(), nullptr, 0);
    return static_cast<int>(std::min<unsigned long>(number, INT32_MAX));
}

BoxAttributes ReadBox(std::wstring_view text, const StyleContext& context, int availableWidth) {
    const auto attributes = ParseAttributes(text);
    BoxAttributes box;
    // Returns true and sets the field only when the attribute is present and reads as a colour.
    // Otherwise the field is left untouched.
    auto colour = [&](std::wstring_view name, Colour& field) {
        if (const auto value = context.ReadColour(AttributeValue(attributes, name))) {
            field = *value;
            return true;
        }
        return false;
    };
    // A missing or zero span counts as 1.
    box.rowSpan = std::max(1, ReadInteger(AttributeValue(attributes, L"rowspan")));
    box.columnSpan = std::max(1, ReadInteger(AttributeValue(attributes, L"colspan")));
    box.border = ParseLength(AttributeValue(attributes, L"border"), 0, context.lengths);
    if (const MarkupAttribute* style = FindAttribute(attributes, L"borderstyle"))
        box.borderStyle = ReadBorderStyle(style->value).value_or(box.borderStyle);
    Colour both = 0;
    // bordercolor sets both edges first, so bordercolorlight and bordercolordark override their
    // own edge wherever they stand in the markup.
    if (colour(L"bordercolor", both))
        box.light = box.dark = both;
    colour(L"bordercolorlight", box.light);
    colour(L"bordercolordark", box.dark);
    box.hasBackground = colour(L"bgcolor", box.background);
    // The middle and end colours default to bgcolor, or to the box's initial background when
    // bgcolor is missing.
    box.middle = box.end = box.background;
    colour(L"bgmidcolor", box.middle);
    colour(L"bgendcolor", box.end);
    // The fallback is solid (0) when a background colour was given, otherwise -1.
    box.effect =
        BackgroundEffect(AttributeValue(attributes, L"bgeffect"), box.hasBackground ? 0 : -1);
    if (const MarkupAttribute* align = FindAttribute(attributes, L"align"))
        box.align = ReadTextAlign(align->value);
    if (const MarkupAttribute* valign = FindAttribute(attributes, L"valign"))
        box.valign = ReadVerticalAlign(valign->value);
    // A percentage width resolves against availableWidth. A missing width is forced to 0 rather
    // than whatever ParseLength gives for an empty value.
    box.width = ParseLength(AttributeValue(attributes, L"width"), availableWidth, context.lengths);
    if (FindAttribute(attributes, L"width") == nullptr)
        box.width = 0;
    box.height = ParseLength(AttributeValue(attributes, L"height"), 0, context.lengths);
    const int pixelsPerInch = context.lengths.pixelsPerInch;
    // The defaults are 1 reference pixel of padding and 2 of spacing, converted with
    // ReferenceLength at the context's resolution.
    box.padding = ParseLength(AttributeValue(attributes, L"cellpadding"),
                              ReferenceLength(1, pixelsPerInch), context.lengths);
    box.spacing = ParseLength(AttributeValue(attributes, L"cellspacing"),
                              ReferenceLength(2, pixelsPerInch), context.lengths);
    box.image = std::wstring(AttributeValue(attributes, L"background"));
    return box;
}

// The source is "kind:value", for example "idres:101" or "file:x.bmp". Without a colon, or with an
// unknown kind, the request stays empty and HasSource is false.
ImageRequest BackgroundImage(std::wstring_view source) {
    ImageRequest image;
    const size_t colon = source.find(L':');
    if (colon == std::wstring_view::npos)
        return image;
    const std::wstring_view kind = source.substr(0, colon);
    const std::wstring_view value = source.substr(colon + 1);
    if (kind == L"idres")
        image.resourceId = ReadInteger(value);
    else if (kind == L"iddll")
        image.libraryResourceId = ReadInteger(value);
    else if (kind == L"file")
        image.file = std::wstring(value);
    return image;
}

bool HasSource(const ImageRequest& image) {
    return image.resourceId != 0 || !image.file.empty() || image.libraryResourceId != 0 ||
           image.handle != 0;
}

ImageRequest ReadImageTag(std::wstring_view tag, const std::vector<MarkupAttribute>& attributes,
                          const StyleContext& context, bool enabled) {
    ImageRequest image;
    // bmp and icon name their kinds; every other tag, such as ilst, is read as an image list.
    image.kind = tag == L"bmp"    ? ImageKind::kBitmap
                 : tag == L"icon" ? ImageKind::kIcon
                                  : ImageKind::kImageList;
    image.resourceId = ReadInteger(AttributeValue(attributes, L"idres"));
    image.file = std::wstring(AttributeValue(attributes, L"file"));
    image.libraryResourceId = ReadInteger(AttributeValue(attributes, L"iddll"));
    image.library = std::wstring(AttributeValue(attributes, L"srcdll"));
    {
        const std::wstring handle(AttributeValue(attributes, L"handle"));
        // Parsed as an unsigned 64-bit number with base detection, so a hexadecimal "0x..." handle
        // also reads.
        image.handle = static_cast<uintptr_t>(std::wcstoull(handle.c_str(), nullptr, 0));
    }
    image.index = ReadInteger(AttributeValue(attributes, L"index"));
    image.cellWidth = ReadInteger(AttributeValue(attributes, L"cx"));
    image.cellHeight = ReadInteger(AttributeValue(attributes, L"cy"));
    // The mask attribute counts only while the control is enabled; otherwise the default mask
    // stays.
    if (const auto mask = context.ReadColour(AttributeValue(attributes, L"mask")); mask && enabled)
        image.mask = *mask;
    return image;
}

}  // namespace controls
