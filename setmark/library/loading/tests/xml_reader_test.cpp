/*
 * Parses small XML documents and compares a compact text picture of the tree, or the formatted
 * error message, with the expected string. Tables of cases cover tree shapes and messages with
 * their line numbers. The remaining tests pin the limits: external entities are not loaded, entity
 * expansion is capped, recursive entities fail and nesting stops at a fixed depth.
 */
#include "library/loading/xml_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace setmark {
namespace {

// A compact picture of a tree: elements as name[attr=value,...](children), text in
// quotes, comments as <!--…-->, processing instructions as <?target data?>.
std::string sketch(const XmlNode& n) {
  auto kids = [&] {
    std::string s;
    // Siblings are joined by one space, so two adjacent text nodes would show as two quoted
    // strings rather than merge unseen.
    for (std::size_t i = 0; i < n.children.size(); ++i) s += (i ? " " : "") + sketch(n.children[i]);
    return s;
  };
  switch (n.kind) {
    case XmlNode::Kind::Document: return kids();
    case XmlNode::Kind::Text: return "\"" + n.text + "\"";
    case XmlNode::Kind::Comment: return "<!--" + n.text + "-->";
    case XmlNode::Kind::ProcessingInstruction: return "<?" + n.name + " " + n.text + "?>";
    case XmlNode::Kind::Element: {
      std::string s = n.name;
      if (!n.attributes.empty()) {
        s += "[";
        for (std::size_t i = 0; i < n.attributes.size(); ++i)
          s += (i ? "," : "") + n.attributes[i].first + "=" + n.attributes[i].second;
        s += "]";
      }
      return s + "(" + kids() + ")";
    }
  }
  return "?";
}

std::string show(std::string_view text) {
  auto r = parse_xml(text);
  if (!r) return "error: " + format_data_load_error("XML", r.error()).str();
  return sketch(*r);
}

TEST(XmlReader, Trees) {
  struct Case {
    std::string_view input, tree;
  };
  // Text between elements is kept even when it is just white space, but line breaks around the
  // root are dropped, as is the XML declaration. References and CDATA join the neighbouring text
  // into one node. Namespace prefixes and xmlns declarations disappear from names and attributes.
  // CR LF becomes one line feed; in an attribute a line feed needs a reference such as &#10;,
  // since XML turns a literal one into a space.
  const Case cases[] = {
      {R"(<r x="1">hi</r>)", R"(r[x=1]("hi"))"},
      {"<r>\n  <a/>\n  <b/>\n</r>", "r(\"\n  \" a() \"\n  \" b() \"\n\")"},
      {"<r>a<!-- note -->b</r>", R"(r("a" <!-- note --> "b"))"},
      {"<?xml version=\"1.0\"?>\n<!-- before --><r/><?after data?>", "<!-- before --> r() <?after data?>"},
      {"<r>1 &lt; 2 &amp;&#x41;<![CDATA[<x>]]>!</r>", R"(r("1 < 2 &A<x>!"))"},
      {"<!DOCTYPE r [<!ENTITY who \"world\"><!-- in dtd -->]><r>hello &who;</r>", R"(r("hello world"))"},
      {R"(<svg:r xmlns:svg="urn:s" xmlns="urn:d" svg:w="2" h='3'/>)", "r[w=2,h=3]()"},
      {"<r a=\"x&#10;y\"/>", "r[a=x\ny]()"},
      {"<r>\r\nx\r\n</r>", "r(\"\nx\n\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.input), c.tree) << c.input;
}

TEST(XmlReader, ErrorMessages) {
  struct Case {
    std::string_view input, message;
  };
  // Tag names appear with their prefix as written, unlike in the tree. In the attribute case &ok;
  // is declared and &amp; is built in, so the message names bad. Comments alone count as a missing
  // root, while an unclosed <r> is reported as no element found.
  const Case cases[] = {
      {"<r>\n<a>\n</b>\n</r>", "error: failed to parse XML (found closing tag 'b' instead of 'a' in line 3)"},
      {"<x:r xmlns:x=\"u\">\n</y:r>", "error: failed to parse XML (found closing tag 'y:r' instead of 'x:r' in line 2)"},
      {"<r>\n\nsee &nbsp;</r>", "error: failed to parse XML (unknown entity 'nbsp' in line 3)"},
      {"<!DOCTYPE r [<!ENTITY ok \"1\">]>\n<r a=\"&ok;\" b=\"&amp;&bad;\"/>",
       "error: failed to parse XML (unknown entity 'bad' in line 2)"},
      {"<r a=\"&bogus;\"/>", "error: failed to parse XML (unknown entity 'bogus' in line 1)"},
      {"<!DOCTYPE r SYSTEM \"r.dtd\"><r>&ext;</r>", "error: failed to parse XML (unknown entity 'ext' in line 1)"},
      {"<r>\n<e id=\"1\" class=\"a\" id=\"2\"/></r>", "error: failed to parse XML (duplicate attribute 'id' in line 2)"},
      {"", "error: failed to parse XML (missing root node)"},
      {"<!-- only a comment -->", "error: failed to parse XML (missing root node)"},
      {"<r>", "error: failed to parse XML (no element found)"},
      {"<r/><s/>", "error: failed to parse XML (junk after document element)"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.input), c.message) << c.input;
}

TEST(XmlReader, FormatNameIsPassedThrough) {
  auto r = parse_xml("<svg><g></svg>");
  ASSERT_FALSE(r);
  EXPECT_EQ(format_data_load_error("SVG", r.error()).str(),
            "failed to parse SVG (found closing tag 'svg' instead of 'g' in line 1)");
}

TEST(XmlReader, ExternalEntitiesAreNeverLoaded) {
  const std::string_view inputs[] = {
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>&e;</r>",
      "<!DOCTYPE r [<!ENTITY e PUBLIC \"-//x\" \"http://127.0.0.1:1/e\">]><r>&e;</r>",
  };
  // The expected message names the refusal itself, so a failed attempt to open the target would
  // not pass.
  for (std::string_view in : inputs)
    EXPECT_EQ(show(in), "error: failed to parse XML (external entities are not loaded)") << in;
  // A parameter entity pointing outside is not fetched either; its declarations stay unknown.
  EXPECT_EQ(show("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/x.dtd\"> %p;]><r>&q;</r>"),
            "error: failed to parse XML (unknown entity 'q' in line 1)");
}

TEST(XmlReader, EntityExpansionIsCapped) {
  // Ten levels of ten references each: 10^10 copies of the first entity.
  std::string doc = "<!DOCTYPE r [<!ENTITY a0 \"" + std::string(64, 'x') + "\">";
  for (int i = 1; i <= 10; ++i) {
    doc += "<!ENTITY a" + std::to_string(i) + " \"";
    // Each level names the one below ten times, so a10 stands for 64 * 10^10 characters from under
    // a kilobyte of text.
    for (int k = 0; k < 10; ++k) doc += "&a" + std::to_string(i - 1) + ";";
    doc += "\">";
  }
  doc += "]><r>&a10;</r>";
  auto r = parse_xml(doc);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, XmlParseError::Kind::Other);
  EXPECT_NE(r.error().text.find("amplification"), std::string::npos) << r.error().text;

  // A modest expansion stays allowed.
  EXPECT_EQ(show("<!DOCTYPE r [<!ENTITY a \"ab\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>"), R"(r("ababab"))");
}

TEST(XmlReader, RecursiveEntityIsAnError) {
  // a expands to b and b to a, so expansion would never end.
  auto r = parse_xml("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, XmlParseError::Kind::Other);
}

TEST(XmlReader, NestingIsBounded) {
  auto nested = [](std::size_t depth) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "<a>";
    for (std::size_t i = 0; i < depth; ++i) s += "</a>";
    return s;
  };
  // The limit itself is allowed and one level more is not. At 200000 levels the same message must
  // come back, so depth has to be checked before deep recursion can use up the stack.
  EXPECT_TRUE(parse_xml(nested(kXmlMaxDepth)));
  EXPECT_EQ(show(nested(kXmlMaxDepth + 1)), "error: failed to parse XML (maximum nesting depth exceeded)");
  EXPECT_EQ(show(nested(200000)), "error: failed to parse XML (maximum nesting depth exceeded)");
}

}  // namespace
}  // namespace setmark
