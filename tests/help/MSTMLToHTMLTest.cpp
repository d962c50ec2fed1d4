/*
 * Runs ConvertSTMLToHTML over a table of texts, which it changes in place, and compares each
 * result with the expected HTML.
 */
#include "help/MSTMLToHTML.h"
#include "streams/MEncoding.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(ConvertSTMLToHTML, ReplacesTheListedTagsInOrderAndNothingElse) {
  // Tag names match in either case, so <NAME> and </Name> both convert, while tags not listed
  // stay. The match is exact: <p align=1> stays, yet its </p> is removed.
  const Case cases[] = {
      {"<NAME>Knob</Name> turns<p>x</p><l1>T</l1><l3>U</l3><p/><b>z</b>",
       "<span class=\"name\">Knob</span> turns<br />x<h2>T</h2><h1>U</h1><p/><b>z</b>"},
      {"", ""},
      {"plain & <i>text</i> <p align=1>a</p> < p>", "plain & <i>text</i> <p align=1>a < p>"},
      {"<l2>H</l2><cRed>r</cred><shortcutnop>k</shortcutnop><shortcut>s</shortcut>",
       "<h1>H</h1><span class=\"cred\">r</span><span class=\"shortcutnop\">k</span><span class=\"shortcut\">s</span>"},
      {"<control>c</control><value>v</value><range>g</range><reference>f</reference><symbol>y</symbol>"
       "<example>e</example><cblue>b</cblue><cgreen>n</cgreen>",
       "<span class=\"control\">c</span><span class=\"value\">v</span><span class=\"range\">g</span>"
       "<span class=\"reference\">f</span><span class=\"symbol\">y</span><span class=\"example\">e</span>"
       "<span class=\"cblue\">b</span><span class=\"cgreen\">n</span>"},
  };
  for (const Case& c : cases) {
    MString text(c.in);
    ConvertSTMLToHTML(text);
    EXPECT_EQ(ToUTF8String(text), c.out) << c.in;
    // The output holds none of the listed tags, so a second conversion has to leave it unchanged.
    ConvertSTMLToHTML(text);
    EXPECT_EQ(ToUTF8String(text), c.out) << "converted twice: " << c.in;
  }
}

}  // namespace
