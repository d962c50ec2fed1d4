/*
 * Turns help mark-up into HTML by running a fixed table of tag replacements over the text, one
 * pair after another, in place.
 */
#include "help/MSTMLToHTML.h"

namespace {

// Opening and closing tags are separate rows, so nothing checks that they pair up: a lone closing
// tag is still replaced.
struct Replacement {
  const char* pattern;
  const char* replacement;
};

// In this order; no replacement holds any pattern, so a second run changes
// nothing.
constexpr Replacement kReplacements[] = {
    {"<name>", "<span class=\"name\">"},
    {"</name>", "</span>"},
    {"<shortcut>", "<span class=\"shortcut\">"},
    {"</shortcut>", "</span>"},
    {"<shortcutnop>", "<span class=\"shortcutnop\">"},
    {"</shortcutnop>", "</span>"},
    {"<control>", "<span class=\"control\">"},
    {"</control>", "</span>"},
    {"<value>", "<span class=\"value\">"},
    {"</value>", "</span>"},
    {"<range>", "<span class=\"range\">"},
    {"</range>", "</span>"},
    {"<reference>", "<span class=\"reference\">"},
    {"</reference>", "</span>"},
    {"<symbol>", "<span class=\"symbol\">"},
    {"</symbol>", "</span>"},
    {"<example>", "<span class=\"example\">"},
    {"</example>", "</span>"},
    {"<cred>", "<span class=\"cred\">"},
    {"</cred>", "</span>"},
    {"<cblue>", "<span class=\"cblue\">"},
    {"</cblue>", "</span>"},
    {"<cgreen>", "<span class=\"cgreen\">"},
    {"</cgreen>", "</span>"},
    {"<p>", "<br />"},
    {"</p>", ""},
    {"<l1>", "<h2>"},
    {"</l1>", "</h2>"},
    {"<l2>", "<h1>"},
    {"</l2>", "</h1>"},
    {"<l3>", "<h1>"},
    {"</l3>", "</h1>"},
};

}  // namespace

// Each row works on the result of the rows before it. For example "<cred>x</cred>" becomes a span
// of class cred around x, and "<p>a</p>" becomes "<br />a", since the closing paragraph tag has an
// empty replacement.
void ConvertSTMLToHTML(MString& text) {
  for (const Replacement& each : kReplacements) text.Replace(MString(each.pattern), MString(each.replacement));
}
