/*
 * Walks the children of a numbered list once and returns one number per child, in order. The
 * list's settings come through the style chain, while an item's own number is read from the item
 * alone, and a running value links each child to the next.
 */
#include "library/model/enum_numbers.hpp"

#include <limits>

#include "library/foundations/element_table.hpp"
#include "utils/fatal.hpp"

namespace setmark {

std::vector<std::uint64_t> enum_item_numbers(const Content& list, const StyleCascade& styles) {
  const TableElementKind* k = table_element_kind("global", "enum");
  const TableElementKind* item = table_element_kind("elem:enum", "item");
  if (!k || !item || !k->is(list)) throw FatalError("not a numbered list");
  auto read = [&](std::string_view name) {
    auto v = list.ops->field_in_cascade(content_payload(list), *k->field(name), styles);
    return v ? std::move(*v) : ScriptValue::none();
  };
  const ScriptValue children = read("children");
  const std::size_t count = children.is<Array>() ? children.as<Array>().size() : 0;
  const ScriptValue reversed_v = read("reversed");
  const bool reversed = reversed_v.is<bool>() && reversed_v.as<bool>();
  const ScriptValue start = read("start");
  // A start that is not an integer of at least 0 is ignored. Three children then begin at 1, or at
  // 3 when reversed, which gives 3, 2, 1.
  std::uint64_t running = start.is<std::int64_t>() && start.as<std::int64_t>() >= 0 ? std::uint64_t(start.as<std::int64_t>())
                          : reversed                                                 ? std::uint64_t(count)
                                                                                     : 1;
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t n = running;
    const ScriptValue& child = children.as<Array>()[i];
    if (child.is<Content>())
      if (const ScriptValue* own = item->get(child.as<Content>(), "number"); own && own->is<std::int64_t>() && own->as<std::int64_t>() >= 0)
        n = std::uint64_t(own->as<std::int64_t>());
    // The next number follows n, so an own number shifts all later ones: with 5 on the second
    // child the list runs 1, 5, 6. Both ends are clamped because the unsigned value would
    // otherwise wrap round.
    out.push_back(n);
    if (reversed)
      running = n == 0 ? 0 : n - 1;
    else
      running = n == std::numeric_limits<std::uint64_t>::max() ? n : n + 1;
  }
  return out;
}

}  // namespace setmark
