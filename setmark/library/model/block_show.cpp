#include "library/model/block_show.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/layout/layout_show.hpp"

namespace setmark {

namespace {
const ShowRoutineCapability kListShow{&timed_show<"list", &show_as_layout_block<&EngineRoutines::layout_list>>};
const ShowRoutineCapability kEnumShow{&timed_show<"enum", &show_as_layout_block<&EngineRoutines::layout_enum>>};
const ShowRoutineCapability kTableShow{&timed_show<"table", &show_as_layout_block<&EngineRoutines::layout_table>>};
}  // namespace

void install_block_show() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_capability("global", "list", kShowRoutineCapability, &kListShow);
    register_capability("global", "enum", kShowRoutineCapability, &kEnumShow);
    register_capability("global", "table", kShowRoutineCapability, &kTableShow);
  });
}

}  // namespace setmark
