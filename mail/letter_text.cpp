/*
 * Turns the assembled letter's HTML into plain text. libxml2's HTML parser builds a tree in
 * recover mode, and Walker visits it depth-first, skipping hidden elements and feeding text, alt
 * texts, list marks, link targets and break requests to TextWriter. TextWriter collapses white
 * space, merges breaks asked for in a row into the largest, and hands the result over trimmed,
 * with one final newline.
 */
#include "mail/letter_text.h"

#include <libxml/HTMLparser.h>

#include <memory>
#include <string>

namespace quillory::mail {

namespace {

// Deleter for the unique_ptr, so the parsed document is freed on every return from
// LetterPlainText.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The view points into the node's own UTF-8 name and is valid only while the document lives.
std::string_view NameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view each : names)
        if (name == each) return true;
    return false;
}

// What a mail reader never shows as text.
bool IsHidden(std::string_view name) {
    // The whole subtree of these elements is skipped, text included.
    return IsOneOf(name, {"head", "title", "style", "script", "template", "noscript", "object", "iframe"});
}

// Blocks that stand apart by a blank line, and those that only begin a new line.
bool IsParagraph(std::string_view name) {
    return IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "ul", "ol", "dl",
                          "table", "address", "hr", "form", "fieldset", "figure"});
}
bool IsLine(std::string_view name) {
    return IsOneOf(name, {"div", "tr", "li", "dt", "dd", "center", "section", "article", "header", "footer",
                          "main", "nav", "aside", "caption", "figcaption", "tbody", "thead", "tfoot"});
}

// A missing attribute and an empty one both give an empty string. The value libxml2 returns is a
// copy, freed here after it is copied into the string.
std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Collects text as a reader sees it: runs of white space are one space, blocks begin
// on lines of their own, and breaks asked for in a row count once.
class TextWriter {
public:
    // Outside preformatted text, each white space character only marks a space as pending, and the
    // space is written just before the next visible character: "a \n  b" gives "a b". Inside,
    // spaces are kept and each newline is a single break.
    void Text(std::string_view text, bool preformatted) {
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            // A no-break space is a space to a reader of plain text.
            if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
                ++i;
                c = ' ';
            }
            if (preformatted && c == '\n') {
                Break(1);
                continue;
            }
            if (!preformatted && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
                spacePending_ = true;
                continue;
            }
            Put(c);
        }
        // A space pending from earlier text does not carry past preformatted text.
        if (preformatted) spacePending_ = false;
    }

    // Keeps the largest request: a paragraph's end (2) followed by a div's start (1) still gives
    // one blank line, not two. A break also replaces any pending space.
    void Break(int newlines) {
        if (newlines == 0) return;
        spacePending_ = false;
        if (newlines > breaks_) breaks_ = newlines;
    }

    // Trailing spaces and newlines go. Breaks asked for before the first character never reach the
    // text, so there is no leading blank line either.
    std::string TakeText() {
        while (!text_.empty() && (text_.back() == ' ' || text_.back() == '\n')) text_.pop_back();
        return text_.empty() ? text_ : text_ + '\n';
    }

private:
    void Put(char c) {
        // Pending breaks are written only between characters: trailing spaces on the line are
        // dropped first, and 2 breaks become a blank line.
        if (!text_.empty() && breaks_ > 0) {
            while (!text_.empty() && text_.back() == ' ') text_.pop_back();
            text_.append(static_cast<size_t>(breaks_), '\n');
        } else if (spacePending_ && !text_.empty() && text_.back() != '\n') {
            text_ += ' ';
        }
        breaks_ = 0;
        spacePending_ = false;
        text_ += c;
    }

    std::string text_;
    int breaks_ = 0;
    bool spacePending_ = false;
};

// Only these schemes, matched case-sensitively, get their target written after the link text;
// relative, mailto and other links keep just their text.
bool IsWebAddress(std::string_view href) {
    return href.starts_with("http://") || href.starts_with("https://") || href.starts_with("ftp://");
}

class Walker {
public:
    explicit Walker(TextWriter& out) : out_(out) {}

    void Children(const xmlNode* node, bool preformatted) {
        // Called on the document node itself, so the walk starts at the document's top-level
        // children.
        for (const xmlNode* child = node->children; child; child = child->next) Node(child, preformatted);
    }

private:
    void Node(const xmlNode* node, bool preformatted) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) out_.Text(reinterpret_cast<const char*>(node->content), preformatted);
            return;
        }
        // Comments, processing instructions and other non-element nodes are dropped.
        if (node->type != XML_ELEMENT_NODE) return;
        std::string_view name = NameOf(node);
        if (IsHidden(name)) return;
        if (name == "br") {
            out_.Break(1);
            return;
        }
        if (name == "img") {
            std::string alt = Attribute(node, "alt");
            // An image with no alt text leaves nothing in the text.
            if (!alt.empty()) out_.Text(alt, false);
            return;
        }
        // Paragraph blocks ask for 2 newlines before and after, line blocks 1, and inline elements
        // 0, which Break ignores.
        int around = IsParagraph(name) ? 2 : IsLine(name) ? 1 : 0;
        out_.Break(around);
        // The mark goes in as preformatted so its trailing space is written as it stands.
        if (name == "li") out_.Text(ListMark(node), true);
        // Cells get a space on each side so the texts of neighbouring cells do not run together;
        // outside preformatted text the spaces collapse to one.
        if (name == "td" || name == "th") out_.Text(" ", false);
        // Everything inside a pre element stays preformatted.
        Children(node, preformatted || name == "pre");
        if (name == "a") LinkTarget(node);
        if (name == "td" || name == "th") out_.Text(" ", false);
        out_.Break(around);
    }

    // "* " in a list of points, "3. " for the third item of a numbered one.
    static std::string ListMark(const xmlNode* item) {
        // Any item whose parent is not an ol, including a ul's item, gets "* ". Otherwise the
        // earlier li siblings are counted: the third item has two before it and gets "3. ".
        if (!item->parent || NameOf(item->parent) != "ol") return "* ";
        int number = 1;
        for (const xmlNode* before = item->prev; before; before = before->prev)
            if (before->type == XML_ELEMENT_NODE && NameOf(before) == "li") ++number;
        return std::to_string(number) + ". ";
    }

    // A link keeps where it leads: "our shop <https://shop.example>" unless its text
    // already says so.
    void LinkTarget(const xmlNode* link) {
        std::string href = Attribute(link, "href");
        std::string shown;
        if (IsWebAddress(href)) {
            xmlChar* content = xmlNodeGetContent(link);
            if (content) {
                shown = reinterpret_cast<const char*>(content);
                xmlFree(content);
            }
            if (shown.find(href) == std::string::npos) out_.Text(" <" + href + ">", false);
        }
    }

    TextWriter& out_;
};

}  // namespace

std::string LetterPlainText(std::string_view html, std::string_view charset) {
    // Empty input gives empty text without parsing.
    if (html.empty()) return {};
    std::string encoding(charset);
    // With no charset, the parser is given no encoding and chooses one itself. Recover mode
    // accepts broken markup, errors and warnings are kept quiet, and nothing is fetched from the
    // network.
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, encoding.empty() ? nullptr : encoding.c_str(),
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    // A document the parser cannot build at all gives empty text.
    if (!doc) return {};
    TextWriter out;
    Walker(out).Children(reinterpret_cast<const xmlNode*>(doc.get()), false);
    return out.TakeText();
}

}  // namespace quillory::mail
