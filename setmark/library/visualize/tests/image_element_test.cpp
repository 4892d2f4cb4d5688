// The image element's loaded source and profile as library code reads them: kept beside
// the value as written, through set rules and materialization.
#include "library/visualize/image_element.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "element_args.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/repr.hpp"

namespace setmark {
namespace {

using testing::named_arg;
using testing::positional_arg;

// Builds images through the element's own record, as a script call would, and reads them back
// through the typed accessors. Each image keeps two things side by side: the value as written,
// which the reprs show, and the loaded bytes, which library code reads. Accessors take the image
// and a style cascade, so an empty cascade shows what the image itself holds.
ScriptValue bytes_value(std::string text) { return ScriptValue(Bytes(std::move(text))); }

// A refused argument throws with its message, so the test fails there instead of dereferencing an
// empty result.
Content image_of(std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments a = testing::args_of(items);
  auto c = image_element_kind().record->construct(engine, a);
  if (!c) throw std::runtime_error(c.error()[0].message.str());
  return *c;
}

TEST(ImageElement, LoadedBytesStayBesideTheSource) {
  // The escape ends before P, which is not a hex digit, so the first byte is 0x89.
  Content img = image_of({positional_arg(bytes_value("\x89PNG")), named_arg("icc", bytes_value("prof")),
                          named_arg("fit", ScriptValue(Str("contain")))});
  ASSERT_TRUE(image_source_bytes(img));
  EXPECT_EQ(image_source_bytes(img)->view(), "\x89PNG");
  EXPECT_EQ(repr_value(*image_source_value(img)), "<bytes>");
  EXPECT_EQ(repr_value(ScriptValue(img.ops->fields(content_payload(img)))),
            "(source: <bytes>, fit: \"contain\", icc: <bytes>)");
  StyleCascade empty{};
  EXPECT_EQ(image_fit(img, empty), ImageFitMode::Contain);
  EXPECT_TRUE(image_scaling(img, empty).is_auto());
  EXPECT_TRUE(image_format(img, empty).is_auto());
  EXPECT_FALSE(image_alt(img, empty));
  ASSERT_TRUE(image_icc(img, empty));
  EXPECT_EQ(image_icc(img, empty)->view(), "prof");
}

TEST(ImageElement, SetRuleProfileSurvivesMaterialization) {
  EngineContext engine;
  Arguments a =
      testing::args_of({named_arg("icc", bytes_value("outer")), named_arg("scaling", ScriptValue(Str("pixelated")))});
  auto styles = image_element_kind().record->set(engine, a);
  ASSERT_TRUE(styles);
  StyleCascade chain = style_cascade_root(*styles);
  Content img = image_of({positional_arg(bytes_value("GIF89a"))});
  // The image has no profile of its own, so this one comes from the set rule.
  EXPECT_EQ(image_icc(img, chain)->view(), "outer");
  EXPECT_EQ(*image_scaling(img, chain).value, ImageScalingMode::Pixelated);
  // Copies the cascade's values into the image. The empty cascade below can supply nothing, so the
  // profile read there must be held by the image.
  content_fill_from_cascade(img, chain);
  StyleCascade empty{};
  ASSERT_TRUE(image_icc(img, empty));
  EXPECT_EQ(image_icc(img, empty)->view(), "outer");
  EXPECT_EQ(repr_value(*img.ops->field(content_payload(img), *image_element_kind().field("icc"))), "<bytes>");
}

}  // namespace
}  // namespace setmark
