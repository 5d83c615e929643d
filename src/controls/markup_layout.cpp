/*
 * Lays out rich-text markup in two runs of MarkupLayoutPass. MeasureLayout records one LineInfo
 * per line into MeasuredMarkup: width, height, descent, blanks, alignment, wrap flag and
 * percentage-rule share. PlaceLayout then walks the same markup again, reads those lines back by
 * currentLine_, and emits runs, rules, images, link areas and paint order into PlacedMarkup. Both
 * runs must see the same markup and options, because placing consumes lines in the order measuring
 * recorded them. Text is split into blocks and then tokens; tags push or pop a stacked style or
 * emit boxes, and text runs are cut at the wrap width.
 */
#include "controls/markup_layout.h"

#include <algorithm>
#include <utility>

#include "controls/markup_attributes.h"
#include "controls/markup_layout_pass.h"
#include "controls/run_cut.h"

namespace controls {

namespace {

// Deeper nesting of style tags is ignored, so that markup cannot exhaust memory.
constexpr size_t kDeepestStyleStack = 1000;
// Caps the sum of percentage-rule widths on one line. Example: two 50% rules add up to 100.
constexpr int kLargestPercent = 100000;

}  // namespace

MeasuredMarkup MeasureLayout(MeasuringSurface& surface, std::wstring_view markup, int maxWidth,
                             const LayoutOptions& options) {
    MeasuredMarkup measured;
    // A negative width becomes 0, which means no wrapping: TextRun cuts only when wrapWidth > 0.
    measured.maxWidth = std::max(0, maxWidth);
    // Clears any justification left on the surface so that the widths measured here are plain.
    surface.SetTextJustification(0, 0);
    if (!markup.empty()) {
        MarkupLayoutPass pass(surface, options, measured);
        measured.size = pass.Run(markup, {0, 0, measured.maxWidth, 0});
    }
    return measured;
}

PlacedMarkup PlaceLayout(MeasuringSurface& surface, std::wstring_view markup,
                         const MeasuredMarkup& measured, const Rect& rect,
                         const LayoutOptions& options) {
    PlacedMarkup placed;
    if (!markup.empty()) {
        MarkupLayoutPass pass(surface, options, measured, placed);
        pass.Run(markup, rect);
    }
    return placed;
}

// This constructor sets record_, for measuring. The placing constructor below sets placed_ and
// only reads the measured lines.
MarkupLayoutPass::MarkupLayoutPass(MeasuringSurface& surface, const LayoutOptions& options,
                                   MeasuredMarkup& record)
    : surface_(surface), options_(options), measured_(record), record_(&record) {}

MarkupLayoutPass::MarkupLayoutPass(MeasuringSurface& surface, const LayoutOptions& options,
                                   const MeasuredMarkup& measured, PlacedMarkup& placed)
    : surface_(surface), options_(options), measured_(measured), placed_(&placed) {}

Size MarkupLayoutPass::Run(std::wstring_view text, const Rect& rect) {
    context_.names = options_.colourNames;
    context_.disabled = !options_.enabled;
    context_.disabledColour = options_.disabledColour;
    // Converted once through Reference before the body rule, which may replace them with its own
    // values.
    style_.size = Reference(style_.size);
    style_.margin = Reference(style_.margin);
    // The first FontChanged fills context_.lengths for the body rule's declarations. The second
    // picks up the font that rule chose.
    FontChanged();
    ApplyRule(style_, L"body");
    FontChanged();
    // Both passes wrap at measured_.maxWidth, so placing cuts lines at exactly the points
    // measuring recorded.
    const Size size = LayoutBlocks(text, rect, measured_.maxWidth);
    surface_.SetTextJustification(0, 0);
    return size;
}

Size MarkupLayoutPass::LayoutBlocks(std::wstring_view text, const Rect& area, int wrapWidth) {
    Size total;
    Rect blockArea = area;
    // Blocks stack downward: the total width is the widest block, and heights add.
    for (const MarkupBlock& block : SplitBlocks(text)) {
        const Size size = block.table ? LayoutTable(block.text, blockArea, wrapWidth)
                                      : LayoutTextBlock(block.text, blockArea, wrapWidth);
        total.width = std::max(total.width, size.width);
        Advance(total.height, size.height);
        Advance(blockArea.top, size.height);
    }
    return total;
}

Size MarkupLayoutPass::LayoutTextBlock(std::wstring_view text, const Rect& area, int wrapWidth) {
    LineState state;
    state.left = area.left;
    // Placing aligns within the final rectangle, which may differ from the measured width.
    state.right = Placing() ? area.right : area.left + wrapWidth;
    state.top = area.top;
    state.wrapWidth = wrapWidth;
    // line_ is swapped in and restored at the end, so a layout nested inside another gets the
    // enclosing line state back.
    LineState* outer = std::exchange(line_, &state);
    // The <body> wrapper pushes the style and applies the body rule; its closing tag pops it, so
    // each block starts and ends with the same style.
    const std::wstring body = L"<body>" + std::wstring(text) + L"</body>";
    StartLine();
    for (const MarkupToken& token : Tokenize(body)) {
        if (token.tag)
            HandleTag(token);
        else
            TextRun(token.text);
    }
    // Closes the last line even when it is empty, so a block is at least one line high.
    EndLine(1);
    line_ = outer;
    // Measuring reports the widest recorded line; placing reports the full area width.
    return {Placing() ? area.right - area.left : state.blockWidth, state.top - area.top};
}

const LineInfo& MarkupLayoutPass::PlacedLine() const {
    static const LineInfo kNone;
    // Past the recorded lines, a default LineInfo is returned instead of indexing out of range.
    return currentLine_ < measured_.lines.size() ? measured_.lines[currentLine_] : kNone;
}

void MarkupLayoutPass::StartLine() {
    LineState& line = *line_;
    line.x = line.left;
    line.measureX = 0;
    line.trailingBlanks = line.trailingWidth = 0;
    if (!Placing()) {
        // Measuring opens a fresh LineInfo with the current alignment; RecordPiece, rules and
        // images enlarge it later.
        LineInfo info;
        info.align = static_cast<int32_t>(style_.horizontalAlign);
        record_->lines.push_back(info);
        return;
    }
    const LineInfo& info = PlacedLine();
    const int available = line.right - line.left;
    // The recorded width plus the line's percentage share: width 50 and percent 50 on an available
    // 200 give 150.
    const int width = Bounded(info.width + int64_t{info.percent} * available / 100);
    line.recordedWidth = info.width;
    const auto align = static_cast<HorizontalAlign>(info.align);
    // Only wrapped lines are justified, so a paragraph's last line keeps its natural spacing. The
    // space to spread is what is left of the available width.
    line.justified = align == HorizontalAlign::kJustify && info.wrapped != 0;
    line.extra = line.justified ? std::max(0, available - width) : 0;
    line.blanks = info.blanks;
    // A line wider than the rectangle (rules of a percentage width count in full only
    // now) starts at the left edge rather than before it.
    if (align == HorizontalAlign::kCenter)
        line.x += std::max(0, (available - width) / 2);
    else if (align == HorizontalAlign::kRight)
        line.x += std::max(0, available - width);
}

void MarkupLayoutPass::EndLine(int count) {
    LineState& line = *line_;
    int height = 0;
    if (!Placing()) {
        LineInfo& info = RecordedLine();
        // A line without pieces gets the font's height.
        if (info.height == 0)
            info.height = font_.height;
        // Trailing blanks are left out of the width and the blank count, so alignment and
        // justification ignore them. Example: ascent 12 and descent 4 give a recorded height of
        // 16.
        info.width = line.measureX - line.trailingWidth;
        info.blanks -= line.trailingBlanks;
        line.blockWidth = std::max(line.blockWidth, info.width);
        info.height += info.descent;
        height = info.height;
    } else {
        height = PlacedLine().height;
    }
    ++currentLine_;
    // <br=3> advances three heights of the ending line; a count below 1 counts as 1.
    Advance(line.top, int64_t{std::max(count, 1)} * height);
}

void MarkupLayoutPass::FontChanged() {
    // An empty run gives the font's metrics. The lengths context then carries the x-height, font
    // height and resolution for later ParseLength calls.
    font_ = surface_.MeasureRun(style_, L"");
    context_.lengths = {surface_.XHeight(style_), font_.height, options_.pixelsPerInch};
}

void MarkupLayoutPass::ApplyRule(MarkupStyle& style, std::wstring_view selector) const {
    if (options_.sheet == nullptr)
        return;
    if (const std::wstring* rule = options_.sheet->Find(selector))
        ApplyDeclarations(style, *rule, context_);
}

// Baseline is the default. With a line height of 20, descent 4 and ascent 12, the text top is top
// + 4, so its baseline falls at top + 16.
int MarkupLayoutPass::TextTop(int lineHeight, int lineDescent) const {
    const int top = line_->top;
    switch (style_.verticalAlign) {
        case VerticalAlign::kTop:
            return top;
        case VerticalAlign::kMiddle:
            return top + (lineHeight - font_.height) / 2;
        case VerticalAlign::kBottom:
            return top + lineHeight - font_.ascent;
        case VerticalAlign::kBaseline:
            break;
    }
    return top + lineHeight - font_.ascent - lineDescent;
}

// Places a box of this height in the placed line. At the baseline, the box's bottom sits on the
// line's baseline.
int MarkupLayoutPass::BoxTop(int height) const {
    const LineInfo& info = PlacedLine();
    const int top = line_->top;
    switch (style_.verticalAlign) {
        case VerticalAlign::kTop:
            return top;
        case VerticalAlign::kMiddle:
            return top + (info.height - height) / 2;
        case VerticalAlign::kBottom:
            return top + info.height - height;
        case VerticalAlign::kBaseline:
            break;
    }
    return top + info.height - info.descent - height;
}

// Right and bottom are inclusive, hence the -1. linkCounter_ tells the links apart.
void MarkupLayoutPass::AddLinkArea(int x, int y, int width, int height) {
    if (style_.linkKind == LinkKind::kNone)
        return;
    placed_->linkAreas.push_back(
        {x, y, x + width - 1, y + height - 1, style_.linkKind, linkCounter_, style_.linkTarget});
}

// Paint order is emission order, so later entries draw over earlier ones.
void MarkupLayoutPass::Paint(PaintKind kind, size_t index) {
    placed_->order.push_back({kind, index});
}

void MarkupLayoutPass::TextRun(std::wstring text) {
    text = TransformText(std::move(text), style_.textTransform);
    LineState& line = *line_;
    auto width = [&](std::wstring_view run) {
        return run.empty() ? 0 : surface_.MeasureRun(style_, run).width;
    };
    std::wstring_view rest = text;
    while (!rest.empty()) {
        // Cleared before each cut so that CutRun's measurements are not justified.
        surface_.SetTextJustification(0, 0);
        RunCut cut{rest, {}};
        // With no wrap width the whole rest is one piece.
        if (line.wrapWidth > 0)
            cut = CutRun(rest, line.wrapWidth - line.measureX, line.measureX == 0, width);
        const std::wstring_view piece = cut.piece;
        const std::wstring_view remainder = cut.remainder;
        const int pieceWidth = width(piece);
        if (!piece.empty()) {
            if (Placing())
                PlacePiece(piece, pieceWidth);
            else
                RecordPiece(piece, pieceWidth);
        }
        // measureX advances in both passes, so placing sees the same positions measuring did.
        Advance(line.measureX, pieceWidth);
        if (remainder.empty())
            break;
        rest = remainder;
        if (piece.empty() && line.measureX == 0)
            continue;  // only blanks were cut off an empty line
        WrapLine();
    }
}

// The wrap flag marks the line as justifiable when it is placed.
void MarkupLayoutPass::WrapLine() {
    if (!Placing())
        RecordedLine().wrapped = 1;
    EndLine(1);
    StartLine();
}

void MarkupLayoutPass::RecordPiece(std::wstring_view piece, int pieceWidth) {
    LineState& line = *line_;
    LineInfo& info = RecordedLine();
    info.align = static_cast<int32_t>(style_.horizontalAlign);
    // The blank count feeds justification; the descent grows by however far the run extends below
    // the font's ascent.
    info.blanks += CountBlanks(piece);
    const TextExtent extent = surface_.MeasureRun(style_, piece);
    info.descent = std::max(info.descent, extent.height - font_.ascent);
    info.height = std::max(info.height, font_.ascent);
    Advance(line.x, pieceWidth);
    const std::wstring_view trimmed = TrimRight(piece);
    // Example: "word  " 50 wide with "word" 40 wide gives 2 trailing blanks 10 wide. A piece
    // without trailing blanks resets both values.
    line.trailingBlanks = static_cast<int>(piece.size() - trimmed.size());
    line.trailingWidth = 0;
    if (line.trailingBlanks > 0)
        line.trailingWidth =
            pieceWidth - (trimmed.empty() ? 0 : surface_.MeasureRun(style_, trimmed).width);
}

void MarkupLayoutPass::PlacePiece(std::wstring_view piece, int measuredWidth) {
    LineState& line = *line_;
    std::wstring_view shown = piece;
    // A piece whose width reaches the rest of the recorded width is the line's last.
    if (measuredWidth >= line.recordedWidth - line.measureX && IsBlank(piece.back())) {
        // The line's last piece: its trailing blanks are not part of the recorded line
        // and would only push a justified or right-aligned line off its edge.
        shown = TrimRight(piece);
        if (shown.empty())
            return;
    }
    PlacedRun run{std::wstring(shown), style_, line.x, 0, 0, 0, 0};
    if (line.justified) {
        const int blanks = CountBlanks(shown);
        // The extra space is shared in proportion to blanks: extra 30 over 6 blanks gives a run
        // with 2 blanks 10 pixels, leaving 20 for 4. The min() lets the last run take whatever is
        // left.
        run.justifyExtra =
            line.blanks > 0 ? line.extra * std::min(blanks, line.blanks) / line.blanks : 0;
        run.justifyBlanks = blanks;
        line.extra -= run.justifyExtra;
        line.blanks -= blanks;
    }
    // The surface spreads the justification, so it also tells the justified width.
    surface_.SetTextJustification(run.justifyExtra, run.justifyBlanks);
    const TextExtent extent = surface_.MeasureRun(style_, shown);
    surface_.SetTextJustification(0, 0);
    const LineInfo& info = PlacedLine();
    // The vertical position comes from the recorded line, so every run on the line shares its
    // baseline.
    run.y = TextTop(info.height, info.descent);
    run.width = extent.width;
    AddLinkArea(run.x, run.y, extent.width, extent.height);
    if (style_.overline) {
        // An overline is drawn 2 pixels thick for weights from 700 up, otherwise 1.
        placed_->rules.push_back(
            {run.x, run.x + extent.width, run.y, style_.colour, style_.weight >= 700 ? 2 : 1});
    }
    placed_->runs.push_back(std::move(run));
    Paint(PaintKind::kRun, placed_->runs.size() - 1);
    if (style_.overline)
        Paint(PaintKind::kRule, placed_->rules.size() - 1);
    Advance(line.x, extent.width);
}

void MarkupLayoutPass::HandleTag(const MarkupToken& token) {
    const std::wstring& name = token.text;
    LineState& line = *line_;
    // The count of br=N and t=N is the attribute text after its "=".
    auto count = [&] {
        if (token.attributes.empty())
            return 1;
        // A count, not a length: never scaled with the resolution.
        LengthContext counting = context_.lengths;
        counting.pixelsPerInch = kReferencePixelsPerInch;
        return std::max(1, ParseLength(token.attributes.substr(1), 1, counting));
    };
    if (name == L"br") {
        const int lines = count();
        EndLine(lines);
        StartLine();
    } else if (name == L"t") {
        // Advances to the next multiple of the tab width. Example: measureX 70 and tab 50 give 100
        // for t=1 and 150 for t=2.
        const int tab = std::max(1, Reference(kTabSize));
        const int next = Bounded((int64_t{line.measureX} / tab + count()) * tab);
        Advance(line.x, next - line.measureX);
        line.measureX = next;
        // Blanks before a tab are no longer trailing.
        line.trailingBlanks = line.trailingWidth = 0;
    } else if (name == L"hr") {
        HandleRule(token);
    } else if (name == L"bmp" || name == L"icon" || name == L"ilst") {
        HandleImage(token);
    } else if (name == L"string") {
        const auto attributes = ParseAttributes(token.attributes);
        std::wstring text;
        if (const int id = ReadInteger(AttributeValue(attributes, L"idres")); id != 0) {
            text = surface_.LoadResourceString(id, L"");
        } else if (const int libraryId = ReadInteger(AttributeValue(attributes, L"iddll"));
                   libraryId != 0) {
            text = surface_.LoadResourceString(libraryId, AttributeValue(attributes, L"srcdll"));
        }
        // A missing or empty string adds nothing.
        if (!text.empty())
            TextRun(std::move(text));
    } else if (const std::wstring_view group = StyleGroupOf(name); !group.empty()) {
        HandleStyleTag(token, group);
    }
}

void MarkupLayoutPass::HandleStyleTag(const MarkupToken& token, std::wstring_view group) {
    MarkupStyle& style = style_;
    if (token.closing) {
        // "<b><i></b>" pops nothing, because italic is on top. The style group is cleared either
        // way.
        if (!stack_.empty() && stack_.back().group == group) {
            style = std::move(stack_.back());
            stack_.pop_back();
        }
        style.group.clear();
        FontChanged();
        return;
    }
    // An opening tag past the depth limit changes nothing.
    if (stack_.size() >= kDeepestStyleStack)
        return;
    // The saved copy carries the new tag's group, which its closing tag must match.
    style.group = std::wstring(group);
    stack_.push_back(style);
    const std::wstring& name = token.text;
    if (name == L"b") {
        // b doubles the weight, up to 900: 400 becomes 800, and a nested b makes 900.
        style.weight = std::min(style.weight * 2, 900);
    } else if (name == L"i" || name == L"em") {
        // These toggle, so a nested i turns italic off again.
        style.italic = !style.italic;
    } else if (name == L"u") {
        style.underline = !style.underline;
    } else if (name == L"s" || name == L"strike") {
        style.strikeOut = !style.strikeOut;
    } else if (name == L"font") {
        ApplyFontAttributes(style, ParseAttributes(token.attributes), context_);
    } else if (name == L"left" || name == L"center" || name == L"right" || name == L"justify") {
        static constexpr std::wstring_view kAligns[] = {L"left", L"center", L"right", L"justify"};
        // The alignment value is the name's position in kAligns.
        style.horizontalAlign = static_cast<HorizontalAlign>(
            std::find(std::begin(kAligns), std::end(kAligns), name) - std::begin(kAligns));
    } else if (name == L"baseline") {
        style.verticalAlign = VerticalAlign::kBaseline;
    } else if (name == L"top") {
        style.verticalAlign = VerticalAlign::kTop;
    } else if (name == L"vcenter" || name == L"middle") {
        style.verticalAlign = VerticalAlign::kMiddle;
    } else if (name == L"bottom") {
        style.verticalAlign = VerticalAlign::kBottom;
    } else if (name == L"span") {
        const auto attributes = ParseAttributes(token.attributes);
        ApplyRule(style, L"." + std::wstring(AttributeValue(attributes, L"class")));
    } else if (name == L"a") {
        // Every opening a counts, so the Nth link gets a:hover when N equals options_.hotLink and
        // a:link otherwise.
        ++linkCounter_;
        const auto attributes = ParseAttributes(token.attributes);
        if (const MarkupAttribute* href = FindAttribute(attributes, L"href")) {
            style.linkKind = LinkKind::kAddress;
            style.linkTarget = href->value;
        } else {
            style.linkKind = LinkKind::kMessage;
            style.linkTarget = std::wstring(AttributeValue(attributes, L"msg"));
        }
        ApplyRule(style, linkCounter_ == options_.hotLink ? L"a:hover" : L"a:link");
    } else if (IsNamedRuleTag(name)) {
        ApplyRule(style, name);
    }
    FontChanged();
}

void MarkupLayoutPass::HandleRule(const MarkupToken& token) {
    LineState& line = *line_;
    // The hr rule styles a copy; the running style is unchanged.
    MarkupStyle rule = style_;
    ApplyRule(rule, L"hr");
    const auto attributes = ParseAttributes(token.attributes);
    const int thickness = std::max(
        1, ParseLength(AttributeValue(attributes, L"size"),
                       rule.borderWidth > 0 ? rule.borderWidth : Reference(1), context_.lengths));
    const Colour colour =
        context_.ReadColour(AttributeValue(attributes, L"color")).value_or(rule.colour);
    const std::wstring_view widthValue = AttributeValue(attributes, L"width");
    // A missing width counts as 100%.
    const bool percentage = widthValue.empty() || widthValue.back() == L'%';
    const int width = ParseLength(widthValue, percentage ? 100 : 0, context_.lengths);
    // While measuring a percentage counts one pixel: its width is known only when placed.
    const int advance = percentage ? 1 : width;
    if (!Placing()) {
        LineInfo& info = RecordedLine();
        // The line is at least the rule's thickness plus 8 reference pixels high.
        info.height = std::max(info.height, thickness + Reference(8));
        if (percentage)
            info.percent = std::min(info.percent + width, kLargestPercent);
        Advance(line.x, advance);
    } else {
        const int placedWidth =
            percentage ? Bounded(int64_t{width} * (line.right - line.left) / 100) : width;
        // The rule is drawn across the vertical middle of the line.
        const int y = line.top + PlacedLine().height / 2;
        placed_->rules.push_back({line.x, line.x + placedWidth, y, colour, thickness});
        Paint(PaintKind::kRule, placed_->rules.size() - 1);
        Advance(line.x, placedWidth);
    }
    Advance(line.measureX, advance);
    line.trailingBlanks = line.trailingWidth = 0;
}

void MarkupLayoutPass::HandleImage(const MarkupToken& token) {
    LineState& line = *line_;
    const auto attributes = ParseAttributes(token.attributes);
    ImageRequest image = ReadImageTag(token.text, attributes, context_, options_.enabled);
    // A bitmap or icon needs a source; an image list is still asked of the surface without one.
    if (!HasSource(image) && image.kind != ImageKind::kImageList)
        return;
    std::optional<Size> own = surface_.ImageSize(image);
    // An image whose size cannot be had takes no space at all.
    if (!own)
        return;
    // Bitmaps are drawn for 96 per inch; icons come in the system's size already.
    if (image.kind != ImageKind::kIcon)
        own = Size{Reference(own->width), Reference(own->height)};
    const std::wstring_view effects = AttributeValue(attributes, L"style");
    int width = ParseLength(AttributeValue(attributes, L"width"), own->width, context_.lengths);
    int height = ParseLength(AttributeValue(attributes, L"height"), own->height, context_.lengths);
    // The 's' (shadow) effect enlarges the box by the shadow offset in both directions.
    if (effects.find(L's') != std::wstring_view::npos) {
        width += Reference(kImageShadowOffset);
        height += Reference(kImageShadowOffset);
    }
    // An image wider than the space left on the line starts a new line.
    if (line.wrapWidth > 0 && width > line.wrapWidth - line.measureX)
        WrapLine();
    if (!Placing()) {
        LineInfo& info = RecordedLine();
        info.height = std::max(info.height, height);
    } else {
        const int y = BoxTop(height);
        const bool hot = style_.linkKind != LinkKind::kNone && linkCounter_ == options_.hotLink;
        // The image under the hot link uses its hotstyle effects instead.
        image.effects = std::wstring(hot ? AttributeValue(attributes, L"hotstyle") : effects);
        image.disabled = !options_.enabled;
        AddLinkArea(line.x, y, width, height);
        placed_->images.push_back({std::move(image), {line.x, y, line.x + width, y + height}});
        Paint(PaintKind::kImage, placed_->images.size() - 1);
    }
    Advance(line.x, width);
    Advance(line.measureX, width);
    line.trailingBlanks = line.trailingWidth = 0;
}

}  // namespace controls
